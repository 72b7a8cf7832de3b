// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/connection/ListingFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim::comparison {

// One side of a comparison: the motor's listing, a backup file or a default
// parameter file. A side that does not name every parameter (a default file,
// a file of only some lines) is partial: what it does not name is no row.
struct Side {
    listing::Entries entries;
    bool partial = false;
    bool defaults = false;
};

// What is wrong with a file; no side is made of it then.
struct Read {
    std::optional<Side> side;
    std::optional<listing::Problem> problem;
};
// A backup or a motor's listing: every line a listing line.
Read readListing(const std::vector<std::string>& lines);
// A default parameter file: "K<n>.1=<v>" lines ("@K" too), blank lines aside.
Read readDefaults(const std::vector<std::string>& lines);

enum class Kind {
    ControlType, // K91 differs: every other row compares another kind of motor
    Differs,
    OnlyInA,
    OnlyInB,
};
// "control type", "differs", "only in A", "only in B": stable words for scripts.
std::string_view kindName(Kind kind);

struct Row {
    std::string item;  // "K20", or a point's field: "12.speed"
    int parameter = 0; // 1..99; 0 for a point field
    int point = -1;    // 0..31 for a point field
    int field = -1;    // 0..2 on the point's PN line, 3..6 on its ZL line
    std::string title; // the catalogue's, empty where it has none
    std::optional<std::string> a;
    std::optional<std::string> b;
    Kind kind = Kind::Differs;
};

struct Result {
    std::vector<Row> rows; // K91 first, then parameters, then point fields
    // Items of A that a partial B does not name, and the other way round.
    int notInB = 0;
    int notInA = 0;
    int parameters() const;
    int points() const; // points with a differing field
    bool controlTypeDiffers() const;
    bool empty() const { return rows.empty(); }
};

// The title of parameter n in the operator's language, "" if none.
using Titles = std::function<std::string(int parameter)>;

Result compare(const Side& a, const Side& b, const Titles& titles = {});

// "7 parameters and 2 points differ", "The control type differs; ...",
// "No differences".
std::string countLine(const Result& result);
// A's lines of the differing items (a point's whole line), in A's order and
// the backup's own line format (CR LF ends): a file a restore takes alone.
std::string savedText(const Side& a, const Result& result);
// "K20: motor 100, file 50"; with names, the title stands for the item.
struct Labels {
    std::string a = "motor";
    std::string b = "file";
};
std::string describe(const Row& row, const Labels& labels, bool names);

} // namespace servotrim::comparison
