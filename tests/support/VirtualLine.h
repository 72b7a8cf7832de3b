// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialDevice.h"
#include "link/base/Clock.h"
#include "sim/MotorEngine.h"

#include <functional>
#include <string>
#include <vector>

namespace servotrim::testing {

// The virtual motor on an in-memory line, in virtual time: what is written
// reaches the engine at once, time passes only in sleepMs(), and after each
// sleep afterSleep() may take in what the line carried meanwhile (the
// receiver's work, done on the caller's thread). A whole command runs in
// milliseconds and the same way every time.
class VirtualLine final : public SerialDevice, public Clock {
public:
    explicit VirtualLine(sim::EngineOptions options = {}) : engine(std::move(options)) {}

    bool open(const std::string& path, int baud) override;
    int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) override;
    bool write(const char* data, std::size_t length) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::string lastError() const override { return open_ ? "" : "closed"; }

    void sleepMs(int ms) override;
    std::int64_t nowMs() override { return now_; }
    // Bytes the line carried that nobody has read yet.
    std::size_t waiting() const { return input_.size(); }

    sim::MotorEngine engine;
    std::function<void()> afterSleep;
    // Every text written, in order.
    std::vector<std::string> written;

private:
    std::string input_; // bytes the line carried to us, not read yet
    std::int64_t now_ = 0;
    bool open_ = false;
};

} // namespace servotrim::testing
