// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ConnectionPage.h"
#include "app/MainWindowLogic.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

#include <map>

namespace servotrim::testing {
namespace {

// Holds a page on the fixture's fake port, with two ports to list. Tests drive it tick by tick, a
// tick standing for 25 ms, so the tick counts they expect are the times the page keeps.
class Connection : public PageFixture {
protected:
    void SetUp() override
    {
        page.setCaptionLoader([] { return std::vector<std::string>{"Select Baudrate"}; });
    }

    // Page opened with one port; the transcript starts after it.
    void openPage()
    {
        ASSERT_EQ(page.onPageOpened(), ConnectionPage::OpenResult::Ok);
        ASSERT_TRUE(port.isOpen());
        // Drops the "wait 500" that the opening records, so tests see only what the detection
        // does.
        transcript.clear();
    }

    // The motor answers each question twice alike: the identity, then K66 and K91.
    void identifyAs(const std::string& k66, const std::string& k91, const std::string& serial = "10002345")
    {
        // The first question comes on the tenth tick, 250 ms after the start. The counts in this
        // helper are exact, so a detection that asks one tick earlier or later fails here.
        ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 20), 10);
        reply("ID.1=TQ8V2.10b #" + serial + "\r");
        // The page takes one line a tick: the first tick reads the identity, the second finds
        // nothing and asks again.
        ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 5), 2);
        reply("ID.1=TQ8V2.10b #" + serial + "\r");
        // One tick to read the second identity, then 80 ticks, two seconds, of waiting.
        ASSERT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 100), 81);
        reply("K66.1=" + k66 + "\rK91.1=" + k91 + "\r");
        // Two ticks read the K66 and K91 lines; the third is quiet and asks again.
        ASSERT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 5), 3);
        reply("K66.1=" + k66 + "\rK91.1=" + k91 + "\r");
        // Two ticks read the lines, and the third brings the page to Connected.
        ticks(page, 3);
    }

    static constexpr const char* kStableName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // The K66 lines and saves the exit sequence sends, to a motor that
    // answers each K66 question with what was written.
    std::vector<std::string> exitK66Writes()
    {
        MainWindowLogic dlg(ctx, {});
        dlg.onExitRequested();
        // Clears the K66 write made by the identification, so that only the exit's own lines are
        // counted and returned.
        transcript.clear();
        std::string held;
        // Ends when the exit sequence reports that it is finished, with kCloseTick as the bound
        // should it not do so.
        for (int i = 0; i < MainWindowLogic::kCloseTick && !dlg.tick(); ++i) {
            for (const auto& w : transcript.since(0)) {
                // A question has no '=', so this prefix picks out writes alone. The last write
                // wins; "K66.1=1\r\n" is held as "K66.1=1".
                if (w.rfind("K66.1=", 0) == 0)
                    held = w.substr(0, w.find('\r'));
            }
            const auto writes = transcript.writes();
            // The transcript keeps the earlier questions, so this is a running total, and
            // answered_ says how many of them have had their reply. Each new question gets exactly
            // one.
            const auto asked = std::count(writes.begin(), writes.end(), "K66.1\r\n");
            for (; answered_ < asked; ++answered_)
                reply(held + "\r");
        }
        answered_ = 0;
        std::vector<std::string> k66Writes;
        for (const auto& w : transcript.writes()) {
            // rfind from position 0 is a starts-with test. "K66" takes in both the writes and the
            // questions, "$" the saves.
            if (w.rfind("K66", 0) == 0 || w.rfind("$", 0) == 0)
                k66Writes.push_back(w);
        }
        return k66Writes;
    }
    long answered_ = 0;

    std::vector<PortEntry> ports{{.path = kStableName,
                                  .description = "FT232R USB UART",
                                  .device = "/dev/ttyUSB0",
                                  .usbId = "0403:6001",
                                  .serialNumber = "A50285BI"},
                                 {.path = "/dev/ttyS0"}};
    // Reads `ports` when called, so a test can change the list after the page is built. An empty
    // list means there is no port, nullopt that the listing itself failed, and the page treats the
    // two differently.
    ConnectionPage page{ctx, [this] { return std::optional<std::vector<PortEntry>>(ports); }};
};

