// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/GainTuning.h"
#include "pages/terminal/CommandPage.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <array>

namespace servotrim::testing {
namespace {

// Drives the gain window against a fake port and checks what it writes, how long it waits and what
// its controls show afterwards. A typical test opens the window, feeds it reply lines and calls
// tick() so that it queries and consumes them. Two pieces of shared state carry most checks: the
// transcript, cleared when earlier traffic would blur an expectation, and
// coordination.gainWindowOpen, which is set while the window reads so that the pages leave
// incoming lines alone. Tables of rows cover the method, idle, read-end, range, closing and key
// rules.
const std::string kUnlock = "W.1=6049\r\n";
const std::string kLock = "W.1=0\r\n";
// Follows kLock when the window closes, but not in every case: Ok and Cancel write it for an Io
// motor, the close box writes it on the Parameter tab. This text and kUnlock depend on the access
// codes in the context, so both change if the fixture's codes change.
const std::string kSecond = "W.1=358\r\n";
// All five values are requested in a single write. The window repeats the whole query while any
// reply is missing instead of asking for the missing one alone.
const std::string kAsk = "K31.1,K32.1,K33.1,K34.1,K35.1\r\n";
const std::string kSave = "$.1\r\n";

using Texts = std::array<std::string, GainTuning::kFieldCount>;

// Builds the five reply lines of a complete read. The gains start at K32, hence i + 2: with k31
// "0" and gains 100, 200, 300, 40 the text runs from "K31.1=0\r" and "K32.1=100\r" to
// "K35.1=40\r". Lines end in a bare carriage return, unlike the commands, which end in "\r\n".
std::string replies(const std::string& k31, const Texts& gains)
{
    std::string text = "K31.1=" + k31 + "\r";
    for (int i = 0; i < GainTuning::kFieldCount; ++i)
        text += "K3" + std::to_string(i + 2) + ".1=" + gains[static_cast<std::size_t>(i)] + "\r";
    return text;
}

// Red marks a field that failed its range check. GainApply tests both predicates on each field, so
// a field left in some third colour fails too.
bool isRed(Rgb c) { return c == kRed; }
bool isBlack(Rgb c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

// The gain window opened from the Command tab of a Direct Type motor.
class Gain : public PageFixture {
protected:
    // Gives the tests a common start. Those that need another motor type or tab overwrite these
    // values later, and the two counters show how often the window called its hooks.
    void SetUp() override
    {
        openPort();
        coordination.activePage = Tab::Command;
        connection.motorType = MotorType::Direct;
        gain.setOpenHook([this] { ++hookCalls; });
        gain.setListRebuild([this] { ++listRebuilds; });
    }

    // Opens the window and lets it read the given values; the transcript starts after.
    void openAndRead(const std::string& k31 = "0", const Texts& gains = {"100", "200", "300", "40"})
    {
        gain.openGainWindow();
        // The first tick sends the query, the second takes the replies and ends the read.
        gain.tick();
        reply(replies(k31, gains));
        gain.tick();
        // A failed ASSERT returns from this helper alone, not from the calling test, so the caller
        // would run on with an uncleared transcript. Look at the first failure reported.
        ASSERT_EQ(gain.readState(), GainReadState::Read);
        transcript.clear();
    }

    // Sets all four fields through onEdited, without passing the key filter. That is how a row can
    // hold text that the keyboard would not let through.
    void type(const Texts& texts)
    {
        for (int i = 0; i < GainTuning::kFieldCount; ++i)
            gain.onEdited(static_cast<GainTuning::Field>(i), texts[static_cast<std::size_t>(i)]);
    }

    const GainTuning::Controls& c() const { return gain.controls(); }
    const GainTuning::Edit& edit(int i) const { return c().edits[static_cast<std::size_t>(i)]; }

    Texts editTexts() const
    {
        Texts texts;
        for (int i = 0; i < GainTuning::kFieldCount; ++i)
            texts[static_cast<std::size_t>(i)] = edit(i).text;
        return texts;
    }

    // Ordered as the fields are, K32 to K35, so {true, false, false, false} means that the
    // stiffness field alone accepts input.
    std::array<bool, GainTuning::kFieldCount> enabled() const
    {
        return {edit(0).enabled, edit(1).enabled, edit(2).enabled, edit(3).enabled};
    }

    GainTuning gain{ctx};
    int hookCalls = 0;
    int listRebuilds = 0;
};

// Walks one read from start to end. The unlock is written by the opening itself, the query by each
// tick, and the flag that keeps the pages quiet falls only with the fifth reply.
TEST_F(Gain, OpeningUnlocksOnceThenAsksEveryTickUntilAllFiveRepliesAreIn)
{
    gain.openGainWindow();
    EXPECT_EQ(transcript.events(), std::vector<std::string>{kUnlock});
    EXPECT_EQ(gain.readState(), GainReadState::Requested);
    EXPECT_TRUE(coordination.gainWindowOpen);
    EXPECT_TRUE(c().shown);
    EXPECT_EQ(hookCalls, 1);

    ticks(gain, 3);
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{kUnlock, kAsk, kAsk, kAsk}));

