// SPDX-License-Identifier: Apache-2.0
#include "app/MainWindowLogic.h"
#include "app/PageLifecycle.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

namespace servotrim::testing {
namespace {

// A page that writes into the transcript what the main window tells it.
class RecordingPage : public PageLifecycle {
public:
    RecordingPage(Transcript& transcript, std::string name) : transcript_(transcript), name_(std::move(name)) {}

    void beforeTabSwitch(TabSwitch change) override
    {
        say("before " + tabName(change.from) + ">" + tabName(change.to));
    }
    void afterTabSwitch(TabSwitch change) override { say("after " + tabName(change.from) + ">" + tabName(change.to)); }
    void onDialogShowing() override { say("dialog"); }
    void onFocusLost() override { say("focus lost"); }
    void onPortLost() override { say("port lost"); }
    void onExitStarted() override { say("exit"); }

private:
    static std::string tabName(Tab tab)
    {
        static const char* const kNames[] = {"Information", "Parameter", "Motion", "Command", "Exiting"};
        return kNames[static_cast<int>(tab)];
    }
    void say(const std::string& what) { transcript_.add(name_ + ": " + what); }

    Transcript& transcript_;
    std::string name_;
};

class MainWindow : public PageFixture {
protected:
    void SetUp() override
    {
        openPort();
        transcript.clear();
    }

    MainWindowLogic::Hooks hooks()
    {
        MainWindowLogic::Hooks h;
        h.writeSettings = [this] { transcript.add("write settings"); };
        return h;
    }