TEST_F(Connection, PageOpenListsPortsAndRatesAndConnectsToTheFirstPort)
{
    // Index 4 is the fifth entry, 115200: the list starts with 38400 and is not in order of speed.
    settings.baudIndex = 4;
    EXPECT_EQ(page.onPageOpened(), ConnectionPage::OpenResult::Ok);
    const auto& c = page.controls();
    EXPECT_EQ(c.baudItems,
              (std::vector<std::string>{"38400bps", "9600bps", "19200bps", "57600bps", "115200bps", "230400bps"}));
    EXPECT_EQ(c.baudSelected, 4);
    // Shown by the short name, opened by the stable one.
    EXPECT_EQ(c.portItems, (std::vector<std::string>{"ttyUSB0 \u2014 FT232R USB UART (A50285BI)", "ttyS0"}));
    EXPECT_EQ(c.portSelected, 0);
    EXPECT_TRUE(c.listsVisible);
    EXPECT_EQ(device.openedPaths, std::vector<std::string>{kStableName});
    EXPECT_EQ(device.openedBauds, std::vector<int>{115200});
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"wait 500"});
    EXPECT_EQ(connection.motorType, std::nullopt);
    EXPECT_EQ(page.detectRequest(), ConnectionPage::DetectRequest::Requested);
    page.tick();
    EXPECT_EQ(page.controls().captions, std::vector<std::string>{"Select Baudrate"});
}

// The opening as the window tool runs it, on the page's ticks while the
// window is already up: the clock, not a blocking wait, holds it back.
class OpeningOnTicks : public Connection {
protected:
    // Ticks every 25 ms of the clock until the port opens; the clock then.
    std::int64_t tickUntilOpen()
    {
        // Bounded at 40 ticks, 1000 ms of the clock, so that a port that stays shut still ends the
        // loop.
        for (int tick = 0; tick < 40 && !port.isOpen(); ++tick) {
            page.tick();
            ui.step();
            // The clock stands still on the tick that opens the port, so the value returned is the
            // exact moment of the opening.
            if (!port.isOpen())
                clock.advance(25);
        }
        return clock.nowMs();
    }
};

TEST_F(OpeningOnTicks, NothingBlocksAndTheMotorMeetsTheSameLineFromTheOpeningOn)
{
    settings.language = 0;
    page.beginOpening();
    EXPECT_FALSE(page.controls().listsVisible);
    EXPECT_EQ(page.controls().status, ConnectionPage::kLookingForMotor);
    EXPECT_TRUE(page.wantsTicks());

    EXPECT_EQ(tickUntilOpen(), ConnectionPage::kOpeningWaitMs);
    // No wait on the window thread, nothing written before the port opened.
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(device.openedPaths, std::vector<std::string>{kStableName});
    EXPECT_TRUE(page.controls().listsVisible);
    EXPECT_EQ(page.controls().status, "");
    EXPECT_EQ(page.controls().portItems.size(), 2u);

    // From the opening on, each line at the tick the blocking opening sends it.
    identifyAs("1", "1");
    EXPECT_EQ(connection.motorType, MotorType::Io);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpeningOnTicks, SaysItIsLookingInJapaneseToo)
{
    settings.language = 1;
    page.beginOpening();
    EXPECT_EQ(page.controls().status, ConnectionPage::kLookingForMotorJapanese);
}

TEST_F(OpeningOnTicks, OpenComBeforeThePortsAreListedDoesNothing)
{
    page.beginOpening();
    page.onOpenCom();
    EXPECT_TRUE(device.openedPaths.empty());
    EXPECT_TRUE(ui.messages.empty());
    // The early press did not shift the wait either: the port opens at the same moment as without
    // it.
    EXPECT_EQ(tickUntilOpen(), ConnectionPage::kOpeningWaitMs);
}

TEST_F(OpeningOnTicks, AnExitAskedForMeanwhileOpensNoPort)
{
    page.beginOpening();
    coordination.exitRequested = true;
    // The whole wait is over before the first tick, so only the exit request keeps the port shut.
    clock.advance(ConnectionPage::kOpeningWaitMs);
    ticks(page, 3);
    EXPECT_TRUE(device.openedPaths.empty());
    EXPECT_FALSE(page.opening());
    EXPECT_TRUE(transcript.events().empty());
}

