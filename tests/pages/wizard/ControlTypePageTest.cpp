// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/ControlTypePage.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace servotrim::testing {
namespace {

// A parameter file of n distinct command lines.
std::string parameterLines(int n, const std::string& prefix = "K")
{
    // Each line keeps its own newline, which the page later sends as part of the command:
    // parameterLines(2) is "K1.1=1\nK2.1=2\n" and goes out as "K1.1=1\n\r\n" and "K2.1=2\n\r\n".
    // The prefix lets a test tell from the writes which file was read.
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += prefix + std::to_string(i) + ".1=" + std::to_string(i) + "\n";
    return text;
}

// The control type page opened by the wizard on a Direct motor. A scripted
// motor answers "?70.1" with inputState; the receiver runs after every tick.
class TypeChange : public PageFixture {
protected:
    // Everything here must be in place before open(): the page takes its preselected type from
    // connection.motorType, and its ticks do nothing unless the wizard stands at ControlType.
    // markShown() gives the step the Shown status that the refusal cases expect to find unchanged.
    void SetUp() override
    {
        openPort();
        settings.language = 0;
        connection.motorType = MotorType::Direct;
        coordination.wizard.goTo(WizardStep::ControlType);
        coordination.wizard.markShown();
        dir.write("Parameter/DirectTypePara.txt", parameterLines(2));
        // inputState is read when the query is answered, not when the handler is installed, so a
        // test can change it halfway and the next "?70.1" gets the new state. The comparison is
        // with the whole write, so the other commands get no answer.
        device.onWrite = [this](const std::string& text) {
            if (text == "?70.1\r\n")
                device.feed("IN.1=" + inputState + "\r");
        };
    }

    // Tests that check caption messages call page.onOpened() directly, because this helper would
    // throw those messages away.
    void open()
    {
        page.onOpened();
        ui.messages.clear(); // no caption file here unless a test writes one
    }

    // Ticks n times; each write, flush and status change is returned as
    // "<tick> <event>", the tick counted from the first of these calls.
    std::vector<std::string> run(int n)
    {
        // The loop ends as soon as the page closes, so n is only an upper limit. Within a tick,
        // writes and flushes are listed before the status change, whatever their order inside the
        // tick. An event list compared with this result must follow that order.
        std::vector<std::string> out;
        for (int i = 1; i <= n && page.isOpen(); ++i) {
            const auto mark = transcript.size();
            const std::string status = page.controls().status;
            page.tick();
            drain();
            for (const auto& e : transcript.since(mark))
                out.push_back(std::to_string(i) + " " + e);
            if (page.controls().status != status)
                out.push_back(std::to_string(i) + " status " + page.controls().status);
        }
        return out;
    }

    // Ticks until the condition holds; the tick count, 0 when it never did.
    int ticksUntil(const std::function<bool()>& done, int limit)
    {
        // The condition is looked at only after a tick and a drain, so the smallest result is 1
        // even if it already held. Since 0 means that the limit ran out, callers compare with an
        // exact count or assert a value above 0.
        for (int i = 1; i <= limit; ++i) {
            page.tick();
            drain();
            if (done())
                return i;
        }
        return 0;
    }

    // Ticks until text has been written; the tick count, 0 when it never was.
    int ticksUntilSent(const std::string& text, int limit)
    {
        return ticksUntil(
            [&] {
                // The whole transcript is searched, not just what these ticks add, so a text sent
                // earlier gives 1 at once. It must equal one complete write: the two lines of
                // "W.1=6049\r\nK91.1=2\r\n" are found only because they go out together.
                const auto writes = transcript.writes();
                return std::find(writes.begin(), writes.end(), text) != writes.end();
            },
            limit);
    }

    const ControlTypePage::Controls& c() const { return page.controls(); }

