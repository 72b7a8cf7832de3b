// SPDX-License-Identifier: Apache-2.0
#include "link/base/ParseNumber.h"

#include <charconv>

namespace servotrim {

namespace {
// Reads decimal integers from text in two ways that share no state. parseNumber forgives: it keeps
// the leading digits of a reply and gives 0 when there are none. parseDecimalLine is strict: the
// whole trimmed line must be a number that fits 32 bits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::int32_t parseNumber(std::string_view text)
{
    // A reply buffer is NUL-terminated: the text ends at its first NUL.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    if (text.size() > 12)
        text = text.substr(0, 12);
    // Handles empty text and a lone sign here, both giving 0, so the sign test below has at least
    // two characters to work on.
    if (text.size() <= 1)
        return text.size() == 1 && isDigit(text[0]) ? text[0] - '0' : 0;

    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    } else if (text[0] == '+') {
        i = 1;
    }
    // Unsigned arithmetic: the wrap of a long digit string is defined.
    std::uint32_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    // "-12" has gathered 12; 0 - 12 wraps and converts to -12.
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseDecimalLine(std::string_view text)
{
    constexpr std::string_view kBlank = " \t\r";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
    // from_chars takes a minus but no plus.
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace servotrim
