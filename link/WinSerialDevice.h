// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialDevice.h"

#include <atomic>
#include <mutex>
#include <string_view>

namespace servotrim {

// A COM port through the Windows communications API: 8N1, binary, no flow
// control. Overlapped I/O, so the receiver's read never holds up a write.
class WinSerialDevice final : public SerialDevice {
public:
    // How long a write may stall beyond the time its bytes take on the line.
    static constexpr int kWriteLimitMs = 2000;
    static constexpr std::string_view kInUse = "port in use by another program";

    WinSerialDevice();
    ~WinSerialDevice() override;
    WinSerialDevice(const WinSerialDevice&) = delete;
    WinSerialDevice& operator=(const WinSerialDevice&) = delete;

    // path: "COM3", "\\.\COM12" or any device path.
    bool open(const std::string& path, int baud) override;
    int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) override;
    bool write(const char* data, std::size_t length) override;
    bool waitForInput(int timeoutMs) override;
    bool waitsForInput() const override { return true; }
    void wake() override;
    void close() override;
    bool isOpen() const override { return handle_.load() != nullptr; }
    std::string lastError() const override;
    // Tests shorten the write limit so a stall shows quickly.
    void setWriteLimitMs(int ms) { writeLimitMs_ = ms; }
    // The rate the port runs at (what the device had when the rate was unknown).
    unsigned long baud() const { return baud_.load(); }

private:
    enum class InputWait { Input, WokenOrTimeUp, NoEvents };

    void setError(const std::string& what, unsigned long error);
    bool setReadTimeout(void* handle, int timeoutMs);
    // One wait for the driver's byte-received event (or a wake).
    InputWait waitForInputEvent(void* handle, int timeoutMs);

    // HANDLEs, kept as void* so that <windows.h> stays out of this header.
    std::atomic<void*> handle_{nullptr};
    void* portLock_ = nullptr; // named after the port while we hold it
    void* readEvent_ = nullptr;
    void* writeEvent_ = nullptr;
    void* waitEvent_ = nullptr;
    void* wakeEvent_ = nullptr;
    std::atomic<unsigned long> baud_{0};
    int readTimeoutMs_ = -1; // what the port's read time-out is set to now
    int writeLimitMs_ = kWriteLimitMs;
    bool pollForInput_ = false; // the driver's event wait proved useless
    std::mutex waitMutex_;      // a wait for input and closing the handle exclude each other
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

} // namespace servotrim