    // With "30" the change goes ahead; with "31" it is held in the wiring check.
    std::string inputState = "30";
    ControlTypePage page{ctx};
};

TEST_F(TypeChange, NextWithSafeInputsChangesTheTypeSendsTheFileSavesAndRestarts)
{
    // Both files have the same lines here, so this test fixes the timing and not the choice of
    // file. TypeChangeFile checks that choice with a different prefix for each file.
    dir.write("Parameter/IoTypePara.txt", parameterLines(2));
    open();
    page.onTypeClicked(ControlTypePage::kIo);
    page.onNext();
    // NEXT goes off inside onNext(), before the first tick, so a second press cannot start another
    // change.
    EXPECT_FALSE(c().nextEnabled);
    // A tick is 50 ms, so the save at tick 18 is followed by 20 ticks (1 s) before the restart at
    // 38, and then 30 ticks (1.5 s) before the end at 68. The flush comes one tick later and the
    // page closes with it, which is why 200 ticks yield nothing after 69.
    EXPECT_EQ(run(200), (std::vector<std::string>{
                            "1 W.1=6049,).1\r\n",
                            "1 status TypeChange Runing.",
                            "3 ?70.1\r\n",
                            "6 W.1=6049\r\nK91.1=1\r\n",
                            "11 status Runing At Parameter Send.",
                            "13 K1.1=1\n\r\n",
                            "13 K2.1=2\n\r\n",
                            "18 $.1\r\n",
                            "38 |4.1\r\n",
                            "38 status Runing At TQ8 Reset.",
                            "68 status Runing End.",
                            "69 flush",
                        }));
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    // The page only marks its step as done. It does not move the wizard on, unlike Cancel, which
    // goes to the resolution page itself.
    EXPECT_EQ(coordination.wizard.step(), WizardStep::ControlType);
    EXPECT_TRUE(c().nextEnabled);
    EXPECT_EQ(c().statusColour, kBlue);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TypeChange, UnsafeInputsHoldTheChangeWarnAndBlinkUntilTheMotorIsFree)
{
    inputState = "31";
    open();
    page.onNext();
    ASSERT_EQ(ticksUntilWrite(page, "?70.1\r\n", 3), 3);
    // The answer has to be received before the next ticks, or the check on tick 5 would have
    // nothing to judge.
    drain();
    ticks(page, 2); // judged on tick 5
    // One failed check only turns the status red. The request to disassemble and the warning
    // picture need a second one, on tick 8.
    EXPECT_EQ(c().status, ControlTypePage::kRunning);
    EXPECT_EQ(c().statusColour, kRed);
    EXPECT_FALSE(c().warningVisible);

    // The next query goes out at once and is judged two ticks later.
    EXPECT_EQ(ticksUntilWrite(page, "?70.1\r\n", 1), 1);
    drain();
    ticks(page, 2);
    EXPECT_EQ(c().status, ControlTypePage::kDisassemble);
    EXPECT_TRUE(c().warningVisible);
    const bool firstPicture = c().warningRed;

    // The picture changes every second failed check: every 6 ticks (300 ms).
    std::vector<bool> pictures;
    // The loop covers ticks 9 to 20. Checks fail on ticks 5, 8, 11, 14, 17 and 20, and the picture
    // changes with the fourth and sixth failure, on ticks 14 and 20. Those are entries 5 and 11 of
    // the list, counted from 0.
    for (int i = 0; i < 12; ++i) {
        page.tick();
        drain();
        pictures.push_back(c().warningRed);
    }
    EXPECT_EQ(pictures, (std::vector<bool>{firstPicture, firstPicture, firstPicture, firstPicture, firstPicture,
                                           !firstPicture, !firstPicture, !firstPicture, !firstPicture, !firstPicture,
                                           !firstPicture, firstPicture}));
    // The transcript still holds everything since the page opened, so this covers the whole time
    // the inputs were unsafe: the motor type must not be written before a check has passed.
    for (const auto& w : transcript.writes())
        EXPECT_EQ(w.find("K91"), std::string::npos) << w;
    EXPECT_EQ(page.changeStep(), ControlTypePage::ChangeStep::CheckingWiring);

    inputState = "30";
    // The last failed check was on tick 20. The next query goes out on tick 21, is judged on tick
    // 23 and lets the type write go on tick 24, hence 4. Nobody clicked a radio, so the type
    // written is the preselected Direct, 2.
    EXPECT_EQ(ticksUntilSent("W.1=6049\r\nK91.1=2\r\n", 10), 4);
    EXPECT_EQ(c().statusColour, kBlue);
    EXPECT_FALSE(c().warningVisible);
    EXPECT_FALSE(c().warningEnabled);
}

TEST_F(TypeChange, FileGoesOutFourLinesPerTick)
{
    // This replaces the two lines from SetUp. Nine lines give two full portions of four and a rest
    // of one.
    dir.write("Parameter/DirectTypePara.txt", parameterLines(9));
    open();
    page.onNext();
    ASSERT_EQ(ticksUntil([&] { return c().status == ControlTypePage::kParameterSend; }, 20), 11);
    std::vector<std::size_t> linesPerTick;
    // The status appeared on tick 11, so the loop starts with tick 12, which sends nothing; the
    // lines follow on ticks 13, 14 and 15. The list has no trailing 0 because the tick that sends
    // the last line also leaves SendingDefaults.
    while (page.changeStep() == ControlTypePage::ChangeStep::SendingDefaults) {
        const auto before = transcript.writes().size();
        page.tick();
        linesPerTick.push_back(transcript.writes().size() - before);
    }
    EXPECT_EQ(linesPerTick, (std::vector<std::size_t>{0, 4, 4, 1}));
    EXPECT_EQ(transcript.writes().back(), "K9.1=9\n\r\n");
}

TEST_F(TypeChange, LongLinesGoInPiecesAndCrLfReadsAsLf)
{
    // The command has 8 + 120 = 128 characters. A piece holds at most 119, so the first write
    // carries 119 characters and the second the remaining 9 with the newline. Each piece gets its
    // own "\r\n".
    const std::string longCommand = "K20.1=1," + std::string(120, '9');
    // The text mixes the line ends on purpose: "\r\n" loses its "\r", the empty line is still sent
    // as a lone newline, and the last line, which has no newline in the file, goes out without
    // one.
    dir.write("Parameter/DirectTypePara.txt", longCommand + "\r\nK6.1=50\r\n\nK7.1=1");
    open();
    page.onNext();
    // Saving is entered when the last line has gone out but before "$.1" is written, so the last
    // five writes are exactly those of the file.
    ASSERT_GT(ticksUntil([&] { return page.changeStep() == ControlTypePage::ChangeStep::Saving; }, 30), 0);
    const auto writes = transcript.writes();
    // Without this guard, end() - 5 would point before the start of a shorter list.
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(writes.end() - 5, writes.end()),
              (std::vector<std::string>{longCommand.substr(0, 119) + "\r\n", longCommand.substr(119) + "\n\r\n",
                                        "K6.1=50\n\r\n", "\n\r\n", "K7.1=1\r\n"}));
}