    // Four of five is not enough, whatever order they come in.
    reply("K34.1=300\rK31.1=1\rK33.1=200\rK32.1=100\r");
    // Drops the earlier queries, so that the single kAsk expected below must come from the next
    // tick, the one that takes four replies and still lacks K35.
    transcript.clear();
    gain.tick();
    EXPECT_EQ(transcript.events(), std::vector<std::string>{kAsk});
    EXPECT_TRUE(coordination.gainWindowOpen);

    reply("K35.1=40\r");
    transcript.clear();
    gain.tick();
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(editTexts(), (Texts{"100", "200", "300", "40"}));
    EXPECT_FALSE(c().ppiChecked);
    EXPECT_TRUE(c().tuninglessChecked);
    // K31 was 1, so the tuningless method is in force and stiffness is the one editable gain.
    EXPECT_EQ(enabled(), (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(c().status, "");
    EXPECT_EQ(gain.readState(), GainReadState::Read);
    EXPECT_FALSE(coordination.gainWindowOpen);
    EXPECT_EQ(gain.tuningMethod(), 1);

    // A finished read stays finished: further ticks must not start asking again while the window
    // is still shown.
    ticks(gain, 10);
    EXPECT_TRUE(transcript.events().empty());
}

struct MethodReadCase {
    const char* name;
    const char* k31;
    bool ppi;
    bool tuningless;
    std::array<bool, 4> enabled;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const MethodReadCase& c, std::ostream* os) { *os << c.name; }

class GainMethodRead : public Gain, public ::testing::WithParamInterface<MethodReadCase> {};

// The method value read from the motor decides which radio is checked and which fields are
// editable. Showing it must not trigger the click handlers' write and save, or merely opening the
// window would change the motor.
TEST_P(GainMethodRead, RadiosAndFieldsFollowK31)
{
    const auto& p = GetParam();
    openAndRead(p.k31);
    EXPECT_EQ(c().ppiChecked, p.ppi);
    EXPECT_EQ(c().tuninglessChecked, p.tuningless);
    EXPECT_EQ(enabled(), p.enabled);
    EXPECT_TRUE(transcript.events().empty()); // the read writes no method back
}

// K31 = 1 enables stiffness alone; any other value tried here enables the other three. Values
// other than 0 and 1, such as 7 and -1, leave both radios unchecked but treat the fields as for 0.
INSTANTIATE_TEST_SUITE_P(Table, GainMethodRead,
                         ::testing::Values(MethodReadCase{"Ppi", "0", true, false, {false, true, true, true}},
                                           MethodReadCase{"Tuningless", "1", false, true, {true, false, false, false}},
                                           MethodReadCase{"Unknown7", "7", false, false, {false, true, true, true}},
                                           MethodReadCase{"Negative", "-1", false, false, {false, true, true, true}}),
                         rowName);

// The range check belongs to Apply. A value read from the motor is displayed even when Apply would
// reject it, here up to both ends of a 32-bit int.
TEST_F(Gain, NegativeAndLargeValuesAreShownAsRead)
{
    openAndRead("0", {"-5", "2147483647", "0", "-2147483648"});
    EXPECT_EQ(editTexts(), (Texts{"-5", "2147483647", "0", "-2147483648"}));
}

// Mixes near misses with valid replies for K32 to K35. K31 is the one value still missing, so if
// the bare "K31.1" or the echoed query counted as a reply, the read would end too early.
TEST_F(Gain, OnlyRealGainRepliesCountAndSamplesGoToTheHistory)
{
    gain.openGainWindow();
    reply("\r"                              // too short
          "K\r"                             // too short
          "K31.1\r"                         // no '='
          "K31.1,K32.1,K33.1,K34.1,K35.1\r" // an echo of the query
          "K32.1=\r"                        // no value
          "K33.1=abc\r"                     // no number
          "K3.1=5\r"                        // K3, not K3x
          "K36.1=5\r"                       // not a gain
          "01,1,2,3,4\r"
          "K32.1=100\rK33.1=200\rK34.1=300\rK35.1=40\r");
    // At most 13 lines are waiting, below the limit of twenty for one tick, so this single tick
    // sees them all and the Reading state cannot be blamed on leftovers.
    gain.tick();
    EXPECT_EQ(gain.readState(), GainReadState::Reading);
    EXPECT_EQ(samples.at(0, 0), 1);
    EXPECT_EQ(samples.at(3, 0), 4);

    // A sample line in front of the last reply still reaches the history. Index 0 then holds the
    // newer value, 5 instead of 1.
    reply("01,5,6,7,8\rK31.1=0\r");
    gain.tick();
    EXPECT_EQ(gain.readState(), GainReadState::Read);
    EXPECT_EQ(samples.at(0, 0), 5);
    EXPECT_EQ(editTexts(), (Texts{"100", "200", "300", "40"}));
}

// The first tick uses up its twenty lines on the Ux.1 replies and leaves the five gain replies
// waiting; the second tick takes those and completes the read. Without a limit the first tick
// would already end in Read.
TEST_F(Gain, TakesAtMostTwentyLinesATick)
{
    gain.openGainWindow();
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "Ux.1=0\r";
    reply(lines + replies("0", {"100", "200", "300", "40"}));
    gain.tick();
    EXPECT_EQ(gain.readState(), GainReadState::Reading);
    gain.tick();
    EXPECT_EQ(gain.readState(), GainReadState::Read);
}

// The tick stops at the fifth reply, although two more lines are waiting and its limit is not
// reached. Even the sample line stays queued, because from then on the page is responsible for the
// input.
TEST_F(Gain, LinesAfterTheLastReplyAreLeftForThePage)
{
    gain.openGainWindow();
    reply(replies("0", {"100", "200", "300", "40"}) + "Ux.1=8\r01,1,2,3,4\r");
    gain.tick();
    EXPECT_FALSE(coordination.gainWindowOpen);
    EXPECT_EQ(takeAll(), (std::vector<std::string>{"Ux.1=8\r", "01,1,2,3,4\r"}));
}

struct IdleCase {
    const char* name;
    Tab activePage;
    int gainWindowOpen;
    GainReadState gainReadState;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class GainIdle : public Gain, public ::testing::WithParamInterface<IdleCase> {};

// Each row breaks one condition for reading: the tab, the open flag or the read state. The waiting
// K31 line would be taken by a reading window, so finding it untouched after five ticks proves
// that the window left the input alone.
TEST_P(GainIdle, NeitherAsksNorTakesLines)
{
    // The read brought where the row says, as the operator gets it there.
    if (GetParam().gainReadState == GainReadState::Requested) {
        gain.openGainWindow();
    } else {
        openAndRead();
    }
    if (GetParam().gainReadState == GainReadState::TuninglessChosen)
        gain.onTuninglessClicked();
    // Confirms that the steps above really reached the row's state; otherwise the row could pass
    // for the wrong reason.
    ASSERT_EQ(gain.readState(), GetParam().gainReadState);
    transcript.clear();
    coordination.activePage = GetParam().activePage;
    // Set by hand after the read state is reached. For ReadDone and TuninglessChosen the window
    // has already cleared the flag, so forcing it back to 1 shows that the read state alone is
    // enough to stop the reading.
    coordination.gainWindowOpen = GetParam().gainWindowOpen;
    reply("K31.1=0\r");
    ticks(gain, 5);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(takeAll(), std::vector<std::string>{"K31.1=0\r"});
}

INSTANTIATE_TEST_SUITE_P(Table, GainIdle,
                         ::testing::Values(IdleCase{"InformationTab", Tab::Information, 1, GainReadState::Requested},
                                           IdleCase{"Exiting", Tab::Exiting, 1, GainReadState::Requested},
                                           IdleCase{"WindowClosed", Tab::Command, 0, GainReadState::Requested},
                                           IdleCase{"ReadDone", Tab::Command, 1, GainReadState::Read},
                                           IdleCase{"TuninglessChosen", Tab::Command, 1,
                                                    GainReadState::TuninglessChosen}),
                         rowName);

// The window is opened again on each pass without being closed, which also shows that every
// opening restarts the request.
TEST_F(Gain, ReadsOnEveryTabThatShowsIt)
{
    for (Tab page : {Tab::Parameter, Tab::Motion, Tab::Command}) {
        coordination.activePage = page;
        gain.openGainWindow();
        transcript.clear();
        gain.tick();
        EXPECT_EQ(transcript.events(), std::vector<std::string>{kAsk}) << "tab " << tabIndex(page);
    }
}

// Calls 3 and 6 change the text: the caption stays for two ticks, the reading text covers ticks 3
// to 5, and the status is empty from tick 6.
TEST_F(Gain, StatusBlinksEveryThirdCall)
{
    EXPECT_EQ(c().status, GainTuning::kStatusCaption);
    gain.openGainWindow();
    std::vector<std::string> shown;
    for (int i = 0; i < 7; ++i) {
        gain.tick();
        shown.push_back(c().status);
    }
    const std::string r(GainTuning::kReading);
    const std::string caption(GainTuning::kStatusCaption);
    EXPECT_EQ(shown, (std::vector<std::string>{caption, caption, r, r, r, "", ""}));

    // Lines count as calls: two lines and the tick's own call make three,
    // so a fresh read shows the text on its first tick.
    gain.openGainWindow();
    reply("Ux.1=0\rUx.1=0\r");
    gain.tick();
    EXPECT_EQ(c().status, r);
}

TEST_F(Gain, ClosingAndReopeningStartsTheReadAfresh)
{
    gain.openGainWindow();
    gain.tick();
    // Four of the five replies arrive before the window is cancelled. If they survived the
    // reopening, the K35 reply below would complete the set and end the second read with stale
    // gains.
    reply("K31.1=0\rK32.1=100\rK33.1=200\rK34.1=300\r");
    gain.tick();
    gain.onCancel();
    gain.openGainWindow();
    // The replies of the first opening do not count any more.
    reply("K35.1=40\r");
    gain.tick();
    EXPECT_EQ(gain.readState(), GainReadState::Reading);
    EXPECT_TRUE(coordination.gainWindowOpen);
    EXPECT_EQ(hookCalls, 2);
}

// Opening does not blank the fields. The old texts stay until all five replies are in and are then
// replaced by the new ones.
TEST_F(Gain, ReopenedWindowKeepsItsTextsUntilTheReadIsDone)
{
    openAndRead("0", {"100", "200", "300", "40"});
    gain.onOk();
    gain.openGainWindow();
    gain.tick();
    EXPECT_EQ(editTexts(), (Texts{"100", "200", "300", "40"}));
    reply(replies("0", {"110", "210", "310", "50"}));
    gain.tick();
    EXPECT_EQ(editTexts(), (Texts{"110", "210", "310", "50"}));
}

struct MethodClickCase {
    const char* name;
    bool tuningless;
    std::vector<std::string> events;
    bool ppi;
    std::array<bool, 4> enabled;
};

void PrintTo(const MethodClickCase& c, std::ostream* os) { *os << c.name; }

class GainMethodClick : public Gain, public ::testing::WithParamInterface<MethodClickCase> {};

TEST_P(GainMethodClick, WritesTheMethodThenSaves)
{
    const auto& p = GetParam();
    // Method 7 leaves both radios unchecked, so either click produces a visible change and no row
    // can pass on what the read had already set.
    openAndRead("7");
    p.tuningless ? gain.onTuninglessClicked() : gain.onPpiClicked();
    EXPECT_EQ(transcript.events(), p.events);
    EXPECT_EQ(c().ppiChecked, p.ppi);
    EXPECT_EQ(c().tuninglessChecked, p.tuningless);
    EXPECT_EQ(enabled(), p.enabled);
    EXPECT_EQ(gain.readState(), p.tuningless ? GainReadState::TuninglessChosen : GainReadState::PpiChosen);
    EXPECT_EQ(gain.tuningMethod(), p.tuningless ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GainMethodClick,
    ::testing::Values(
        MethodClickCase{"Tuningless", true, {"K31.1=1\r\n", "wait 25", kSave}, false, {true, false, false, false}},
        MethodClickCase{"Ppi", false, {"K31.1=0\r\n", "wait 25", kSave}, true, {false, true, true, true}}),
    rowName);

// A click is written and saved even when the radio was already checked; the window does not skip
// it as unchanged.
TEST_F(Gain, ClickingTheCheckedMethodWritesItAgain)
{
    openAndRead("1");
    gain.onTuninglessClicked();
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{"K31.1=1\r\n", "wait 25", kSave}));
}

// Choosing a method overrides a read in progress. The click must clear the blinking status as
// well, since no later tick would do it.
TEST_F(Gain, MethodClickDuringTheReadEndsIt)
{
    gain.openGainWindow();
    ticks(gain, 3);
    ASSERT_EQ(c().status, GainTuning::kReading);
    transcript.clear();
    gain.onPpiClicked();
    // These replies name method 1, the opposite of the click. If the window still read them, the
    // tuningless radio would replace the chosen one; instead all five lines stay queued for the
    // page.
    reply(replies("1", {"100", "200", "300", "40"}));
    ticks(gain, 5);
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{"K31.1=0\r\n", "wait 25", kSave}));
    EXPECT_EQ(c().status, "");
    EXPECT_TRUE(c().ppiChecked);
    // The read is over: the window reads no more, and the pages read again.
    EXPECT_FALSE(coordination.gainWindowOpen);
    EXPECT_EQ(takeAll().size(), 5u);
}

enum class ReadEnd { Complete, Ppi, Tuningless, Ok, Cancel, CloseBox };

struct ReadEndCase {
    const char* name;
    ReadEnd how;
};

void PrintTo(const ReadEndCase& c, std::ostream* os) { *os << c.name; }

class GainReadEnd : public Gain, public ::testing::WithParamInterface<ReadEndCase> {};

// The Command page (and the motion page alike) reads nothing while the gain
// window reads: however the read ends, it must get its lines back.
TEST_P(GainReadEnd, HandsTheLinesBackToThePage)
{
    CommandPage page{ctx};
    gain.openGainWindow();
    ticks(gain, 2);
    reply("Ux.1=1\r");
    page.tick();
    // Precondition for the rest: while the window reads, the page takes nothing although a line is
    // waiting. Without this check, a page that ignored the flag would pass too.
    ASSERT_EQ(page.controls().receivedLog, "");

    switch (GetParam().how) {
    case ReadEnd::Complete:
        reply(replies("0", {"100", "200", "300", "40"}));
        gain.tick();
        break;
    case ReadEnd::Ppi: gain.onPpiClicked(); break;
    case ReadEnd::Tuningless: gain.onTuninglessClicked(); break;
    case ReadEnd::Ok: gain.onOk(); break;
    case ReadEnd::Cancel: gain.onCancel(); break;
    case ReadEnd::CloseBox: gain.onCloseBox(); break;
    }
    EXPECT_FALSE(coordination.gainWindowOpen);
    reply("Uy.1=2\r");
    transcript.clear();
    // The window ticks before the page on purpose. If it were still reading, it would take the
    // Uy.1 line first and the page's log would lack it.
    gain.tick();
    page.tick();
    EXPECT_NE(page.controls().receivedLog.find("Uy.1=2"), std::string::npos) << page.controls().receivedLog;
    EXPECT_TRUE(transcript.writes().empty()); // and the window asks no more
}

INSTANTIATE_TEST_SUITE_P(Table, GainReadEnd,
                         ::testing::Values(ReadEndCase{"Complete", ReadEnd::Complete}, ReadEndCase{"Ppi", ReadEnd::Ppi},
                                           ReadEndCase{"Tuningless", ReadEnd::Tuningless},
                                           ReadEndCase{"Ok", ReadEnd::Ok}, ReadEndCase{"Cancel", ReadEnd::Cancel},
                                           ReadEndCase{"CloseBox", ReadEnd::CloseBox}),
                         rowName);

struct ApplyCase {
    const char* name;
    Texts texts;
    std::vector<int> failing; // fields, in message order
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

TEST_F(Gain, ApplyOnALostPortSendsNothingAndKeepsTheEdits)
{
    // The expected message is compared word for word, so the language is fixed first. The port is
    // hung up only after the read, which needs it open.
    settings.language = 0;
    openAndRead("0");
    device.hangUp();
    drain();
    ASSERT_FALSE(port.isOpen());
    transcript.clear();
    gain.onApply();
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"COM Port lost: nothing was sent"});
    EXPECT_FALSE(edit(0).text.empty());
}

