// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace servotrim {

// Decimal value out of a reply text: optional sign in the first position, then
// digits up to the first non-digit; only the first 12 characters count, and a
// value beyond 32 bits wraps (two's complement).
std::int32_t parseNumber(std::string_view text);

// A whole line of a settings file as one decimal integer: blanks around it and
// a sign allowed, nothing else; nullopt when it is not such a number.
std::optional<std::int32_t> parseDecimalLine(std::string_view text);

} // namespace servotrim
