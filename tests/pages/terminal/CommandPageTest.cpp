// SPDX-License-Identifier: Apache-2.0
#include "pages/terminal/CommandPage.h"
#include "pages/parameters/GainTuning.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

namespace servotrim::testing {
namespace {

using Lines = std::vector<std::string>;

// The page on an open port, shown as the active tab, captions on disk.
class Terminal : public PageFixture {
protected:
    // The caption file must exist before the first tick, when the page loads it; otherwise an
    // error message would land in ui.messages. Clearing the transcript last drops what opening the
    // port recorded, so writes() starts with the test's own.
    void SetUp() override
    {
        settings.language = 0;
        dir.write("set/CommandDoc.txt", "Line\nEditor\nSent\nReceived\nWipe\n");
        openPort();
        coordination.activePage = CommandPage::kPage;
        transcript.clear();
    }

    // Writes made by one call of act.
    template <typename Act>
    Lines writesOf(Act act)
    {
        // Only events after this mark are copied into a fresh transcript, whose writes() then
        // leaves out other events such as flushes. The whole transcript stays untouched for later
        // checks.
        const auto mark = transcript.size();
        act();
        Transcript since;
        for (auto& e : transcript.since(mark))
            since.add(e);
        return since.writes();
    }

    // Goes through the edit handler first because Enter sends the text the page holds. A refused
    // text therefore stays in the command line after this call.
    void type(const std::string& text)
    {
        page.onCommandLineEdited(text);
        page.onCommandLineEnter();
    }

    // n reply lines "L1" .. "Ln" shown, ten per tick as the page takes them.
    void showLines(int n, int first = 1)
    {
        // A chunk never exceeds the ten lines the page takes per tick, so nothing is left in the
        // ring when the loop ends. showLines(140) makes 14 ticks; showLines(8, 141) feeds L141 to
        // L148 in one.
        for (int done = 0; done < n;) {
            std::string chunk;
            for (int k = 0; k < 10 && done < n; ++k, ++done)
                chunk += "L" + std::to_string(first + done) + "\r";
            reply(chunk);
            page.tick();
        }
    }

    const CommandPage::Controls& c() const { return page.controls(); }

