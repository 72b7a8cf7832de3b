// SPDX-License-Identifier: Apache-2.0
#include "gui/PageHeartbeat.h"

namespace servotrim {

PageHeartbeat::PageHeartbeat(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &PageHeartbeat::beat);
}

void PageHeartbeat::add(QObject* owner, std::function<void()> tick, std::function<bool()> wantsTicks)
{
    entries_.push_back({owner, std::move(tick), std::move(wantsTicks)});
}

void PageHeartbeat::wake()
{
    sleeping_.store(false);
    if (!timer_.isActive())
        timer_.start();
}

void PageHeartbeat::wakeFromAnyThread()
{
    if (sleeping_.exchange(false))
        QMetaObject::invokeMethod(this, &PageHeartbeat::wake, Qt::QueuedConnection);
}

bool PageHeartbeat::anyWantsTicks() const
{
    for (const Entry& entry : entries_) {
        if (!entry.owner.isNull() && entry.wantsTicks())
            return true;
    }
    return false;
}

void PageHeartbeat::beat()
{
    // By index: a tick may open a window that adds itself, or run a nested
    // event loop in which the next beat comes (each view guards its own tick).
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (!entry.owner.isNull())
            entry.tick();
    }
    // Asleep first, then look: a line the receiver stores meanwhile is either
    // seen here or finds the heartbeat asleep and wakes it.
    // A nested beat (a box's event loop inside a tick) may have stopped the
    // timer meanwhile: wake() starts it again.
    sleeping_.store(true);
    const bool goOn = anyWantsTicks();
    if (goOn) {
        wake();
    } else {
        timer_.stop();
    }
    if (afterBeat_)
        afterBeat_(goOn);
}

} // namespace servotrim
