// SPDX-License-Identifier: Apache-2.0
// parseSampleLine on arbitrary lines: a line is stored exactly when it holds
// four fields within its first 50 characters, plain numbers are stored as
// they read, and a stored sample pushes the previous one back by one place.

#include "FuzzCheck.h"

#include "link/SampleHistory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using servotrim::SampleHistory;

namespace {

// The four field texts, or nullopt when the line is not a complete sample line.
std::optional<std::vector<std::string_view>> referenceFields(std::string_view line)
{
    line = line.substr(0, 50);
    if (line.substr(0, 3) != "01,")
        return std::nullopt;
    std::vector<std::string_view> fields;
    std::size_t pos = 3;
    while (fields.size() < 4) {
        if (pos >= line.size())
            return std::nullopt;
        const std::size_t end = line.find_first_of(",\r", pos);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(pos, stop - pos));
        if (end == std::string_view::npos)
            pos = line.size();
        else if (line[end] == '\r')
            pos = line.size(); // nothing after the CR belongs to the line
        else
            pos = end + 1;
    }
    return fields;
}

// The value of a field that is a plain decimal within 32 bits; others are the
// implementation's choice.
std::optional<std::int32_t> plainValue(std::string_view field)
{
    std::size_t i = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '-' || field[0] == '+'))
        i = 1;
    if (i == field.size() || field.size() - i > 9)
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto fields = referenceFields(line);

    SampleHistory history;
    const std::array<std::int32_t, 4> earlier = {11, -22, 33, -44};
    history.push(earlier);
    const bool stored = servotrim::parseSampleLine(history, line);
    FUZZ_CHECK(stored == fields.has_value());

    for (int c = 0; c < SampleHistory::kChannels; ++c) {
        const auto channel = static_cast<std::size_t>(c);
        if (!stored) {
            FUZZ_CHECK(history.at(c, 0) == earlier[channel]);
            FUZZ_CHECK(history.at(c, 1) == SampleHistory::kEmpty);
            continue;
        }
        FUZZ_CHECK(history.at(c, 1) == earlier[channel]);
        FUZZ_CHECK(history.at(c, 2) == SampleHistory::kEmpty);
        if (const auto plain = plainValue((*fields)[channel]))
            FUZZ_CHECK(history.at(c, 0) == *plain);
    }
    return 0;
}