TEST_F(OpeningOnTicks, NoPortAtAllEndsTheProgramOnceItsBoxIsClosed)
{
    ports.clear();
    int exits = 0;
    page.setNoPortExit([&] { ++exits; });
    page.beginOpening();
    // No port opens, so this runs all 40 ticks, and the box must still come up just once.
    tickUntilOpen();
    ASSERT_EQ(ui.messages, std::vector<std::string>{std::string(ConnectionPage::kNoPort)});
    EXPECT_EQ(exits, 0); // the box is still up
    ASSERT_TRUE(ui.answerNext());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(device.openedPaths.empty());
}

TEST_F(Connection, NoPortAtAllEndsTheProgram)
{
    ports.clear();
    EXPECT_EQ(page.onPageOpened(), ConnectionPage::OpenResult::NoPort);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"COM Port Not Find!\r\nSoft EXIT."});
}

TEST_F(Connection, FailedListingGoesOnAndOpenComFailsWithError1)
{
    // A second page with a failing lister is built on the same ctx. Unlike an empty list, nullopt
    // does not end the program: the result is Ok, and the opening of a port then fails with
    // Error1.
    ConnectionPage broken{ctx, [] { return std::optional<std::vector<PortEntry>>(); }};
    EXPECT_EQ(broken.onPageOpened(), ConnectionPage::OpenResult::Ok);
    EXPECT_TRUE(broken.controls().portItems.empty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Error1 Open RS232"});
}

TEST_F(Connection, ReopenFailureAfterAnOpenPortIsError2)
{
    openPage();
    device.failOpen = true;
    page.onOpenCom();
    // The wait before the reopening is taken even though the opening then fails. The message is
    // Error2, not Error1, because a port had been open before.
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"wait 100"});
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Error2 Open RS232"});
    EXPECT_EQ(page.detectRequest(), ConnectionPage::DetectRequest::None);
}

TEST_F(Connection, SilentMotorAsksTwiceThenGivesUpAfter90Ticks)
{
    openPage();
    std::vector<int> askedAt;
    for (int tick = 1; tick <= 100; ++tick) {
        const auto mark = transcript.size();
        page.tick();
        for (const auto& e : transcript.since(mark)) {
            if (e == "?85.1\r\n")
                askedAt.push_back(tick);
        }
        if (tick == 89) {
            EXPECT_TRUE(port.isOpen());
        }
        // Detection gives up on tick 90, 2.25 s after the start. The loop runs ten ticks more to
        // show that nothing is asked once the port is closed.
        if (tick == 90) {
            EXPECT_FALSE(port.isOpen());
            EXPECT_EQ(page.controls().status, "No TQ8 found");
            EXPECT_EQ(page.controls().statusColor, kRed);
            EXPECT_TRUE(connection.noMotorFound);
        }
    }
    // 250 ms and 1.525 s after the start; nothing after the time-out.
    EXPECT_EQ(askedAt, (std::vector<int>{10, 61}));
    EXPECT_EQ(page.detectState(), ConnectionPage::DetectState::Idle);
    EXPECT_EQ(page.controls().status, "No TQ8 found");
}

TEST_F(Connection, BlinksWhileDetecting)
{
    openPage();
    // Status and logo change together: on after six ticks, 150 ms, and off after six more.
    ticks(page, 6);
    EXPECT_EQ(page.controls().status, "Get Info.....");
    EXPECT_EQ(page.controls().logoVariant, 1);
    ticks(page, 6);
    EXPECT_EQ(page.controls().status, "");
    EXPECT_EQ(page.controls().logoVariant, 0);
}

