// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Tables of cases for GoogleTest's parameterised tests whose rows carry their own name.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace rows {

// The row's name as its test's: INSTANTIATE_TEST_SUITE_P(..., rows::Name<Row>).
template <typename Row> std::string Name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// A row by its name in failure messages. A test brings it into the namespace of its rows
// (`using rows::PrintTo;`), where GoogleTest looks for it; being constrained, it wins over
// GoogleTest's own printer of raw bytes.
template <typename Row>
requires requires(const Row& row) {
    std::string_view(row.name);
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

} // namespace rows
