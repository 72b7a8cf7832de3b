// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>

namespace servotrim {

// One 25 ms timer for every page, the parameter list and the gain and graph
// windows: each beat ticks them in the order they were added, so the pages
// keep one fixed order and wake together. After a beat in which no page
// wants another tick (each says so: its tick would change nothing) the
// heartbeat sleeps, and a tool at rest costs nothing. Whatever may give a
// page work wakes it: the operator's input, a tab change, a dialog's
// answer, a line or a lost port from the receiver thread.
class PageHeartbeat : public QObject {
public:
    static constexpr int kPeriodMs = 25;

    explicit PageHeartbeat(QObject* parent = nullptr);

    // tick runs on every beat while owner lives; wantsTicks says whether a
    // tick now could change anything.
    void add(QObject* owner, std::function<void()> tick, std::function<bool()> wantsTicks);
    // The usual pair: the view ticks, its page's logic says whether to.
    template <class View, class Logic>
    void addView(View* view, const Logic* logic)
    {
        add(
            view, [view] { view->tick(); }, [logic] { return logic->wantsTicks(); });
    }
    // Runs after every beat, told whether the beats go on: the place to wake
    // timers that sleep while idle.
    void setAfterBeat(std::function<void(bool beatsGoOn)> after) { afterBeat_ = std::move(after); }

    // Beats again from now on (the next beat decides whether to go on).
    void wake();
    // The same from any thread (the receiver's): queued to the window thread.
    void wakeFromAnyThread();
    bool isActive() const { return timer_.isActive(); }
    // One beat now (tests).
    void beat();

private:
    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> tick;
        std::function<bool()> wantsTicks;
    };

    bool anyWantsTicks() const;

    QTimer timer_;
    std::deque<Entry> entries_; // a deque: adding keeps references to the others valid
    std::function<void(bool)> afterBeat_;
    std::atomic<bool> sleeping_{true};
};

} // namespace servotrim
