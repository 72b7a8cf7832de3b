// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ListingReader.h"

#include <algorithm>

namespace servotrim::listing {

// Gathers repeated readings of the motor's listing and decides which values can be believed.
// take() files each line in its slot, parameters first and then two slots a point, and settled()
// judges a slot by how well its readings agree. The other queries build on that judgement or on
// the slots' reading counts. noisy_ covers the whole reader and no method clears it, so damage
// seen on one line raises the demand on every slot, and a slot confirmed earlier can become
// unconfirmed again.
ListingReader::ListingReader(int parameters, int points)
    : parameters_(parameters), points_(points),
      slots_(static_cast<std::size_t>(parameters) + 2 * static_cast<std::size_t>(points))
{
}

ListingReader::Taken ListingReader::take(std::string_view text)
{
    const bool listingLike = text.starts_with("@K") || text.starts_with("PN") || text.starts_with("ZL");
    // A line glued to the next (its CR lost) is no reading.
    const auto line = !text.empty() && text.back() == '\r' ? read(text) : std::nullopt;
    if (!line) {
        // Only text that begins like a listing line counts as damage; other traffic is ignored
        // without raising the demand.
        noisy_ = noisy_ || listingLike;
        return Taken::Ignored;
    }
    std::size_t index = 0;
    if (line->kind == Line::Kind::Parameter) {
        if (line->number > parameters_)
            return Taken::Ignored;
        index = static_cast<std::size_t>(line->number - 1);
    } else {
        if (line->number >= points_)
            return Taken::Ignored;
        const std::size_t motion = line->kind == Line::Kind::PointMotion ? 1 : 0;
        // With 99 parameters, ZL3 goes to 99 + 2 * 3 + 1 = 106. slotLine() undoes this sum, so the
        // two must change together.
        index = static_cast<std::size_t>(parameters_) + 2 * static_cast<std::size_t>(line->number) + motion;
    }
    Slot& slot = slots_[index];
    if (slot.total == 0)
        ++read_;
    // Past the cap the line still counts as Read but changes nothing, so a slot not settled by
    // then can no longer settle.
    if (slot.total >= kMaxReadings)
        return Taken::Read;
    ++slot.total;
    slot.line = *line;
    const auto it = std::find_if(slot.readings.begin(), slot.readings.end(),
                                 [&](const Reading& r) { return r.value == line->value; });
    if (it != slot.readings.end()) {
        ++it->count;
    } else {
        // A second distinct value in a slot is damage in itself.
        noisy_ = noisy_ || !slot.readings.empty();
        slot.readings.push_back({line->value, 1});
    }
    return Taken::Read;
}

const ListingReader::Reading* ListingReader::settled(const Slot& slot) const
{
    const auto leader = std::max_element(slot.readings.begin(), slot.readings.end(),
                                         [](const Reading& a, const Reading& b) { return a.count < b.count; });
    if (leader == slot.readings.end())
        return nullptr;
    const int need = noisy_ ? kNoisyAgreeing : kCleanAgreeing;
    // The share must be more than two thirds, in whole numbers: 4 of 6 gives 12 against 12 and
    // fails, 5 of 7 gives 15 against 14 and passes. Two equal leaders can never pass.
    if (leader->count < need || 3 * leader->count <= 2 * slot.total)
        return nullptr;
    return &*leader;
}

int ListingReader::confirmedCount() const
{
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [this](const Slot& s) { return settled(s) != nullptr; }));
}

bool ListingReader::parametersRead() const
{
    return std::none_of(slots_.begin(), slots_.begin() + parameters_, [](const Slot& s) { return s.total == 0; });
}

bool ListingReader::wanted(std::size_t from, std::size_t to) const
{
    // The phase depends on all slots, not just the range asked about: one unread point keeps the
    // parameters from asking for confirming readings.
    const bool confirming = allRead();
    return std::any_of(slots_.begin() + static_cast<std::ptrdiff_t>(from),
                       slots_.begin() + static_cast<std::ptrdiff_t>(to),
                       [&](const Slot& s) { return confirming ? settled(s) == nullptr : s.total == 0; });
}

bool ListingReader::parametersWanted() const { return wanted(0, static_cast<std::size_t>(parameters_)); }

bool ListingReader::pointsWanted() const { return wanted(static_cast<std::size_t>(parameters_), slots_.size()); }

std::vector<Line> ListingReader::lines() const
{
    std::vector<Line> out;
    for (const auto& slot : slots_) {
        // Unsettled slots are left out, so before complete() the result has gaps. The stored line
        // may hold a rejected value, hence the settled one replaces it.
        if (const auto* value = settled(slot)) {
            Line line = *slot.line;
            line.value = value->value;
            out.push_back(std::move(line));
        }
    }
    return out;
}

Line ListingReader::slotLine(std::size_t index) const
{
    Line line;
    if (index < static_cast<std::size_t>(parameters_)) {
        line.number = static_cast<int>(index) + 1;
        return line;
    }
    // The way back from take()'s index: 106 - 99 = 7 is odd, so ZL, and 7 / 2 = 3 gives ZL3.
    const auto at = index - static_cast<std::size_t>(parameters_);
    line.kind = at % 2 == 0 ? Line::Kind::PointPosition : Line::Kind::PointMotion;
    line.number = static_cast<int>(at / 2);
    return line;
}

std::vector<std::string> ListingReader::unsettled() const
{
    std::vector<std::string> out;
    if (read_ == 0)
        return out; // a silent motor: nothing to name
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (settled(slots_[i]) == nullptr)
            out.push_back(key(slotLine(i)));
    }
    return out;
}

} // namespace servotrim::listing
