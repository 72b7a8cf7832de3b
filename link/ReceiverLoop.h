// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace servotrim {

class SerialPort;

// The background reader: fills the LineRing from the open port. runOnce() is
// one burst (15 line reads); the thread loops it with 5 ms pauses, or 25 ms
// while no port is open.
class ReceiverLoop {
public:
    explicit ReceiverLoop(SerialPort& port);
    ~ReceiverLoop();
    ReceiverLoop(const ReceiverLoop&) = delete;
    ReceiverLoop& operator=(const ReceiverLoop&) = delete;

    void start();
    void stop();
    // Returns false when the port was closed and nothing was read.
    bool runOnce();

private:
    void loop();

    SerialPort& port_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace servotrim
