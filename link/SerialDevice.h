// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace servotrim {

// The byte device under SerialPort: a real serial port, a pseudo-terminal or a fake.
class SerialDevice {
public:
    // What read() returns when the device is gone (hang-up, I/O error).
    static constexpr int kLost = -1;

    virtual ~SerialDevice() = default;

    // Opens path at baud bits per second, 8 data bits, 1 stop bit, raw.
    virtual bool open(const std::string& path, int baud) = 0;
    // Waits at most timeoutMs for input and returns what is there (up to
    // capacity bytes); 0 after that much silence, kLost when the device is gone.
    virtual int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) = 0;
    // Writes all bytes, blocking; false when the device refused them.
    virtual bool write(const char* data, std::size_t length) = 0;
    // Waits at most timeoutMs until input is there or the device is gone
    // (true), or until the time is up or wake() was called (false). A device
    // that cannot wait answers true at once and its read() paces the caller.
    virtual bool waitForInput(int timeoutMs)
    {
        (void)timeoutMs;
        return true;
    }
    // True when waitForInput() really waits, so a reader needs no pause of its own.
    virtual bool waitsForInput() const { return false; }
    // Ends the waitForInput() in progress, or else the next one, at once.
    // Any thread may call it.
    virtual void wake() {}
    // Sleeps timeoutMs while input gathers; a device that can tells a
    // hang-up or wake() at once instead.
    virtual void pause(int timeoutMs) { std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs)); }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Why the last open failed or the device was lost.
    virtual std::string lastError() const = 0;
};

} // namespace servotrim
