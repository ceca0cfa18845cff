// The game names its files in Windows-1252; the file system here takes UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Each byte becomes its character in UTF-8; the five bytes Windows-1252 leaves undefined
// become the control characters of the same number, as Windows itself maps them.
std::string Windows1252ToUtf8(std::string_view text);

} // namespace platform
