// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/MotionModel.h"

#include <limits>

namespace servotrim {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// The digits must follow the sign directly and reading stops at the first other character: "
// -12.5" gives -12, while "+ 5" and "-" give nullopt.
std::optional<std::int32_t> MotionLayout::parseValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i]))
        return std::nullopt;
    // A value beyond 32 bits would reach the motor as some other number.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so a long text cannot overflow the 64-bit value. The limit is
        // 2147483648, one above the largest int32, because "-2147483648" is valid; without a minus
        // that number is refused after the loop.
        if (value > kLimit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// One unreadable text rejects the whole row. The mode is passed on unchecked, even kNoPoint, and
// row must lie in 0..kRows-1.
std::optional<tql::PointValues> MotionModel::parseRow(int row) const
{
    const PointRow& r = rows[static_cast<std::size_t>(row)];
    std::array<std::int32_t, kValueCount> n{};
    for (std::size_t v = 0; v < kValueCount; ++v) {
        const auto value = parseValue(r.values[v]);
        if (!value)
            return std::nullopt;
        n[v] = *value;
    }
    return tql::PointValues{r.mode, n[0], n[1], n[2], n[3], n[4], n[5]};
}

} // namespace servotrim
