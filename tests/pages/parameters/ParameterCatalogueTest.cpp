// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/ParameterCatalogue.h"
#include "tests/pages/parameters/ParameterDocs.h"
#include "tests/support/CaseName.h"
#include "tests/support/Fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <sstream>

namespace servotrim::testing {
namespace {

using Catalogue = ParameterCatalogue;

// "1-11,13-15" -> 1..11, 13..15
std::vector<int> expand(const std::string& ranges)
{
    // An empty string yields no parts and so an empty list, which is how the tables below say that
    // a group shows nothing.
    std::vector<int> numbers;
    std::stringstream in(ranges);
    std::string part;
    while (std::getline(in, part, ',')) {
        // A part without a dash is a single number: find gives npos, substr then takes the whole
        // part, and last equals first. So "42-44,48" becomes 42, 43, 44, 48.
        const auto dash = part.find('-');
        const int first = std::stoi(part.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        for (int n = first; n <= last; ++n)
            numbers.push_back(n);
    }
    return numbers;
}

// Walks the group's slots from 1 to slotCount and keeps the parameter numbers of those shown for
// the type. The result is in slot order, so comparing it with an expanded list checks the order as
// well as the membership.
std::vector<int> shownParameters(int group, int type)
{
    std::vector<int> numbers;
    for (int k = 1; k <= Catalogue::group(group).slotCount; ++k) {
        if (Catalogue::shown(group, k, type))
            numbers.push_back(Catalogue::parameterNumber(group, k));
    }
    return numbers;
}

// One row per motor type, with the expected numbers of each group written as ranges for expand().
struct ShowCase {
    const char* name;
    int motorType;
    // Motion, Io, Interface, Push, Origin, Other
    std::array<const char*, Catalogue::kGroupCount> shown;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// reports instead of the raw bytes of the struct.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class ShowTable : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowTable, ShowsExactlyTheTypesParameters)
{
    const auto& p = GetParam();
    for (int g = 0; g < Catalogue::kGroupCount; ++g) {
        SCOPED_TRACE(Catalogue::group(g).name);
        const auto expected = expand(p.shown[static_cast<std::size_t>(g)]);
        EXPECT_EQ(shownParameters(g, p.motorType), expected);
        // The count is a separate query of the catalogue, so it is held against the same list. For
        // Pulse in the Motion group, "1,3,5,12" demands exactly those four numbers and a count of
        // 4.
        EXPECT_EQ(Catalogue::shownCount(g, p.motorType), static_cast<int>(expected.size()));
    }
}

// The rows with types -1 and 5 lie on either side of the types 0 to 4 and expect nothing in any
// group. Even type 4 does not show every slot: its Motion row leaves out 12 and 16 to 20, although
// the group has 20 slots.
INSTANTIATE_TEST_SUITE_P(
    Types, ShowTable,
    ::testing::Values(ShowCase{"Pulse", 0, {"1,3,5,12", "41-43,53-58", "", "85-90", "", "31-35,61-66"}},
                      ShowCase{"Io", 1, {"1-11,13-15", "42-44,48,53-60", "", "85-90", "21-30", "31-36,61-66"}},
                      ShowCase{"Direct", 2, {"1-11,13-15", "42-45,50-60", "71-73", "85-90", "22-30", "31-36,61-66"}},
                      ShowCase{"Unlisted", 3, {"1-11,13-15", "42-45,50-60", "71-74", "", "21-30", "31-36,61-66"}},
                      ShowCase{"Plus", 4, {"1-11,13-15", "41-60", "71-80", "85-90", "21-30", "31-40,61-70"}},
                      ShowCase{"Unidentified", -1, {"", "", "", "", "", ""}},
                      ShowCase{"BeyondPlus", 5, {"", "", "", "", "", ""}}),
    rowName);

// Checks the mapping in both directions: group and slot to number, and number back to group and
// slot. Slots count from 1, so in the last group slot 10 is 40 and slot 11 is 61.
TEST(ParameterSlots, EachGroupHoldsItsNumbersInSlotOrderAndEachNumberOnce)
{
    const std::array<const char*, Catalogue::kGroupCount> numbers = {"1-20",  "41-60", "71-80",
                                                                     "85-90", "21-30", "31-40,61-70"};
    // Declared outside the group loop, so a number that turns up in two different groups is caught
    // as well as one repeated within a group.
    std::set<int> seen;
    for (int g = 0; g < Catalogue::kGroupCount; ++g) {
        SCOPED_TRACE(Catalogue::group(g).name);
        const auto expected = expand(numbers[static_cast<std::size_t>(g)]);
        // This has to be an ASSERT: the loop below runs to slotCount and indexes expected with k -
        // 1, which would run past its end if the group had more slots than numbers.
        ASSERT_EQ(Catalogue::group(g).slotCount, static_cast<int>(expected.size()));
        for (int k = 1; k <= Catalogue::group(g).slotCount; ++k) {
            const int n = Catalogue::parameterNumber(g, k);
            EXPECT_EQ(n, expected[static_cast<std::size_t>(k - 1)]);
            EXPECT_TRUE(seen.insert(n).second) << n;
            const auto slot = Catalogue::slotOf(n);
            // Stops the test before an empty result is dereferenced.
            ASSERT_TRUE(slot);
            EXPECT_EQ(slot->group, g);
            EXPECT_EQ(slot->slot, k);
        }
        // Slot 0 is the group's own entry and has no parameter number. Like the slot after the
        // last one, it answers 0.
        EXPECT_EQ(Catalogue::parameterNumber(g, 0), 0);
        EXPECT_EQ(Catalogue::parameterNumber(g, Catalogue::group(g).slotCount + 1), 0);
    }
    // 91 follows directly on the last number of the Push group, 85 to 90. 0 is what
    // parameterNumber returns for a slot without a parameter, so it must not lead back to a slot.
    EXPECT_FALSE(Catalogue::slotOf(91));
    EXPECT_FALSE(Catalogue::slotOf(0));
}

// Shared ground for the loading tests: writeAll() puts marked documents in the folder, a test may
// then damage one, load() reads them, and the expect helpers inspect the catalogue. GoogleTest
// builds a new fixture for each test, so each starts with an unloaded catalogue. The mark in front
// of the texts shows which set of documents an entry came from.
class Documents : public ::testing::Test {
protected:
    void writeAll(int language = 0, const std::string& mark = "E-") { writeParameterDocs(dir, language, mark); }

    // Entries of groups [first, last) as written by writeAll.
    void expectGroupsLoaded(int first, int last, const std::string& mark = "E-") const
    {
        for (int g = first; g < last; ++g) {
            // Starts at 0 to include the group's own entry, which stands before its parameters.
            for (int k = 0; k <= Catalogue::group(g).slotCount; ++k) {
                SCOPED_TRACE(entryTitle("", g, k));
                EXPECT_EQ(catalogue.entry(g, k).title, entryTitle(mark, g, k));
                EXPECT_EQ(catalogue.entry(g, k).body, entryBody(mark, g, k));
            }
        }
    }

    void expectGroupsUnread(int first) const
    {
        for (int g = first; g < Catalogue::kGroupCount; ++g) {
            for (int k = 0; k <= Catalogue::group(g).slotCount; ++k) {
                EXPECT_EQ(catalogue.entry(g, k).title, "") << entryTitle("", g, k);
                EXPECT_EQ(catalogue.entry(g, k).body, "") << entryTitle("", g, k);
            }
        }
    }

    void expectBuiltInCaptions() const
    {
        for (int i = 0; i < Catalogue::kCaptionCount; ++i) {
            // Captions are addressed by two indices counted from 1, with six to each first index.
            // Position 0 is caption(1, 1), 7 is caption(2, 2) and 17 is caption(3, 6).
            EXPECT_EQ(catalogue.caption(i / 6 + 1, i % 6 + 1),
                      Catalogue::builtInCaptions()[static_cast<std::size_t>(i)]);
        }
    }

    void load(int language = 0) { catalogue.loadDocuments(language, folder, ui); }

    TempDir dir;
    // Must stay declared after dir, because members are initialised in declaration order and this
    // one takes its path from dir.
    DataFolder folder{dir.path()};
    ScriptedUi ui;
    Catalogue catalogue;
};

TEST_F(Documents, BeforeLoadingOnlyTheBuiltInCaptionsExist)
{
    expectBuiltInCaptions();
    // The helper above compares the catalogue with its own table, so these two literals pin the
    // actual texts, at positions 3 and 13 of that table.
    EXPECT_EQ(catalogue.caption(1, 4), "OUTPUT4 Nov");
    EXPECT_EQ(catalogue.caption(3, 2), "Input status: Valid");
    EXPECT_EQ(catalogue.titlePrefix(), "");
    EXPECT_EQ(catalogue.entry(Catalogue::Motion, 1).title, "");
}

// A parameter's title as comparisons name it: the tree's, unless that only
// repeats the number or no group holds the parameter.
TEST_F(Documents, TitlesOfParameters)
{
    writeAll(0, "E-");
    load();
    // 61 is slot 11 of the last group. The mark makes its title differ from a bare "K61", so the
    // title is kept.
    EXPECT_EQ(catalogue.title(61), "E-K61");
    EXPECT_EQ(catalogue.title(91), "");
    EXPECT_EQ(catalogue.title(0), "");
    // A second catalogue reads the real data folder, so these expectations depend on the texts
    // delivered there and not on the generated ones.
    Catalogue shipped;
    shipped.loadDocuments(0, DataFolder{SERVOTRIM_DATA_DIR}, ui);
    EXPECT_EQ(shipped.title(1), "K1 Resolution");
    EXPECT_EQ(shipped.title(3), ""); // the document's title is a bare "K3"
}

TEST_F(Documents, LoadsTheSevenDocumentsOfTheLanguage)
{
    writeAll(0, "E-");
    writeAll(1, "J-");
    // Language 2 has no documents of its own here and is expected to read the same set as language
    // 1.
    for (int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        // A new catalogue for each language, so that no text of the previous round can satisfy the
        // checks.
        Catalogue fresh;
        fresh.loadDocuments(language, folder, ui);
        const std::string mark = language == 0 ? "E-" : "J-";
        EXPECT_EQ(fresh.entry(Catalogue::Motion, 0).title, mark + "Motion");
        EXPECT_EQ(fresh.entry(Catalogue::Other, 11).title, mark + "K61");
        EXPECT_EQ(fresh.entry(Catalogue::Push, 6).body, entryBody(mark, Catalogue::Push, 6));
        EXPECT_EQ(fresh.caption(1, 1), mark + "Box1");
        EXPECT_EQ(fresh.caption(3, 6), mark + "Box18");
        EXPECT_EQ(fresh.note(), noteText(mark));
        // The prefix turns from empty to a single space only when all the documents were read. The
        // failure tests below expect it to stay empty.
        EXPECT_EQ(fresh.titlePrefix(), " ");
        EXPECT_TRUE(fresh.loaded());
    }
    EXPECT_TRUE(ui.messages.empty());
    // The loop above takes samples only. This load goes through every entry of every group.
    load();
    expectGroupsLoaded(0, Catalogue::kGroupCount);
}

TEST_F(Documents, WindowsLineEndsReadLikeLineFeeds)
{
    writeAll();
    std::string doc = groupDocument("E-", Catalogue::Push);
    std::string crlf;
    for (char c : doc)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Only this one document gets the other line ends. A carriage return left on a line would show
    // up as a difference in the titles and bodies compared below.
    dir.write(Catalogue::group(Catalogue::Push).files[0], crlf);
    load();
    EXPECT_TRUE(ui.messages.empty());
    expectGroupsLoaded(0, Catalogue::kGroupCount);
}

TEST_F(Documents, LinesLongerThan1023CharactersComeInPieces)
{
    writeAll();
    std::string doc = groupDocument("E-", Catalogue::Push);
    // Entry 1 as two lines of which the first is too long: its rest becomes the body.
    const std::string entry1 =
        "::03\n" + entryTitle("E-", Catalogue::Push, 1) + "\n" + entryBody("E-", Catalogue::Push, 1);
    // The header's count refers to pieces as read, not to lines in the file: this single line of
    // 1030 characters is announced as 2. It splits into 1023 characters for the title and the
    // remaining 7 with the line end for the body.
    doc.replace(doc.find(entry1), entry1.size(), "::02\n" + std::string(1030, 'a') + "\n");
    dir.write(Catalogue::group(Catalogue::Push).files[0], doc);
    load();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(catalogue.entry(Catalogue::Push, 1).title, std::string(1023, 'a'));
    EXPECT_EQ(catalogue.entry(Catalogue::Push, 1).body, "aaaaaaa\n");
    // The next entry proves that the reader is still in step with the blocks after the split line.
    EXPECT_EQ(catalogue.entry(Catalogue::Push, 2).title, "E-K86");
}

// A broken group document: what it is, and the message.
struct GroupFailure {
    const char* name;
    int group;
    std::function<std::string(const std::string& doc)> content; // nullptr: the file is missing
    const char* message;
};

void PrintTo(const GroupFailure& c, std::ostream* os) { *os << c.name; }

// Documents is already a test class, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second ::testing::Test base.
class GroupDocumentFailure : public Documents, public ::testing::WithParamInterface<GroupFailure> {};

TEST_P(GroupDocumentFailure, StopsTheLoadingWithItsMessage)
{
    const auto& p = GetParam();
    writeAll();
    const auto file = dir.path() / Catalogue::group(p.group).files[0];
    if (p.content) {
        dir.write(Catalogue::group(p.group).files[0], p.content(groupDocument("E-", p.group)));
    } else {
        std::filesystem::remove(file);
    }
    load();
    // Comparing the whole list also proves that no further message follows the first.
    EXPECT_EQ(ui.messages, std::vector<std::string>{p.message});
    expectGroupsLoaded(0, p.group);
    // The damaged group itself is left out of both checks, as its entries may have been partly
    // read before the error. The groups before it stay loaded and those after it are untouched.
    expectGroupsUnread(p.group + 1);
    // Captions and note come from the document read after the groups, so a failure in any group
    // leaves them as they were at the start.
    expectBuiltInCaptions();
    EXPECT_EQ(catalogue.note(), "");
    EXPECT_EQ(catalogue.titlePrefix(), "");
    EXPECT_FALSE(catalogue.loaded());
}

// The text to replace must occur in doc. Otherwise find gives npos and replace throws
// std::out_of_range, so a case whose pattern no longer matches fails instead of passing unaltered.
std::string replaceFirst(std::string doc, const std::string& from, const std::string& to)
{
    doc.replace(doc.find(from), from.size(), to);
    return doc;
}

// Two kinds of message are told apart. A file that is missing, ends too early or lacks the colons
// of a header gives "Read Error"; a header whose count is 1, 51 or not a number gives "Read Data
// Error". EmptyFile has a function returning an empty string, so its file exists, unlike the rows
// with nullptr.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupDocumentFailure,
    ::testing::Values(GroupFailure{"MissingMotion", Catalogue::Motion, nullptr, "MotionParameterDoc.txt Read Error"},
                      GroupFailure{"MissingIo", Catalogue::Io, nullptr, "IoParameterDoc.txt Read Error"},
                      GroupFailure{"HeaderWithoutColons", Catalogue::Interface,
                                   [](const std::string& d) { return replaceFirst(d, "::03", "03"); },
                                   "InterfaceParameterDoc.txt Read Error"},
                      GroupFailure{"OneLineBlock", Catalogue::Push,
                                   [](const std::string& d) { return replaceFirst(d, "::03", "::01"); },
                                   "PushParameterDoc.txt Read Data Error"},
                      GroupFailure{"FiftyOneLineBlock", Catalogue::Origin,
                                   [](const std::string& d) { return replaceFirst(d, "::03", "::51"); },
                                   "OriginParameterDoc.txt Read Data Error"},
                      GroupFailure{"CountNotDigits", Catalogue::Other,
                                   [](const std::string& d) { return replaceFirst(d, "::03", "::0x"); },
                                   "OtherParameterDoc.txt Read Data Error"},
                      GroupFailure{"LastEntryMissing", Catalogue::Motion,
                                   [](const std::string& d) { return d.substr(0, d.rfind("::03")); },
                                   "MotionParameterDoc.txt Read Error"},
                      GroupFailure{"LastLineMissing", Catalogue::Other,
                                   [](const std::string& d) { return d.substr(0, d.rfind("E-about")); },
                                   "OtherParameterDoc.txt Read Error"},
                      GroupFailure{"EmptyFile", Catalogue::Push, [](const std::string&) -> std::string { return {}; },
                                   "PushParameterDoc.txt Read Error"}),
    rowName);

TEST_F(Documents, AFolderInPlaceOfADocumentIsAReadError)
{
    writeAll();
    const auto file = dir.path() / Catalogue::group(Catalogue::Io).files[0];
    // The file has to go first, since create_directory does not replace an existing file.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    load();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"IoParameterDoc.txt Read Error"});
}

struct OtherFailure {
    const char* name;
    std::function<std::string(const std::string& doc)> content; // nullptr: the file is missing
    const char* message;
    // How many captions, counted from the first, are taken from the document before the error. The
    // rest keep their built-in texts.
    int captionsRead;
    bool noteRead;
};

void PrintTo(const OtherFailure& c, std::ostream* os) { *os << c.name; }

class OtherDocumentFailure : public Documents, public ::testing::WithParamInterface<OtherFailure> {};

TEST_P(OtherDocumentFailure, ShowsItsMessageAndLeavesTheTitlePrefixEmpty)
{
    const auto& p = GetParam();
    writeAll();
    if (p.content) {
        dir.write(Catalogue::kOtherDocFiles[0], p.content(otherDocument("E-")));
    } else {
        std::filesystem::remove(dir.path() / Catalogue::kOtherDocFiles[0]);
    }
    load();
    EXPECT_EQ(ui.messages, std::vector<std::string>{p.message});
    // The groups are read first, so they remain fully loaded whatever is wrong with this document.
    expectGroupsLoaded(0, Catalogue::kGroupCount);
    for (int i = 0; i < Catalogue::kCaptionCount; ++i) {
        // With 17 captions read, positions 0 to 16 show the document's lines and position 17,
        // caption(3, 6), still shows the built-in text.
        const std::string expected = i < p.captionsRead
                                         ? captionLine("E-", i + 1)
                                         : std::string(Catalogue::builtInCaptions()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(catalogue.caption(i / 6 + 1, i % 6 + 1), expected) << i;
    }
    EXPECT_EQ(catalogue.note(), p.noteRead ? noteText("E-") : "");
    EXPECT_EQ(catalogue.titlePrefix(), "");
}

// The rows follow the order of reading: the header of the captions, the captions, the note, the
// last block. The later the damage, the more is kept, so captionsRead goes from 0 through 17 to 18
// and noteRead is true only for the two rows that damage the last block. A header of 17 is refused
// before any caption is taken, and a note cut short leaves the note empty instead of half filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherDocumentFailure,
    ::testing::Values(
        OtherFailure{"Missing", nullptr, "ParameterOtherDoc.txt Read Error", 0, false},
        OtherFailure{"Empty", [](const std::string&) { return std::string(); }, "ParameterOtherDoc.txt Read Error", 0,
                     false},
        OtherFailure{"HeaderNot18", [](const std::string& d) { return replaceFirst(d, "::18", "::17"); },
                     "ParameterOtherDoc.txt Read Data Error1 ??????", 0, false},
        OtherFailure{"SeventeenCaptions", [](const std::string& d) { return d.substr(0, d.find("E-Box18")); },
                     "ParameterOtherDoc.txt Read Error2", 17, false},
        OtherFailure{"NoteOfNoLines", [](const std::string& d) { return replaceFirst(d, "::02", "::00"); },
                     "ParameterOtherDoc.txt Read Data Error3", 18, false},
        OtherFailure{"NoteHeaderWithoutColons", [](const std::string& d) { return replaceFirst(d, "::02", ":02"); },
                     "ParameterOtherDoc.txt Read Error", 18, false},
        OtherFailure{"NoteShort", [](const std::string& d) { return d.substr(0, d.find("E-Note 2")); },
                     "ParameterOtherDoc.txt Read Error", 18, false},
        OtherFailure{"LastBlockOf51", [](const std::string& d) { return replaceFirst(d, "::01", "::51"); },
                     "ParameterOtherDoc.txt Read Data Error4", 18, true},
        OtherFailure{"LastBlockMissing", [](const std::string& d) { return d.substr(0, d.find("::01")); },
                     "ParameterOtherDoc.txt Read Error", 18, true}),
    rowName);

} // namespace
} // namespace servotrim::testing
