// SPDX-License-Identifier: Apache-2.0
// parseNumber on arbitrary text against a model that reads the number exactly
// and only then wraps it to 32 bits.

#include "FuzzCheck.h"

#include "link/base/ParseNumber.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::int32_t referenceNumber(std::string_view text)
{
    // The text ends at its first NUL, like the C string it stands for.
    std::size_t n = 0;
    while (n < text.size() && text[n] != '\0')
        ++n;
    if (n > 12)
        n = 12;
    if (n <= 1)
        return n == 1 && isDigit(text[0]) ? text[0] - '0' : 0;
    const bool negative = text[0] == '-';
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // At most 12 digits: the exact value fits easily in 64 bits.
    std::int64_t exact = 0;
    for (; i < n && isDigit(text[i]); ++i)
        exact = exact * 10 + (text[i] - '0');
    if (negative)
        exact = -exact;
    constexpr std::int64_t kModulus = std::int64_t{1} << 32;
    std::int64_t wrapped = ((exact % kModulus) + kModulus) % kModulus;
    if (wrapped >= kModulus / 2)
        wrapped -= kModulus;
    return static_cast<std::int32_t>(wrapped);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t value = servotrim::parseNumber(text);
    FUZZ_CHECK(value == referenceNumber(text));
    // Characters after the twelfth never count.
    if (size > 12)
        FUZZ_CHECK(value == servotrim::parseNumber(text.substr(0, 12)));
    // The same text inside a NUL-terminated reply buffer reads the same.
    std::string buffer(text);
    buffer += '\0';
    buffer += "99";
    FUZZ_CHECK(servotrim::parseNumber(buffer) == value);
    return 0;
}
