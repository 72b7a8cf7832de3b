// SPDX-License-Identifier: Apache-2.0
#include "tests/support/VirtualLine.h"

#include <algorithm>

namespace servotrim::testing {

// Joins the simulated motor to the serial device and clock interfaces without threads or real
// waits. write() passes bytes to the engine, sleepMs() collects its output, and read() hands that
// out, returning 0 when there is none.
bool VirtualLine::open(const std::string&, int baud)
{
    open_ = true;
    engine.setLineBaud(baud);
    input_.clear();
    return true;
}

int VirtualLine::read(unsigned char* buffer, std::size_t capacity, int)
{
    if (!open_)
        return kLost;
    // Silence is immediate: time passes only in sleepMs().
    const std::size_t n = std::min(capacity, input_.size());
    std::copy_n(input_.data(), n, buffer);
    input_.erase(0, n);
    return static_cast<int>(n);
}

bool VirtualLine::write(const char* data, std::size_t length)
{
    if (!open_)
        return false;
    written.emplace_back(data, length);
    engine.receive({data, length});
    return true;
}

void VirtualLine::sleepMs(int ms)
{
    // Steps of 1 ms collect the output as it arises; afterSleep runs once, after the whole wait.
    for (int i = 0; i < ms; ++i) {
        engine.advance(1);
        ++now_;
        input_ += engine.takeOutput();
    }
    if (afterSleep)
        afterSleep();
}

} // namespace servotrim::testing
