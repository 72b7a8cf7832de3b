// SPDX-License-Identifier: Apache-2.0
#include "link/LineRing.h"

#include <algorithm>
#include <cstring>

namespace servotrim {

namespace {
// Passes lines between two threads without a lock: store() advances only the write index, take()
// only the read index. Equal indexes mean empty, so one slot stays free and 99 of the 100 can hold
// unread lines. clear() moves both indexes, which is why neither side's usual ordering covers it.
int nextSlot(int index) { return index + 1 == LineRing::kSlots ? 0 : index + 1; }
} // namespace

bool LineRing::store(const char* bytes, int length)
{
    if (length < 1 || length > kMaxLineLength)
        return false;
    const int w = writeIndex_.load(std::memory_order_relaxed);
    const int next = nextSlot(w);
    // Pairs with the release in take(): a slot is written again only after its old text was copied
    // out.
    if (next == readIndex_.load(std::memory_order_acquire)) {
        // Overwriting would lose every pending line at once: drop this one instead.
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::memcpy(lineText_[w].data(), bytes, static_cast<std::size_t>(length));
    lineText_[w][static_cast<std::size_t>(length)] = '\0';
    lineLength_[w] = length;
    // Published last, so that a consumer seeing the new index also sees the finished text and
    // length.
    writeIndex_.store(next, std::memory_order_release);
    return true;
}

bool LineRing::take(RingLine& out)
{
    const int r = readIndex_.load(std::memory_order_relaxed);
    if (r == writeIndex_.load(std::memory_order_acquire))
        return false;
    out.length = std::clamp(lineLength_[r], 0, kMaxLineLength);
    std::memcpy(out.text.data(), lineText_[r].data(), static_cast<std::size_t>(out.length));
    out.text[static_cast<std::size_t>(out.length)] = '\0';
    readIndex_.store(nextSlot(r), std::memory_order_release);
    return true;
}

bool LineRing::empty() const
{
    return readIndex_.load(std::memory_order_acquire) == writeIndex_.load(std::memory_order_acquire);
}

void LineRing::clear()
{
    readIndex_.store(0, std::memory_order_release);
    writeIndex_.store(0, std::memory_order_release);
    clears_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace servotrim
