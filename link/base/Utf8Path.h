// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace servotrim {

// Paths travel through the program as UTF-8 text: typed, chosen in a file
// dialog, given on the command line. Windows would read a plain narrow string
// in its ANSI code page, so text becomes a path (and back) only here.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace servotrim