struct ChosenFileCase {
    const char* name;
    int motorType; // identified at connection
    int chosen;
    // The number after "K91.1=" names the chosen type: 0 for Pulse, 1 for Io and 2 for Direct.
    const char* typeWrite;
    const char* prefix; // of the lines in the chosen type's file
};

// GoogleTest calls this to describe the parameter in its output; otherwise it would print the
// bytes of the struct.
void PrintTo(const ChosenFileCase& c, std::ostream* os) { *os << c.name; }

class TypeChangeFile : public TypeChange, public ::testing::WithParamInterface<ChosenFileCase> {};

// The motor becomes the chosen type, so it gets that type's defaults.
TEST_P(TypeChangeFile, IsTheOneOfTheChosenType)
{
    const auto& p = GetParam();
    connection.motorType = motorTypeFromNumber(p.motorType);
    dir.write("Parameter/PulseTypePara.txt", parameterLines(2, "P"));
    dir.write("Parameter/IoTypePara.txt", parameterLines(2, "I"));
    dir.write("Parameter/DirectTypePara.txt", parameterLines(2, "D"));
    // No case expects the prefix X, so a Pulse case fails if the page reads this similarly named
    // file instead of PulseTypePara.txt.
    dir.write("Parameter/PluseTypePara.txt", parameterLines(2, "X"));
    open();
    page.onTypeClicked(p.chosen);
    page.onNext();
    ASSERT_GT(ticksUntil([&] { return !page.isOpen(); }, 200), 0);
    const auto writes = transcript.writes();
    const auto typeWrite = std::find(writes.begin(), writes.end(), std::string(p.typeWrite));
    const auto save = std::find(writes.begin(), writes.end(), "$.1\r\n");
    // Both writes must have been found before the range between them is built, because typeWrite +
    // 1 is invalid when typeWrite is the end.
    ASSERT_NE(typeWrite, writes.end());
    ASSERT_NE(save, writes.end());
    const std::string prefix = p.prefix;
    // The range runs from just after the type write to just before the save, so it also shows that
    // nothing but the lines of the file is sent in between.
    EXPECT_EQ(std::vector<std::string>(typeWrite + 1, save),
              (std::vector<std::string>{prefix + "1.1=1\n\r\n", prefix + "2.1=2\n\r\n"}));
    EXPECT_TRUE(ui.messages.empty());
}

