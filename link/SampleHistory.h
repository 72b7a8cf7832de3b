// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace servotrim {

// The four graph channels' recent samples: index 0 newest, 1099 oldest.
class SampleHistory {
public:
    static constexpr int kChannels = 4;
    static constexpr int kDepth = 1100;
    static constexpr std::int32_t kEmpty = -1111111111;

    SampleHistory() { clear(); }

    // Fills every place with the empty marker.
    void clear();
    // Value at index (0 newest) of channel; kEmpty outside the history.
    std::int32_t at(int channel, int index) const;
    void push(const std::array<std::int32_t, kChannels>& values);
    // Samples stored since the start; clearing does not reset it.
    std::uint64_t storedCount() const { return stored_; }
    // Grows with every push and clear: the history, or a copy of it, holds
    // the same samples whenever it shows the same revision.
    std::uint64_t revision() const { return revision_; }

private:
    // A ring per channel instead of moving 1100 values on every sample.
    std::array<std::array<std::int32_t, kDepth>, kChannels> values_{};
    int newest_ = 0;
    std::uint64_t stored_ = 0;
    std::uint64_t revision_ = 0;
};

// Stores the four values of a complete "01," sample line; anything else
// changes nothing. Returns true when a sample was stored.
bool parseSampleLine(SampleHistory& history, std::string_view line);

} // namespace servotrim