    CommandPage page{ctx};
};

// ---------------------------------------------------------------------------
// Sending typed commands

TEST_F(Terminal, EnterSendsTheCommandLineInOneWriteAndEmptiesIt)
{
    page.onCommandLineEdited("K20.1");
    // Taken after the edit, so a later difference can come only from Enter emptying the line.
    const auto revision = c().commandLineRevision;
    EXPECT_EQ(writesOf([&] { page.onCommandLineEnter(); }), Lines{"K20.1\r\n"});
    // Five characters plus CR LF make seven bytes; an extra terminating zero in the write would
    // show here.
    EXPECT_EQ(transcript.writes().front().size(), 7u);
    EXPECT_EQ(c().commandLineText, "");
    EXPECT_NE(c().commandLineRevision, revision);
    EXPECT_EQ(c().sentLog, "K20.1\r\n");

    // An empty line sends nothing.
    EXPECT_TRUE(writesOf([&] { page.onCommandLineEnter(); }).empty());
    type("?99.1");
    EXPECT_EQ(c().sentLog, "K20.1\r\n?99.1\r\n");
}

// A row of the send table. An empty writes list means the text is refused, and the test then also
// expects an empty log.
struct SendCase {
    std::string name;
    std::string editor;
    Lines writes;
    std::string editorAfter; // a refused text stays
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the row instead of its name.
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class TerminalSend : public Terminal, public ::testing::WithParamInterface<SendCase> {};

TEST_P(TerminalSend, SendsTheEditorInOneWrite)
{
    const auto& p = GetParam();
    page.onEditorEdited(p.editor);
    EXPECT_EQ(writesOf([&] { page.onSend(); }), p.writes);
    EXPECT_EQ(c().editorText, p.editorAfter);
    // The log is compared with the bytes that went out, not with the typed text: line breaks
    // appear as CR LF, and characters without a single-byte form as question marks.
    EXPECT_EQ(c().sentLog, p.writes.empty() ? "" : p.writes.front());
    // A text too short to send is refused without a message; only the too-long refusals tested
    // below show one.
    EXPECT_TRUE(ui.messages.empty());
}

// Length is judged after line breaks become CR LF. "K" is one byte and stays, while "K\n" becomes
// three bytes and goes out with the closing CR LF behind it. A CR LF already in the text is not
// doubled.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalSend,
    ::testing::Values(SendCase{"Empty", "", {}, ""}, SendCase{"OneCharacter", "K", {}, "K"},
                      SendCase{"TwoCharacters", "K1", {"K1\r\n"}, ""},
                      SendCase{"TwoLinesFromTheView", "K1.1\nK2.1", {"K1.1\r\nK2.1\r\n"}, ""},
                      SendCase{"TwoLinesWithCrLf", "K1.1\r\nK2.1", {"K1.1\r\nK2.1\r\n"}, ""},
                      // One character and the new line typed after it: the editor holds three bytes.
                      SendCase{"CharacterAndNewLine", "K\n", {"K\r\n\r\n"}, ""},
                      SendCase{"Latin1StaysOneByte", "K1.1=\u00e9", {"K1.1=\xe9\r\n"}, ""},
                      SendCase{"NoSingleByteFormBecomesQuestionMark", "K1.1=\u3042\U0001F600", {"K1.1=??\r\n"}, ""}),
    rowName);

// A row at or just over a length limit. The editor flag picks which of the two inputs is used, and
// sent == false also means that the text is kept and one message appears.
struct TooLongCase {
    std::string name;
    bool editor;
    std::string text;
    bool sent;
};

// Repeats whole pieces, so a character of several UTF-8 bytes stays intact. The wide character
// used below takes three bytes: 253 of them are 759 bytes, yet still 253 characters.
std::string repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

void PrintTo(const TooLongCase& c, std::ostream* os) { *os << c.name; }

class TerminalTooLong : public Terminal, public ::testing::WithParamInterface<TooLongCase> {};

TEST_P(TerminalTooLong, InputBeyondTheSendBufferIsRefusedWhole)
{
    const auto& p = GetParam();
    Lines writes;
    if (p.editor) {
        page.onEditorEdited(p.text);
        writes = writesOf([&] { page.onSend(); });
    } else {
        page.onCommandLineEdited(p.text);
        writes = writesOf([&] { page.onCommandLineEnter(); });
    }
    const std::string& kept = p.editor ? c().editorText : c().commandLineText;
    if (p.sent) {
        EXPECT_EQ(writes.size(), 1u);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(kept, "");
        return;
    }
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(kept, p.text);
    EXPECT_EQ(c().sentLog, "");
    ASSERT_EQ(ui.messages.size(), 1u);
    // The counts are fixed text, so a refused row must be exactly one over its limit. The line
    // break row reaches 4094 as 4000 + 2 + 92, although only 4093 characters were typed.
    EXPECT_EQ(ui.messages[0], p.editor ? "TQL Editor text too long: 4094 characters, at most 4093. Nothing was sent."
                                       : "Command Line too long: 254 characters, at most 253. Nothing was sent.");
}

// With the closing CR LF, 253 characters make a write of 255 bytes and 4093 make one of 4095. Rows
// come in pairs around each limit, so moving it by one in either direction fails a test.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTooLong,
    ::testing::Values(TooLongCase{"LineAtTheLimit", false, repeat("K", 253), true},
                      TooLongCase{"LineOneOver", false, repeat("K", 254), false},
                      // Characters count, not the bytes of their UTF-8 form.
                      TooLongCase{"LineOfWideCharactersAtTheLimit", false, repeat("\u3042", 253), true},
                      TooLongCase{"LineOfWideCharactersOneOver", false, repeat("\u3042", 254), false},
                      TooLongCase{"EditorAtTheLimit", true, repeat("K", 4093), true},
                      TooLongCase{"EditorOneOver", true, repeat("K", 4094), false},
                      // The line break goes out as CR LF: two characters of the buffer.
                      TooLongCase{"EditorLineBreakCountsTwice", true, repeat("K", 4000) + "\n" + repeat("K", 92),
                                  false}),
    rowName);

// ---------------------------------------------------------------------------
// Quick buttons

struct ButtonCase {
    std::string name;
    void (CommandPage::*press)();
    Lines writes;
    // Kept apart from writes because the two can differ: Stop goes out on the port but leaves no
    // trace in the log.
    std::string logged;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class TerminalButton : public Terminal, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TerminalButton, SendsItsCommand)
{
    const auto& p = GetParam();
    EXPECT_EQ(writesOf([&] { (page.*p.press)(); }), p.writes);
    EXPECT_EQ(c().sentLog, p.logged);
}

// The Graph row sets no window opener, so it also shows that the button can be pressed without
// one.
INSTANTIATE_TEST_SUITE_P(Table, TerminalButton,
                         ::testing::Values(ButtonCase{"Zero", &CommandPage::onZero, {"|2.1\r\n"}, "|2.1\r\n"},
                                           ButtonCase{"Save", &CommandPage::onSave, {"$.1\r\n"}, "$.1\r\n"},
                                           ButtonCase{"Stop", &CommandPage::onStop, {"].1\r\n"}, ""},
                                           // The graph window's own opening does the sending.
                                           ButtonCase{"GraphWithoutWindow", &CommandPage::onGraph, {}, ""}),
                         rowName);

TEST_F(Terminal, LinesThatCannotGoOutAreMarkedAndKept)
{
    device.hangUp();
    drain();
    // Asserted rather than expected, because with the port still open the lines below would be
    // sent and the log checks would mean nothing.
    ASSERT_FALSE(port.isOpen());
    type("K20");
    page.onEditorEdited("K1\nK2");
    page.onSend();
    page.onSave();
    EXPECT_TRUE(transcript.writes().empty());
    // The marker is added once per send, not per line: the two editor lines share the one after
    // K2. The Save button is logged and marked in the same way as typed text.
    EXPECT_EQ(c().sentLog,
              "K20 [not sent: port closed]\r\nK1\r\nK2 [not sent: port closed]\r\n$.1 [not sent: port closed]\r\n");
    // Still there to send once the port is back.
    EXPECT_EQ(c().commandLineText, "K20");
    EXPECT_EQ(c().editorText, "K1\nK2");
}

TEST_F(Terminal, GainUnlocksHandsTheRingToTheGainWindowAndShowsIt)
{
    // This number must come back in the unlock write expected below, W.1=4711.
    ctx.codes.writeUnlockCode = 4711;
    GainTuning gain(ctx);
    int shown = 0;
    gain.setOpenHook([&] {
        // Checked inside the hook because order matters: the flag has to be up before the window
        // shows, since it is what keeps this page away from the ring.
        EXPECT_TRUE(coordination.gainWindowOpen);
        ++shown;
    });
    page.setGainWindowOpener([&] { gain.openGainWindow(); });
    EXPECT_EQ(writesOf([&] { page.onGain(); }), Lines{"W.1=4711\r\n"});
    EXPECT_EQ(gain.readState(), GainReadState::Requested);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(c().sentLog, ""); // the code is never shown

    // While the gain window reads, the page leaves the ring and the port alone.
    sampling.setOn(true);
    reply("K32.1=50\r");
    // Forty ticks cover two status poll periods of 20. With sampling on, the page would ask twice
    // if it did not hold back for the gain window.
    EXPECT_TRUE(writesOf([&] { ticks(page, 40); }).empty());
    // The reply must still be waiting in the ring, as the gain window is the one that reads it.
    EXPECT_FALSE(ring.empty());
    EXPECT_EQ(c().receivedLog, "");
}

TEST_F(Terminal, GraphOpensTheGraphWindow)
{
    int shown = 0;
    page.setGraphWindowOpener([&] { ++shown; });
    page.onGraph();
    EXPECT_EQ(shown, 1);
}

// ---------------------------------------------------------------------------
// Reply lines

TEST_F(Terminal, ShowsReplyLinesOfTwoCharactersOrMore)
{
    reply("OK\rA\r\r\nK20.1=100\r");
    const auto revision = c().receivedRevision;
    page.tick();
    // "A" and the empty line fall below two characters and are dropped. The line feed that follows
    // a CR must not end up in front of K20.1.
    EXPECT_EQ(c().receivedLog, "OK\r\nK20.1=100\r\n");
    EXPECT_EQ(page.receivedLineCount(), 2);
    EXPECT_NE(c().receivedRevision, revision);

    // A quiet tick changes nothing the view would copy.
    const auto quiet = c().receivedRevision;
    page.tick();
    EXPECT_EQ(c().receivedRevision, quiet);
}

TEST_F(Terminal, TakesAtMostTenLinesPerTick)
{
    std::string twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += "L" + std::to_string(i) + "\r";
    reply(twelve);
    page.tick();
    EXPECT_EQ(page.receivedLineCount(), 10);
    // "L10\r\n" is five characters long, so this compares exactly the last line shown. L11 and L12
    // wait in the ring for the next tick.
    EXPECT_EQ(c().receivedLog.substr(c().receivedLog.size() - 5), "L10\r\n");
    page.tick();
    EXPECT_EQ(page.receivedLineCount(), 12);
}

TEST_F(Terminal, SampleLinesPendingAreAllParsedBesideTheTenOtherLines)
{
    // A late tick at the fastest sampling: 60 samples among 12 other lines.
    std::string burst;
    for (int i = 1; i <= 60; ++i) {
        // One other line follows every fifth sample, so the tenth comes right after sample 50 and
        // ends the first tick there. The second tick takes samples 51 to 60 and the last two
        // lines.
        burst += "01," + std::to_string(i) + ",0,0,0\r";
        if (i % 5 == 0)
            burst += "L" + std::to_string(i / 5) + "\r";
    }
    reply(burst);
    page.tick();
    EXPECT_EQ(page.receivedLineCount(), 10);
    EXPECT_EQ(samples.at(0, 0), 50); // up to the tenth other line
    page.tick();
    EXPECT_EQ(page.receivedLineCount(), 12);
    EXPECT_EQ(samples.at(0, 0), 60);
    // Index 0 is the newest sample, so after 60 samples the first one sits at index 59. Finding 1
    // there shows that none was skipped or stored twice.
    EXPECT_EQ(samples.at(0, 59), 1);
    EXPECT_EQ(ring.droppedLines(), 0u);
}

TEST_F(Terminal, AFullRingOfSamplesIsTakenInOneTick)
{
    std::string burst;
    // Sends one line more than the ring can hold, so the last sample is dropped and the newest
    // stored value is kSlots - 1.
    for (int i = 1; i <= LineRing::kSlots; ++i)
        burst += "01," + std::to_string(i) + ",0,0,0\r";
    reply(burst);
    page.tick();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(samples.at(0, 0), LineRing::kSlots - 1); // one slot of the ring stays free
}

TEST_F(Terminal, SampleLinesGoToTheHistoryAndAreNeverShown)
{
    // Samples are stored whether sampling is off or on. Each round adds two, so index 3 below is
    // the first line of the round with sampling off.
    for (const bool on : {false, true}) {
        sampling.setOn(on);
        reply("01,10,-20,30,40\r01,11,-21,31,41\r");
        page.tick();
    }
    EXPECT_EQ(c().receivedLog, "");
    EXPECT_EQ(page.receivedLineCount(), 0);
    // The leading 01 is not stored; channel 0 is the second field of the line. The newest line
    // therefore gives 11 and -21 for channels 0 and 1.
    EXPECT_EQ(samples.at(0, 0), 11);
    EXPECT_EQ(samples.at(1, 0), -21);
    EXPECT_EQ(samples.at(3, 3), 40);
}

struct StatusCase {
    std::string name;
    std::string line;
    std::int32_t word; // motorStatusWord afterwards (it starts at -1)
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class TerminalStatus : public Terminal, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(TerminalStatus, StatusRepliesAreDecodedAndShown)
{
    const auto& p = GetParam();
    // All three copies start at -1, a value that none of the decoded rows yields, so a line that
    // is not decoded leaves them visibly unchanged.
    connection.motorStatusWord = connection.statusWordForWarning = connection.statusWordForBusy = -1;
    reply(p.line);
    page.tick();
    EXPECT_EQ(connection.motorStatusWord, p.word);
    EXPECT_EQ(connection.statusWordForWarning, p.word);
    EXPECT_EQ(connection.statusWordForBusy, p.word);
    // The page's own status starts at 0 rather than -1, hence the different expectation for lines
    // that are not decoded.
    EXPECT_EQ(page.pageStatus(), p.word == -1 ? 0 : p.word);
    // p.line already ends in CR, so adding LF gives the shown form. Lines that fail to decode are
    // shown all the same.
    EXPECT_EQ(c().receivedLog, p.line + "\n");
}

// One to five digits directly after "Ux.1=" are decoded. A sixth digit, a sign, or another address
// or letter leaves the words alone.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalStatus,
    ::testing::Values(StatusCase{"OneDigit", "Ux.1=8\r", 8}, StatusCase{"FiveDigits", "Ux.1=65535\r", 65535},
                      StatusCase{"SixDigitsNotDecoded", "Ux.1=123456\r", -1}, StatusCase{"NoDigits", "Ux.1=\r", -1},
                      StatusCase{"SignNotDecoded", "Ux.1=-8\r", -1}, StatusCase{"OtherMotorAddress", "Ux.2=8\r", -1},
                      StatusCase{"NotAStatusReply", "Uy.1=8\r", -1}),
    rowName);

TEST_F(Terminal, ClearsTheReceivedBoxEvery150LinesAndClearDoesNotRestartTheCount)
{
    showLines(140);
    page.onClear();
    EXPECT_EQ(c().receivedLog, "");
    EXPECT_EQ(c().sentLog, "");
    EXPECT_EQ(page.receivedLineCount(), 140);

    showLines(8, 141);
    // Had CLEAR restarted the count, this would be 8 and the next automatic clearing would come
    // only after 142 more lines, not two.
    EXPECT_EQ(page.receivedLineCount(), 148);
    EXPECT_EQ(c().receivedLog.substr(0, 6), "L141\r\n");

    // The 150th line and the one that came with it are cleared in the same tick.
    reply("L149\rL150\r");
    const auto revision = c().receivedRevision;
    page.tick();
    EXPECT_EQ(c().receivedLog, "");
    EXPECT_EQ(page.receivedLineCount(), 0);
    EXPECT_NE(c().receivedRevision, revision);

    // The count began again at 0, so this line stays in the box instead of being cleared at once.
    showLines(1, 151);
    EXPECT_EQ(c().receivedLog, "L151\r\n");
}

TEST_F(Terminal, ClearEmptiesTheLogsAndTheEditorButNotTheCommandLine)
{
    type("K1.1");
    reply("K1.1=2\r");
    page.tick();
    page.onEditorEdited("K2.1");
    page.onCommandLineEdited("K3");
    page.onClear();
    EXPECT_EQ(c().sentLog, "");
    EXPECT_EQ(c().receivedLog, "");
    EXPECT_EQ(c().editorText, "");
    // CLEAR leaves a half-typed command alone, so it can still be sent with Enter.
    EXPECT_EQ(c().commandLineText, "K3");
}

TEST_F(Terminal, ReadsAndSendsNothingOnAnotherTab)
{
    coordination.activePage = Tab::Motion;
    sampling.setOn(true);
    // Pressed before writesOf takes its mark, so only writes made by the page's ticks are counted.
    // On its own tab the page would query every tick for the origin return and every 20 ticks for
    // sampling.
    homing.press(port); // started elsewhere
    reply("OK\r");
    EXPECT_TRUE(writesOf([&] { ticks(page, 60); }).empty());
    EXPECT_FALSE(ring.empty()); // another page's lines
    EXPECT_EQ(c().receivedLog, "");
    // The page does not advance the shared origin return either; its tick count is left as it was.
    EXPECT_EQ(homing.ticks(), 0);
}

// ---------------------------------------------------------------------------
// Lines the receiver lost

TEST_F(Terminal, ShowsOneMarkerForTheLinesTheRingDropped)
{
    std::string flood;
    // With 100 slots this sends 102 lines. One slot stays free, so L1 to L99 are kept and L100 to
    // L102 are lost.
    for (int i = 1; i <= LineRing::kSlots + 2; ++i)
        flood += "L" + std::to_string(i) + "\r";
    reply(flood); // the ring keeps 99 lines and drops the last three
    page.tick();
    // Ten reply lines plus the marker: the marker counts as a received line and so also brings the
    // next clearing nearer.
    EXPECT_EQ(page.receivedLineCount(), 11);
    // The marker closes the lines of this tick. It does not stand where the gap is, since L11 to
    // L99 are still waiting in the ring.
    EXPECT_TRUE(c().receivedLog.ends_with("L10\r\n[3 lines lost]\r\n")) << c().receivedLog;
    page.tick();
    EXPECT_TRUE(c().receivedLog.ends_with("L20\r\n")); // reported once
}

TEST_F(Terminal, ShowsOverLongLinesAsLost)
{
    reply(std::string(300, 'x') + "\rOK\r");
    page.tick();
    // The over-long line came before OK, yet its marker follows it, because losses are reported
    // after the lines taken in the tick. A single loss is worded "line", not "lines".
    EXPECT_EQ(c().receivedLog, "OK\r\n[1 line lost]\r\n");
}

TEST_F(Terminal, LossesWhileAnotherReaderDrainsAreNotShown)
{
    coordination.activePage = Tab::Parameter;
    std::string flood;
    // One line more than the slot count, so two are dropped; the over-long line sent next adds a
    // loss of the other kind.
    for (int i = 1; i <= LineRing::kSlots + 1; ++i)
        flood += "L" + std::to_string(i) + "\r";
    reply(flood);
    reply(std::string(300, 'x') + "\r");
    page.tick();
    port.flushInput(); // the tab change
    coordination.activePage = CommandPage::kPage;
    coordination.gainWindowOpen = true;
    reply(std::string(300, 'y') + "\r");
    page.tick();
    coordination.gainWindowOpen = false;
    // The deciding tick: the page is active again and reads the ring. Losses still held against it
    // from the other tab or the gain window would show as a marker now.
    page.tick();
    EXPECT_EQ(c().receivedLog, "");
}

// ---------------------------------------------------------------------------
// Origin return

TEST_F(Terminal, HomeTwiceStartsAndStopsTheOriginReturn)
{
    EXPECT_EQ(writesOf([&] { page.onHome(); }), Lines{"|.1\r\n"});
    EXPECT_TRUE(homing.active());
    EXPECT_EQ(c().homePicture, CommandPage::HomePicture::Orange);
    ticks(page, 5);
    EXPECT_EQ(writesOf([&] { page.onHome(); }), Lines{"].1\r\n"});
    EXPECT_FALSE(homing.active());
    // The count must go back to 0, because the standstill is accepted only after a number of ticks
    // and a leftover count would shorten that wait at the next start.
    EXPECT_EQ(homing.ticks(), 0);
    EXPECT_EQ(c().homePicture, CommandPage::HomePicture::Black);
    EXPECT_EQ(c().marker, "");
    // Neither the start, the status queries nor the stop of an origin return appear in the sent
    // log.
    EXPECT_EQ(c().sentLog, "");
}

TEST_F(Terminal, OriginReturnAsksEveryTickBlinksAndEndsAtTheFirstLateStandstill)
{
    page.onHome();
    std::vector<std::string> markers;
    int endedAt = 0;
    // The bound of 30 makes a return that never ends fail the check for 21 instead of hanging the
    // test.
    for (int tick = 1; tick <= 30 && endedAt == 0; ++tick) {
        // The motor still reports the standstill from before the start.
        reply("Ux.1=8\r");
        const auto writes = writesOf([&] { page.tick(); });
        markers.push_back(c().marker);
        if (!homing.active()) {
            endedAt = tick;
            // The tick that ends the return sends no further query; the reply read in that same
            // tick decides it.
            EXPECT_TRUE(writes.empty());
        } else {
            EXPECT_EQ(writes, Lines{"?99.1\r\n"}) << "tick " << tick;
            EXPECT_EQ(connection.motorStatusWord, 8);
        }
    }
    // Status 8 arrives from the first tick on but is ignored through tick 20, so a report from
    // before the motor started cannot end the return early.
    EXPECT_EQ(endedAt, 21);
    EXPECT_EQ(markers[2], "");
    // Entry i belongs to tick i + 1. The marker comes on at tick 4, goes off at tick 8 and on
    // again at tick 12, changing every four ticks.
    EXPECT_EQ(markers[3], "***");
    EXPECT_EQ(markers[7], "");
    EXPECT_EQ(markers[11], "***");
    EXPECT_EQ(c().marker, "");
    EXPECT_EQ(c().homePicture, CommandPage::HomePicture::Black);
    EXPECT_EQ(homing.ticks(), 0);
    EXPECT_TRUE(writesOf([&] { ticks(page, 5); }).empty());
}

TEST_F(Terminal, OriginReturnGoesOnWhileTheMotorMoves)
{
    page.onHome();
    // Goes past the 20 ticks during which a standstill is ignored, so from here on only the
    // reported word decides.
    ticks(page, 25);
    reply("Ux.1=1\r");
    ticks(page, 1);
    EXPECT_TRUE(homing.active());
    // 9 is 8 + 1: together with the 1 above, which did not end the return, it shows that the word
    // need not be exactly 8.
    reply("Ux.1=9\r");
    ticks(page, 1);
    EXPECT_FALSE(homing.active());
}

// An unplugged cable must not leave "Home Run" blinking for ever.
TEST_F(Terminal, OriginReturnEndsWhenThePortIsLost)
{
    page.onHome();
    ticks(page, 3);
    device.hangUp();
    drain();
    ASSERT_FALSE(port.isOpen());
    // One tick is enough, well before tick 21; a closed port does not wait for the standstill
    // rule.
    ticks(page, 1);
    EXPECT_FALSE(homing.active());
    EXPECT_EQ(c().homePicture, CommandPage::HomePicture::Black);
    EXPECT_EQ(c().marker, "");
}

TEST_F(Terminal, HomePictureFollowsAnOriginReturnEndedByTheMotionPage)
{
    page.onHome();
    ticks(page, 3);
    // Ended behind the page's back, on the state both pages share. The page has to notice on its
    // next tick and reset its picture and marker.
    homing.end(); // the motion page ended it
    page.tick();
    EXPECT_EQ(c().homePicture, CommandPage::HomePicture::Black);
    EXPECT_EQ(c().marker, "");
}

// ---------------------------------------------------------------------------
// Status poll while the graph samples

struct PollCase {
    std::string name;
    Tab activePage;
    int graphSampling;
    int gainWindowOpen;
    // Tick numbers, counted from 1, at which a query is expected; empty when the page must stay
    // silent.
    std::vector<int> polledAt;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class TerminalPoll : public Terminal, public ::testing::WithParamInterface<PollCase> {};

TEST_P(TerminalPoll, AsksForTheStatusEvery20TicksOnlyWhileActiveAndSampling)
{
    const auto& p = GetParam();
    coordination.activePage = p.activePage;
    sampling.setOn(p.graphSampling != 0);
    coordination.gainWindowOpen = p.gainWindowOpen;
    std::vector<int> polledAt;
    // 45 ticks hold two full periods and a part of a third, which catches both a first query sent
    // too early and a period that drifts.
    for (int tick = 1; tick <= 45; ++tick) {
        const auto writes = writesOf([&] { page.tick(); });
        for (const auto& w : writes) {
            EXPECT_EQ(w, "?99.1\r\n");
            polledAt.push_back(tick);
        }
    }
    EXPECT_EQ(polledAt, p.polledAt);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalPoll,
                         ::testing::Values(PollCase{"ActiveAndSampling", Tab::Command, 1, 0, {20, 40}},
                                           PollCase{"NotSampling", Tab::Command, 0, 0, {}},
                                           PollCase{"OtherTab", Tab::Motion, 1, 0, {}},
                                           PollCase{"GainWindowReads", Tab::Command, 1, 1, {}}),
                         rowName);

// ---------------------------------------------------------------------------
// Command history

TEST_F(Terminal, UpAndDownWalkThroughTheLinesSentLikeAShell)
{
    page.onHistoryUp(); // nothing sent yet
    EXPECT_EQ(c().commandLineText, "");

    type("K1.1");
    type("K2.1");
    type("K2.1"); // sent again at once: kept once
    page.onEditorEdited("K9.1");
    page.onSend();                    // the editor has no history
    type(repeat("K", 254));           // refused: not sent, not kept
    page.onCommandLineEdited("K3.1"); // typed, not sent
    // The edit before this added nothing to the history; only sending does, so K3.1 is kept once.
    type("K3.1");
    page.onClear(); // the history survives CLEAR
    // Oldest first, newest last. Up walks this list from the back.
    EXPECT_EQ(page.history(), (std::deque<std::string>{"K1.1", "K2.1", "K3.1"}));

    std::vector<std::string> seen;
    const auto revision = c().commandLineRevision;
    auto walk = [&](void (CommandPage::*key)()) {
        (page.*key)();
        seen.push_back(c().commandLineText);
    };
    walk(&CommandPage::onHistoryUp);
    walk(&CommandPage::onHistoryUp);
    walk(&CommandPage::onHistoryUp);
    // A fourth Up with three entries must neither wrap round to the newest nor empty the line.
    walk(&CommandPage::onHistoryUp); // stays at the oldest
    walk(&CommandPage::onHistoryDown);
    walk(&CommandPage::onHistoryDown);
    walk(&CommandPage::onHistoryDown); // back to a fresh line
    walk(&CommandPage::onHistoryDown);
    EXPECT_EQ(seen, (Lines{"K3.1", "K2.1", "K1.1", "K1.1", "K2.1", "K3.1", "", ""}));
    EXPECT_GT(c().commandLineRevision, revision);

    // A recalled line is sent like a typed one, and Up starts again from the newest.
    page.onHistoryUp();
    page.onHistoryUp();
    // Two Ups reach K2.1. Sending it appends it again, since only a repeat of the newest entry is
    // skipped and that was K3.1. The next two Ups therefore give K2.1 and then K3.1.
    EXPECT_EQ(writesOf([&] { page.onCommandLineEnter(); }), Lines{"K2.1\r\n"});
    page.onHistoryUp();
    EXPECT_EQ(c().commandLineText, "K2.1");
    page.onHistoryUp();
    EXPECT_EQ(c().commandLineText, "K3.1");
}

// ---------------------------------------------------------------------------
// Captions

struct CaptionCase {
    std::string name;
    int language;
    std::string file; // written below set/ unless empty
    std::string content;
    Lines captions;
    // Messages expected after two ticks; loading again on the second tick would list an error
    // twice.
    Lines messages;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

// Built on PageFixture and not on Terminal, whose SetUp writes a caption file and would spoil the
// rows that need it missing.
class TerminalCaptions : public PageFixture, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(TerminalCaptions, LoadedOnTheFirstTickOnly)
{
    const auto& p = GetParam();
    settings.language = p.language;
    coordination.activePage = Tab::Information; // even while another tab is shown
    if (!p.file.empty())
        dir.write("set/" + p.file, p.content);
    // Made here rather than as a member, so that language, tab and file are in place before the
    // page exists.
    CommandPage page{ctx};
    // The built-in captions stand until the first tick, even when a good file is on disk.
    EXPECT_EQ(page.controls().captions, (Lines{"Command Line", "TQL Editor", "Sent Data", "Received Data", "CLEAR"}));
    page.tick();
    page.tick();
    EXPECT_EQ(page.controls().captions, p.captions);
    EXPECT_EQ(ui.messages, p.messages);
}

// Expected when no file can be opened. A short file replaces only the captions it has lines for,
// so "a" and "b" are followed by the last three of these.
const Lines kBuiltIn{"Command Line", "TQL Editor", "Sent Data", "Received Data", "CLEAR"};

// Lines beyond the fifth are ignored. In JapaneseMissing the English file is on disk, which shows
// that the page does not fall back to it but keeps the built-in captions and reports the error.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalCaptions,
    ::testing::Values(
        CaptionCase{"English", 0, "CommandDoc.txt", "a\nb\nc\nd\ne\nextra\n", {"a", "b", "c", "d", "e"}, {}},
        CaptionCase{"Japanese",
                    1,
                    "JCommandDoc.txt",
                    "\u30b3\u30de\u30f3\u30c9\nb\nc\nd\ne\n",
                    {"\u30b3\u30de\u30f3\u30c9", "b", "c", "d", "e"},
                    {}},
        CaptionCase{"MissingFile", 0, "", "", kBuiltIn, {"CommandFile Open Error"}},
        CaptionCase{"JapaneseMissing", 1, "CommandDoc.txt", "a\nb\nc\nd\ne\n", kBuiltIn, {"CommandFile Open Error"}},
        CaptionCase{"ShortFile",
                    0,
                    "CommandDoc.txt",
                    "a\nb\n",
                    {"a", "b", "Sent Data", "Received Data", "CLEAR"},
                    {"CommandFile Read Error"}}),
    rowName);

} // namespace
} // namespace servotrim::testing
