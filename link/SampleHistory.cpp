// SPDX-License-Identifier: Apache-2.0
#include "link/SampleHistory.h"

#include <algorithm>
#include <limits>

namespace servotrim {

void SampleHistory::clear()
{
    for (auto& channel : values_)
        channel.fill(kEmpty);
    newest_ = 0;
    ++revision_;
}

std::int32_t SampleHistory::at(int channel, int index) const
{
    if (channel < 0 || channel >= kChannels || index < 0 || index >= kDepth)
        return kEmpty;
    const int slot = (newest_ + index) % kDepth;
    return values_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(slot)];
}

void SampleHistory::push(const std::array<std::int32_t, kChannels>& values)
{
    newest_ = newest_ == 0 ? kDepth - 1 : newest_ - 1; // the oldest place becomes the newest
    ++stored_;
    ++revision_;
    for (int c = 0; c < kChannels; ++c)
        values_[static_cast<std::size_t>(c)][static_cast<std::size_t>(newest_)] = values[static_cast<std::size_t>(c)];
}

namespace {

// A field's text as a decimal integer with an optional sign; what is not a
// number reads as 0, and a value beyond 32 bits is held at the limit.
std::int32_t fieldValue(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            value = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    }
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

bool parseSampleLine(SampleHistory& history, std::string_view line)
{
    constexpr std::size_t kExamined = 50;
    line = line.substr(0, kExamined);
    if (line.substr(0, 3) != "01,")
        return false;
    std::array<std::int32_t, SampleHistory::kChannels> values{};
    std::size_t pos = 3;
    bool crSeen = false;
    for (int f = 0; f < SampleHistory::kChannels; ++f) {
        if (crSeen || pos >= line.size())
            return false; // fewer than four fields
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ',' && line[pos] != '\r')
            ++pos;
        const std::size_t end = pos;
        if (pos < line.size()) {
            crSeen = line[pos] == '\r';
            ++pos; // the comma or CR belongs to the field
        }
        values[static_cast<std::size_t>(f)] = fieldValue(line.substr(start, end - start));
    }
    history.push(values);
    return true;
}

} // namespace servotrim