TEST_F(Connection, IdentifiesADirectMotor)
{
    openPage();
    ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 20), 10);
    reply("?85.1\r"); // the motor's echo is not the identity line
    // The echo above takes a tick of its own, so the repeated question comes after three ticks,
    // not after two as in identifyAs.
    reply("ID.1=TQ8V2.10b #10002345\r");
    // No checksum on the line: the identity counts once it was read twice alike.
    EXPECT_EQ(ticksUntilWrite(page, "?85.1\r\n", 5), 3);
    reply("ID.1=TQ8V2.10b #10002345\r");
    const auto mark = transcript.size();
    ticks(page, 1);
    // Both go out on the very tick that reads the second identity, before K66 or K91 is asked for.
    EXPECT_EQ(transcript.since(mark), (std::vector<std::string>{"W.1=6049\r\n", "wait 50"}));
    EXPECT_EQ(page.controls().idText, "ID.1=TQ8V2.10b #10002345");
    // The serial number is the text after '#', the firmware what stands between "TQ8" and the
    // space.
    EXPECT_EQ(page.controls().serialText, "10002345");
    EXPECT_EQ(page.controls().firmwareText, "V2.10b");
    EXPECT_EQ(page.detectState(), ConnectionPage::DetectState::ReadingType);

    // Two seconds after the identity line it asks for K66 and K91, every tick until answered.
    EXPECT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 100), 80);
    EXPECT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 1), 1);
    reply("K66.1=1\rK91.1=2\r");
    ticks(page, 2);
    EXPECT_EQ(connection.motorType, std::nullopt) << "one reading is not enough";
    // The next quiet tick asks again; the second answers agree.
    EXPECT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 1), 1);
    reply("K66.1=1\rK91.1=2\r");
    const auto mark2 = transcript.size();
    ticks(page, 2);
    // The 1 that was read plus the echo-off bit, 8, gives 9. k66AtConnect keeps the 1, because
    // that is what the exit has to put back.
    EXPECT_EQ(transcript.since(mark2), std::vector<std::string>{"K66.1=9\r\n"});
    EXPECT_EQ(connection.motorType, MotorType::Direct);
    EXPECT_EQ(page.controls().typeText, "Direct Type");
    EXPECT_EQ(connection.k66AtConnect, 1);
    EXPECT_FALSE(connection.k66EchoBitWasSet);
    ticks(page, 1);
    EXPECT_EQ(page.detectState(), ConnectionPage::DetectState::Connected);
    EXPECT_EQ(page.controls().status, "");
    ticks(page, 50);
    EXPECT_EQ(transcript.since(mark2).size(), 1u); // quiet once identified
}

struct TypeCase {
    const char* k91;
    MotorType motorType;
    const char* text;
};

// Without this gtest would print the parameter as raw bytes in its messages.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << "K91=" << c.k91; }

class ConnectionTypes : public Connection, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ConnectionTypes, ControlTypeFromK91)
{
    openPage();
    identifyAs("9", GetParam().k91);
    EXPECT_EQ(connection.motorType, GetParam().motorType);
    EXPECT_EQ(page.controls().typeText, GetParam().text);
}

// A gtest name may hold only letters, digits and underscores, so "K91_-1" goes through caseName.
// Of the values beyond the three named types, 3 gives Unknown while 5, 7 and -1 give Plus.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionTypes,
    ::testing::Values(TypeCase{"0", MotorType::Pulse, "Pulse Type"}, TypeCase{"1", MotorType::Io, "IO Type"},
                      TypeCase{"2", MotorType::Direct, "Direct Type"}, TypeCase{"3", MotorType::Unknown, "? Type"},
                      TypeCase{"5", MotorType::Plus, "TQ8Plus"}, TypeCase{"7", MotorType::Plus, "TQ8Plus"},
                      TypeCase{"-1", MotorType::Plus, "TQ8Plus"}),
    [](const auto& tc) { return caseName(std::string("K91_") + tc.param.k91); });

// `sent` is k66 with bit 8 set: 12 is 8 + 4 and stays 12, while 129 has no such bit and becomes
// 137. The write is expected in both cases, also when it changes nothing.
struct EchoCase {
    const char* k66;
    int sent;
    int bitWasSet;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << "K66=" << c.k66; }

class ConnectionEcho : public Connection, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(ConnectionEcho, TurnsTheEchoOffAndRemembersTheBit)
{
    openPage();
    identifyAs(GetParam().k66, "2");
    const auto writes = transcript.writes();
    EXPECT_NE(std::find(writes.begin(), writes.end(), "K66.1=" + std::to_string(GetParam().sent) + "\r\n"),
              writes.end());
    EXPECT_EQ(connection.k66EchoBitWasSet, GetParam().bitWasSet);
    EXPECT_TRUE(connection.k66Read);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionEcho,
                         ::testing::Values(EchoCase{"12", 12, 1}, EchoCase{"1", 9, 0}, EchoCase{"0", 8, 0},
                                           EchoCase{"8", 8, 1},
                                           // Three digits: the whole value goes back, not its first two.
                                           EchoCase{"137", 137, 1}, EchoCase{"129", 137, 0}),
                         [](const auto& tc) { return caseName(std::string("K66_") + tc.param.k66); });

