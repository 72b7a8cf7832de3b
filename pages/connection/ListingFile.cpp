// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ListingFile.h"

#include <algorithm>

namespace servotrim::listing {

namespace {

// Reads, checks and compares the text lines of a motor's listing, without keeping any state
// between calls. fileLines() splits a file's bytes, and read() turns one line into its kind,
// number and value or refuses it. The two file checks run read() over the lines and name the first
// problem, so they belong before anything is sent. compare() joins motor and file through key(),
// and its differences feed both the describing texts and linesOf(), which picks the lines to send
// again.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "-12": an optional minus and 1..10 digits.
bool isInteger(std::string_view s)
{
    // The sign goes before the length is checked, so ten digits are allowed with or without it; a
    // lone "-" leaves nothing and fails.
    if (!s.empty() && s[0] == '-')
        s.remove_prefix(1);
    // The limit of ten digits also protects sameValue(), whose std::stoll cannot overflow on such
    // a number.
    return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), isDigit);
}

// Plain decimal of one or two digits without a leading zero; -1 otherwise.
int readNumber(std::string_view s, std::size_t& pos)
{
    const std::size_t start = pos;
    // Takes up to three digits, the third only to show that the number is too long: "100" gives n
    // = 3 and so -1. "07" fails for its leading zero, while "0" is a valid 0.
    while (pos < s.size() && isDigit(s[pos]) && pos - start < 3)
        ++pos;
    const std::size_t n = pos - start;
    if (n == 0 || n > 2 || (n == 2 && s[start] == '0'))
        return -1;
    return n == 1 ? s[start] - '0' : (s[start] - '0') * 10 + (s[start + 1] - '0');
}

// Exactly `fields` whole numbers between commas.
bool isValueList(std::string_view s, int fields)
{
    int seen = 0;
    while (true) {
        const auto comma = s.find(',');
        // Without a comma, substr(0, npos) is the whole rest, so the last field is tested too. An
        // empty field is no integer, which refuses "1,,3" and a trailing comma.
        if (!isInteger(s.substr(0, comma)) || ++seen > fields)
            return false;
        // The last field decides: for three fields "0,100,50" ends with seen = 3 and passes, while
        // "0,100" ends with 2 and fails.
        if (comma == std::string_view::npos)
            return seen == fields;
        s.remove_prefix(comma + 1);
    }
}

bool isBlank(std::string_view s)
{
    // An empty line counts as blank too, since all_of holds for an empty range.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

} // namespace

std::optional<Line> read(std::string_view text)
{
    // Drops one CR only; a second one would stay in the value and fail the integer test.
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    Line line;
    std::size_t pos = 0;
    if (text.starts_with("@K")) {
        line.kind = Line::Kind::Parameter;
        pos = 2;
    } else if (text.starts_with("PN") || text.starts_with("ZL")) {
        line.kind = text[0] == 'P' ? Line::Kind::PointPosition : Line::Kind::PointMotion;
        pos = 2;
    } else {
        return std::nullopt;
    }
    // A failed number comes back as -1 and is not tested here; the range checks below refuse it
    // for each kind.
    line.number = readNumber(text, pos);
    // pos never passes the end of the text, so substr cannot throw; a line that stops early just
    // fails the comparison.
    if (text.substr(pos, 3) != ".1=")
        return std::nullopt;
    const std::string_view value = text.substr(pos + 3);
    if (line.kind == Line::Kind::Parameter) {
        // Parameters count from 1 and points from 0, so "@K0.1=5" is refused while "PN0" is a
        // valid point.
        if (line.number < 1 || line.number > kParameters || !isInteger(value))
            return std::nullopt;
    } else if (line.number < 0 || line.number >= kMaxPoints ||
               !isValueList(value,
                            line.kind == Line::Kind::PointPosition ? kPointPositionFields : kPointMotionFields)) {
        return std::nullopt;
    }
    line.value = std::string(value);
    return line;
}

std::vector<std::string> fileLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    // A line end at the very end adds no empty line: "a\r\nb\r\n" gives "a" and "b". Blank lines
    // in between are kept, so index + 1 stays the line number that a Problem reports.
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string key(const Line& line)
{
    switch (line.kind) {
    case Line::Kind::Parameter: return "K" + std::to_string(line.number);
    case Line::Kind::PointPosition: return "PN" + std::to_string(line.number);
    case Line::Kind::PointMotion: return "ZL" + std::to_string(line.number);
    }
    return {};
}

std::string text(const Line& line)
{
    // key() leaves out the "@" that parameter lines carry, so it is put back here: K6 with value
    // 55 becomes "@K6.1=55".
    return (line.kind == Line::Kind::Parameter ? "@" : "") + key(line) + ".1=" + line.value;
}

int pointsOf(int motorType) { return motorType >= 2 ? kMaxPoints : 8; }

// One line a tick within the restore's limit (400 ticks for a TQ8Plus, else
// 200), with the tick of the save after the last line still inside it.
int maxRestoreLines(int motorType) { return (motorType == 4 ? 400 : 200) - 2; }

std::optional<Problem> checkRestoreFile(const std::vector<std::string>& lines, int motorType)
{
    if (lines.empty())
        return Problem{0, "the file holds no parameter or point lines"};
    // Blank lines are refused here, unlike in checkPointFile(), because read() finds no prefix in
    // them.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A CR left inside the line is no part of a listing line.
        if (lines[i].find('\r') != std::string::npos || !read(lines[i]))
            return Problem{static_cast<int>(i + 1), "not a parameter or point line of a backup"};
    }
    // 198 lines, or 398 for motor type 4. A full listing of 99 parameters and 32 points has 99 +
    // 64 = 163 lines and fits both.
    const int limit = maxRestoreLines(motorType);
    if (static_cast<int>(lines.size()) > limit) {
        return Problem{0, std::to_string(lines.size()) + " lines, more than the " + std::to_string(limit) +
                              " a restore can send"};
    }
    return std::nullopt;
}

