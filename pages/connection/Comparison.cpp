// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/Comparison.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace servotrim::comparison {

namespace {

// Turns two lists of listing lines into rows of differences, and those rows into text. readListing
// or readDefaults first makes a Side of the raw lines or reports the first one it cannot take.
// compare then breaks both sides into single items, walks the union of them in Item order and
// makes a row where the two sides disagree. countLine, savedText and describe work from the
// finished rows, and the control type check relies on K91's row standing first.
constexpr int kControlType = 91;

// Same order as the values on the line: fieldName indexes these two tables with the field numbers
// itemsOf gives out.
constexpr std::array<std::string_view, listing::kPointPositionFields> kPositionFields{"mode", "position", "speed"};
constexpr std::array<std::string_view, listing::kPointMotionFields> kMotionFields{"accel", "decel", "maxTorque",
                                                                                  "pushTorque"};

// An empty string counts as blank too, and so does the lone CR that a blank line of a CR LF file
// leaves behind.
bool isBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

std::vector<std::string> fieldsOf(const std::string& value)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto comma = value.find(',', start);
        // Without a further comma the length is npos - start, which substr cuts at the end of the
        // string. "5,100,20" gives three fields, and an empty value gives one empty field.
        fields.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

// Fields are whole numbers of at most ten digits (the line was read): "041" holds 41.
bool sameNumber(const std::string& a, const std::string& b) { return std::stoll(a) == std::stoll(b); }

// Each item's value, a later line for the same item winning as in the motor;
// a point line's fields each an item of their own.
struct Item {
    // 0 marks a point field; point is -1 for a parameter. The two kinds of item therefore never
    // share a key.
    int parameter = 0;
    int point = -1;
    int field = 0;
    bool operator<(const Item& o) const
    {
        // K91 first, then the parameters, then the points.
        const auto rank = [](const Item& i) { return i.parameter == kControlType ? 0 : i.parameter != 0 ? 1 : 2; };
        // K91 has to sort first because controlTypeDiffers looks at the first row only.
        if (rank(*this) != rank(o))
            return rank(*this) < rank(o);
        if (parameter != o.parameter)
            return parameter < o.parameter;
        if (point != o.point)
            return point < o.point;
        return field < o.field;
    }
};

// Position fields 0..2, motion fields 3..6 of a point.
std::map<Item, std::string> itemsOf(const listing::Entries& entries)
{
    std::map<Item, std::string> items;
    for (const auto& line : entries) {
        if (line.kind == listing::Line::Kind::Parameter) {
            items[Item{line.number, -1, 0}] = line.value;
            continue;
        }
        // A motion line starts at field 3, so it cannot overwrite the position line of the same
        // point: its second value, decel, becomes field 4.
        const int first = line.kind == listing::Line::Kind::PointPosition ? 0 : listing::kPointPositionFields;
        const auto fields = fieldsOf(line.value);
        for (std::size_t f = 0; f < fields.size(); ++f)
            items[Item{0, line.number, first + static_cast<int>(f)}] = fields[f];
    }
    return items;
}

std::string_view fieldName(int field)
{
    // Expects a field of 0..6. Field 4 lies past the position fields and gives 4 - 3 = 1, "decel".
    if (field < listing::kPointPositionFields)
        return kPositionFields[static_cast<std::size_t>(field)];
    return kMotionFields[static_cast<std::size_t>(field - listing::kPointPositionFields)];
}

std::string itemName(const Item& item)
{
    if (item.parameter != 0)
        return "K" + std::to_string(item.parameter);
    return std::to_string(item.point) + "." + std::string(fieldName(item.field));
}

// The set counts a repeated parameter once, so a file that names one twice and lacks another is
// still not complete. Points play no part in this.
bool namesEveryParameter(const listing::Entries& entries)
{
    std::set<int> named;
    for (const auto& line : entries) {
        if (line.kind == listing::Line::Kind::Parameter)
            named.insert(line.number);
    }
    return static_cast<int>(named.size()) == listing::kParameters;
}

} // namespace

// All or nothing: the first unreadable line ends the reading and no side is returned. Problem
// numbers count from 1; 0 stands for the file as a whole.
Read readListing(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return {std::nullopt, listing::Problem{0, "the file holds no parameter or point lines"}};
    Side side;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line that still carries a CR is refused here without being read, so the caller has to
        // split off the whole line end. readDefaults removes one itself.
        const auto line =
            lines[i].find('\r') == std::string::npos ? listing::read(lines[i]) : std::optional<listing::Line>();
        if (!line) {
            return {std::nullopt,
                    listing::Problem{static_cast<int>(i + 1), "not a parameter or point line of a backup"}};
        }
        side.entries.push_back(*line);
    }
    side.partial = !namesEveryParameter(side.entries);
    return {std::move(side), std::nullopt};
}

// The side is partial whatever it names, so compare only counts the motor's other items instead of
// listing them as missing.
Read readDefaults(const std::vector<std::string>& lines)
{
    Side side;
    side.partial = true;
    side.defaults = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Skipped lines still advance i, so a reported problem gives the line number as counted in
        // the file.
        if (isBlank(lines[i]))
            continue;
        std::string text = lines[i];
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        // listing::read gets the form with "@": "K20.1=100" is read as "@K20.1=100".
        const auto line = listing::read(text.starts_with("@") ? text : "@" + text);
        if (!line || line->kind != listing::Line::Kind::Parameter)
            return {std::nullopt, listing::Problem{static_cast<int>(i + 1), "not a parameter line (K<n>.1=<value>)"}};
        side.entries.push_back(*line);
    }
    if (side.entries.empty())
        return {std::nullopt, listing::Problem{0, "the file holds no parameter lines"}};
    return {std::move(side), std::nullopt};
}

