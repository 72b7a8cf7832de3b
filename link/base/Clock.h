// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace servotrim {

// The fixed waits between writes block the window thread; tests count them instead.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(int ms) = 0;
    virtual std::int64_t nowMs() = 0;
};

class SystemClock final : public Clock {
public:
    void sleepMs(int ms) override;
    std::int64_t nowMs() override;
};

} // namespace servotrim
