// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

namespace servotrim {

// A view's timer keeps firing while a message box or modal dialog opened from
// its tick is up; the guard makes such a nested tick return at once.
class TickGuard {
public:
    // Runs tick unless a run is still in progress; true when it ran.
    template <class F>
    bool run(F&& tick)
    {
        if (busy_)
            return false;
        busy_ = true;
        std::forward<F>(tick)();
        busy_ = false;
        return true;
    }

    bool busy() const { return busy_; }

private:
    bool busy_ = false;
};

} // namespace servotrim