// DirectKept shows that choosing the type the motor already has still writes the type and sends
// the defaults. UnlistedToPulse starts from a motor that preselects no radio, so its file can only
// come from the click.
INSTANTIATE_TEST_SUITE_P(Table, TypeChangeFile,
                         ::testing::Values(ChosenFileCase{"DirectToPulse", ControlTypePage::kDirect,
                                                          ControlTypePage::kPulse, "W.1=6049\r\nK91.1=0\r\n", "P"},
                                           ChosenFileCase{"IoToDirect", ControlTypePage::kIo, ControlTypePage::kDirect,
                                                          "W.1=6049\r\nK91.1=2\r\n", "D"},
                                           ChosenFileCase{"PulseToIo", ControlTypePage::kPulse, ControlTypePage::kIo,
                                                          "W.1=6049\r\nK91.1=1\r\n", "I"},
                                           ChosenFileCase{"DirectKept", ControlTypePage::kDirect,
                                                          ControlTypePage::kDirect, "W.1=6049\r\nK91.1=2\r\n", "D"},
                                           ChosenFileCase{"UnlistedToPulse", 3, ControlTypePage::kPulse,
                                                          "W.1=6049\r\nK91.1=0\r\n", "P"}),
                         rowName);

TEST_F(TypeChange, AClickAfterTheTypeWriteKeepsTheFileOfTheTypeWritten)
{
    // This file exists so that following the late click would show up as "P1.1=1" instead of a
    // missing file message.
    dir.write("Parameter/PulseTypePara.txt", parameterLines(1, "P"));
    open();
    page.onNext();
    ASSERT_EQ(ticksUntilSent("W.1=6049\r\nK91.1=2\r\n", 10), 6);
    // The type went out on tick 6 and the file is sent from tick 13, so this click falls between
    // the two. The file must stay that of the type already written, or the motor would get the
    // defaults of another type.
    page.onTypeClicked(ControlTypePage::kPulse);
    ASSERT_GT(ticksUntil([&] { return page.changeStep() == ControlTypePage::ChangeStep::Saving; }, 30), 0);
    const auto writes = transcript.writes();
    EXPECT_EQ(std::vector<std::string>(writes.end() - 2, writes.end()),
              (std::vector<std::string>{"K1.1=1\n\r\n", "K2.1=2\n\r\n"}));
}

TEST_F(TypeChange, UnlistedAndPlusTypesCheckNoRadioAndClicksOutsideTheThreeChangeNothing)
{
    for (int type : {3, 4, -1}) {
        connection.motorType = motorTypeFromNumber(type);
        open();
        // checkedType simply carries the number of the motor, which equals none of the three
        // radios, so none is shown as checked.
        EXPECT_EQ(c().checkedType, type);
        page.onTypeClicked(7);
        EXPECT_EQ(page.selectedType(), type);
        page.onTypeClicked(ControlTypePage::kPulse);
        EXPECT_EQ(c().checkedType, ControlTypePage::kPulse);
        // Closing lets the next round open the same page with another motor type. Cancel also
        // moves the wizard to the resolution step, which does no harm here because this test never
        // ticks the page.
        page.onCancel();
    }
}

class TypeChangeNoChoice : public TypeChange, public ::testing::WithParamInterface<int> {};

