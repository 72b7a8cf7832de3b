// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace servotrim {

class SerialPort;

// The receiver's longest sleeps: on a quiet line, and with no port open.
// Wake-ups end both early; the limits only bound a wake-up that never came.
struct ReceiverWaits {
    int quietLineMs = 1000;
    int closedPortMs = 1000;
};

// The background reader: fills the LineRing from the open port. runOnce() is
// one burst (15 line reads). The thread waits in the device while the line is
// quiet; with a device that cannot wait, or after making way for a flush or
// close, it pauses 5 ms between bursts. While no port is open it sleeps until
// one opens.
class ReceiverLoop {
public:
    static constexpr int kPassPauseMs = 5;
    using Waits = ReceiverWaits;

    explicit ReceiverLoop(SerialPort& port, Waits waits = {});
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
    Waits waits_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace servotrim