class GainApply : public Gain, public ::testing::WithParamInterface<ApplyCase> {};

// Apply is all or nothing. Every field is checked, each failing one turns red and adds its own
// message in field order, and a single failure keeps even the unlock from being written. With
// valid fields the order is unlock, gains, save, with a wait between the writes.
TEST_P(GainApply, ChecksEveryRangeBeforeWriting)
{
    const auto& p = GetParam();
    openAndRead("0");
    type(p.texts);
    gain.onApply();

    std::vector<std::string> messages;
    for (int f : p.failing)
        messages.emplace_back(GainTuning::kFields[static_cast<std::size_t>(f)].rangeMessage);
    EXPECT_EQ(ui.messages, messages);
    for (int i = 0; i < GainTuning::kFieldCount; ++i) {
        const bool fails = std::find(p.failing.begin(), p.failing.end(), i) != p.failing.end();
        EXPECT_EQ(isRed(edit(i).colour), fails) << "field " << i;
        EXPECT_EQ(isBlack(edit(i).colour), !fails) << "field " << i;
    }
    if (!p.failing.empty()) {
        EXPECT_TRUE(transcript.events().empty());
        return;
    }
    // Whatever the method disables is written too, as it is shown.
    const std::string gains =
        "K32.1=" + p.texts[0] + ",K33.1=" + p.texts[1] + ",K34.1=" + p.texts[2] + ",K35.1=" + p.texts[3] + "\r\n";
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{kUnlock, "wait 10", gains, "wait 20", kSave}));
}

