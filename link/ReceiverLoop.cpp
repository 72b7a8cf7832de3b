// SPDX-License-Identifier: Apache-2.0
#include "link/ReceiverLoop.h"

#include "link/SerialPort.h"

#include <chrono>

namespace servotrim {

ReceiverLoop::ReceiverLoop(SerialPort& port) : port_(port) {}

ReceiverLoop::~ReceiverLoop() { stop(); }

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
    if (thread_.joinable())
        thread_.join();
}

bool ReceiverLoop::runOnce() { return port_.receivePass(); }

void ReceiverLoop::loop()
{
    for (;;) {
        const bool active = runOnce();
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(active ? 5 : 25), [this] { return stopping_; }))
            return;
    }
}

} // namespace servotrim
