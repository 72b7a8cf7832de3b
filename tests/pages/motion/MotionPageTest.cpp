// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ListingFile.h"
#include "tests/pages/motion/MotionFixture.h"
#include "tests/support/CaseName.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace servotrim::testing {
namespace {

using Lines = std::vector<std::string>;
using Values = std::array<int, MotionPage::kFieldCount>; // V P S A D M Q

// The fake motor's points: every value different, the speed never 0.
Values pointValues(int n) { return {n % 4, 1000 * n - 5, 100 + n, 200 + n, 300 + n, 50 + n, 20 + n}; }

// The row texts a point's values give.
std::array<std::string, MotionPage::kValueCount> shownValues(const Values& v)
{
    std::array<std::string, MotionPage::kValueCount> texts;
    // The mode at v[0] has no text, so text i comes from v[i + 1]. For pointValues(3), which is
    // {3, 2995, 103, 203, 303, 53, 23}, the texts run from "2995" to "23".
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = std::to_string(v[i + 1]);
    return texts;
}

// A motor that answers point queries (in the order V..Q unless told
// otherwise) and point listings.
class Motion : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        // Drops whatever the base set-up left in the transcript while it opened the port, so a
        // test reads only the traffic that its own steps cause.
        transcript.clear();
    }

    // MotionFixture hooks this to device.onWrite, so it runs inside the page's write. What it
    // feeds is taken in at the next drain(), which run() calls before each tick; an answer to a
    // query sent in one tick is therefore seen by the page in the next.
    void answer(const std::string& text) override
    {
        const int asked = queriedPoint(text);
        // queriedPoint gives -1 for anything that is no point query, point writes with their '='
        // included, so these get no point answer. A silent point stays unanswered until the test
        // changes the set.
        if (asked >= 0 && silent.count(asked) == 0) {
            // The replacement number goes into the lines themselves: with {4, 12} the query for
            // point 4 is answered by "V12.1=..." and its companions, and with point 12's values.
            const int n = answeredAs.count(asked) != 0 ? answeredAs[asked] : asked;
            auto lines = pointReplies(n, points.count(n) != 0 ? points[n] : pointValues(n));
            if (reversed)
                std::reverse(lines.begin(), lines.end());
            // erase returns 1 only while the number is still in the set, so a point loses a line
            // once and its next answer is complete. The cut comes after the reversal: with
            // reversed set, the line that goes missing is the V line instead of the Q line.
            if (withoutLast.erase(n) != 0)
                lines.pop_back();
            device.feed(joined(lines));
        }
        // With an empty listing the motor stays mute on this query, which is how the time-out test
        // gets a save that never ends by itself.
        if (text == "?1000\r\n" && !listing.empty())
            device.feed(listing);
        // A point file's lines become what the motor lists.
        if (takesPointLines && (text.starts_with("PN") || text.starts_with("ZL"))) {
            // A write replaces the listing instead of adding to it, so a file sent in several
            // pieces would leave only its last piece to be read back. The lines are stored with a
            // bare CR, the line end the fake motor uses in its other answers.
            listing.clear();
            for (const auto& line : listing::fileLines(text))
                listing += line + "\r";
        }
    }
    bool takesPointLines = false;

    // The points asked for, in order.
    std::vector<int> queries() const
    {
        // Repeated asks for the same point stay in the list, as several tests count them to see
        // how often the page had to ask.
        std::vector<int> out;
        for (const auto& w : transcript.writes()) {
            if (const int n = queriedPoint(w); n >= 0)
                out.push_back(n);
        }
        return out;
    }

    std::array<std::string, MotionPage::kValueCount> rowValues(int r) const { return page.row(r).values; }

    // The transcript without the status polls and speed queries the page repeats on its own.
    Lines ownEvents() const
    {
        // An idle page sends these lines tick after tick. Without the filter, a check that the
        // page has nothing more to do would depend on how many ticks the test ran. Matching is on
        // the whole line, so a change in one of these polls must be made here too.
        static const std::set<std::string> repeated{"?99.1,?96.1,?97.1,?98.1\r\n", "K6.1\r\n", "K1.1,K2.1\r\n"};
        Lines out;
        for (const auto& e : transcript.events()) {
            if (repeated.count(e) == 0)
                out.push_back(e);
        }
        return out;
    }

    // Overrides pointValues() for single points; a point without an entry here answers with its
    // computed values.
    std::map<int, Values> points;
    std::set<int> silent;
    std::map<int, int> answeredAs; // a query answered with another point's lines
    std::set<int> withoutLast;     // answered once without the Q line
    bool reversed = false;
    std::string listing;
};

// ---------------------------------------------------------------------------
// The table

