// SPDX-License-Identifier: Apache-2.0
#include "link/ReceiverLoop.h"

#include "link/SerialPort.h"

#include <chrono>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace servotrim {

ReceiverLoop::ReceiverLoop(SerialPort& port, Waits waits) : port_(port), waits_(waits)
{
    port_.receiverWake_ = [this] {
        // Under the mutex, so the wake cannot fall between the loop's check and its wait.
        {
            std::lock_guard<std::mutex> lock(mutex_);
        }
        wake_.notify_all();
    };
}

ReceiverLoop::~ReceiverLoop()
{
    stop();
    port_.receiverWake_ = nullptr;
}

void ReceiverLoop::start()
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { loop(); });
}

void ReceiverLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    port_.wakeReceiver();
    if (thread_.joinable())
        thread_.join();
}

bool ReceiverLoop::runOnce() { return port_.receivePass(); }

void ReceiverLoop::loop()
{
#if defined(__linux__)
    // Named, so a per-thread CPU figure says whose it is.
    pthread_setname_np(pthread_self(), "receiver");
#endif
    for (;;) {
        const bool open = port_.receivePass(waits_.quietLineMs);
        std::unique_lock<std::mutex> lock(mutex_);
        if (open && !port_.pauseAfterPass()) {
            // The device's wait paces the next pass.
            if (stopping_)
                return;
            continue;
        }
        // A closed port waits for the next open; a port that cannot wait in
        // its device keeps the short pause between passes.
        const auto pause = std::chrono::milliseconds(open ? kPassPauseMs : waits_.closedPortMs);
        if (wake_.wait_for(lock, pause, [this, open] { return stopping_ || (!open && port_.isOpen()); }) && stopping_)
            return;
    }
}

} // namespace servotrim
