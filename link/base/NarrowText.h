// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdio>

#include <cstddef>
#include <string>
#include <string_view>

namespace servotrim {

// Where the conversion's diagnostic line goes (standard output by default);
// the command line sends it to standard error to keep its output clean.
void setNarrowTextDiagnostics(std::FILE* stream);

// Converts a control's text to the narrow character set that goes on the wire
// (one byte per character, Latin-1; a character with no single-byte form
// becomes '?'). Converts what fits into buffer (capacity bytes, NUL included,
// truncating) and writes its diagnostic line to standard output.
// Returns 0 on success, 1 on failure.
int toNarrowText(std::u32string_view text, char* buffer, std::size_t capacity);

// The same, without a caller buffer (no truncation).
std::string toNarrowText(std::u32string_view text);

// UTF-8 (what the GUI and the files hand over) to code points; invalid bytes
// become U+FFFD so they end up as '?' on the wire.
std::u32string utf8ToU32(std::string_view utf8);

} // namespace servotrim