TEST_F(Connection, OnlyTheFirstK66AnswerCounts)
{
    openPage();
    ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 20), 10);
    reply("ID.1=TQ8V2.10b #1\r");
    ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 5), 2);
    reply("ID.1=TQ8V2.10b #1\r");
    ASSERT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 100), 81);
    // A later K66 line carrying our own echo-off bit must not be taken as the motor's.
    reply("K66.1=1\rK66.1=1\rK66.1=9\rK91.1=2\rK91.1=2\r");
    // Five lines arrive at once, so at one line a tick there is no quiet tick for a repeated
    // question, and both values are settled from this burst. Had the 9 been taken, the echo bit
    // would count as the motor's own.
    ticks(page, 6);
    EXPECT_FALSE(connection.k66EchoBitWasSet);
    EXPECT_EQ(connection.motorType, MotorType::Direct);
}

// The exit writes K66, reads it back until two readings agree, then saves twice.
const std::vector<std::string> kExitK66Is1 = {"K66.1=1\r\n", "K66.1\r\n", "K66.1\r\n", "$.1\r\n", "$.1\r\n"};
const std::vector<std::string> kExitK66Is0 = {"K66.1=0\r\n", "K66.1\r\n", "K66.1\r\n", "$.1\r\n", "$.1\r\n"};

// A reconnect reads K66 with our own echo-off bit set: the value first read
// from that motor is what the exit must restore; another motor is read afresh.
struct ReconnectCase {
    const char* name;
    const char* secondSerial;
    const char* secondK66;
    int kept;
    // Empty where the motor came with the echo-off bit set: there is nothing to restore, and no
    // save is sent either.
    std::vector<std::string> exitK66Writes;
};

class ConnectionReconnect : public Connection, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(ConnectionReconnect, KeepsTheK66FirstReadFromEachMotor)
{
    const auto& c = GetParam();
    openPage();
    // This connection leaves 9 in the motor, so a later reading of 9 may be the tool's own doing.
    // The serial number decides: the same one keeps the 1, another takes the 9 as that motor's
    // value.
    identifyAs("1", "2");
    ASSERT_EQ(connection.k66AtConnect, 1);
    page.onOpenCom();
    identifyAs(c.secondK66, "2", c.secondSerial);
    EXPECT_EQ(connection.k66AtConnect, c.kept);

    EXPECT_EQ(exitK66Writes(), c.exitK66Writes);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionReconnect,
                         ::testing::Values(ReconnectCase{"SameMotor", "10002345", "9", 1, kExitK66Is1},
                                           ReconnectCase{"OtherMotorWithEchoOff", "10009999", "9", 9, {}},
                                           ReconnectCase{"OtherMotorWithEchoOn", "10009999", "0", 0, kExitK66Is0}),
                         rowName);

// A run killed before its exit leaves the tool's echo-off bit in the motor;
// what the journal kept tells the next run the operator's own K66.
class MemoryJournal : public EchoJournal {
public:
    // nullopt means that nothing is recorded, which is not the same as a recorded K66 of 0.
    std::optional<int> pending(const std::string& serial) override
    {
        const auto found = kept.find(serial);
        // The two arms of ?: need a common type, and std::nullopt and int have none, hence the
        // optional spelled out.
        return found == kept.end() ? std::nullopt : std::optional<int>(found->second);
    }
    void record(const std::string& serial, int k66) override { kept[serial] = k66; }
    void clear(const std::string& serial) override { kept.erase(serial); }
    std::map<std::string, int> kept;
};