// A motor of no listed type preselects no radio: NEXT waits for a choice.
TEST_P(TypeChangeNoChoice, NextStaysDisabledUntilATypeIsChosen)
{
    connection.motorType = motorTypeFromNumber(GetParam());
    // With the files present, an empty message list below means that NEXT did nothing at all, not
    // that it looked for a file and failed.
    dir.write("Parameter/PulseTypePara.txt", parameterLines(1, "P"));
    dir.write("Parameter/PluseTypePara.txt", parameterLines(1, "X"));
    open();
    EXPECT_FALSE(c().nextEnabled);
    // The handler is called although the button is disabled, since it has to refuse by itself. A
    // change that had started would write on its very first tick, so 20 silent ticks are proof
    // enough.
    page.onNext();
    EXPECT_EQ(page.changeStep(), ControlTypePage::ChangeStep::Idle);
    ticks(page, 20);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_TRUE(ui.messages.empty());

    page.onTypeClicked(7); // not a type
    EXPECT_FALSE(c().nextEnabled);
    page.onTypeClicked(ControlTypePage::kPulse);
    EXPECT_TRUE(c().nextEnabled);
}

// GoogleTest allows only letters, digits and underscores in these names, so -1 could not serve as
// one and each value gets a word.
INSTANTIATE_TEST_SUITE_P(Table, TypeChangeNoChoice, ::testing::Values(3, 4, -1), [](const auto& tc) {
    return tc.param == 3 ? "Unlisted" : tc.param == 4 ? "Tq8Plus" : "NoMotor";
});

struct NoFileCase {
    const char* name;
    int motorType;
    int chosen;       // the radio clicked; -1: the one preselected
    const char* file; // written as a folder where the file should be; nullptr: no file at all
};

void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }

class TypeChangeNoFile : public TypeChange, public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(TypeChangeNoFile, NextRefusesBeforeWritingAnything)
{
    const auto& p = GetParam();
    connection.motorType = motorTypeFromNumber(p.motorType);
    // SetUp wrote this file. It has to go in the folder case too, because a directory cannot be
    // created where a regular file of that name exists.
    std::filesystem::remove(dir.path() / "Parameter/DirectTypePara.txt");
    dir.write("Parameter/PulseTypePara.txt", parameterLines(1, "P"));
    if (p.file != nullptr)
        std::filesystem::create_directories(dir.path() / p.file);
    open();
    if (p.chosen >= 0)
        page.onTypeClicked(p.chosen);
    page.onNext();
    // The file is tried inside onNext(), before any tick, so a refusal leaves the motor untouched
    // and NEXT enabled for another attempt.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"DefaultParaFile Open Error"});
    EXPECT_EQ(page.changeStep(), ControlTypePage::ChangeStep::Idle);
    EXPECT_TRUE(c().nextEnabled);
    ticks(page, 20);
    EXPECT_TRUE(transcript.events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypeChangeNoFile,
    ::testing::Values(NoFileCase{"Missing", ControlTypePage::kDirect, -1, nullptr},
                      NoFileCase{"Folder", ControlTypePage::kDirect, -1, "Parameter/DirectTypePara.txt"},
                      // The identified type's file is there, the chosen one's is not.
                      NoFileCase{"ChosenTypesMissing", ControlTypePage::kPulse, ControlTypePage::kDirect, nullptr},
                      // A TQ8Plus has no default file, whatever type is chosen.
                      NoFileCase{"Tq8Plus", 4, ControlTypePage::kDirect, nullptr},
                      NoFileCase{"NoMotor", -1, ControlTypePage::kDirect, nullptr}),
    rowName);

TEST_F(TypeChange, FileGoneAfterTheTypeWriteEndsTheChangeWithNextDisabled)
{
    open();
    page.onNext();
    ASSERT_EQ(ticksUntilSent("W.1=6049\r\nK91.1=2\r\n", 10), 6);
    // NEXT found the file, but the page needs it again after the type write. Removing it in
    // between makes the later access fail.
    std::filesystem::remove(dir.path() / "Parameter/DirectTypePara.txt");
    // These ticks reach tick 16, past tick 13 where the first line would have gone out. The single
    // message shows that the failure is not reported again on each tick.
    ticks(page, 10);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"DefaultParaFile Open Error"});
    EXPECT_EQ(page.changeStep(), ControlTypePage::ChangeStep::Idle);
    // Here the type has already been written, so NEXT stays off, unlike the refusal before any
    // write, which leaves it enabled.
    EXPECT_FALSE(c().nextEnabled);
    page.onTypeClicked(ControlTypePage::kPulse); // a new choice does not bring NEXT back
    EXPECT_FALSE(c().nextEnabled);
    // The procedure is over: Cancel goes on with the resolution page.
    page.onCancel();
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Resolution);
}

