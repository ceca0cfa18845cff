// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The figures of a benchmark: samples of one quantity, and the table that compares the game's
// with the bare window's.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Samples {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const; // -1 without samples
    double max() const;    // -1 without samples
};

// "| figure | game | bare | ratio | target | ok/OVER |", the medians printed with format.
void PrintTableHead();
void PrintRow(const char* what, const Samples& game, const Samples& bare, const char* format,
              const char* target, bool met);

} // namespace bench