struct JournalCase {
    const char* name;
    std::optional<int> keptBefore; // for serial 10002345
    const char* k66Read;
    // The operator's own K66: k66AtConnect has to hold it, and the exit restores it when the
    // echo-off bit is not part of it.
    int operators;
    std::vector<std::string> exitK66Writes;
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class ConnectionJournal : public Connection, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(ConnectionJournal, TakesTheKeptK66ForTheToolsOwnBit)
{
    const auto& c = GetParam();
    MemoryJournal journal;
    if (c.keptBefore)
        journal.kept["10002345"] = *c.keptBefore;
    // Set before the page opens, because the identification consults the journal.
    ctx.echoJournal = &journal;
    openPage();
    identifyAs(c.k66Read, "2");
    EXPECT_EQ(connection.k66AtConnect, c.operators);
    // Kept while the bit is the tool's.
    if ((c.operators & 8) == 0) {
        EXPECT_EQ(journal.pending("10002345"), c.operators);
    }

    EXPECT_EQ(exitK66Writes(), c.exitK66Writes);
    if ((c.operators & 8) == 0) {
        EXPECT_EQ(journal.pending("10002345"), std::nullopt) << "put back: nothing left to keep";
    }
    // The journal is a local of this test, while ctx belongs to the fixture and outlives it, so
    // the pointer must not stay behind.
    ctx.echoJournal = nullptr;
}

// A kept 1 with bit 8 added gives 9, so it explains a reading of 9 and wins. A kept 5 would give
// 13, so there the 9 counts as read. A reading of 0 has no echo-off bit the tool could have left,
// so the kept 1 gives way and 0 is recorded.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionJournal,
                         ::testing::Values(JournalCase{"NothingKept", std::nullopt, "1", 1, kExitK66Is1},
                                           JournalCase{"KilledRunLeftItsBit", 1, "9", 1, kExitK66Is1},
                                           // The operator changed K66 since: what is read is theirs.
                                           JournalCase{"KeptValueNoLongerFits", 5, "9", 9, {}},
                                           JournalCase{"BitNotSetNow", 1, "0", 0, kExitK66Is0}),
                         rowName);

TEST_F(Connection, OpenComDuringDetectionStartsAFreshOne)
{
    openPage();
    // The old detection would give up 40 ticks from here. After the restart 10 + 79 = 89 ticks
    // leave the port open and one more closes it, which shows that the count began again.
    ticks(page, 50);
    page.onOpenCom();
    EXPECT_EQ(transcript.since(transcript.size() - 1), std::vector<std::string>{"wait 100"});
    EXPECT_EQ(ticksUntilWrite(page, "?85.1\r\n", 20), 10);
    ticks(page, 79);
    EXPECT_TRUE(port.isOpen());
    ticks(page, 1);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(page.controls().status, "No TQ8 found");
}

TEST_F(Connection, NothingHappensOnOtherTabs)
{
    openPage();
    coordination.activePage = Tab::Parameter;
    // More than twice the 90 ticks after which a silent motor is given up: detection time does not
    // run on another tab.
    ticks(page, 200);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_TRUE(port.isOpen());
}

TEST_F(Connection, BaudSelectionIsUsedAtTheNextOpenCom)
{
    openPage();
    // Index 2 is 19200. Selecting it changes the setting but leaves the open port alone.
    page.onBaudSelected(2);
    EXPECT_EQ(settings.baudIndex, 2);
    EXPECT_EQ(device.openedBauds.size(), 1u);
    page.onOpenCom();
    EXPECT_EQ(device.openedBauds.back(), 19200);
    page.onPortSelected(1);
    page.onOpenCom();
    EXPECT_EQ(device.openedPaths.back(), "/dev/ttyS0");
    EXPECT_EQ(settings.comPortNumber, 0);
}

TEST_F(Connection, LostPortIsShownAndOpenComReconnects)
{
    openPage();
    identifyAs("9", "2");
    device.hangUp();
    drain();
    ASSERT_FALSE(port.isOpen());
    // The port is already closed by now; it takes a tick of the page to turn the loss into a
    // status line.
    page.tick();
    EXPECT_EQ(page.controls().status, "COM Port lost: device hung up (OPEN COM to reconnect)");
    EXPECT_EQ(page.controls().statusColor, kRed);
    page.onOpenCom();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(page.controls().status, "");
    EXPECT_EQ(ticksUntilWrite(page, "?85.1\r\n", 20), 10);
}

TEST_F(Connection, StartInitialSettingNeedsAMotor)
{
    openPage();
    page.onStartInitialSetting();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Open COM Please!!!!"});
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Off);
}

