// SPDX-License-Identifier: Apache-2.0
#include "link/base/Clock.h"

#include <chrono>
#include <thread>

namespace servotrim {

// Sleeps the calling thread and reads a monotonic clock, whose milliseconds have an arbitrary
// start and serve only for differences.
void SystemClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t SystemClock::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace servotrim