std::optional<Problem> checkPointFile(const std::vector<std::string>& lines, int motorType)
{
    const int points = pointsOf(motorType);
    int count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        // Counted from the file's lines, skipped blank ones included, so the number matches what
        // an editor shows.
        const int number = static_cast<int>(i + 1);
        // The CR has to be looked for first, because read() would accept one at the end of the
        // line.
        const auto line = lines[i].find('\r') == std::string::npos ? read(lines[i]) : std::nullopt;
        if (!line || line->kind == Line::Kind::Parameter)
            return Problem{number, "not a point line of the motor's point listing"};
        // read() only holds the number below kMaxPoints, so the motor's own limit is checked here:
        // PN8 is refused for a type with 8 points.
        if (line->number >= points) {
            return Problem{number, "point " + std::to_string(line->number) + " is beyond the " +
                                       std::to_string(points) + " points of this motor"};
        }
        ++count;
    }
    if (count == 0)
        return Problem{0, "the file holds no point lines"};
    // Each point has two lines, so 8 points allow 16 and 32 points allow 64. Only the total is
    // checked; a point listed twice passes while the count fits.
    if (count > 2 * points) {
        return Problem{0, std::to_string(count) + " point lines, more than the " + std::to_string(2 * points) +
                              " of this motor's listing"};
    }
    return std::nullopt;
}

std::vector<std::string> pointLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (!isBlank(line))
            out.push_back(line);
    }
    return out;
}

std::string describe(const Problem& problem)
{
    if (problem.line == 0)
        return problem.what;
    return "line " + std::to_string(problem.line) + ": " + problem.what;
}

Entries readAll(const std::vector<std::string>& lines)
{
    Entries entries;
    for (const auto& text : lines) {
        // Lines that read() refuses are dropped without a word, so run a check first where a bad
        // line matters. Repeated keys all stay in the result.
        if (auto line = read(text))
            entries.push_back(std::move(*line));
    }
    return entries;
}

namespace {

// Values as numbers: "041" holds what "41" holds.
bool sameValue(std::string_view a, std::string_view b)
{
    while (true) {
        const auto ca = a.find(',');
        const auto cb = b.find(',');
        const auto fa = a.substr(0, ca);
        const auto fb = b.substr(0, cb);
        if (!isInteger(fa) || !isInteger(fb)) {
            // A field that is no integer on either side can only match as text.
            if (fa != fb)
                return false;
        } else if (std::stoll(std::string(fa)) != std::stoll(std::string(fb))) {
            return false;
        }
        // Equal only when both lists end together: "1,2" against "1,2,3" reaches npos on one side
        // only and returns false.
        if (ca == std::string_view::npos || cb == std::string_view::npos)
            return ca == cb;
        a.remove_prefix(ca + 1);
        b.remove_prefix(cb + 1);
    }
}

} // namespace

std::vector<Difference> compare(const Entries& motor, const Entries& file)
{
    std::map<std::string, std::string> held;
    for (const auto& line : motor)
        held[key(line)] = line.value;
    // A later line for the same key wins, as it would in the motor.
    std::map<std::string, std::string> wanted;
    std::vector<std::string> order;
    for (const auto& line : file) {
        const auto k = key(line);
        // The order keeps a key's first place while its value is the last one: K6=10, K7=1, K6=20
        // lists K6 first, with 20.
        if (wanted.find(k) == wanted.end())
            order.push_back(k);
        wanted[k] = line.value;
    }
    std::vector<Difference> out;
    // Only the file's keys are walked, so a line that the motor alone holds is no difference.
    for (const auto& k : order) {
        const auto it = held.find(k);
        if (it == held.end()) {
            out.push_back({k, std::nullopt, wanted[k]});
        } else if (!sameValue(it->second, wanted[k])) {
            out.push_back({k, it->second, wanted[k]});
        }
    }
    return out;
}

std::string describe(const Difference& difference)
{
    return difference.key + ": motor " + difference.motor.value_or("none") + ", file " + difference.file;
}

std::string describe(std::string_view heading, const std::vector<Difference>& differences, std::size_t shown)
{
    std::string text(heading);
    for (std::size_t i = 0; i < differences.size() && i < shown; ++i)
        text += "\r\n" + describe(differences[i]);
    // The subtraction runs only when there are more than shown, so it cannot wrap: 25 differences
    // with 10 shown end in "... and 15 more".
    if (differences.size() > shown)
        text += "\r\n... and " + std::to_string(differences.size() - shown) + " more";
    return text;
}

std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::vector<Difference>& differences)
{
    std::vector<std::string> out;
    for (const auto& text : lines) {
        // Returns the original text in its original order. Repeated lines of a differing key all
        // come along, so the last of them still wins.
        const auto line = read(text);
        if (line && std::any_of(differences.begin(), differences.end(),
                                [&](const Difference& d) { return d.key == key(*line); }))
            out.push_back(text);
    }
    return out;
}

std::vector<std::string> differences(const Entries& motor, const Entries& file)
{
    std::vector<std::string> out;
    for (const auto& d : compare(motor, file))
        out.push_back(describe(d));
    return out;
}

} // namespace servotrim::listing