enum class Leave { Cancel, Exit, Escape };

// How far the change has got when the user leaves: not started, held in the wiring check with the
// warning showing, or past the type write.
enum class Stage { BeforeNext, SafetyCheck, TypeWritten };

struct LeaveCase {
    const char* name;
    Stage stage;
    Leave how;
    // When false, the page must stay open, show the waiting message and leave the wizard where it
    // was.
    bool closes;
    WizardStep wizardStep; // afterwards
    WizardStepStatus wizardStepStatus;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class TypeChangeLeave : public TypeChange, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(TypeChangeLeave, LeavesOnlyWhenNothingIsBeingWritten)
{
    const auto& p = GetParam();
    // "31" keeps the change in the wiring check for as long as the test needs; "30" lets it run on
    // to the type write.
    inputState = p.stage == Stage::TypeWritten ? "30" : "31";
    open();
    if (p.stage != Stage::BeforeNext)
        page.onNext();
    if (p.stage == Stage::SafetyCheck) {
        // The warning needs two failed checks, on ticks 5 and 8.
        ASSERT_EQ(ticksUntil([&] { return c().warningVisible; }, 20), 8);
    }
    if (p.stage == Stage::TypeWritten) {
        ASSERT_EQ(ticksUntilSent("W.1=6049\r\nK91.1=2\r\n", 10), 6);
    }
    // From here the transcript holds only what leaving causes.
    transcript.clear();

    switch (p.how) {
    case Leave::Cancel: page.onCancel(); break;
    case Leave::Exit: page.onExit(); break;
    case Leave::Escape: page.onEscape(); break;
    }
    EXPECT_EQ(page.isOpen(), !p.closes);
    EXPECT_EQ(coordination.wizard.step(), p.wizardStep);
    EXPECT_EQ(coordination.wizard.status(), p.wizardStepStatus);
    if (p.closes) {
        EXPECT_TRUE(ui.messages.empty());
        // Only writes are ruled out, not all events, because Cancel flushes the receive buffer
        // when it closes the page.
        EXPECT_TRUE(transcript.writes().empty());
        // Reopened, the page starts afresh.
        coordination.wizard.goTo(WizardStep::ControlType);
        coordination.wizard.markShown();
        open();
        EXPECT_EQ(page.changeStep(), ControlTypePage::ChangeStep::Idle);
        EXPECT_TRUE(c().nextEnabled);
        EXPECT_EQ(c().status, "");
        EXPECT_FALSE(c().warningVisible);
        // NEXT has not been pressed since reopening, so a write here would mean that the old
        // change had been resumed.
        ticks(page, 10);
        EXPECT_TRUE(transcript.writes().empty());
    } else {
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Type Save! , Waits ..."});
        EXPECT_TRUE(transcript.events().empty());
    }
}

// During the wiring check Cancel and Exit are refused while Escape still stops the change, as no
// type has been written yet. After the type write Escape is refused as well. When the page does
// close, Cancel leads to Resolution, whereas Exit and Escape turn the wizard off.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeChangeLeave,
    ::testing::Values(LeaveCase{"CancelBeforeNextGoesToResolution", Stage::BeforeNext, Leave::Cancel, true,
                                WizardStep::Resolution, WizardStepStatus::Pending},
                      LeaveCase{"ExitBeforeNextEndsTheWizard", Stage::BeforeNext, Leave::Exit, true, WizardStep::Off,
                                WizardStepStatus::Pending},
                      LeaveCase{"EscapeBeforeNextEndsTheWizard", Stage::BeforeNext, Leave::Escape, true,
                                WizardStep::Off, WizardStepStatus::Pending},
                      LeaveCase{"CancelDuringCheckRefuses", Stage::SafetyCheck, Leave::Cancel, false,
                                WizardStep::ControlType, WizardStepStatus::Shown},
                      LeaveCase{"ExitDuringCheckRefuses", Stage::SafetyCheck, Leave::Exit, false,
                                WizardStep::ControlType, WizardStepStatus::Shown},
                      LeaveCase{"EscapeDuringCheckStopsAndEndsTheWizard", Stage::SafetyCheck, Leave::Escape, true,
                                WizardStep::Off, WizardStepStatus::Pending},
                      LeaveCase{"EscapeAfterTheTypeWriteRefuses", Stage::TypeWritten, Leave::Escape, false,
                                WizardStep::ControlType, WizardStepStatus::Shown},
                      LeaveCase{"ExitAfterTheTypeWriteRefuses", Stage::TypeWritten, Leave::Exit, false,
                                WizardStep::ControlType, WizardStepStatus::Shown}),
    rowName);

