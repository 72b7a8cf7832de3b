// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/LineRing.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace servotrim::testing {

// Lines as a page takes them from the ring (CR included) while a receiver
// thread fills it, until `count` arrived or the time is up.
inline std::vector<std::string> waitForRingLines(LineRing& ring, std::size_t count, std::chrono::milliseconds limit)
{
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    RingLine line;
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (ring.take(line))
            lines.emplace_back(line.view());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return lines;
}

} // namespace servotrim::testing