TEST_F(Connection, WizardWalksItsStepsAndReconnectsInStep2)
{
    openPage();
    identifyAs("9", "2");
    std::vector<WizardStep> pagesRun;
    // Returning true says that there was a page for the step. That its work is finished is
    // reported separately, through the wizard's markDone.
    page.setWizardPageRunner([&](WizardStep step) {
        pagesRun.push_back(step);
        coordination.wizard.markDone(); // the page finished its work and closed
        return true;
    });
    page.onStartInitialSetting();
    EXPECT_EQ(coordination.wizard.step(), WizardStep::ControlType);
    ticks(page, 1);
    EXPECT_EQ(pagesRun, std::vector<WizardStep>{WizardStep::ControlType});
    EXPECT_EQ(coordination.wizard.step(), WizardStep::OpenCom);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Pending);

    // Step 2 reconnects and identifies again before the wizard goes on.
    page.tick();
    EXPECT_EQ(device.openedPaths.size(), 2u);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Shown);
    // The reconnecting tick already started the detection.
    ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 20), 9);
    // Spelled out because identifyAs expects ten ticks before the first question, not nine.
    reply("ID.1=TQ8V2.10b #10002345\r");
    ASSERT_EQ(ticksUntilWrite(page, "?85.1\r\n", 5), 2);
    reply("ID.1=TQ8V2.10b #10002345\r");
    ASSERT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 100), 81);
    reply("K66.1=9\rK91.1=2\r");
    ASSERT_EQ(ticksUntilWrite(page, "K66.1\r\nK91.1\r\n", 5), 3);
    reply("K66.1=9\rK91.1=2\r");
    // The last of these ticks completes the step. The next one moves the wizard on, and only the
    // one after that runs the new page.
    ticks(page, 3);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    ticks(page, 1);
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Resolution);
    ticks(page, 1);
    EXPECT_EQ(pagesRun, (std::vector<WizardStep>{WizardStep::ControlType, WizardStep::Resolution}));
    // A Direct motor skips the input pulse page and gets the origin page.
    ticks(page, 4);
    EXPECT_EQ(pagesRun,
              (std::vector<WizardStep>{WizardStep::ControlType, WizardStep::Resolution, WizardStep::OriginSearch}));
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Off);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Pending);
}

TEST_F(Connection, StartInitialSettingRestartsAWizardLeftWithAPageOpen)
{
    openPage();
    identifyAs("9", "2");
    std::vector<WizardStep> pagesRun;
    page.setWizardPageRunner([&](WizardStep step) {
        pagesRun.push_back(step);
        return true; // the page went away without reporting its step done
    });
    page.onStartInitialSetting();
    ticks(page, 3);
    ASSERT_EQ(coordination.wizard.status(), WizardStepStatus::Shown);
    const int run = coordination.wizard.run();

    page.onStartInitialSetting();
    EXPECT_EQ(coordination.wizard.step(), WizardStep::ControlType);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Pending);
    // A restart raises the run number by one even though the wizard was not Off in between.
    EXPECT_EQ(coordination.wizard.run(), run + 1);
    ticks(page, 1);
    EXPECT_EQ(pagesRun, (std::vector<WizardStep>{WizardStep::ControlType, WizardStep::ControlType}));
}

TEST_F(Connection, WizardStepWithoutAPageEndsTheWizard)
{
    openPage();
    identifyAs("9", "0");
    page.onStartInitialSetting();
    // No page runner is set here, so the first tick finds no page for the step and switches the
    // wizard off.
    page.tick();
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Off);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Pending);
}

TEST_F(Connection, WizardWaitsWhileThePageIsOpen)
{
    openPage();
    identifyAs("9", "0");
    int runs = 0;
    page.setWizardPageRunner([&](WizardStep) {
        ++runs;
        return true; // left open: status stays 1
    });
    page.onStartInitialSetting();
    ticks(page, 10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(coordination.wizard.step(), WizardStep::ControlType);
    // A page may send the wizard elsewhere (Cancel on the type page goes to step 3).
    coordination.wizard.goTo(WizardStep::Resolution);
    // Moving the step lets the next tick run a page again, although the first one was not marked
    // done.
    ticks(page, 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Resolution);
}

} // namespace
} // namespace servotrim::testing
