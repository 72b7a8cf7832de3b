// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace servotrim {

// One reply line as taken from the ring: its bytes, carriage return included.
struct RingLine {
    std::array<char, 256> text{};
    int length = 0;

    std::string_view view() const { return {text.data(), static_cast<std::size_t>(length)}; }
};

// Fixed ring of reply lines: the receiver thread stores, the window thread takes.
// Single producer, single consumer; writeIndex is published with release order.
class LineRing {
public:
    static constexpr int kSlots = 100;
    static constexpr int kSlotBytes = 256;
    static constexpr int kMaxLineLength = kSlotBytes - 1;

    // Producer side. A full ring keeps its unread lines and drops the new one.
    bool store(const char* bytes, int length);
    // Consumer side: false when empty.
    bool take(RingLine& out);
    bool empty() const;
    // Only while the producer is held off (FlushInput holds the port mutex).
    void clear();

    std::uint64_t droppedLines() const { return dropped_.load(std::memory_order_relaxed); }
    // How often clear() ran: tells a reader that lines it kept are stale.
    std::uint64_t clears() const { return clears_.load(std::memory_order_relaxed); }

private:
    std::array<std::array<char, kSlotBytes>, kSlots> lineText_{};
    std::array<int, kSlots> lineLength_{};
    std::atomic<int> writeIndex_{0};
    std::atomic<int> readIndex_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> clears_{0};
};

} // namespace servotrim
