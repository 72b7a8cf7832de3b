// SPDX-License-Identifier: Apache-2.0
// The restore file check on any text: a file passes only when every line is
// a listing line that reads back as it stands (no stray CR), within the line
// limit, and a file never differs from itself.

#include "FuzzCheck.h"

#include "pages/connection/ListingFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace listing = servotrim::listing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the motor type; the rest is the file, split as the
    // restore splits it (LF ends a line, a CR before it is dropped).
    const int motorType = data[0] % 6 - 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }

    const auto problem = listing::checkRestoreFile(lines, motorType);
    if (!problem) {
        FUZZ_CHECK(!lines.empty());
        FUZZ_CHECK(static_cast<int>(lines.size()) <= listing::maxRestoreLines(motorType));
        for (const auto& line : lines) {
            const auto read = listing::read(line);
            FUZZ_CHECK(read.has_value());
            FUZZ_CHECK(listing::text(*read) == line);
        }
        const auto entries = listing::readAll(lines);
        FUZZ_CHECK(entries.size() == lines.size());
        FUZZ_CHECK(listing::compare(entries, entries).empty());
    } else {
        FUZZ_CHECK(!listing::describe(*problem).empty());
        FUZZ_CHECK(problem->line >= 0 && problem->line <= static_cast<int>(lines.size()));
        if (problem->line > 0) {
            const auto& bad = lines[static_cast<std::size_t>(problem->line - 1)];
            FUZZ_CHECK(bad.find('\r') != std::string::npos || !listing::read(bad));
        }
    }
    return 0;
}
