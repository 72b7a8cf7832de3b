// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace servotrim::testing {

// Everything the logic did to the outside, in order: the exact bytes of each
// write ("W.1=0\r\n"), "wait 20" for each fixed wait, "flush" for FlushInput.
class Transcript {
public:
    void add(std::string event) { events_.push_back(std::move(event)); }
    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }
    // Writes only, in order.
    std::vector<std::string> writes() const;
    // Events since mark (an index returned by size()).
    std::vector<std::string> since(std::size_t mark) const;
    std::size_t size() const { return events_.size(); }

private:
    std::vector<std::string> events_;
};

} // namespace servotrim::testing
