// SPDX-License-Identifier: Apache-2.0
// Any two files compared as diff and the Compare window do: the first as a
// backup, the second as a backup and as a default parameter file (split at
// the first NUL). A file with any bad line gives no side and no row; what
// "Save as Text" writes is always a file a restore takes, and comparing it
// again with the same other side finds the same parameters differing.

#include "FuzzCheck.h"

#include "pages/connection/Comparison.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using namespace servotrim;

namespace {

std::set<std::string> parameterItems(const comparison::Result& result)
{
    std::set<std::string> items;
    for (const auto& row : result.rows) {
        if (row.parameter != 0 && row.a)
            items.insert(row.item);
    }
    return items;
}

void check(const comparison::Side& a, const comparison::Side& b)
{
    const auto result = comparison::compare(a, b, [](int n) { return "K" + std::to_string(n) + " title"; });
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const auto& row = result.rows[i];
        FUZZ_CHECK(row.a || row.b);
        FUZZ_CHECK(row.kind != comparison::Kind::ControlType || i == 0);
        FUZZ_CHECK((row.parameter != 0) == row.item.starts_with("K"));
    }
    const std::string saved = comparison::savedText(a, result);
    if (saved.empty())
        return;
    const auto lines = listing::fileLines(saved);
    FUZZ_CHECK(!listing::checkRestoreFile(lines, 4) || lines.size() > 398);
    const auto read = comparison::readListing(lines);
    FUZZ_CHECK(read.side);
    // The saved lines hold A's values: against B the same parameters differ.
    const auto again = comparison::compare(*read.side, b);
    FUZZ_CHECK(parameterItems(again) == parameterItems(result));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto cut = bytes.find('\0');
    const auto first = listing::fileLines(bytes.substr(0, cut));
    const auto second = listing::fileLines(cut == std::string_view::npos ? "" : bytes.substr(cut + 1));

    const auto a = comparison::readListing(first);
    FUZZ_CHECK(a.side.has_value() != a.problem.has_value());
    if (!a.side)
        return 0;
    for (const auto& read : {comparison::readListing(second), comparison::readDefaults(second)}) {
        FUZZ_CHECK(read.side.has_value() != read.problem.has_value());
        if (read.side)
            check(*a.side, *read.side);
    }
    return 0;
}