TEST_F(TypeChange, CancelEmptiesTheRingBeforeTheResolutionPage)
{
    open();
    // No tick follows, so the line is still unread when Cancel runs. Left in the ring, it would be
    // taken by the next page as an answer of its own.
    reply("K1.1=4\r");
    page.onCancel();
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"flush"});
    EXPECT_TRUE(ring.empty());
}

TEST_F(TypeChange, OnlyStepOneReadsTheRingAndRunsTheChange)
{
    open();
    page.onNext();
    // onNext() has started the change but written nothing yet. With the wizard on another step the
    // ticks must neither send nor read, because the received lines belong to the page of that
    // step.
    coordination.wizard.goTo(WizardStep::Resolution);
    reply("K1.1=4\r");
    ticks(page, 20);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_FALSE(ring.empty());
    coordination.wizard.goTo(WizardStep::ControlType);
    // The change was only waiting: the first tick back at this step empties the ring and sends the
    // opening write.
    EXPECT_EQ(ticksUntilWrite(page, "W.1=6049,).1\r\n", 1), 1);
    EXPECT_TRUE(ring.empty());
}

struct LabelCase {
    const char* name;
    int language;
    const char* file;
    const char* firstNote;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class TypeChangeLabels : public TypeChange, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(TypeChangeLabels, NotesJoinLinesSixToEight)
{
    const auto& p = GetParam();
    settings.language = p.language;
    // The order of the lines is fixed: group title, three descriptions, status title, three lines
    // joined into the first note, and the second note. Lines six to eight are therefore "One",
    // "Two" and "Three".
    dir.write(p.file, "Title\nDirect\nIo\nPulse\nStatus\nOne\nTwo\nThree\nFour\n");
    page.onOpened();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(c().typeGroupTitle, "Title");
    EXPECT_EQ(c().descriptions, (std::array<std::string, 3>{"Direct", "Io", "Pulse"}));
    EXPECT_EQ(c().statusGroupTitle, "Status");
    EXPECT_EQ(c().firstNote, p.firstNote);
    EXPECT_EQ(c().secondNote, "Four");
}

// The language selects the file, and Japanese also puts an empty line between the first and second
// part of the joined note.
INSTANTIATE_TEST_SUITE_P(Table, TypeChangeLabels,
                         ::testing::Values(LabelCase{"English", 0, "set/TypeChangeDoc.txt", "One\r\nTwo\r\nThree"},
                                           LabelCase{"Japanese", 1, "set/JTypeChangeDoc.txt",
                                                     "One\r\n\r\nTwo\r\nThree"}),
                         rowName);

TEST_F(TypeChange, ShortLabelFileKeepsTheRestBuiltIn)
{
    // Captions are taken over one by one as they are read. The two lines replace the title and the
    // first description; the failure at the third is reported once and the later captions keep
    // their built-in text.
    dir.write("set/TypeChangeDoc.txt", "Title\nDirect\n");
    page.onOpened();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"TypeChangeFile Read Error"});
    EXPECT_EQ(c().typeGroupTitle, "Title");
    EXPECT_EQ(c().descriptions[0], "Direct");
    EXPECT_EQ(c().descriptions[2], "Control by Pulse signal");
    EXPECT_EQ(c().statusGroupTitle, "Initial Setting Status");
}

} // namespace
} // namespace servotrim::testing
