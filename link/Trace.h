// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/base/Clock.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace servotrim {

// A record of the serial traffic for diagnosing a motor: one line per line
// sent or received,
//
//     12.345 > K20.1\r\n
//     12.350 < K20.1=100\r
//
// seconds.milliseconds since the trace began, '>' for sent and '<' for
// received, then the bytes of the line with its own line end. Control bytes,
// bytes above 0x7E and the backslash are escaped (\r, \n, \t, \\, \xHH), so a
// missing or doubled line end is visible and every entry stays on one line.
// A write of several lines gives one entry per line. A received line that the
// full ring had to drop ends in " [dropped]".
//
// Access codes never reach the file: the value of every W command ("W.1=6049",
// also inside "W.1=6049,K90.1=0") reads "****"; only "W.1=0", which locks and
// carries no code, is kept.
//
// Thread-safe: the window thread writes sent lines, the receiver thread
// received ones.
class TrafficTrace {
public:
    // Writes to out, which the caller keeps alive.
    TrafficTrace(std::ostream& out, Clock& clock);
    ~TrafficTrace();
    TrafficTrace(const TrafficTrace&) = delete;
    TrafficTrace& operator=(const TrafficTrace&) = delete;

    // Creates or empties the file at path; nullptr (and why in error) when it
    // cannot be opened.
    static std::unique_ptr<TrafficTrace> open(const std::filesystem::path& path, Clock& clock, std::string& error);

    // A text written to the port; it may hold several lines.
    void sent(std::string_view text);
    // A line the receiver completed (its CR included); stored is false when
    // the ring was full.
    void received(std::string_view line, bool stored = true);

    // False once a write to the file failed (full disk); the trace then stays quiet.
    bool ok() const;

    static std::string maskAccessCodes(std::string_view text);
    static std::string escape(std::string_view bytes);

private:
    TrafficTrace(std::unique_ptr<std::ostream> owned, Clock& clock);
    void entry(char direction, std::string_view line, std::string_view note);
    void writeEntry(std::int64_t ms, char direction, std::string_view line, std::string_view note);

    std::unique_ptr<std::ostream> owned_;
    std::ostream& out_;
    Clock& clock_;
    std::int64_t startMs_;
    mutable std::mutex mutex_;
};

} // namespace servotrim