struct ValueCase {
    std::string name;
    std::string text;
    // No value means that the text must be rejected, as opposed to being read as 0.
    std::optional<std::int32_t> value;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure, where it would otherwise dump the bytes of the struct. The other PrintTo functions
// below serve the same end.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class PointValueText : public ::testing::TestWithParam<ValueCase> {};

// Blanks and one sign may come before the digits, and reading stops at the first character that is
// no digit: "2.5" gives 2 and "30%" gives 30. A digit must follow the sign directly, so "- 5"
// gives nothing. A number outside 32 bits is rejected, not clamped: 2147483647 passes and
// 2147483648 does not.
TEST_P(PointValueText, IsReadAsItsLeadingInteger)
{
    EXPECT_EQ(MotionPage::parseValue(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PointValueText,
    ::testing::Values(ValueCase{"Plain", "1500", 1500}, ValueCase{"Negative", "-2000", -2000},
                      ValueCase{"PlusSign", "+7", 7}, ValueCase{"BlanksFirst", " \t 12", 12},
                      ValueCase{"TrailingTextIgnored", "30%", 30}, ValueCase{"DecimalCutAtThePoint", "2.5", 2},
                      ValueCase{"Empty", "", std::nullopt}, ValueCase{"OnlyBlanks", "   ", std::nullopt},
                      ValueCase{"OnlySign", "-", std::nullopt}, ValueCase{"SignThenBlank", "- 5", std::nullopt},
                      ValueCase{"Letters", "abc", std::nullopt}, ValueCase{"Largest", "2147483647", 2147483647},
                      ValueCase{"Smallest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
                      ValueCase{"BeyondThirtyTwoBits", "2147483648", std::nullopt},
                      ValueCase{"FarBeyond", "99999999999999999999", std::nullopt},
                      ValueCase{"FullWidthDigit", "\uff11", std::nullopt}),
    rowName);

TEST_F(Motion, StartsWithTheTemplateTable)
{
    for (int r = 0; r < MotionPage::kRows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(c().rows[r].modeSelection, 0);
        EXPECT_EQ(c().rows[r].runCaption, r == 0 ? " 0" : std::to_string(r));
        EXPECT_EQ(c().rows[r].values, (std::array<std::string, 6>{}));
        EXPECT_FALSE(c().rows[r].pending);
    }
    // The captions of the untouched table begin with two blanks. Once the tab has been entered
    // they are set anew without them, as "1 -- 8", which the entry tests check.
    EXPECT_EQ(c().pageButtons[0].caption, "  1 -- 8");
    EXPECT_EQ(c().pageButtons[3].caption, "  25 -- 31");
    EXPECT_EQ(c().repeatText, "1");
    EXPECT_EQ(c().testSpeedText, "100");
    EXPECT_EQ(c().inchingStepText, "100");
    EXPECT_EQ(c().message, "");
    EXPECT_EQ(page.hasChanges(), 0);
}

TEST_F(Motion, OnlyTheOperatorsEditsAreMarkedAndColoured)
{
    enterAndRead();
    page.onValueEdited(1, MotionPage::Accel, "");
    page.onModeChanged(2, 4);
    page.onValueEdited(0, MotionPage::Speed, ""); // emptying row 0's speed is no change
    // Two marks: the emptied acceleration of row 1 and the new mode of row 2. An emptied cell
    // counts as an edit, with the speed of row 0 as the exception, even though that cell does go
    // blank.
    EXPECT_EQ(page.hasChanges(), 2);
    EXPECT_TRUE(page.marked(1, MotionPage::Accel));
    EXPECT_TRUE(page.marked(2, MotionPage::Mode));
    EXPECT_FALSE(page.marked(0, MotionPage::Speed));
    // Texts and colours leave out the mode, so their index is the field number less one: the speed
    // is at 1 and the acceleration at 2.
    EXPECT_EQ(page.row(0).values[1], "");
    EXPECT_EQ(c().rows[1].colours[2], (Rgb{128, 0, 190}));
    EXPECT_EQ(c().rows[1].colours[1], (Rgb{0, 0, 0}));
    EXPECT_EQ(c().rows[2].modeSelection, 4);

    page.onValueEdited(0, MotionPage::Speed, "250");
    EXPECT_TRUE(page.marked(0, MotionPage::Speed));
    EXPECT_EQ(c().rows[0].colours[1], (Rgb{128, 0, 190}));

    // Out-of-range events change nothing; row 0 offers no ".......".
    page.onModeChanged(0, 4);
    page.onModeChanged(9, 1);
    page.onValueEdited(-1, MotionPage::Position, "1");
    // The two earlier marks and the speed of row 0, which counts as soon as it holds a text again.
    // The three refused events add nothing.
    EXPECT_EQ(page.hasChanges(), 3);
    EXPECT_EQ(page.row(0).mode, pointValues(0)[0]);
}

TEST_F(Motion, ParseRowGivesTheModeAndSixNumbersOrFails)
{
    enterAndRead();
    const auto values = page.parseRow(3);
    ASSERT_TRUE(values);
    const Values v = pointValues(3);
    // Both sides are compared as the line that would go to the motor, which checks the mode and
    // the six numbers, and their order, in one step.
    EXPECT_EQ(tql::writePoint(3, *values), tql::writePoint(3, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));

    page.onValueEdited(3, MotionPage::PushTorque, "x");
    EXPECT_FALSE(page.parseRow(3));
    // An empty cell is not taken for 0, so once the cells are blanked no row parses, row 0
    // included. This keeps a table whose read is not finished from being written as zeros.
    page.blankCells();
    for (int r = 0; r < MotionPage::kRows; ++r)
        EXPECT_FALSE(page.parseRow(r)) << r;
}

// ---------------------------------------------------------------------------
// Labels

struct LabelCase {
    std::string name;
    int language;
    // An empty name means that no caption file is written at all, which is the "Missing" case.
    std::string file;
    std::string content;
    std::vector<std::string> captions;
    Lines messages;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class MotionLabels : public Motion, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(MotionLabels, AreLoadedOnTheFirstTickWhateverTabIsShown)
{
    const auto& p = GetParam();
    settings.language = p.language;
    // MotionFixture::SetUp has written this file. It has to go first, or the "Missing" case would
    // still find captions and the Japanese case could pass with the English file in place.
    std::filesystem::remove(dir.path() / "set/MotionDataDoc.txt");
    if (!p.file.empty())
        dir.write(p.file, p.content);
    // The captions must load although another tab is active, while the same tick must leave the
    // port alone; the empty transcript at the end checks the latter.
    coordination.activePage = Tab::Information;
    page.tick();
    EXPECT_EQ(c().captions, p.captions);
    EXPECT_EQ(ui.messages, p.messages);
    // The second tick must not load again: the revision stays, and a failed load reports its
    // message once instead of on every tick.
    const auto revision = c().captionsRevision;
    page.tick();
    EXPECT_EQ(c().captionsRevision, revision);
    EXPECT_EQ(ui.messages, p.messages);
    EXPECT_TRUE(transcript.events().empty());
}

// These stand in for whatever the file does not give. In the "Short" case two lines replace the
// first two captions and the other six stay as they are here. A ninth line, as in the "English"
// case, is ignored.
const std::vector<std::string> kBuiltIn = {"Repeat : ", "Test Speed :", "Servo Off/ON", "Status",
                                           "Position:", "Speed:",       "Torque:",      "Alarm"};

INSTANTIATE_TEST_SUITE_P(Table, MotionLabels,
                         ::testing::Values(LabelCase{"English",
                                                     0,
                                                     "set/MotionDataDoc.txt",
                                                     "a\nb\nc\nd\ne\nf\ng\nh\nextra\n",
                                                     {"a", "b", "c", "d", "e", "f", "g", "h"},
                                                     {}},
                                           LabelCase{"JapaneseTwin",
                                                     1,
                                                     "set/JMotionDataDoc.txt",
                                                     "1\n2\n3\n4\n5\n6\n7\n8\n",
                                                     {"1", "2", "3", "4", "5", "6", "7", "8"},
                                                     {}},
                                           LabelCase{"Missing", 0, "", "", kBuiltIn, {"MotionDataFile Open Error"}},
                                           LabelCase{"Short",
                                                     0,
                                                     "set/MotionDataDoc.txt",
                                                     "a\nb\n",
                                                     {"a", "b", "Servo Off/ON", "Status",
                                                      "Position:", "Speed:", "Torque:", "Alarm"},
                                                     {"MotionDataFile Read Error"}}),
                         rowName);

// ---------------------------------------------------------------------------
// Entering the tab and switching pages

struct EntryCase {
    std::string name;
    MotorType motorType;
    // The writes of the very first tick, in order. For the Io motor one more line goes out ahead
    // of the query for point 0.
    Lines firstTick;
    bool row8;
    std::string firstCaption;
    std::array<bool, 4> enabled;
    Lines messages;
    std::vector<int> queries; // the whole page 0 read
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class MotionEntry : public Motion, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MotionEntry, ReadsPageZeroLaidOutForTheMotorType)
{
    const auto& p = GetParam();
    // The type has to be set before the entry, since the first tick after it lays out the rows and
    // page buttons by motor type and sends the first query.
    connection.motorType = p.motorType;
    page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    run(1);
    EXPECT_EQ(transcript.writes(), p.firstTick);
    EXPECT_FALSE(page.entryPending());
    EXPECT_EQ(ui.messages, p.messages);
    EXPECT_EQ(c().rows[8].visible, p.row8);
    EXPECT_EQ(c().pageButtons[0].caption, p.firstCaption);
    for (std::size_t b = 0; b < 4; ++b) {
        EXPECT_EQ(c().pageButtons[b].enabled, p.enabled[b]) << b;
        EXPECT_EQ(c().pageButtons[b].colour, b == 0 ? kBlue : (Rgb{0, 0, 0})) << b;
    }
    runUntilRead();
    // The transcript has not been cleared since the entry, so the list includes the query for
    // point 0 from the first tick.
    EXPECT_EQ(queries(), p.queries);
    // On page 0 row r shows point r, so the number of queries is also the number of rows to
    // compare: nine for the Direct motor and eight for the others.
    for (int r = 0; r < static_cast<int>(p.queries.size()); ++r)
        EXPECT_EQ(rowValues(r), shownValues(pointValues(r))) << r;
}

const std::vector<int> kPageZero = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<int> kPageZeroShort = {0, 1, 2, 3, 4, 5, 6, 7};

INSTANTIATE_TEST_SUITE_P(Types, MotionEntry,
                         ::testing::Values(EntryCase{"Direct",
                                                     MotorType::Direct,
                                                     {"V0,P0,S0,A0,D0,M0,Q0\r\n"},
                                                     true,
                                                     "1 -- 8",
                                                     {true, true, true, true},
                                                     {},
                                                     kPageZero},
                                           EntryCase{"Io",
                                                     MotorType::Io,
                                                     {"W.1=358\r\n", "V0,P0,S0,A0,D0,M0,Q0\r\n"},
                                                     false,
                                                     "1 -- 7",
                                                     {true, false, false, false},
                                                     {},
                                                     kPageZeroShort},
                                           EntryCase{"Pulse",
                                                     MotorType::Pulse,
                                                     {"V0,P0,S0,A0,D0,M0,Q0\r\n"},
                                                     false,
                                                     "1 -- 7",
                                                     {true, false, false, false},
                                                     {" Pulse Type , not Run point"},
                                                     kPageZeroShort},
                                           // A hidden row is never read: the page offers points 0..7.
                                           EntryCase{"Plus",
                                                     MotorType::Plus,
                                                     {"V0,P0,S0,A0,D0,M0,Q0\r\n"},
                                                     false,
                                                     "1 -- 7",
                                                     {true, false, false, false},
                                                     {},
                                                     kPageZeroShort}),
                         rowName);

// The entry is postponed, not lost. Six ticks pass with the line in other hands and entryPending()
// stays true; the first free tick then sends the query for point 0.
TEST_F(Motion, DoesNothingWhileAnotherTabOrTheGainWindowHasTheLine)
{
    page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    coordination.activePage = Tab::Command;
    run(3);
    coordination.activePage = MotionPage::kPage;
    coordination.gainWindowOpen = true;
    run(3);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_TRUE(page.entryPending());
    coordination.gainWindowOpen = false;
    run(1);
    EXPECT_EQ(queries(), std::vector<int>{0});
}

// Row r of page p shows point 8 * p + r, and row 0 shows point 0 on every page. On page 3 rows 1
// to 7 are points 25 to 31; row 8 would be point 32, so it is hidden, and it comes back on page 1.
TEST_F(Motion, PageThreeShowsPointsTwentyFiveToThirtyOne)
{
    enterAndRead();
    page.onPageButton(3);
    runUntilRead();
    EXPECT_EQ(queries(), (std::vector<int>{0, 25, 26, 27, 28, 29, 30, 31}));
    EXPECT_EQ(page.currentPage(), 3);
    EXPECT_FALSE(c().rows[8].visible);
    for (int r = 1; r <= 7; ++r) {
        EXPECT_EQ(c().rows[r].runCaption, std::to_string(24 + r));
        EXPECT_EQ(rowValues(r), shownValues(pointValues(24 + r)));
    }
    EXPECT_EQ(c().rows[0].runCaption, " 0");
    EXPECT_EQ(c().pageButtons[3].colour, kBlue);
    EXPECT_EQ(c().pageButtons[0].colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(c().pageButtons[0].caption, "1 -- 8");

    page.onPageButton(1);
    EXPECT_TRUE(c().rows[8].visible);
}

TEST_F(Motion, EveryEntryReadsAfreshAfterAskingAboutEdits)
{
    enterAndRead();
    page.onValueEdited(5, MotionPage::Position, "42");
    coordination.activePage = Tab::Command; // away and back
    run(2);
    coordination.activePage = MotionPage::kPage;
    page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    ui.dataChangeAnswers = {DataChangeChoice::Cancel};
    // This tick finds the edit and puts up the question instead of reading. The queued Cancel
    // takes effect only with answerNext(), so the check in between sees the page still waiting.
    run(1);
    ASSERT_EQ(ui.dataChangeMessages.size(), 1u);
    EXPECT_TRUE(queries().empty()); // the question is up: nothing read yet
    EXPECT_TRUE(ui.answerNext());
    run(1);
    EXPECT_EQ(queries(), std::vector<int>{0});
    // Cancel gives up the edit without saving it, so the read may put 4995, the motor's position
    // for point 5, over the typed 42.
    EXPECT_EQ(page.hasChanges(), 0);
    runUntilRead();
    EXPECT_EQ(rowValues(5), shownValues(pointValues(5)));
}

TEST_F(Motion, PageSwitchWithoutEditsReadsAtOnce)
{
    enterAndRead();
    page.onPageButton(2);
    EXPECT_TRUE(ui.dataChangeMessages.empty());
    // readingPage() is the page number plus one, as 0 stands for no read in progress: page 2 reads
    // as 3.
    EXPECT_EQ(page.readingPage(), 3);
    for (int r = 0; r < MotionPage::kRows; ++r) {
        EXPECT_EQ(page.row(r).values, (std::array<std::string, 6>{})) << r; // blank until the read is in
        EXPECT_TRUE(c().rows[r].pending) << r;
    }
    runUntilRead();
    EXPECT_EQ(queries(), (std::vector<int>{0, 17, 18, 19, 20, 21, 22, 23, 24}));
}

TEST_F(Motion, PageSwitchIsRefusedWhileAPointRuns)
{
    enterAndRead();
    page.onValueEdited(1, MotionPage::Speed, "9");
    // Any row other than 0 here means that a point is running. The refusal comes before the
    // question about edits, so the edit in row 1 survives and no dialog opens.
    coordination.runRow = 2;
    page.onPageButton(1);
    EXPECT_EQ(ui.messages, Lines{" No Stop Run Command Error!!!"});
    EXPECT_TRUE(ui.dataChangeMessages.empty());
    EXPECT_EQ(page.currentPage(), 0);
    EXPECT_EQ(page.row(1).values[1], "9");
    run(1);
    EXPECT_TRUE(queries().empty());

    // STOP ends it; then the page may change.
    transcript.clear();
    page.stopRun();
    EXPECT_EQ(transcript.writes(), Lines{"].1\r\n"});
    EXPECT_EQ(coordination.runRow, 0);
    EXPECT_EQ(c().message, "Run Stop");
}

TEST_F(Motion, PageButtonsAMotorDoesNotHaveDoNothing)
{
    connection.motorType = MotorType::Io;
    enterAndRead();
    page.onPageButton(1);
    // The buttons run from 0 to 3, so 4 is outside the range for any motor, while 1 exists but is
    // disabled for this type. Both presses must leave the page alone.
    page.onPageButton(4);
    EXPECT_EQ(page.currentPage(), 0);
    run(1);
    EXPECT_TRUE(ownEvents().empty());
}

// ---------------------------------------------------------------------------
// The "Data Change" question

struct ChangeCase {
    std::string name;
    DataChangeChoice choice; // what the dialog answers
    bool switches;           // the new page is shown and read
    bool savesFirst;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class DataChange : public Motion, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(DataChange, AnswerDecidesWhatHappensToTheEdits)
{
    const auto& p = GetParam();
    enterAndRead();
    page.onValueEdited(2, MotionPage::Position, "777");
    // The answer is only queued here. It is handed to the page by answerNext() further down, after
    // ticks have passed with the question open.
    ui.dataChangeAnswers = {p.choice};
    page.onPageButton(1);
    EXPECT_EQ(ui.dataChangeMessages, Lines{"There is Point data change \r\nSelect next button function"});
    // Shown after the event returned; the page ticks on under it.
    ui.step();
    run(3);
    EXPECT_EQ(page.currentPage(), 0);
    EXPECT_EQ(page.row(2).values[0], "777");
    // Cleared right before the answer, so that the comparison below covers exactly what the answer
    // itself sends. For the choices that do not save, that is nothing, as the read of the new page
    // starts with the next tick.
    transcript.clear();
    EXPECT_TRUE(ui.answerNext());

    Lines expected;
    if (p.savesFirst) {
        for (int r = 0; r <= 8; ++r) {
            Values v = pointValues(r);
            // Page 0 of a Direct motor has rows 0 to 8 for points 0 to 8, and all nine are
            // written, not just the edited one. The typed 777 replaces the position of point 2,
            // which was 1995.
            if (r == 2)
                v[1] = 777;
            expected.push_back(tql::writePoint(r, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));
            expected.push_back("wait 60");
        }
        // The save command follows the last point, so the motor is not told to save before it has
        // the whole page.
        expected.push_back("$.1\r\n");
        expected.push_back("wait 60");
    }
    EXPECT_EQ(transcript.events(), expected);

    if (p.switches) {
        EXPECT_EQ(page.currentPage(), 1);
        EXPECT_EQ(page.hasChanges(), 0);
        runUntilRead();
        EXPECT_EQ(queries().front(), 0);
        // Row 2 of page 1 is point 8 + 2 = 10, so the 777 typed for point 2 must not show up here.
        EXPECT_EQ(rowValues(2), shownValues(pointValues(10)));
    } else {
        // Back to the table: page, texts and marks as they were; the next press asks again.
        EXPECT_EQ(page.currentPage(), 0);
        EXPECT_EQ(page.row(2).values[0], "777");
        EXPECT_TRUE(page.marked(2, MotionPage::Position));
        EXPECT_EQ(page.hasChanges(), 1);
        run(2);
        EXPECT_TRUE(queries().empty());
        page.onPageButton(1);
        EXPECT_EQ(ui.dataChangeMessages.size(), 2u);
    }
}

// A dialog that could not be shown is treated like Return: nothing is saved, and no edit is
// dropped without the operator's word.
INSTANTIATE_TEST_SUITE_P(Answers, DataChange,
                         ::testing::Values(ChangeCase{"Return", DataChangeChoice::Return, false, false},
                                           ChangeCase{"DataSave", DataChangeChoice::DataSave, true, true},
                                           ChangeCase{"CancelNoSave", DataChangeChoice::Cancel, true, false},
                                           ChangeCase{"NotShown", DataChangeChoice::None, false, false}),
                         rowName);

// Rows are parsed as they are written, so points 0 to 3 have already gone out when "fast" in row 4
// stops the save. The page switch is then abandoned, because going on would lose the edits that
// were not saved.
TEST_F(Motion, DataSaveThatFailsKeepsThePageAndItsEdits)
{
    enterAndRead();
    page.onValueEdited(4, MotionPage::Decel, "fast");
    ui.dataChangeAnswers = {DataChangeChoice::DataSave};
    page.onPageButton(1);
    EXPECT_TRUE(ui.answerNext());
    EXPECT_EQ(ui.messages, Lines{"Point Data Error!!!"});
    const Lines writes = transcript.writes();
    EXPECT_EQ(writes.size(), 4u); // points 0..3, no "$.1"
    EXPECT_EQ(page.currentPage(), 0);
    EXPECT_EQ(page.row(4).values[3], "fast");
    EXPECT_TRUE(page.marked(4, MotionPage::Decel));
}

// ---------------------------------------------------------------------------
// Reading a page

TEST_F(Motion, ReadAsksPointZeroThenThePagesPointsEachUntilItsRowIsIn)
{
    enterAndRead();
    silent = {0};
    // Points 9 and 13 each come back one line short the first time. Six lines do not complete a
    // row, so the page has to ask for both again.
    withoutLast = {9, 13};
    reversed = true; // the seven lines may come in any order
    page.onPageButton(1);
    // Three ticks, three unanswered asks for point 0. The fourth ask is answered, hence the four
    // zeros at the head of the list below, before points 9 to 16 follow.
    run(3);
    silent.clear();
    runUntilRead();
    EXPECT_EQ(queries(), (std::vector<int>{0, 0, 0, 0, 9, 9, 10, 11, 12, 13, 13, 14, 15, 16}));
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(c().rows[r].runCaption, std::to_string(8 + r));
        EXPECT_EQ(rowValues(r), shownValues(pointValues(8 + r))) << r; // point 12 in row 4
    }
    EXPECT_EQ(rowValues(0), shownValues(pointValues(0)));
    transcript.clear();
    run(3);
    EXPECT_TRUE(ownEvents().empty()); // done: nothing more asked
}

TEST_F(Motion, SilentMotorKeepsTheSameQueryGoingAndTheRowsPending)
{
    enterAndRead();
    silent = {0};
    // With no edits on the table, pressing the button of the page already shown simply reads it
    // again.
    page.onPageButton(0);
    run(10);
    // One ask per tick at the fixture's port rate; ReadPace covers the slower rates.
    EXPECT_EQ(queries(), std::vector<int>(10, 0));
    EXPECT_EQ(transcript.writes().size(), 10u); // nothing else: no status polls
    EXPECT_EQ(page.readingPage(), 1);
    for (int r = 0; r < MotionPage::kRows; ++r)
        EXPECT_TRUE(c().rows[r].pending) << r;

    silent = {1};
    // The first of these ticks asks for point 0 again and gets its answer; the second takes that
    // in and moves on to point 1, which is now the silent one. Pending thus ends row by row.
    run(2);
    EXPECT_FALSE(c().rows[0].pending);
    EXPECT_TRUE(c().rows[1].pending);
    silent.clear();
    runUntilRead();
    for (int r = 0; r < MotionPage::kRows; ++r)
        EXPECT_FALSE(c().rows[r].pending) << r;
}

TEST_F(Motion, AnswersForAnotherPagesPointAreNotShownInThisPage)
{
    enterAndRead();
    // Point 12's answer to an earlier page 1 query arrives during a page 0 read.
    page.onPageButton(0);
    silent = {0};
    // Point 12 belongs in row 4 of page 1 (8 + 4). If the answer were placed by row alone, 12345
    // would turn up in row 4 of page 0, where point 4 belongs.
    reply(joined(pointReplies(12, {3, 12345, 99, 99, 99, 99, 99})));
    run(1);
    silent.clear();
    runUntilRead();
    // Point 0 appears twice because its first ask went unanswered; the stray lines for point 12
    // neither answer it nor end the read.
    EXPECT_EQ(queries(), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rowValues(4), shownValues(pointValues(4)));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Motion, PointWithSpeedZeroShowsNoMode)
{
    // The values run V P S A D M Q, so the third number is the speed. Points 0 and 3 have speed 0
    // and lose their modes 2 and 1; point 5 keeps its mode 7, which merely has no entry to select.
    points[0] = {2, 10, 0, 1, 1, 1, 1};
    points[3] = {1, 10, 0, 1, 1, 1, 1};
    points[5] = {7, 10, 5, 1, 1, 1, 1}; // a mode the list does not have
    enterAndRead();
    EXPECT_EQ(page.row(0).mode, MotionPage::kNoPoint);
    EXPECT_EQ(c().rows[0].modeSelection, -1);
    EXPECT_EQ(page.row(3).mode, MotionPage::kNoPoint);
    // Entry 4 is the "......." of the list. Row 0 does not offer it, so the same state shows there
    // as no selection, -1.
    EXPECT_EQ(c().rows[3].modeSelection, 4);
    EXPECT_EQ(c().rows[5].modeSelection, -1);
    EXPECT_EQ(page.row(5).mode, 7); // kept, and written back as it came
    EXPECT_EQ(page.row(0).values[1], "0");
    EXPECT_EQ(page.hasChanges(), 0);
}

struct BadReplyCase {
    std::string name;
    std::string line;
    std::string message;
};

void PrintTo(const BadReplyCase& c, std::ostream* os) { *os << c.name; }

class BadPointReply : public Motion, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(BadPointReply, EndsTheReadWithItsMessage)
{
    enterAndRead();
    page.onPageButton(0);
    // Holding back point 1 keeps the read open with row 0 already in, so the bad line arrives in
    // the middle of it.
    silent = {1};
    run(2); // row 0 in; point 1 asked
    reply(GetParam().line);
    run(1);
    EXPECT_EQ(ui.messages, Lines{GetParam().message});
    EXPECT_EQ(page.readingPage(), 0);
    // The answer for point 0 had come in, yet its texts are still blank: a read that breaks off
    // fills in no row. The bad line also ends the pending state, and the page does not start
    // asking again by itself.
    EXPECT_EQ(page.row(0).values, (std::array<std::string, 6>{})); // cells as they were
    EXPECT_FALSE(c().rows[1].pending);
    transcript.clear();
    run(3);
    EXPECT_TRUE(ownEvents().empty());
}

// A malformed line is quoted in the message without its CR. A line of the right form with too high
// a point number gives just that number, as with 33 and 100.
INSTANTIATE_TEST_SUITE_P(
    Table, BadPointReply,
    ::testing::Values(BadReplyCase{"NoEqualsSign", "V1.1:5\r", "Point Read  ERROR2 : V1.1:5"},
                      BadReplyCase{"ShortLine", "Q1\r", "Point Read  ERROR2 : Q1"},
                      BadReplyCase{"PointNotANumber", "M1x.1=5\r", "Point Read  ERROR2 : M1x.1=5"},
                      BadReplyCase{"EqualsTooFar", "A1234.1=5\r", "Point Read  ERROR2 : A1234.1=5"},
                      BadReplyCase{"PointAbove32", "V33.1=1\r", "Point Read Run ERROR1 = 33"},
                      BadReplyCase{"ThreeDigitPoint", "D100.1=1\r", "Point Read Run ERROR1 = 100"}),
    rowName);

TEST_F(Motion, MonitorAndOtherLinesDoNotDisturbARead)
{
    enterAndRead();
    page.onPageButton(0);
    silent = {0};
    // Some of these begin with the letters of point answers: "Px.1=100" and "Sx.1=5" have an x in
    // place of the point number, and "Sa" has nothing more. They must be passed over, whereas
    // "M1x.1=5", with a digit first, ends a read in the test above.
    reply("Px.1=100\rSx.1=5\rSa\rIx.1=3\rUx.1=8\rK6.1=100\r01,1,2,3,4\r");
    run(1);
    silent.clear();
    runUntilRead();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(rowValues(0), shownValues(pointValues(0)));
    EXPECT_EQ(samples.at(0, 0), 1); // the graph still gets its samples
}

// ---------------------------------------------------------------------------
// Writing a page

TEST_F(Motion, SaveToMotorWritesPointZeroAndThePagesShownPointsThenSaves)
{
    enterAndRead();
    page.onPageButton(3);
    runUntilRead();
    page.onModeChanged(2, 4); // a row showing "......." is written too
    page.onValueEdited(7, MotionPage::MaxTorque, "80");
    transcript.clear();
    page.onSaveToMotor();

    Lines expected;
    // Page 3 holds points 25 to 31 behind point 0. Row 2 is point 24 + 2 = 26, whose mode becomes
    // 4, and row 7 is point 31, whose sixth value, M, becomes 80.
    for (int n : {0, 25, 26, 27, 28, 29, 30, 31}) {
        Values v = pointValues(n);
        if (n == 26)
            v[0] = 4;
        if (n == 31)
            v[5] = 80;
        expected.push_back(tql::writePoint(n, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));
        expected.push_back("wait 60");
    }
    expected.push_back("$.1\r\n");
    expected.push_back("wait 60");
    EXPECT_EQ(transcript.events(), expected);
    EXPECT_EQ(page.hasChanges(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Motion, SaveToMotorStopsAtARowThatIsNoNumberAndKeepsTheMarks)
{
    enterAndRead();
    page.onValueEdited(3, MotionPage::Position, "abc");
    page.onValueEdited(6, MotionPage::Speed, "321");
    page.onSaveToMotor();
    EXPECT_EQ(ui.messages, Lines{"Point Data Error!!!"});
    const Lines writes = transcript.writes();
    ASSERT_EQ(writes.size(), 3u);
    // A point write has an '=' in it, so queriedPoint gives -1. This tells the three lines apart
    // from a read that might have started instead.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(queriedPoint(writes[r]), -1);
    // Point 2 has mode 2 % 4 = 2. It is the last line out, as row 3 fails to parse; no save
    // command follows, and both marks stay, row 6's included.
    EXPECT_EQ(writes.back().substr(0, 6), "V2.1=2");
    EXPECT_EQ(page.hasChanges(), 2);
}

TEST_F(Motion, IoMotorWritesPointsZeroToSeven)
{
    connection.motorType = MotorType::Io;
    enterAndRead();
    page.onSaveToMotor();
    const Lines writes = transcript.writes();
    // Eight points and the save command. Row 8 is hidden for this type, so the point after 7 is
    // never written.
    ASSERT_EQ(writes.size(), 9u);
    EXPECT_EQ(writes[7].substr(0, 3), "V7.");
    EXPECT_EQ(writes[8], "$.1\r\n");
}

// ---------------------------------------------------------------------------
// Point files

class PointFile : public Motion {
protected:
    // A point listing of n points, with lines that are no listing mixed in.
    static std::string listingOf(int n, std::vector<std::string>& kept)
    {
        // The result is the raw stream, with a foreign line after points 0, 5, 10 and so on. The
        // parameter kept collects just the point lines, two for each point, which are what a saved
        // file should hold.
        std::string bytes;
        for (int p = 0; p < n; ++p) {
            kept.push_back("PN" + std::to_string(p) + ".1=0," + std::to_string(100 * p) + ",50\r");
            kept.push_back("ZL" + std::to_string(p) + ".1=100,100,100,30\r");
            bytes += kept[kept.size() - 2] + kept.back();
            if (p % 5 == 0)
                bytes += "Ux.1=8\r";
        }
        return bytes;
    }

    void startSave(const std::string& path)
    {
        // The path must be queued before the chooser is answered. The save starts with that answer
        // and not with onSaveToFile(), which only asks for the file.
        ui.saveAnswers.push_back(path);
        page.onSaveToFile();
        ui.answerNext(); // the operator chose the file
    }

    void runUntilDumped()
    {
        // The bound lies above the 250 ticks after which a save times out, so even a mute motor
        // ends the save within the loop, and a save that hangs fails the test instead of blocking
        // it.
        for (int i = 0; i < 300 && page.dumpActive(); ++i)
            run(1);
    }
};

struct DumpCase {
    std::string name;
    MotorType motorType;
    int points;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class PointFileSave : public PointFile, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(PointFileSave, WritesTheListingByteForByte)
{
    connection.motorType = GetParam().motorType;
    enterAndRead();
    std::vector<std::string> kept;
    listing = listingOf(32, kept) + "PN99.1=0,0,0\r"; // a motor of either size: the page stops at its count
    // Two lines for each point: the 64 collected lines are cut to 16 for a motor with 8 points,
    // though the fake motor lists all 32 either way.
    kept.resize(2 * static_cast<std::size_t>(GetParam().points));
    sampling.setOn(true);
    const std::string path = (dir.path() / "points.txt").string();
    startSave(path);
    EXPECT_TRUE(sampling.stopAsked());
    EXPECT_EQ(ui.fileFilters, Lines{"Text File (*.txt)"});
    run(3);
    reply("PN0.1=4,4,4\r"); // before the motor was asked: not part of the listing
    run(1);
    EXPECT_EQ(ownEvents(), (Lines{"flush", "flush"}));
    // The fifth tick after the chooser sends the query. The two flushes come before it, and the
    // line fed in earlier must not turn up in the file.
    run(1);
    EXPECT_EQ(ownEvents(), (Lines{"flush", "flush", "?1000\r\n"}));
    runUntilDumped();
    ASSERT_FALSE(page.dumpActive());

    std::string expected;
    for (const auto& line : kept)
        expected += line + "\n";
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2 * GetParam().points);
    EXPECT_EQ(c().message, "Run Stop");
    EXPECT_EQ(c().saveFileImage, MotionPage::FileImage::Normal);
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, PointFileSave,
                         ::testing::Values(DumpCase{"Direct", MotorType::Direct, 32}, DumpCase{"Io", MotorType::Io, 8},
                                           DumpCase{"Plus", MotorType::Plus, 8}),
                         rowName);

TEST_F(PointFile, SaveShowsProgressBlinksAndTimesOutAfter250Ticks)
{
    enterAndRead();
    const std::string path = (dir.path() / "never.txt").string();
    startSave(path);
    run(3);
    EXPECT_EQ(c().saveFileImage, MotionPage::FileImage::Busy);
    run(2);
    EXPECT_EQ(c().message, "Save File Read ..");
    run(1);
    EXPECT_EQ(c().saveFileImage, MotionPage::FileImage::Normal);
    // Brings the count to 35 ticks (3 + 2 + 1 + 29). The message then has fourteen dots, and it
    // reads the same at tick 249.
    run(29);
    EXPECT_EQ(c().message, "Save File Read ..............");
    // Goes to tick 249, the last one on which the save is still active; the single tick after it
    // is the 250th.
    run(249 - 35);
    EXPECT_TRUE(page.dumpActive());
    EXPECT_EQ(c().message, "Save File Read ..............");
    run(1);
    EXPECT_FALSE(page.dumpActive());
    EXPECT_EQ(c().message, "Read Point Data Time Out Error");
    EXPECT_EQ(c().saveFileImage, MotionPage::FileImage::Normal);
    // No file is created before the listing is complete, so a time-out leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(ui.messages.empty());
}

struct FailCase {
    std::string name;
    std::string target; // below the test folder
    Lines messages;
    std::string messageLine;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class PointFileSaveFails : public PointFile, public ::testing::WithParamInterface<FailCase> {};

TEST_P(PointFileSaveFails, ReportsItAndLeavesWhatWasThere)
{
    connection.motorType = MotorType::Io;
    enterAndRead();
    // Writing this file also creates the folder "taken", which one of the cases then names as its
    // target. Its contents must come through untouched.
    dir.write("taken/keep.txt", "good");
    std::vector<std::string> kept;
    listing = listingOf(8, kept);
    startSave((dir.path() / GetParam().target).string());
    runUntilDumped();
    EXPECT_EQ(ui.messages, GetParam().messages);
    EXPECT_EQ(c().message, GetParam().messageLine);
    EXPECT_EQ(dir.read("taken/keep.txt"), "good");
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path() / "taken"), std::filesystem::directory_iterator{}),
        1);
    // This looks at the test folder itself and not below it; the count of one entry above covers
    // "taken".
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path(); // no half file left aside
}

INSTANTIATE_TEST_SUITE_P(
    Table, PointFileSaveFails,
    ::testing::Values(
        FailCase{"FolderMissing", "missing/points.txt", {"SaveFile.txt Open Error "}, "Save File Read .."},
        FailCase{"TargetIsAFolder", "taken", {"SaveFile.txt Open Error "}, "Save File Read .."}),
    rowName);

TEST_F(PointFile, LongPathsAreFine)
{
    connection.motorType = MotorType::Io;
    enterAndRead();
    std::vector<std::string> kept;
    listing = listingOf(8, kept);
    const auto folder = dir.path() / std::string(150, 'd');
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "points.txt").string();
    ASSERT_GT(path.size(), 127u);
    startSave(path);
    runUntilDumped();
    EXPECT_EQ(c().message, "Run Stop");
    const std::string saved = readFile(path);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 16);
}

struct LoadCase {
    std::string name;
    // The size of the whole file, padding included. The limit applies to this and not to the point
    // lines, which are the same in each case.
    std::size_t bytes;
    bool sent;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class PointFileLoad : public PointFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PointFileLoad, SendsTheFileInOneWriteAndReadsThePageBack)
{
    enterAndRead();
    page.onPageButton(2);
    runUntilRead();
    page.onValueEdited(1, MotionPage::Speed, "5");
    // The motor's own dump of a direct motor, padded with a blank line.
    std::string lines;
    for (int p = 0; p < 32; ++p)
        lines +=
            "PN" + std::to_string(p) + ".1=0,-2000000000,5" + "\r\nZL" + std::to_string(p) + ".1=100,100,100,30\r\n";
    // The subtraction in the next line is unsigned, so a size smaller than the lines would wrap
    // round to a huge padding.
    ASSERT_LT(lines.size() + 2, GetParam().bytes);
    // Lines, blanks and the closing CR LF add up to exactly the size of the case. The padding
    // forms a line of blanks, which counts towards the size but is not sent.
    std::string content = lines + std::string(GetParam().bytes - lines.size() - 2, ' ') + "\r\n";
    ui.openAnswers.push_back(dir.write("load.txt", content).string());
    // Makes the fake motor list what it was sent. Without it the listing read back would not match
    // the file, and the save would not follow.
    takesPointLines = true;
    transcript.clear();
    page.onOpenFromFile();
    EXPECT_TRUE(transcript.events().empty()); // nothing before the operator chose
    ASSERT_TRUE(ui.answerNext());
    EXPECT_EQ(ui.fileFilters, Lines{"(*.txt)"});
    if (!GetParam().sent) {
        EXPECT_EQ(ui.messages, Lines{"File too Big !!! Errpr ..."});
        EXPECT_TRUE(transcript.events().empty());
        EXPECT_EQ(page.hasChanges(), 1);
        return;
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.dataChangeMessages.empty()); // the file replaces the edits: nothing to ask
    // The lines in one write; the motor's listing read back twice alike before the save.
    ASSERT_FALSE(transcript.events().empty());
    EXPECT_EQ(transcript.events().front(), lines);
    runUntilDumped();
    const auto events = transcript.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "?1000\r\n"), 2);
    const auto save = std::find(events.begin(), events.end(), "$.1\r\n");
    // Also fails when the save command was never sent, as save is then the end; the four entries
    // compared next must exist before they are copied.
    ASSERT_GE(events.end() - save, 4);
    EXPECT_EQ(Lines(save, save + 4), (Lines{"$.1\r\n", "$.1\r\n", "wait 1500", "flush"}));
    EXPECT_EQ(page.hasChanges(), 0);
    EXPECT_EQ(page.currentPage(), 2);
    runUntilRead();
    // The page shown stays page 2 and is read again, as the file may have changed its points:
    // point 0, then 17 to 24.
    EXPECT_EQ(queries(), (std::vector<int>{0, 17, 18, 19, 20, 21, 22, 23, 24}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PointFileLoad,
                         ::testing::Values(LoadCase{"Exactly4096", 4096, true}, LoadCase{"Bytes4097", 4097, false},
                                           LoadCase{"Bytes5000", 5000, false}),
                         rowName);

// The motor runs whatever line reaches it: a file that is not all its own
// point lines sends nothing and says which line is wrong.
struct RefusedFileCase {
    std::string name;
    std::string content;
    std::string message;
};

void PrintTo(const RefusedFileCase& c, std::ostream* os) { *os << c.name; }

class PointFileRefused : public PointFile, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(PointFileRefused, SendsNothingAndNamesTheLine)
{
    connection.motorType = MotorType::Io;
    enterAndRead();
    ui.openAnswers.push_back(dir.write("bad.txt", GetParam().content).string());
    transcript.clear();
    page.onOpenFromFile();
    ui.answerAll();
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_EQ(ui.messages, Lines{"Point file refused, nothing was sent: " + GetParam().message});
}

// The whole file is checked before the first byte goes out: in "CommandAfterPoints" the two good
// lines are held back as well because of the third. Line numbers in the messages count from 1. An
// empty file is refused too.
INSTANTIATE_TEST_SUITE_P(Files, PointFileRefused,
                         ::testing::Values(RefusedFileCase{"StartsPointOne", "^1.1\r\n",
                                                           "line 1: not a point line of the motor's point listing"},
                                           RefusedFileCase{"CommandAfterPoints",
                                                           "PN1.1=0,100,50\r\nZL1.1=1,2,3,4\r\n$.1\r\n",
                                                           "line 3: not a point line of the motor's point listing"},
                                           RefusedFileCase{"ABackup", "@K1.1=2\r\nPN0.1=0,0,0\r\n",
                                                           "line 1: not a point line of the motor's point listing"},
                                           RefusedFileCase{"PointBeyondTheType", "PN9.1=0,100,50\r\n",
                                                           "line 1: point 9 is beyond the 8 points of this motor"},
                                           RefusedFileCase{"Empty", "", "the file holds no point lines"}),
                         rowName);

// Each line goes with its own CR LF: a last line without a line end does
// not swallow the save.
TEST_F(PointFile, LastLineWithoutALineEndGetsItsOwn)
{
    enterAndRead();
    ui.openAnswers.push_back(dir.write("points.txt", "PN1.1=0,500,100\nZL1.1=500,100,300,77").string());
    transcript.clear();
    page.onOpenFromFile();
    ui.answerAll();
    ASSERT_FALSE(transcript.writes().empty());
    // The file has bare LF line ends and none at its end; both lines still go out with CR LF. Only
    // the first write is compared, since the read-back follows it.
    EXPECT_EQ(transcript.writes().front(), "PN1.1=0,500,100\r\nZL1.1=500,100,300,77\r\n");
}

TEST_F(PointFile, LoadOfAFileThatCannotBeReadSendsNothing)
{
    enterAndRead();
    ui.openAnswers.push_back((dir.path() / "nope.txt").string());
    page.onOpenFromFile();
    ui.answerAll();
    ui.openAnswers.push_back(dir.path().string()); // a folder
    page.onOpenFromFile();
    ui.answerAll();
    page.onOpenFromFile(); // cancelled
    ui.answerAll();
    // The missing file and the folder give one message each. The third attempt has no queued
    // answer, counts as cancelled and is silent.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "Point file cannot be read: " + (dir.path() / "nope.txt").string());
    EXPECT_TRUE(transcript.events().empty());
}

struct BusyCase {
    std::string name;
    bool runRow;
    bool dump;
};

void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class PointFileBusy : public PointFile, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(PointFileBusy, SaveAndLoadAreRefused)
{
    enterAndRead();
    if (GetParam().runRow)
        coordination.runRow = 1;
    if (GetParam().dump)
        startSave((dir.path() / "a.txt").string());
    // A save started above may already have left events of its own; the checks below are about the
    // two refused presses only.
    transcript.clear();
    ui.saveAnswers.push_back((dir.path() / "b.txt").string());
    ui.openAnswers.push_back(dir.write("c.txt", "PN0.1=0,0,0\r\n").string());
    page.onSaveToFile();
    page.onOpenFromFile();
    EXPECT_EQ(ui.messages, (Lines{" No Stop Run Command Error!!!", " No Stop Run Command Error!!!"}));
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(ui.saveAnswers.size(), 1u); // never asked
}

INSTANTIATE_TEST_SUITE_P(Table, PointFileBusy,
                         ::testing::Values(BusyCase{"PointRunning", true, false}, BusyCase{"SaveRunning", false, true}),
                         rowName);

// ---------------------------------------------------------------------------
// A read that cannot complete ends; the points a type offers

struct GiveUpCase {
    std::string name;
    std::set<int> silent;
    std::map<int, int> answeredAs;
    int page;
    std::string message;
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class ReadGivesUp : public Motion, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(ReadGivesUp, AfterFortyAsksForARowWithItsMessageAndThePollsResume)
{
    const auto& p = GetParam();
    enterAndRead();
    silent = p.silent;
    answeredAs = p.answeredAs;
    if (p.page != 0) {
        page.onPageButton(p.page);
    } else {
        page.onPageButton(0);
    }
    // Sixty ticks leave room after the read has given up. With the forty asks of the test's name,
    // the longest case sends 4 + 40 = 44 queries, for points 0 to 3 and then point 4 again and
    // again.
    run(60);
    EXPECT_EQ(page.readingPage(), 0);
    EXPECT_EQ(ui.messages, Lines{p.message});
    const auto asked = queries();
    ASSERT_FALSE(asked.empty());
    // The last point asked for is the one the page gave up on, so its count must be exactly the
    // limit for one row.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), asked.back()), PointTransfer::kReadAsksPerRow);
    // The status polls are back once the read has ended.
    const Lines writes = transcript.writes();
    EXPECT_GE(std::count(writes.end() - 6, writes.end(), "?99.1,?96.1,?97.1,?98.1\r\n"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadGivesUp,
    ::testing::Values(GiveUpCase{"SilentMotor", {0}, {}, 0, "Point 0: no answer from the motor"},
                      GiveUpCase{
                          "AnswersForAnotherPoint", {}, {{4, 12}}, 0, "Point 4: the motor answered for point 12"},
                      GiveUpCase{"SilentOnPageTwo", {19}, {}, 2, "Point 19: no answer from the motor"}),
    rowName);

TEST_F(Motion, ReadGivesUpInJapaneseToo)
{
    settings.language = 1;
    enterAndRead();
    silent = {0};
    page.onPageButton(0);
    run(45);
    // Only the last message is compared: the fixture writes the English caption file alone, so
    // loading Japanese captions may add a message of its own before this one.
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), "ポイント0: モーターから応答がありません");
}

struct PaceCase {
    std::string name;
    int baudIndex;
    int ticksBetweenAsks;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class ReadPace : public Motion, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(ReadPace, AsksAgainOnlyWhenTheAnswerHadTimeOnTheLine)
{
    enterAndRead();
    // Set after the first read, so that read runs at the fixture's rate and only the asks below
    // follow the rate of the case.
    port.baudIndex = GetParam().baudIndex;
    silent = {0};
    page.onPageButton(0);
    // With an interval of 4 ticks the asks fall on ticks 1, 5, 9 and 13 of 16, and the fifth would
    // come on tick 17. An interval one tick shorter or longer would change the count.
    const int ticks = 4 * GetParam().ticksBetweenAsks;
    run(ticks);
    // The first ask goes at once, then one every interval.
    EXPECT_EQ(queries().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Rates, ReadPace,
                         ::testing::Values(PaceCase{"Baud38400", 0, 1}, PaceCase{"Baud9600", 1, 4},
                                           PaceCase{"Baud19200", 2, 2}, PaceCase{"Baud57600", 3, 1},
                                           PaceCase{"Baud230400", 5, 1}),
                         rowName);

TEST_F(Motion, SaveToFileDuringAPageReadIsRefused)
{
    enterAndRead();
    silent = {0};
    page.onPageButton(0);
    run(2);
    ui.saveAnswers.push_back((dir.path() / "p.txt").string());
    page.onSaveToFile();
    // The refusal has its own text here, different from the one for a running point or save, and
    // it comes before the chooser opens.
    EXPECT_EQ(ui.messages, Lines{"Reading the motor's points, please wait"});
    EXPECT_FALSE(page.dumpActive());
    EXPECT_EQ(ui.saveAnswers.size(), 1u); // never asked
}

TEST_F(Motion, HiddenRowIsNeverWrittenOrRun)
{
    connection.motorType = MotorType::Plus; // the table offers points 0..7
    enterAndRead();
    ASSERT_FALSE(c().rows[8].visible);
    ASSERT_FALSE(page.rowShown(8));
    page.onSaveToMotor();
    for (const auto& w : transcript.writes())
        EXPECT_NE(w.substr(0, 3), "V8.") << w;
    transcript.clear();
    page.onRunButton(8);
    EXPECT_TRUE(transcript.writes().empty());
    // Only the hidden row has a point to run: PLAY finds none.
    for (int r = 1; r <= 7; ++r)
        page.onModeChanged(r, MotionPage::kNoPoint);
    // Row 8 is now the only one of rows 1 to 8 with a mode that can run, but it is hidden. Row 0
    // still has its mode 0 as well, and PLAY does not count it either.
    page.onModeChanged(8, 0);
    page.onPlay();
    EXPECT_EQ(ui.messages, Lines{"No Point Enable "});
    EXPECT_TRUE(transcript.writes().empty());
}

// ---------------------------------------------------------------------------
// Writes on a lost port

enum class Write { SaveToMotor, DataSave, OpenFile };

struct LostCase {
    std::string name;
    Write what;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class WriteOnLostPort : public Motion, public ::testing::WithParamInterface<LostCase> {};

TEST_P(WriteOnLostPort, SendsNothingKeepsTheEditsAndSaysSo)
{
    enterAndRead();
    page.onValueEdited(3, MotionPage::Speed, "333");
    device.hangUp();
    // The hang-up is noticed only when the receiver runs, so without this the port would still
    // count as open and the case would test something else.
    drain();
    ASSERT_FALSE(port.isOpen());
    transcript.clear();
    switch (GetParam().what) {
    case Write::SaveToMotor: page.onSaveToMotor(); break;
    case Write::DataSave:
        ui.dataChangeAnswers = {DataChangeChoice::DataSave};
        page.onPageButton(1);
        break;
    case Write::OpenFile:
        ui.openAnswers.push_back(dir.write("points.txt", "PN0.1=0,0,0\r\n").string());
        page.onOpenFromFile();
        break;
    }
    // Answers the question or chooser that two of the cases open; the direct save opens none.
    ui.answerAll();
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_EQ(ui.messages, Lines{"COM Port lost: nothing was sent"});
    EXPECT_EQ(page.row(3).values[MotionPage::Speed - 1], "333");
    EXPECT_TRUE(page.marked(3, MotionPage::Speed));
    // For the DataSave case this means that the switch to page 1 did not happen, as its save
    // failed.
    EXPECT_EQ(page.currentPage(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteOnLostPort,
                         ::testing::Values(LostCase{"SaveToMotor", Write::SaveToMotor},
                                           LostCase{"DataSave", Write::DataSave},
                                           LostCase{"OpenFromFile", Write::OpenFile}),
                         rowName);

TEST_F(Motion, PortLostInTheMiddleOfAWriteKeepsTheMarks)
{
    enterAndRead();
    page.onValueEdited(5, MotionPage::Speed, "55");
    int writes = 0;
    // Replaces the fixture's hook, so the motor no longer answers from here on, and counts the
    // point writes. The port begins to fail at the third, with part of the page already sent.
    device.onWrite = [&](const std::string&) {
        if (++writes == 3)
            device.failWrites = true;
    };
    page.onSaveToMotor();
    EXPECT_EQ(ui.messages, Lines{"COM Port lost: the points were not saved in the motor (the edits stay on the page)"});
    EXPECT_TRUE(page.marked(5, MotionPage::Speed));
    // Without this the motor would be told to save a page of which it has only the first points.
    for (const auto& w : transcript.writes())
        EXPECT_NE(w, "$.1\r\n");
}

// ---------------------------------------------------------------------------
// The page ticks on while a question is open

TEST_F(PointFile, SaveEndsAtOnceWhenThePortIsLost)
{
    enterAndRead();
    const std::string path = (dir.path() / "lost.txt").string();
    startSave(path);
    run(6); // asked for the listing
    device.hangUp();
    drain();
    // One tick is enough to end the save; it does not wait for the 250 ticks of the time-out.
    run(1);
    EXPECT_FALSE(page.dumpActive());
    EXPECT_EQ(c().message, "COM Port lost: the point file was not written");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PointFile, StatusPollsGoOnWhileTheFileChooserIsOpen)
{
    enterAndRead();
    ui.saveAnswers.push_back((dir.path() / "later.txt").string());
    page.onSaveToFile();
    ui.step();
    ASSERT_NE(ui.shownNow(), nullptr);
    transcript.clear();
    run(4);
    const Lines writes = transcript.writes();
    // One status poll for each of the four ticks: an open chooser does not hold up the page, and
    // the save stays inactive until a file has been chosen.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "?99.1,?96.1,?97.1,?98.1\r\n"), 4);
    EXPECT_FALSE(page.dumpActive());
    ASSERT_TRUE(ui.answerNext()); // the operator chose the file
    EXPECT_TRUE(page.dumpActive());
}

TEST_F(Motion, PageSwitchWaitsForTheDataChangeAnswerWhileTheTicksGoOn)
{
    enterAndRead();
    page.onValueEdited(2, MotionPage::Position, "777");
    page.onPageButton(1);
    EXPECT_TRUE(page.questionOpen());
    transcript.clear();
    run(3);
    EXPECT_EQ(page.currentPage(), 0);
    const Lines writes = transcript.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "?99.1,?96.1,?97.1,?98.1\r\n"), 3);
    // The press is dropped, not queued: there is no second question to answer afterwards, and the
    // page becomes 1, the target of the first press, not 2.
    page.onPageButton(2); // a second switch waits for the first answer
    ui.dataChangeAnswers = {DataChangeChoice::Cancel};
    ASSERT_TRUE(ui.answerNext());
    EXPECT_FALSE(ui.answerNext());
    EXPECT_FALSE(page.questionOpen());
    EXPECT_EQ(page.currentPage(), 1);
    EXPECT_EQ(page.hasChanges(), 0);
}

} // namespace
} // namespace servotrim::testing
