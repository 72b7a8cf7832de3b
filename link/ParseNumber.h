#pragma once

#include <cstdint>
#include <string_view>

namespace servotrim {

// Decimal value out of a reply text: optional sign in the first position, then
// digits up to the first non-digit; only the first 12 characters count, and a
// value beyond 32 bits wraps (two's complement).
std::int32_t parseNumber(std::string_view text);

} // namespace servotrim