    MainWindowLogic dlg{ctx, hooks()};
    RecordingPage page{transcript, "page"};
};

struct TabCase {
    const char* name;
    Tab from;
    Tab to;
    std::optional<MotorType> motorType;
    Tab shown;
    std::vector<std::string> events;
    std::vector<std::string> messages;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << c.name; }

class TabChange : public MainWindow, public ::testing::WithParamInterface<TabCase> {};

// The pages hear of an accepted change before the write access switches and
// after its wait and flush, the new tab shown; a refused one they never hear of.
TEST_P(TabChange, SendsAccessWaitsAndFlushesBetweenThePagesTwoCalls)
{
    const auto& c = GetParam();
    dlg.addPage(page);
    coordination.activePage = c.from;
    connection.motorType = c.motorType;
    EXPECT_EQ(dlg.onTabChange(c.to), c.shown);
    EXPECT_EQ(coordination.activePage, c.shown);
    EXPECT_EQ(transcript.events(), c.events);
    EXPECT_EQ(ui.messages, c.messages);
}

const std::string kUnlock = "W.1=6049\r\n";
const std::string kLock = "W.1=0\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, TabChange,
    ::testing::Values(
        TabCase{
            "ToParameter",
            Tab::Information,
            Tab::Parameter,
            MotorType::Direct,
            Tab::Parameter,
            {"page: before Information>Parameter", kUnlock, "wait 20", "flush", "page: after Information>Parameter"},
            {}},
        TabCase{"ToInformation",
                Tab::Parameter,
                Tab::Information,
                MotorType::Direct,
                Tab::Information,
                {"page: before Parameter>Information", kLock, "wait 20", "flush", "page: after Parameter>Information"},
                {}},
        TabCase{"ToMotionWithIo",
                Tab::Information,
                Tab::Motion,
                MotorType::Io,
                Tab::Motion,
                {"page: before Information>Motion", kLock, "wait 20", "flush", "page: after Information>Motion"},
                {}},
        TabCase{"ToCommand",
                Tab::Motion,
                Tab::Command,
                MotorType::Direct,
                Tab::Command,
                {"page: before Motion>Command", kLock, "wait 20", "flush", "page: after Motion>Command"},
                {}},
        TabCase{"NoMotorReturnsToInformation",
                Tab::Information,
                Tab::Command,
                std::nullopt,
                Tab::Information,
                {"flush"},
                {"TQ8 Type No Find. Error"}},
        TabCase{"PulseMotorHasNoPoints",
                Tab::Command,
                Tab::Motion,
                MotorType::Pulse,
                Tab::Command,
                {},
                {"TQ8 Direct Type or I/O Type  Run at point (Error)"}}),
    rowName);

// Every page hears of each event, in the order the pages were added; a
// lost port once per loss, the exit once.
TEST_F(MainWindow, TellsEveryPageInTheOrderAdded)
{
    RecordingPage second{transcript, "second"};
    dlg.addPage(page);
    dlg.addPage(second);
    dlg.onDialogShowing();
    dlg.onFocusLost();
    dlg.noticePortLoss(); // nothing lost yet
    device.hangUp();
    drain();
    dlg.noticePortLoss();
    dlg.noticePortLoss();
    dlg.onExitRequested();
    dlg.onExitRequested();
    EXPECT_EQ(transcript.events(),
              (std::vector<std::string>{"page: dialog", "second: dialog", "page: focus lost", "second: focus lost",
                                        "page: port lost", "second: port lost", "page: exit", "second: exit"}));
}

struct ExitCase {
    const char* name;
    int k66AtConnect;
    int k66Read;
    int k66EchoBitWasSet;
    std::vector<std::string> events;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// A motor that answers each K66 question: with what it took of the K66
// writes (it loses the first `lost` of them), or with `answers` in turn.
struct K66Motor {
    int held = 9;
    int lost = 0;
    std::vector<std::string> answers{};
    std::size_t asked = 0;
    std::size_t written = 0;
};

class ExitFixture : public MainWindow {
protected:
    // One tick, then the motor's answers to what it asked.
    bool tickAnswering(K66Motor& motor)
    {
        const bool closes = dlg.tick();
        const auto writes = transcript.writes();
        for (; motor.written < writes.size(); ++motor.written) {
            const auto& w = writes[motor.written];
            if (w.rfind("K66.1=", 0) == 0 && motor.lost-- <= 0)
                motor.held = std::stoi(w.substr(6));
            if (w != "K66.1\r\n")
                continue;
            if (motor.asked < motor.answers.size())
                reply(motor.answers[motor.asked]);
            else if (motor.answers.empty())
                reply("K66.1=" + std::to_string(motor.held) + "\r");
            ++motor.asked;
        }
        return closes;
    }
};

class ExitSequence : public ExitFixture, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitSequence, RunsOnTheSecondTickAndClosesOnTheTwentieth)
{
    const auto& c = GetParam();
    connection.motorType = MotorType::Direct;
    coordination.activePage = Tab::Command;
    connection.k66AtConnect = c.k66AtConnect;
    connection.k66Read = c.k66Read;
    connection.k66EchoBitWasSet = c.k66EchoBitWasSet;
    K66Motor motor;
    EXPECT_FALSE(tickAnswering(motor));
    dlg.onExitRequested();
    EXPECT_FALSE(tickAnswering(motor));
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_FALSE(tickAnswering(motor));
    EXPECT_EQ(coordination.activePage, Tab::Exiting);
    dlg.onExitRequested(); // a second request changes nothing
    for (int t = 3; t < 20; ++t)
        EXPECT_FALSE(tickAnswering(motor)) << t;
    EXPECT_TRUE(tickAnswering(motor));
    EXPECT_EQ(transcript.events(), c.events);
}

const std::string kStopAndSave = "W.1=6049,K90.1=0\r\n$.1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ExitSequence,
    ::testing::Values(
        // K66 goes back, is read back twice alike, and only then saved (twice: no answer tells a save arrived).
        ExitCase{"EchoWasOffIsRestored",
                 9,
                 1,
                 0,
                 {kStopAndSave, "wait 25", "write settings", "K66.1=1\r\n", "K66.1\r\n", "K66.1\r\n", "$.1\r\n",
                  "$.1\r\n", kLock}},
        ExitCase{"EchoWasOnStaysOn", 12, 1, 1, {kStopAndSave, "wait 25", "write settings", kLock}},
        // K66 never read from this motor: nothing to restore, nothing to clobber.
        ExitCase{"NeverReadIsLeftAlone", 0, 0, 0, {kStopAndSave, "wait 25", "write settings", kLock}}),
    rowName);

struct ReadBackCase {
    const char* name;
    K66Motor motor;
    bool saved;
    int k66Writes;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ExitK66ReadBack : public ExitFixture, public ::testing::WithParamInterface<ReadBackCase> {};

// The exit's K66 is saved only once it reads back twice alike: a lost write
// goes again, a damaged answer is asked again, and a motor that never holds
// it gets no save at all (the journal keeps the operator's value).
TEST_P(ExitK66ReadBack, SavesOnlyWhatTheMotorHolds)
{
    auto motor = GetParam().motor;
    connection.motorType = MotorType::Direct;
    connection.k66AtConnect = 9;
    connection.k66Read = true;
    dlg.onExitRequested();
    bool closed = false;
    for (int t = 0; t < MainWindowLogic::kK66CheckTicks + MainWindowLogic::kCloseTick && !closed; ++t)
        closed = tickAnswering(motor);
    EXPECT_TRUE(closed);
    const auto writes = transcript.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "K66.1=1\r\n"), GetParam().k66Writes);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "$.1\r\n"), GetParam().saved ? 2 : 0);
    EXPECT_EQ(writes.back(), kLock);
}