// The rows pin the limits: stiffness 10 to 150, position P 1 to 5000, speed P 50 to 5000, speed I
// 0 to 5000. BeyondInt is 2^32 + 150, which would wrap to a valid 150 if parsing dropped the upper
// bits, so it must be rejected and not truncated.
INSTANTIATE_TEST_SUITE_P(Table, GainApply,
                         ::testing::Values(ApplyCase{"Stiffness151", {"151", "100", "100", "100"}, {0}},
                                           ApplyCase{"Stiffness150", {"150", "100", "100", "100"}, {}},
                                           ApplyCase{"UpperEdges", {"150", "5000", "5000", "5000"}, {}},
                                           ApplyCase{"LowerEdges", {"10", "1", "50", "0"}, {}},
                                           ApplyCase{"EmptySpeedI", {"100", "100", "100", ""}, {3}},
                                           ApplyCase{"AllJustOutside", {"9", "0", "49", "5001"}, {0, 1, 2, 3}},
                                           ApplyCase{"AllEmpty", {"", "", "", ""}, {0, 1, 2, 3}},
                                           ApplyCase{"PositionP5001", {"100", "5001", "100", "100"}, {1}},
                                           ApplyCase{"SpeedP49", {"100", "100", "49", "100"}, {2}},
                                           ApplyCase{"NegativeSpeedI", {"100", "100", "100", "-1"}, {3}},
                                           // Not numbers: pasted text gets past the key filter.
                                           ApplyCase{"TrailingLetters", {"100a", "100", "100", "100"}, {0}},
                                           ApplyCase{"Letters", {"100", "abc", "100", "100"}, {1}},
                                           ApplyCase{"Blank", {"100", "100", " ", "100"}, {2}},
                                           ApplyCase{"Fraction", {"100", "100", "100", "1.5"}, {3}},
                                           ApplyCase{"BeyondInt", {"4294967446", "100", "100", "100"}, {0}},
                                           ApplyCase{
                                               "FullWidthDigits", {"\uFF11\uFF10\uFF10", "100", "100", "100"}, {0}}),
                         rowName);

