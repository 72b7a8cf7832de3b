// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/LineRing.h"
#include "link/SampleHistory.h"

#include <array>
#include <cstdint>

namespace servotrim {

// Takes every received line from the ring once. Sample lines always go to the
// sample history; the lines are handed to the one consumer that owns the
// stream now, at most its limit per tick. A consumer claims the stream when it
// wants lines and hands it back when done; a later claim takes it over, so a
// consumer that is finished cannot hold the lines from another one.
class LineRouter {
public:
    using Consumer = int;
    static constexpr Consumer kNobody = 0;
    // Main window ticks without the owner asking for a line after which it
    // counts as gone and the samples are drained all the same.
    static constexpr int kIdleDrains = 10;
    // Lines kept for the next owner while the stream is drained.
    static constexpr int kKeptLines = LineRing::kSlots;

    // One tick's share of the stream for one consumer.
    class Turn {
    public:
        // The next line (samples included, already stored in the history, so
        // they count against the limit as they always did). False once the
        // limit is used up, when the consumer does not own the stream, or when
        // no line waits. Every call counts, an empty one too.
        bool next(RingLine& line);
        // Calls of next() left in this turn.
        int left() const { return left_; }

    private:
        friend class LineRouter;
        Turn(LineRouter& router, Consumer who, int limit) : router_(router), who_(who), left_(limit) {}
        LineRouter& router_;
        Consumer who_;
        int left_;
    };

    LineRouter(LineRing& ring, SampleHistory& samples) : ring_(ring), samples_(samples) {}
    LineRouter(const LineRouter&) = delete;
    LineRouter& operator=(const LineRouter&) = delete;

    // A new consumer's id; never kNobody.
    Consumer addConsumer() { return ++consumers_; }

    // who owns the stream from now on (taking it over from any other owner)
    // and may take up to limit lines in this tick.
    Turn claim(Consumer who, int limit);
    // Gives the stream up; nothing happens when who does not own it.
    void handBack(Consumer who);
    // Who gets the next line that is not a sample.
    Consumer owner() const { return owner_; }

    // The main window's tick: while nobody owns the stream, or the owner has
    // not asked for a line for kIdleDrains drains, takes every waiting line: samples
    // to the history, the others kept for the next owner. Returns the samples stored.
    int drain();

    // A line waits in the ring: a drain may have work.
    bool waiting() const { return !ring_.empty(); }
    // A line waits for whoever owns the stream (in the ring, or kept by a drain).
    bool unread() const { return keptCount_ > 0 || !ring_.empty(); }
    // How often the owner has asked for a line so far: a caller that sees it
    // grow knows the owner is still reading.
    std::uint64_t ownerAsks() const { return ownerAsks_; }

    // Lines the drain could not keep: the keeping place was full.
    std::uint64_t droppedLines() const { return dropped_; }

private:
    bool take(Consumer who, RingLine& line);
    // Lines kept by a drain are stale once the input was flushed.
    void forgetFlushedLines();

    LineRing& ring_;
    SampleHistory& samples_;
    Consumer consumers_ = kNobody;
    Consumer owner_ = kNobody;
    int idleDrains_ = 0;
    std::uint64_t ownerAsks_ = 0;
    std::uint64_t clearsSeen_ = 0;
    std::uint64_t dropped_ = 0;
    // Kept lines, oldest at keptFirst_.
    std::array<RingLine, kKeptLines> kept_{};
    int keptFirst_ = 0;
    int keptCount_ = 0;
};

} // namespace servotrim
