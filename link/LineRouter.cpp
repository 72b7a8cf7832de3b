// SPDX-License-Identifier: Apache-2.0
#include "link/LineRouter.h"

namespace servotrim {

// Shares one stream of lines among consumers that own it in turn. claim() sets the owner and
// returns a Turn, whose next() spends one call of the limit and goes on to take(). Lines kept by
// drain() are older than those in the ring, so take() serves them first.
bool LineRouter::Turn::next(RingLine& line)
{
    if (left_ <= 0)
        return false;
    --left_;
    return router_.take(who_, line);
}

LineRouter::Turn LineRouter::claim(Consumer who, int limit)
{
    // The same owner claiming again leaves the idle count running; it has to ask for a line to
    // reset it.
    if (owner_ != who) {
        owner_ = who;
        idleDrains_ = 0;
    }
    return Turn(*this, who, limit);
}

void LineRouter::handBack(Consumer who)
{
    if (owner_ == who)
        owner_ = kNobody;
}

void LineRouter::forgetFlushedLines()
{
    const std::uint64_t clears = ring_.clears();
    if (clears == clearsSeen_)
        return;
    clearsSeen_ = clears;
    keptFirst_ = 0;
    keptCount_ = 0;
}

bool LineRouter::take(Consumer who, RingLine& line)
{
    if (who == kNobody || who != owner_)
        return false;
    idleDrains_ = 0;
    ++ownerAsks_;
    forgetFlushedLines();
    if (keptCount_ > 0) {
        line = kept_[static_cast<std::size_t>(keptFirst_)];
        keptFirst_ = (keptFirst_ + 1) % kKeptLines;
        --keptCount_;
        return true; // samples never wait here: the drain stored them
    }
    if (!ring_.take(line))
        return false;
    parseSampleLine(samples_, line.view());
    return true;
}

int LineRouter::drain()
{
    // With an owner, the first 10 drains after its last request stop here; the 11th takes lines,
    // as do later ones until the owner asks again.
    if (owner_ != kNobody && ++idleDrains_ <= kIdleDrains)
        return 0;
    forgetFlushedLines();
    int stored = 0;
    RingLine line;
    // One ring's worth at most: the receiver may go on storing meanwhile.
    for (int i = 0; i < LineRing::kSlots && ring_.take(line); ++i) {
        if (parseSampleLine(samples_, line.view())) {
            ++stored;
        } else if (keptCount_ < kKeptLines) {
            // The free slot wraps round: first 98 with 5 kept gives slot 3.
            kept_[static_cast<std::size_t>((keptFirst_ + keptCount_) % kKeptLines)] = line;
            ++keptCount_;
        } else {
            ++dropped_;
        }
    }
    return stored;
}

} // namespace servotrim
