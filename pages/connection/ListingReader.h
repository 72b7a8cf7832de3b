// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/connection/ListingFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim::listing {

// The motor's listings as they are read, several times: one slot per line the
// motor must list (K1..K99, then PN0, ZL0, PN1, ZL1, ...). A line of another
// form, or one not ended by its own CR, is no reading at all. The line has no
// checksum, so a slot counts once two readings of it agree; once the line
// showed damage (a line of no form, or readings that disagree), a dropped or
// doubled digit may come twice alike, so it then takes four readings of one
// value, and more than two thirds of the slot's readings.
class ListingReader {
public:
    ListingReader() = default;
    // parameters: 0 or kParameters; points: the motor type's point count.
    ListingReader(int parameters, int points);

    enum class Taken { Ignored, Read };
    Taken take(std::string_view line);

    // Every slot read at least once / confirmed by two agreeing readings.
    bool allRead() const { return read_ == size(); }
    bool complete() const { return confirmedCount() == size(); }
    bool parametersRead() const;
    // A slot of the parameter or point part still wants a reading: a first
    // one while not every slot has one, else a confirming one.
    bool parametersWanted() const;
    bool pointsWanted() const;
    int readCount() const { return read_; }
    int confirmedCount() const;
    int size() const { return static_cast<int>(slots_.size()); }
    // The line has shown damage.
    bool noisy() const { return noisy_; }

    // The confirmed lines in slot order (complete() only).
    std::vector<Line> lines() const;
    // Keys of the slots not confirmed ("K3", "PN17"); empty when nothing was read at all.
    std::vector<std::string> unsettled() const;

    static constexpr int kCleanAgreeing = 2;
    static constexpr int kNoisyAgreeing = 4;
    // Readings a slot keeps; one that never settles fails in time.
    static constexpr int kMaxReadings = 16;

private:
    struct Reading {
        std::string value;
        int count = 0;
    };
    struct Slot {
        std::vector<Reading> readings; // distinct values, as they came
        int total = 0;
        std::optional<Line> line; // the last line read, for the kind and number
    };
    // The slot's value once its readings settled.
    const Reading* settled(const Slot& slot) const;
    bool wanted(std::size_t from, std::size_t to) const;
    Line slotLine(std::size_t index) const;

    int parameters_ = 0;
    int points_ = 0;
    std::vector<Slot> slots_;
    int read_ = 0;
    bool noisy_ = false;
};

} // namespace servotrim::listing