std::string_view kindName(Kind kind)
{
    switch (kind) {
    case Kind::ControlType: return "control type";
    case Kind::Differs: return "differs";
    case Kind::OnlyInA: return "only in A";
    case Kind::OnlyInB: return "only in B";
    }
    return {};
}

int Result::parameters() const
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.parameter != 0; }));
}

// One point can have a row for each of its seven fields, so the set counts points, not rows.
int Result::points() const
{
    std::set<int> points;
    for (const auto& row : rows) {
        if (row.parameter == 0)
            points.insert(row.point);
    }
    return static_cast<int>(points.size());
}

// False when K91 stands on one side only: that row is OnlyInA or OnlyInB.
bool Result::controlTypeDiffers() const { return !rows.empty() && rows.front().kind == Kind::ControlType; }

Result compare(const Side& a, const Side& b, const Titles& titles)
{
    const auto inA = itemsOf(a.entries);
    const auto inB = itemsOf(b.entries);
    // The set keeps the Item order, so the rows come out sorted without a later step.
    std::set<Item> all;
    for (const auto& [item, value] : inA)
        all.insert(item);
    for (const auto& [item, value] : inB)
        all.insert(item);

    Result result;
    for (const auto& item : all) {
        const auto ia = inA.find(item);
        const auto ib = inB.find(item);
        Row row;
        if (ia != inA.end() && ib != inB.end()) {
            // Compared as numbers, so "041" and "41" make no row; the row of a real difference
            // shows the text as it was read.
            if (sameNumber(ia->second, ib->second))
                continue;
            row.kind = item.parameter == kControlType ? Kind::ControlType : Kind::Differs;
        } else if (ia != inA.end()) {
            // A partial side says nothing about what it leaves out, so the item is counted and not
            // shown as a difference.
            if (b.partial) {
                ++result.notInB;
                continue;
            }
            row.kind = Kind::OnlyInA;
        } else {
            if (a.partial) {
                ++result.notInA;
                continue;
            }
            row.kind = Kind::OnlyInB;
        }
        row.item = itemName(item);
        row.parameter = item.parameter;
        row.point = item.point;
        if (item.parameter == 0)
            row.field = item.field;
        // A side without the item leaves its value unset; savedText and describe tell a missing
        // value from a real one by that.
        if (ia != inA.end())
            row.a = ia->second;
        if (ib != inB.end())
            row.b = ib->second;
        // An empty Titles must not be called: std::function would throw.
        if (item.parameter != 0 && titles)
            row.title = titles(item.parameter);
        result.rows.push_back(std::move(row));
    }
    return result;
}

namespace {

std::string counted(int n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace

// Rows found on one side only count as differing too. One parameter and two points give "1
// parameter and 2 points differ".
std::string countLine(const Result& result)
{
    const int parameters = result.parameters();
    const int points = result.points();
    if (parameters == 0 && points == 0)
        return "No differences";
    std::string line;
    if (parameters != 0 && points != 0) {
        line =
            counted(parameters, "parameter", "parameters") + " and " + counted(points, "point", "points") + " differ";
    } else if (parameters != 0) {
        line = counted(parameters, "parameter differs", "parameters differ");
    } else {
        line = counted(points, "point differs", "points differ");
    }
    if (result.controlTypeDiffers())
        line = "The control type differs; " + line;
    return line;
}

// A line is written whole even if only one of its values differs: a row for 12.speed brings in
// point 12's position line with mode and position as well, but not its motion line.
std::string savedText(const Side& a, const Result& result)
{
    const auto differs = [&result](const listing::Line& line) {
        return std::any_of(result.rows.begin(), result.rows.end(), [&line](const Row& row) {
            // An item A does not hold has no line of A to write.
            if (!row.a)
                return false;
            if (line.kind == listing::Line::Kind::Parameter)
                return row.parameter == line.number;
            // A parameter row has field -1 and would pass for a position field, hence the test for
            // parameter 0 below.
            const bool positionField = row.field < listing::kPointPositionFields;
            return row.parameter == 0 && row.point == line.number &&
                   positionField == (line.kind == listing::Line::Kind::PointPosition);
        });
    };
    // A later line for an item holds its value: only that one is written.
    std::string text;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& line = a.entries[i];
        const bool later = std::any_of(
            a.entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, a.entries.end(),
            [&line](const listing::Line& other) { return other.kind == line.kind && other.number == line.number; });
        if (!later && differs(line))
            text += listing::text(line) + "\r\n";
    }
    return text;
}

std::string describe(const Row& row, const Labels& labels, bool names)
{
    std::string name = row.item;
    if (names && !row.title.empty()) {
        // A catalogue title names its parameter already ("K1 Resolution").
        name = row.title.starts_with(row.item + " ") ? row.title : row.item + " " + row.title;
    }
    std::string text =
        name + ": " + labels.a + " " + row.a.value_or("none") + ", " + labels.b + " " + row.b.value_or("none");
    if (row.kind == Kind::ControlType)
        text += " (the control type differs)";
    return text;
}

} // namespace servotrim::comparison
