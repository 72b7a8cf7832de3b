// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialDevice.h"

#include <atomic>
#include <mutex>
#include <string_view>

namespace servotrim {

// A serial port (or pseudo-terminal) through termios: raw, 8N1, no flow control.
class PosixSerialDevice final : public SerialDevice {
public:
    // How long a write may wait for room in the output buffer.
    static constexpr int kWriteLimitMs = 2000;
    static constexpr std::string_view kInUse = "port in use by another program";

    PosixSerialDevice();
    ~PosixSerialDevice() override;
    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    bool open(const std::string& path, int baud) override;
    int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) override;
    bool write(const char* data, std::size_t length) override;
    bool waitForInput(int timeoutMs) override;
    void pause(int timeoutMs) override;
    bool waitsForInput() const override { return true; }
    void wake() override;
    void close() override;
    bool isOpen() const override { return fd_.load() >= 0; }
    std::string lastError() const override;
    // Tests shorten the write limit so a stall shows quickly.
    void setWriteLimitMs(int ms) { writeLimitMs_ = ms; }

    int fd() const { return fd_.load(); }

private:
    void setError(const std::string& what, int err);

    std::atomic<int> fd_{-1};
    // Lives as long as the device, across opens, so a wake is never lost to a close.
    int wakeFd_ = -1;
    int writeLimitMs_ = kWriteLimitMs;
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

// termios speed constant for a rate of the baud table; 0 when unknown.
unsigned int termiosSpeed(int baud);

} // namespace servotrim
