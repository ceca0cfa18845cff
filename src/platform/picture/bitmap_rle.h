// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Expands the run-length encoded pixels of a Windows bitmap (RLE8, RLE4).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// One colour index per pixel, rows from the top, width × height of them. Pixels the stream
// skips (a jump, a line or the picture ended early) are index 0. Empty when the stream ends
// before its end-of-picture mark and before its last row is done: the file was cut short.
std::optional<std::vector<uint8_t>> ExpandRunLength(std::string_view stream, int32_t width,
                                                    int32_t height, bool fourBits, bool topDown);

} // namespace platform
