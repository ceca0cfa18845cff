// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "harness/samples.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// The format has to hold one conversion for a double, as the median is the sole argument; text
// past 63 characters is cut.
std::string Cell(const Samples& s, const char* format) {
    if (s.v.empty()) {
        return "-";
    }
    char out[64];
    std::snprintf(out, sizeof out, format, s.median());
    return out;
}

std::string Ratio(const Samples& a, const Samples& b) {
    // A zero median of b would divide by zero, so it gives the dash too.
    if (a.v.empty() || b.v.empty() || b.median() <= 0) {
        return "-";
    }
    char out[32];
    std::snprintf(out, sizeof out, "%.2fx", a.median() / b.median());
    return out;
}

} // namespace

double Samples::median() const {
    if (v.empty()) {
        return -1;
    }
    // Sorted as a copy, since the method is const and v keeps the order of adding.
    auto s = v;
    std::sort(s.begin(), s.end());
    // With 1, 2, 4 the middle is s[1] = 2; with 1, 2, 4, 8 it is (s[1] + s[2]) / 2 = 3.
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
}

double Samples::max() const {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

void PrintTableHead() {
    std::printf("| %-40s | %9s | %9s | %6s | %-16s | %-4s |\n", "figure", "game", "bare", "ratio",
                "target", "");
    // Two dashes more than each column's width, for the spaces beside its text.
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(8, '-').c_str(),
                std::string(18, '-').c_str(), std::string(6, '-').c_str());
}

void PrintRow(const char* what, const Samples& game, const Samples& bare, const char* format,
              const char* target, bool met) {
    // Without game samples the verdict is "?", whatever met says.
    std::printf("| %-40s | %9s | %9s | %6s | %-16s | %-4s |\n", what, Cell(game, format).c_str(),
                Cell(bare, format).c_str(), Ratio(game, bare).c_str(), target,
                game.v.empty() ? "?" : (met ? "ok" : "OVER"));
}

} // namespace bench
