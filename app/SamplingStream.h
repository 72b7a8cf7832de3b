// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

namespace servotrim {

// The motor's sample stream as every page sees it. The graph window starts
// and stops it and is the only writer of whether it runs; the other pages
// have one request, that it stop (their reads need a quiet line), which the
// graph window takes at its next tick.
class SamplingStream {
public:
    bool on() const { return on_; }
    // Any page: stop the stream if it runs.
    void askToStop()
    {
        if (on_)
            stopAsked_ = true;
    }
    bool stopAsked() const { return stopAsked_; }

    // The graph window's side.
    void setOn(bool on) { on_ = on; }
    bool takeStopRequest() { return std::exchange(stopAsked_, false); }

private:
    bool on_ = false;
    bool stopAsked_ = false;
};

} // namespace servotrim