INSTANTIATE_TEST_SUITE_P(Table, ExitK66ReadBack,
                         ::testing::Values(ReadBackCase{"Taken", K66Motor{}, true, 1},
                                           ReadBackCase{"FirstWriteLost", K66Motor{.lost = 1}, true, 2},
                                           ReadBackCase{"DamagedAnswerAskedAgain",
                                                        K66Motor{.answers = {"K66.1=11\r", "K66.1=1\r", "K66.1=1\r"}},
                                                        true, 1},
                                           ReadBackCase{"NeverTaken", K66Motor{.lost = 100}, false, 4},
                                           ReadBackCase{"Silent", K66Motor{.answers = {"\r"}}, false, 1}),
                         rowName);

// A box the exit raised (the settings file not written) keeps the window
// until the operator has closed it; the motor's lines have gone out first.
TEST_F(MainWindow, ExitWaitsForItsOwnBoxBeforeClosing)
{
    connection.motorType = MotorType::Direct;
    MainWindowLogic::Hooks h = hooks();
    h.writeSettings = [this] { ui.showMessage("File Write Open Error"); };
    MainWindowLogic window(ctx, h);
    window.onExitRequested();
    for (int t = 1; t < MainWindowLogic::kCloseTick; ++t) {
        EXPECT_FALSE(window.tick()) << t;
        ui.step();
    }
    ASSERT_NE(ui.shownNow(), nullptr);
    for (int t = 0; t < 100; ++t)
        EXPECT_FALSE(window.tick()) << "closed under its box";
    const auto sent = transcript.writes();
    ASSERT_TRUE(ui.answerNext());
    EXPECT_TRUE(window.tick());
    EXPECT_EQ(transcript.writes(), sent); // nothing more went out meanwhile
    EXPECT_TRUE(window.wantsTicks());
}

TEST_F(MainWindow, ExitWithoutAPortStillSavesSettings)
{
    port.close();
    dlg.onExitRequested();
    dlg.tick();
    dlg.tick();
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{"wait 25", "write settings"}));
}

TEST_F(MainWindow, NoTabChangeGoesOutWhileExiting)
{
    connection.motorType = MotorType::Direct;
    dlg.onExitRequested();
    dlg.tick();
    dlg.tick();
    transcript.clear();
    dlg.onTabChange(Tab::Parameter);
    EXPECT_TRUE(transcript.events().empty());
}

// After each page beat the window's timer runs only for lines nobody reads:
// lines the stream's owner reads every beat wait for its next beat.
TEST_F(MainWindow, TicksAfterABeatOnlyForLinesTheOwnerLeaves)
{
    LineRouter& lines = ctx.lines;
    const auto owner = lines.addConsumer();
    RingLine line;
    auto ownerReads = [&] { return lines.claim(owner, 1).next(line); };

    EXPECT_FALSE(dlg.wantsTicksAfterBeat(true)) << "nothing waits";
    reply("Ux.1=8\r");
    EXPECT_TRUE(dlg.wantsTicksAfterBeat(true)) << "nobody read in this beat";

    ASSERT_TRUE(ownerReads());
    reply("Px.1=0\r");
    EXPECT_FALSE(dlg.wantsTicksAfterBeat(true)) << "the owner reads on: its next beat takes it";
    EXPECT_TRUE(dlg.wantsTicksAfterBeat(true)) << "a beat without the owner reading";

    ASSERT_TRUE(ownerReads());
    reply("Sx.1=0\r");
    EXPECT_TRUE(dlg.wantsTicksAfterBeat(false)) << "the beats stop: no next beat would take it";

    ASSERT_TRUE(ownerReads());
    dlg.onExitRequested();
    EXPECT_TRUE(dlg.wantsTicksAfterBeat(true)) << "an exit always ticks";
}

// Samples the owner leaves still reach the history once the window's timer
// runs: the drain takes them after the owner's idle ticks.
TEST_F(MainWindow, SamplesAnOwnerStopsReadingReachTheHistory)
{
    LineRouter& lines = ctx.lines;
    const auto owner = lines.addConsumer();
    RingLine line;
    ASSERT_FALSE(lines.claim(owner, 1).next(line));
    EXPECT_FALSE(dlg.wantsTicksAfterBeat(true));
    reply("01,4000,0,0,0\r");
    ASSERT_TRUE(dlg.wantsTicksAfterBeat(true));
    const auto before = samples.storedCount();
    for (int i = 0; i <= LineRouter::kIdleDrains && dlg.wantsTicks(); ++i)
        dlg.tick();
    EXPECT_EQ(samples.storedCount(), before + 1);
    EXPECT_FALSE(dlg.wantsTicks());
}

// The exit a new language asks for is any exit: the pages hear of it.
TEST_F(MainWindow, LanguageChangeRequestsExit)
{
    dlg.addPage(page);
    dlg.onLanguageDialogClosed();
    EXPECT_FALSE(coordination.exitRequested);
    coordination.languageChanged = true;
    dlg.onLanguageDialogClosed();
    EXPECT_TRUE(coordination.exitRequested);
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"page: exit"});
    EXPECT_FALSE(coordination.languageChanged);
}

} // namespace
} // namespace servotrim::testing