TEST_F(Gain, FixedFieldTurnsBlackAgainAndApplyThenWrites)
{
    openAndRead("1");
    type({"151", "100", "100", "100"});
    gain.onApply();
    ASSERT_TRUE(isRed(edit(0).colour));
    gain.onEdited(GainTuning::Stiffness, "150");
    gain.onApply();
    EXPECT_TRUE(isBlack(edit(0).colour));
    // One unlock, one gain line and one save for two Apply calls: the first, with 151, wrote
    // nothing. writes() leaves out the waits that events() lists.
    EXPECT_EQ(transcript.writes(),
              (std::vector<std::string>{kUnlock, "K32.1=150,K33.1=100,K34.1=100,K35.1=100\r\n", kSave}));
    // The fields stay as the method wants them.
    EXPECT_EQ(enabled(), (std::array<bool, 4>{true, false, false, false}));
}

struct CloseCase {
    const char* name;
    enum class How { Ok, Cancel, CloseBox } how;
    MotorType motorType;
    Tab activePage;
    ParameterView parameterView;
    std::vector<std::string> events;
    // -1 means that the parameter list must be rebuilt once, 0 that it must not be.
    int rebuild;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class GainClose : public Gain, public ::testing::WithParamInterface<CloseCase> {};

// The three ways to close differ in what follows the lock. Each is tried in the middle of a read,
// so the silent ticks at the end also prove that closing stopped the query.
TEST_P(GainClose, LocksAndHandsTheAccessBack)
{
    const auto& p = GetParam();
    connection.motorType = p.motorType;
    coordination.activePage = p.activePage;
    coordination.parameterView = p.parameterView;
    gain.openGainWindow();
    gain.tick(); // still reading: closing stops that too
    transcript.clear();
    switch (p.how) {
    case CloseCase::How::Ok: gain.onOk(); break;
    case CloseCase::How::Cancel: gain.onCancel(); break;
    case CloseCase::How::CloseBox: gain.onCloseBox(); break;
    }
    EXPECT_EQ(transcript.events(), p.events);
    EXPECT_EQ(listRebuilds, p.rebuild == -1 ? 1 : 0);
    EXPECT_FALSE(coordination.gainWindowOpen);
    EXPECT_FALSE(c().shown);
    transcript.clear();
    ticks(gain, 3);
    EXPECT_TRUE(transcript.events().empty());
}

using How = CloseCase::How;

// Ok waits 20 after the lock and Cancel 10, and for both the motor type decides: Io adds kSecond,
// plus a flush and a rebuild when the Parameter tab shows its list. The close box does not wait or
// flush and goes by the tab instead, so even a Direct motor gets kSecond on the Parameter tab.
INSTANTIATE_TEST_SUITE_P(
    Table, GainClose,
    ::testing::Values(
        CloseCase{
            "OkIoType", How::Ok, MotorType::Io, Tab::Command, ParameterView::Closed, {kLock, "wait 20", kSecond}, 0},
        CloseCase{
            "OkDirectType", How::Ok, MotorType::Direct, Tab::Command, ParameterView::Closed, {kLock, "wait 20"}, 0},
        CloseCase{"OkPulseTypeWithList",
                  How::Ok,
                  MotorType::Pulse,
                  Tab::Parameter,
                  ParameterView::List,
                  {kLock, "wait 20"},
                  0},
        CloseCase{"OkIoTypeWithList",
                  How::Ok,
                  MotorType::Io,
                  Tab::Parameter,
                  ParameterView::List,
                  {kLock, "wait 20", kSecond, "flush"},
                  -1},
        CloseCase{"CancelIoType",
                  How::Cancel,
                  MotorType::Io,
                  Tab::Motion,
                  ParameterView::Closed,
                  {kLock, "wait 10", kSecond},
                  0},
        CloseCase{"CancelDirectType",
                  How::Cancel,
                  MotorType::Direct,
                  Tab::Motion,
                  ParameterView::List,
                  {kLock, "wait 10"},
                  0},
        CloseCase{"CancelIoTypeWithList",
                  How::Cancel,
                  MotorType::Io,
                  Tab::Parameter,
                  ParameterView::List,
                  {kLock, "wait 10", kSecond, "flush"},
                  -1},
        CloseCase{"CloseBoxOnParameterTab",
                  How::CloseBox,
                  MotorType::Direct,
                  Tab::Parameter,
                  ParameterView::List,
                  {kLock, kSecond},
                  -1},
        CloseCase{"CloseBoxOnParameterTabWithoutList",
                  How::CloseBox,
                  MotorType::Direct,
                  Tab::Parameter,
                  ParameterView::Closed,
                  {kLock, kSecond},
                  0},
        CloseCase{"CloseBoxOnCommandTab", How::CloseBox, MotorType::Io, Tab::Command, ParameterView::List, {kLock}, 0},
        CloseCase{"CloseBoxOnMotionTab", How::CloseBox, MotorType::Io, Tab::Motion, ParameterView::Closed, {kLock}, 0}),
    rowName);

// Uses a second window on the same port with its own pair of codes. The first code must appear on
// opening and again on Apply, the second after the lock; any constant built into the window would
// show up here.
TEST_F(Gain, AccessCodesComeFromTheSettings)
{
    AppContext custom{connection, settings, coordination,           homing,  state.sampling, port, clock,
                      ui,         data,     AccessCodes{1234, 567}, samples, ctx.lines};
    GainTuning other{custom};
    // With the fixture's Direct type, Ok would end after the lock and the second code would never
    // be written.
    connection.motorType = MotorType::Io;
    other.openGainWindow();
    // No read takes place here, so the fields are filled by hand; empty ones would fail the range
    // check and Apply would write nothing.
    other.onEdited(GainTuning::Stiffness, "100");
    other.onEdited(GainTuning::PositionP, "100");
    other.onEdited(GainTuning::SpeedP, "100");
    other.onEdited(GainTuning::SpeedI, "100");
    other.onApply();
    other.onOk();
    EXPECT_EQ(transcript.writes(),
              (std::vector<std::string>{"W.1=1234\r\n", "W.1=1234\r\n", "K32.1=100,K33.1=100,K34.1=100,K35.1=100\r\n",
                                        kSave, kLock, "W.1=567\r\n"}));
}

// What the view copies: a control that changed always comes with a new revision.
TEST_F(Gain, EveryChangeTheViewMustShowBumpsARevision)
{
    // Works in one direction: a visible change demands a new revision, while a new revision
    // without a change is accepted. Revisions are compared for inequality alone, not for how far
    // they moved.
    auto check = [this](const GainTuning::Controls& before, const char* step) {
        const auto& after = c();
        for (int i = 0; i < GainTuning::kFieldCount; ++i) {
            const auto& b = before.edits[static_cast<std::size_t>(i)];
            const auto& a = after.edits[static_cast<std::size_t>(i)];
            const bool changed = b.text != a.text || b.enabled != a.enabled || isRed(b.colour) != isRed(a.colour);
            if (changed) {
                EXPECT_NE(b.revision, a.revision) << step << ", field " << i;
            }
        }
        if (before.ppiChecked != after.ppiChecked || before.tuninglessChecked != after.tuninglessChecked) {
            EXPECT_NE(before.methodRevision, after.methodRevision) << step;
        }
        if (before.status != after.status) {
            EXPECT_NE(before.statusRevision, after.statusRevision) << step;
        }
        if (before.shown != after.shown) {
            EXPECT_NE(before.shownRevision, after.shownRevision) << step;
        }
    };
    // Plain auto copies the controls. A reference would follow the window's changes, and every
    // comparison of before with after would pass without testing anything.
    auto before = c();
    gain.openGainWindow();
    check(before, "open");
    // Four ticks are enough to include a status change, as the text switches on the third call.
    for (int i = 0; i < 4; ++i) {
        before = c();
        gain.tick();
        check(before, "blink");
    }
    before = c();
    reply(replies("1", {"100", "200", "300", "40"}));
    gain.tick();
    check(before, "read");
    before = c();
    gain.onEdited(GainTuning::SpeedI, "");
    gain.onApply();
    check(before, "apply fails");
    before = c();
    gain.onPpiClicked();
    check(before, "ppi");
    before = c();
    gain.onCloseBox();
    check(before, "close");

    // A second opening of a shown window must bring it forward again.
    before = c();
    gain.openGainWindow();
    before.shown = false;
    check(before, "reopen");
}

struct KeyCase {
    const char* name;
    GainTuning::KeyPress key;
    bool passes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// keyPasses is static and depends on its argument alone, so this suite needs neither the port nor
// the Gain fixture.
class GainKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GainKeys, OnlyBackspaceAndDigitsReachTheControls)
{
    EXPECT_EQ(GainTuning::keyPasses(GetParam().key), GetParam().passes);
}

// Slash and colon are the ASCII neighbours of 0 and 9 and catch a range that is off by one. The
// full-width zero is a digit in Unicode but must not pass. Minus is refused as well, although a
// negative gain read from the motor is displayed.
INSTANTIATE_TEST_SUITE_P(
    Table, GainKeys,
    ::testing::Values(KeyCase{"Backspace", {true, U'\b'}, true}, KeyCase{"Zero", {false, U'0'}, true},
                      KeyCase{"Nine", {false, U'9'}, true}, KeyCase{"Enter", {false, U'\r'}, false},
                      KeyCase{"Escape", {false, U'\x1b'}, false}, KeyCase{"Tab", {false, U'\t'}, false},
                      KeyCase{"Space", {false, U' '}, false}, KeyCase{"Minus", {false, U'-'}, false},
                      KeyCase{"Letter", {false, U'a'}, false}, KeyCase{"Slash", {false, U'/'}, false},
                      KeyCase{"Colon", {false, U':'}, false}, KeyCase{"FullWidthZero", {false, U'\uFF10'}, false},
                      KeyCase{"NoCharacter", {false, 0}, false}),
    rowName);

} // namespace
} // namespace servotrim::testing
