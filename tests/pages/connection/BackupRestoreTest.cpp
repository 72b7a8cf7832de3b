// SPDX-License-Identifier: Apache-2.0
#include "link/Tql.h"
#include "link/base/FileWrite.h"
#include "link/base/Utf8Path.h"
#include "pages/connection/ConnectionPage.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace servotrim::testing {
namespace {

// A motor as a backup and a restore see it: it answers "?90.1" and "?1000.1"
// with the lines it holds (after `noise`, each time) and takes the listing
// lines written to it, but loses the first lose[key] writes of a key.
struct ListingMotor {
    // Holds whole lines without their line end. A write replaces the entry here, so a later
    // listing answers with the new value; a write to a key the constructor did not see is held but
    // never listed, because part() walks `order`.
    std::map<std::string, std::string> held; // "K6" -> "@K6.1=18"
    std::vector<std::string> order;          // keys as the listings give them
    // Counts down on each write of the key and goes on below zero. With 3, the first three writes
    // are dropped and the fourth is taken; a key not set here starts at 0 and loses nothing.
    std::map<std::string, int> lose;
    std::string noise;
    std::string afterFirst; // once, after the first listing
    // Must end in '\r' whenever it is not empty, because nextTick() cuts after a '\r'. So `noise`
    // and `afterFirst` have to end in one too.
    std::string queue;      // on its way to the tool
    // Counts "$.1" lines as they arrive, so a save that is sent twice counts as 2.
    int saves = 0;
    // Counts answered listing requests, parameters and points together. A silent motor returns
    // before the count.
    int listings = 0;
    bool silent = false; // takes the writes, answers no listing

    // Takes the text in the form listing() builds, with a lone '\r' after each line. The '\r'
    // becomes '\n' first so that the splitter for files can be used. Lines that do not read as
    // listing lines are skipped, and a key given twice would be listed twice.
    explicit ListingMotor(const std::string& text)
    {
        for (const auto& line : listing::fileLines(replaceCr(text))) {
            if (const auto read = listing::read(line)) {
                order.push_back(listing::key(*read));
                held[order.back()] = line;
            }
        }
    }
    static std::string replaceCr(std::string text)
    {
        std::replace(text.begin(), text.end(), '\r', '\n');
        return text;
    }
    // Splits the one table into the two listings by the first letter of the key: K keys answer
    // "?90.1", the rest (PN and ZL) answer "?1000.1". The noise comes in front of both.
    std::string part(bool parameters) const
    {
        std::string out = noise;
        for (const auto& key : order) {
            if ((key[0] == 'K') == parameters)
                out += held.at(key) + "\r";
        }
        return out;
    }
    // Takes one transcript event. Requests and the save are compared with their "\r\n", so they
    // must arrive exactly as written. Other text is cut at the first '\r' and tried as a listing
    // line; an event such as "flush" passes through here as well and is no write to a key.
    void take(const std::string& written)
    {
        if (written == "?90.1\r\n" || written == "?1000.1\r\n") {
            if (silent)
                return;
            queue += part(written == "?90.1\r\n");
            if (listings++ == 0)
                queue += afterFirst;
        } else if (written == "$.1\r\n") {
            ++saves;
        } else if (const auto read = listing::read(written.substr(0, written.find('\r')))) {
            // The loss is decided before the value is stored, so a lost write leaves the old line
            // in place and the next listing shows it, which is how the tool can notice.
            const auto key = listing::key(*read);
            if (lose[key]-- > 0)
                return;
            held[key] = listing::text(*read);
        }
    }
    // Up to ten lines: what the line carries in a tick.
    std::string nextTick()
    {
        // Each step moves `end` just past the next '\r', so an empty noise line uses up one of the
        // ten. A queue of 163 lines takes 17 calls: sixteen with ten lines and one with three.
        std::size_t end = 0;
        for (int lines = 0; lines < 10 && end < queue.size(); ++lines)
            end = queue.find('\r', end) + 1;
        std::string out = queue.substr(0, end);
        queue.erase(0, end);
        return out;
    }
};

// The connection page with an identified motor, ready for a backup or restore.
class BackupRestoreTest : public PageFixture {
protected:
    // Opens the page, then sets the motor type by hand. The transcript is cleared last, so what a
    // test finds in it comes after the connection. A second call in the same test sets the type
    // again and starts with an empty transcript.
    void connect(std::optional<MotorType> motorType)
    {
        ASSERT_EQ(page.onPageOpened(), ConnectionPage::OpenResult::Ok);
        connection.motorType = motorType;
        // Detection is not under test here: let it sit in its final state.
        page.backupRestore();
        transcript.clear();
    }

    // The motor answers at line speed while the page takes up to 10 lines a
    // tick: hand the lines over a tick's worth at a time.
    void replyWhileTicking(const std::string& text)
    {
        // The text must end in '\r'. Without one, find() returns npos and adding one wraps to 0,
        // so `end` would fall back to the start and the loop would not finish.
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = pos;
            for (int lines = 0; lines < 10 && end < text.size(); ++lines)
                end = text.find('\r', end) + 1;
            reply(text.substr(pos, end - pos));
            pos = end;
            page.tick();
        }
    }

    // Ticks with the motor on the line until the backup, restore, check or a
    // comparison's read ended, or maxTicks passed.
    void run(ListingMotor& motor, int maxTicks = 1500)
    {
        // The limit keeps a transfer that never ends from hanging the test. Reaching it reports
        // nothing here, so callers check afterwards that the transfer is over.
        for (int i = 0; i < maxTicks && (page.backupRestore().busy() || page.comparison().reading()); ++i) {
            // The motor's bytes go in before the tick and the tick's writes go to the motor after
            // it. An answer therefore reaches the page one tick after its request at the earliest,
            // as on a real line.
            if (const auto bytes = motor.nextTick(); !bytes.empty())
                reply(bytes);
            // Marks the transcript so that the motor gets what this tick wrote and nothing twice.
            // Writes made before run() are not handed over: a test that has any must pass them to
            // take() itself.
            const auto mark = transcript.size();
            page.tick();
            ui.step();
            for (const auto& e : transcript.since(mark))
                motor.take(e);
        }
    }

    // The answer is queued before onRestore() because answerAll() uses it up when the dialog is
    // up. Whether the restore really started is left to the caller, since the file may be refused
    // or a question may follow.
    void startRestore(const std::string& fileText)
    {
        dir.write("restore.txt", fileText);
        ui.openAnswers.push_back((dir.path() / "restore.txt").string());
        page.onRestore();
        ui.answerAll();
    }

    std::string backupPath() const { return (dir.path() / "backup.txt").string(); }

    // The ASSERT ends just this helper, not the test that calls it. It still marks the test as
    // failed, so later failures in the same test may follow from this one.
    void startBackup()
    {
        ui.saveAnswers.push_back(backupPath());
        page.onBackup();
        ui.answerAll();
        ASSERT_TRUE(coordination.backupRunning);
    }

public:
    // A listing: parameter lines, then n point pairs ending in ZL<n-1>.
    static std::string listing(int params, int points)
    {
        std::string text;
        for (int k = 1; k <= params; ++k)
            text += "@K" + std::to_string(k) + ".1=" + std::to_string(k * 3) + "\r";
        for (int p = 0; p < points; ++p)
            text += "PN" + std::to_string(p) + ".1=1,2,3\rZL" + std::to_string(p) + ".1=4,5,6,7\r";
        return text;
    }

protected:
    // The line ends with '\r' on the wire and with "\r\n" in a file. This adds the '\n' and
    // changes nothing else, so a comparison with it checks the file byte for byte.
    static std::string asFile(const std::string& listingText)
    {
        std::string out;
        for (char c : listingText) {
            out.push_back(c);
            if (c == '\r')
                out.push_back('\n');
        }
        return out;
    }

    // Declared before `page`, whose callback reads it through `this`: members are built in this
    // order and destroyed in reverse, so the list outlives the page. The callback looks at the
    // list on each call, so a change to it is seen.
    std::vector<PortEntry> ports{{"/dev/ttyUSB0"}};
    ConnectionPage page{ctx, [this] { return std::optional<std::vector<PortEntry>>(ports); }};
};

TEST_F(BackupRestoreTest, RefusedWithoutAMotorOrWhileTheOtherRuns)
{
    // Without a motor type both actions are refused before a file dialog opens, which the empty
    // list of filters shows.
    connect(std::nullopt);
    page.onBackup();
    ui.answerAll();
    page.onRestore();
    ui.answerAll();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{" TQ8 Type Error!!!", " TQ8 Type Error!!!"}));
    EXPECT_TRUE(ui.fileFilters.empty());

    // A running backup refuses a restore and also a second backup. The messages are cleared first
    // so that the earlier refusals do not count.
    connection.motorType = MotorType::Direct;
    startBackup();
    ui.messages.clear();
    page.onRestore();
    ui.answerAll();
    page.onBackup();
    ui.answerAll();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{" Runging... Error!!!", " Runging... Error!!!"}));
}

TEST_F(BackupRestoreTest, CancelledDialogStartsNothing)
{
    connect(MotorType::Direct);
    // No answer is queued, so both dialogs count as cancelled. The recorded filters show that they
    // did open, so the two flags are not false merely because nothing was asked.
    page.onBackup();
    ui.answerAll();
    page.onRestore();
    ui.answerAll();
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_FALSE(coordination.restoreRunning);
    EXPECT_EQ(ui.fileFilters, (std::vector<std::string>{"Text File (*.txt)", "(*.txt)"}));
}

TEST_F(BackupRestoreTest, BackupAsksForTheListingsOnTicks5And100)
{
    connect(MotorType::Direct);
    // Sampling would put its own traffic on the line, so starting a backup has to ask it to stop.
    sampling.setOn(true);
    startBackup();
    EXPECT_TRUE(sampling.stopAsked());
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"flush"});
    transcript.clear();
    std::vector<std::string> byTick;
    // The motor stays silent here, so the list shows the bare schedule: tick 2 flushes once more,
    // tick 5 asks for the parameters, tick 100 asks for the points. The exact comparison also
    // shows that nothing is asked again in between.
    for (int tick = 1; tick <= 100; ++tick) {
        const auto mark = transcript.size();
        page.tick();
        for (const auto& e : transcript.since(mark))
            byTick.push_back(std::to_string(tick) + ":" + e);
    }
    EXPECT_EQ(byTick, (std::vector<std::string>{"2:flush", "5:?90.1\r\n", "100:?1000.1\r\n"}));
}

TEST_F(BackupRestoreTest, DirectBackupEndsWithTheListingAndWritesItByteForByte)
{
    connect(MotorType::Direct);
    // The motor can be built after the start, because the first request goes out on tick 5 and
    // run() delivers it then.
    startBackup();
    ListingMotor motor(listing(99, 32));
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(readFile(backupPath()), asFile(listing(99, 32)));
    EXPECT_EQ(motor.listings, 4); // each listing twice: every line read the same twice
    // An empty status is what success leaves; a time-out or a lost port would leave its text here.
    EXPECT_EQ(page.controls().status, "");
    EXPECT_EQ(page.backupControls().backupImage, BackupRestore::Image::Normal);
    EXPECT_FALSE(page.backupControls().progressVisible);
}

// Line noise, echoes, cut lines, repeated answers and points the motor type
// does not have never reach the file: it holds the listing and nothing else.
TEST_F(BackupRestoreTest, KeepsOnlyTheListingsLines)
{
    struct Case {
        MotorType motorType;
        int points;
        std::string extra; // arrives before the listing
    };
    // Covers an end key inside a line that is no listing line, raw bytes, an echoed request,
    // values cut off or followed by a letter, a parameter without its '@', and a valid but short
    // listing. The Io row adds well-formed lines outside the type's range: points above 7, K100,
    // and K05 with a leading zero.
    const std::vector<Case> cases = {
        {MotorType::Direct, 32, "ZL31 early\r\r\r"},
        {MotorType::Direct, 32, "\x9c\xf3junk\r?90.1\r@K5.1=\r@K5.1=1x\rPN3.1=\rK20.1=5\r"},
        {MotorType::Direct, 32, listing(40, 3)}, // a stale, shorter answer first
        {MotorType::Io, 8, "ZL31.1=0\rPN12.1=1,2,3\r@K100.1=1\r@K05.1=1\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        connect(c.motorType);
        startBackup();
        ListingMotor motor(listing(99, c.points));
        motor.noise = c.extra;
        // The true value of K99 is 297. The tool sees 297, then 1, then 297 again with the next
        // listing, so 297 is the value read twice alike and the one that must be written.
        motor.afterFirst = "@K99.1=1\r"; // a late, different answer is outvoted
        run(motor);
        EXPECT_FALSE(coordination.backupRunning);
        EXPECT_EQ(readFile(backupPath()), asFile(listing(99, c.points)));
        // The cases share one path. Removing the file keeps a case from passing on what the case
        // before it wrote.
        std::filesystem::remove(backupPath());
    }
}

TEST_F(BackupRestoreTest, AsksAgainForALostLineAndCompletes)
{
    connect(MotorType::Direct);
    startBackup();
    // After 100 ticks both requests have gone out. The transcript is cleared below, so what it
    // holds afterwards is a repeated request.
    ticks(page, 100);
    std::string gap = listing(99, 32);
    const std::string k20 = "@K20.1=60\r";
    // Cuts one line, leaving 162 of 163. The '\r' is part of the search text, so the whole line
    // goes and no empty line stays behind.
    gap.erase(gap.find(k20), k20.size());
    transcript.clear();
    replyWhileTicking(gap);
    EXPECT_TRUE(coordination.backupRunning);
    EXPECT_EQ(transcript.writes(), std::vector<std::string>{"?90.1\r\n"}); // the points are all in
    ListingMotor motor(listing(99, 32));
    // The repeated request was written while the lines were being fed in, before this motor
    // existed. Handing it over by hand lets run() start with the answer already in the queue.
    motor.take("?90.1\r\n");
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(readFile(backupPath()), asFile(listing(99, 32)));
}

TEST_F(BackupRestoreTest, AsksAgainWhenTheListingStopsShort)
{
    connect(MotorType::Direct);
    startBackup();
    ticks(page, 100);
    transcript.clear();
    // Thirty-one pairs end with ZL30, so PN31 and ZL31 are both missing. No further line comes to
    // show that the listing is over; the page has to notice the silence, and it must do so within
    // the 45 ticks below.
    replyWhileTicking(listing(99, 31)); // ZL31 never comes
    ticks(page, 45);
    EXPECT_EQ(transcript.writes(), std::vector<std::string>{"?1000.1\r\n"});
    ListingMotor motor(listing(99, 32));
    // As in the test before, the request that is already out is given to the motor by hand. It
    // asks for the points alone, since all 99 parameters came in.
    motor.take("?1000.1\r\n");
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(readFile(backupPath()), asFile(listing(99, 32)));
}

// The echo-off value is the tool's own: the file keeps the motor's K66 from
// before the connection.
TEST_F(BackupRestoreTest, RecordsTheK66TheMotorHeldBeforeTheTool)
{
    connect(MotorType::Direct);
    // The motor held 1 before the connection and its echo bit was clear. It now holds 9, which is
    // 1 with the bit worth 8 added, and the file must show 1 again.
    connection.k66Read = true;
    connection.k66AtConnect = 1;
    connection.k66EchoBitWasSet = false;
    startBackup();
    std::string motor = listing(99, 32);
    // The 10 is the length of "@K66.1=198". The new text is shorter, which replace() allows; the
    // '\r' after it is not touched.
    motor.replace(motor.find("@K66.1=198"), 10, "@K66.1=9");
    ListingMotor held(motor);
    run(held);
    std::string expected = listing(99, 32);
    expected.replace(expected.find("@K66.1=198"), 10, "@K66.1=1");
    EXPECT_EQ(readFile(backupPath()), asFile(expected));
}

// One row of the table below. The text in `lines` must end in '\r', since replyWhileTicking()
// needs it and the test appends another line to it.
struct EndLineCase {
    const char* name;
    MotorType motorType;
    std::string lines; // through an end line that comes too early
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes instead of by its name. The other
// PrintTo functions here serve the same end.
void PrintTo(const EndLineCase& c, std::ostream* os) { *os << c.name; }

class BackupEndLine : public BackupRestoreTest, public ::testing::WithParamInterface<EndLineCase> {};

// The listing's last line ends a backup only once every line is in: one that
// comes as the 20th line (or earlier) of a short listing writes nothing.
TEST_P(BackupEndLine, EndsNothingWhileLinesAreMissing)
{
    const auto& p = GetParam();
    connect(p.motorType);
    startBackup();
    // Five ticks bring the first request out, so the lines arrive as an answer to it.
    ticks(page, 5);
    // One more parameter line follows the end line, so the test also covers input that goes on
    // after the supposed end. The backup must still be running and the file must not exist.
    replyWhileTicking(p.lines + "@K99.1=1\r");
    ticks(page, 5);
    EXPECT_TRUE(coordination.backupRunning);
    EXPECT_FALSE(std::filesystem::exists(backupPath()));
}

// Nineteen parameter lines: the end line that follows is the 20th.
const std::string kNineteenLines = "@K1.1=3\r@K2.1=6\r@K3.1=9\r@K4.1=12\r@K5.1=15\r@K6.1=18\r@K7.1=21\r"
                                   "@K8.1=24\r@K9.1=27\r@K10.1=30\r@K11.1=33\r@K12.1=36\r@K13.1=39\r"
                                   "@K14.1=42\r@K15.1=45\r@K16.1=48\r@K17.1=51\r@K18.1=54\r@K19.1=57\r";
// Cut from the constant above, so it has to be defined after it: globals of one source file are
// initialized from top to bottom.
const std::string kEighteenLines = kNineteenLines.substr(0, kNineteenLines.find("@K19"));

INSTANTIATE_TEST_SUITE_P(
    Table, BackupEndLine,
    ::testing::Values(EndLineCase{"DirectAtLine20", MotorType::Direct, kNineteenLines + "ZL31.1=5,6,7,8\r"},
                      EndLineCase{"IoAtLine20", MotorType::Io, kNineteenLines + "ZL7.1=5,6,7,8\r"},
                      EndLineCase{"DirectTwiceFromLine19", MotorType::Direct,
                                  kEighteenLines + "ZL31.1=5,6,7,8\rPN1.1=1,2,3\rZL31.1=6,7,8,9\r"},
                      EndLineCase{"IoTwiceFromLine19", MotorType::Io,
                                  kEighteenLines + "ZL7.1=5,6,7,8\rPN1.1=1,2,3\rZL7.1=6,7,8,9\r"}),
    rowName);

TEST_F(BackupRestoreTest, LoneCrLinesAreNotCollected)
{
    connect(MotorType::Direct);
    startBackup();
    ListingMotor motor(listing(99, 32));
    // Two empty lines come before each of the four answers. They take places among the ten lines
    // of a tick but must leave no empty line in the file.
    motor.noise = "\r\r";
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(readFile(backupPath()), asFile(listing(99, 32)));
}

struct TimeLimitCase {
    MotorType motorType;
    // In ticks from the start of the backup. The tick with this number is the one that gives up.
    int limit;
};

void PrintTo(const TimeLimitCase& c, std::ostream* os) { *os << "type " << motorTypeNumber(c.motorType); }

class BackupTimeLimit : public BackupRestoreTest, public ::testing::WithParamInterface<TimeLimitCase> {};

TEST_P(BackupTimeLimit, GivesUpWithoutWriting)
{
    connect(GetParam().motorType);
    startBackup();
    // The motor never answers. One tick before the limit the backup must still run and the next
    // tick must end it, so a limit that is off by one in either direction fails.
    ticks(page, GetParam().limit - 1);
    EXPECT_TRUE(coordination.backupRunning);
    page.tick();
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(page.controls().status, "Backup Error Time Out.");
    EXPECT_FALSE(std::filesystem::exists(backupPath()));
}

// The rows have no name field, so the test name is built from the number of the motor type.
// GoogleTest needs these names to be unique, so a type can appear once in this table.
INSTANTIATE_TEST_SUITE_P(Table, BackupTimeLimit,
                         ::testing::Values(TimeLimitCase{MotorType::Direct, 300}, TimeLimitCase{MotorType::Io, 300},
                                           TimeLimitCase{MotorType::Plus, 500}),
                         [](const auto& tc) {
                             return "MotorType" + std::to_string(motorTypeNumber(tc.param.motorType));
                         });

TEST_F(BackupRestoreTest, BusyImageAndTextToggleEvery5Ticks)
{
    connect(MotorType::Direct);
    startBackup();
    // The image changes with every fifth tick and the text goes with it: at tick 5 the image is
    // lit and the text empty, at tick 10 the image is dim and the text is shown.
    ticks(page, 5);
    EXPECT_EQ(page.backupControls().backupImage, BackupRestore::Image::BusyLit);
    EXPECT_EQ(page.controls().status, "");
    ticks(page, 5);
    EXPECT_EQ(page.backupControls().backupImage, BackupRestore::Image::BusyDim);
    EXPECT_EQ(page.controls().status, "Backup Run....");
}

TEST_F(BackupRestoreTest, BackupIntoAMissingFolderReportsTheOpenError)
{
    connect(MotorType::Direct);
    // startBackup() always uses backupPath(), so the dialog is answered by hand here. The folder
    // "missing" is not created, so the file cannot be opened for writing.
    ui.saveAnswers.push_back((dir.path() / "missing" / "backup.txt").string());
    page.onBackup();
    ui.answerAll();
    ListingMotor motor(listing(99, 32));
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"SaveFile.txt Open Error "});
}

TEST_F(BackupRestoreTest, FailedWriteLeavesWhatWasThereAndNoHalfFile)
{
    connect(MotorType::Direct);
    // The chosen name is taken by a folder, which is never replaced.
    std::filesystem::create_directories(dir.path() / "backup.txt" / "keep");
    startBackup();
    ListingMotor motor(listing(99, 32));
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"SaveFile.txt Open Error "});
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "backup.txt" / "keep"));
    // Counts the entries of the top folder without going into subfolders. The one expected is the
    // folder named backup.txt itself, so a second entry would be a leftover of the failed write.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1); // no temporary left behind
}

TEST_F(BackupRestoreTest, LargeListingAndLongPathWork)
{
    connect(MotorType::Plus);
    // The folder name alone has 150 characters, so the path is well beyond what the other tests
    // use.
    const auto deep = dir.path() / std::string(150, 'd');
    std::filesystem::create_directories(deep);
    ui.saveAnswers.push_back((deep / "backup.txt").string());
    page.onBackup();
    ui.answerAll();
    ASSERT_TRUE(coordination.backupRunning);
    // The longest values a listing line may hold.
    std::string big;
    // Eleven characters per number, sign included, and still within 32 bits. The longest line is a
    // ZL line such as "ZL31.1=" with four of them: 7 + 44 + 3 commas = 54 characters.
    for (int k = 1; k <= 99; ++k)
        big += "@K" + std::to_string(k) + ".1=-" + std::to_string(1000000000 + k) + "\r";
    for (int p = 0; p < 32; ++p)
        big += "PN" + std::to_string(p) + ".1=-2000000000,-2000000000,-2000000000\r" + "ZL" + std::to_string(p) +
               ".1=-2000000000,-2000000000,-2000000000,-2000000000\r";
    ListingMotor motor(big);
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(readFile(deep / "backup.txt"), asFile(big));
}

// Writes are not acknowledged: the motor's listing is read back (each line
// twice alike) before "$.1" saves what it holds.
TEST_F(BackupRestoreTest, RestoreSendsOneLinePerTickReadsBackThenSaves)
{
    connect(MotorType::Direct);
    std::string file;
    // The file's values differ from the motor's for all ten keys (K1 is 1 against 3, K10 is 10
    // against 30), so the check can succeed only if the writes were really taken.
    for (int i = 1; i <= 10; ++i)
        file += "@K" + std::to_string(i) + ".1=" + std::to_string(i) + "\r\n";
    startRestore(file);
    ASSERT_TRUE(coordination.restoreRunning);
    ListingMotor motor(listing(99, 32));
    std::vector<std::string> byTick;
    // Ticks by hand, because the number of each tick matters here. The motor gets the writes as
    // they happen but sends nothing back, and it has nothing to send yet: no listing is asked for
    // within these 13 ticks.
    for (int tick = 1; tick <= 13; ++tick) {
        const auto mark = transcript.size();
        page.tick();
        for (const auto& e : transcript.since(mark)) {
            byTick.push_back(std::to_string(tick) + ":" + e);
            motor.take(e);
        }
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back(std::to_string(i) + ":@K" + std::to_string(i) + ".1=" + std::to_string(i) + "\r\n");
    // Then the check: the motor's listing is read back as a backup reads it.
    expected.push_back("11:flush");
    // The same rhythm as at the start of a backup: one flush when the read begins, on tick 11, and
    // another two ticks later.
    expected.push_back("13:flush");
    EXPECT_EQ(byTick, expected);
    // The two phases have separate flags. Sending is over, but the page stays busy until the check
    // has ended, which is why run() waits for busy() and not for restoreRunning.
    EXPECT_FALSE(coordination.restoreRunning);
    EXPECT_TRUE(page.backupRestore().checkingRestore());

    run(motor);
    EXPECT_FALSE(page.backupRestore().busy());
    const auto writes = transcript.writes();
    ASSERT_FALSE(writes.empty());
    // The save has to be the last write. Sent earlier, it would store values that nobody had read
    // back yet.
    EXPECT_EQ(writes.back(), "$.1\r\n");
    EXPECT_EQ(motor.saves, 2); // no answer tells a save arrived: it goes twice
    EXPECT_EQ(motor.listings, 4);
    EXPECT_EQ(page.backupRestore().restoreOutcome(), BackupRestore::RestoreOutcome::Saved);
    EXPECT_TRUE(ui.messages.empty());
    // The lines sent have been confirmed and saved, so no warning about unconfirmed values in the
    // motor's memory may remain.
    EXPECT_FALSE(connection.unconfirmedWriteInMemory);
}

// An IO motor's listing (K91 = 1, so the restore asks nothing).
std::string ioListing()
{
    std::string out = BackupRestoreTest::listing(99, 8);
    // "@K91.1=273\r" is 11 characters long and the search text includes the '\r', so the
    // replacement has to bring its own.
    out.replace(out.find("@K91.1=273\r"), 11, "@K91.1=1\r");
    return out;
}

std::string withK6(const std::string& text, const std::string& value)
{
    std::string out = text;
    // The dot after the 6 keeps the search from stopping at K60 to K69. The 9 is the length of
    // "@K6.1=18\r".
    out.replace(out.find("@K6.1=18\r"), 9, "@K6.1=" + value + "\r");
    return out;
}

struct CheckCase {
    const char* name;
    int lostK6Writes; // the motor loses this many writes of K6
    bool silent;      // it answers no listing
    // The first send counts too, so three repeats make 4.
    int k6Sent;       // how often the restore sends the file's K6
    bool saved;
    std::vector<std::string> messages;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RestoreCheck : public BackupRestoreTest, public ::testing::WithParamInterface<CheckCase> {};

// What the motor holds after a restore is read back and compared with the
// file; what it did not take is sent again, three times at most, and "$.1"
// goes only when it holds the whole file.
TEST_P(RestoreCheck, SavesOnlyWhenTheMotorHoldsTheFile)
{
    const auto& p = GetParam();
    connect(MotorType::Io);
    startRestore(asFile(ioListing()));
    // The motor starts with K6 at 55 and otherwise holds what the file holds. Losing writes of K6
    // is therefore the one thing that can make the two differ.
    ListingMotor motor(withK6(ioListing(), "55"));
    motor.lose["K6"] = p.lostK6Writes;
    motor.silent = p.silent;
    run(motor);
    EXPECT_FALSE(page.backupRestore().busy());
    const auto writes = transcript.writes();
    // Counts the sends in the transcript, not in the motor, so lost writes are included.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "@K6.1=18\r\n"), p.k6Sent);
    EXPECT_EQ(motor.saves, p.saved ? 2 : 0);
    EXPECT_EQ(ui.messages, p.messages);
    // When nothing was saved, the connection must remember that the motor's memory holds values
    // nobody confirmed.
    EXPECT_EQ(connection.unconfirmedWriteInMemory, !p.saved);
}

// The first line of the message. The differing keys follow after "\r\n", with the motor's value
// first and the file's second.
const std::string kNotSaved = "The motor differs from the restored file after three tries, so nothing was saved:";

// With one loss the second send gets through; with three losses the fourth and last one does. With
// 100 all four are lost, so K6 stays 55 and nothing is saved. The silent motor gets a single send:
// without a listing there is no comparison that could call for another.
INSTANTIATE_TEST_SUITE_P(
    Answers, RestoreCheck,
    ::testing::Values(CheckCase{"AllTaken", 0, false, 1, true, {}},
                      CheckCase{"TakenOnTheSecondSend", 1, false, 2, true, {}},
                      CheckCase{"TakenOnTheLastSend", 3, false, 4, true, {}},
                      CheckCase{"NeverTaken", 100, false, 4, false, {kNotSaved + "\r\nK6: motor 55, file 18"}},
                      CheckCase{
                          "Silent",
                          0,
                          true,
                          1,
                          false,
                          {"The restore was sent, but the motor did not send its listing back: nothing was saved."}}),
    rowName);

TEST_F(BackupRestoreTest, RestoreOfLfOnlyAndLastLineWithoutEnd)
{
    connect(MotorType::Direct);
    // Neither line has a '\r', and the second has no line end at all. Both must go out with
    // "\r\n". Five ticks are enough for two lines and end before the check asks for a listing,
    // which would appear among the writes.
    dir.write("restore.txt", "@K1.1=1\nZL31.1=0,0,0,0");
    ui.openAnswers.push_back((dir.path() / "restore.txt").string());
    page.onRestore();
    ui.answerAll();
    ticks(page, 5);
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"@K1.1=1\r\n", "ZL31.1=0,0,0,0\r\n"}));
}

std::string repeated(const std::string& line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

struct RejectedFileCase {
    const char* name;
    MotorType motorType;
    std::string bytes;
    std::string message;
};

void PrintTo(const RejectedFileCase& c, std::ostream* os) { *os << c.name; }

class RestoreFileCheck : public BackupRestoreTest, public ::testing::WithParamInterface<RejectedFileCase> {};

// A file that is not a backup never reaches the motor, not even in part.
TEST_P(RestoreFileCheck, SendsNothingAndNamesTheFirstBadLine)
{
    const auto& c = GetParam();
    connect(c.motorType);
    dir.write("restore.txt", c.bytes);
    ui.openAnswers.push_back((dir.path() / "restore.txt").string());
    page.onRestore();
    ui.answerAll();
    // The extra ticks would send lines if a restore had started anyway, so the empty transcript
    // covers more than the moment of the refusal.
    ticks(page, 5);
    EXPECT_FALSE(coordination.restoreRunning);
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Restore File Error: " + c.message});
}

// The Binary row gives its length, 8, because the bytes end in two zeros and a plain literal would
// stop at the first. Its literal is split after \x7f, since the E that follows would be read as
// another hex digit. The TooLong rows repeat a valid line one time more than the type allows, 199
// against 198 and 399 against 398, so the count alone refuses them.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreFileCheck,
    ::testing::Values(RejectedFileCase{"Empty", MotorType::Direct, "", "the file holds no parameter or point lines"},
                      RejectedFileCase{"Binary", MotorType::Direct,
                                       std::string("\x7f"
                                                   "ELF\x02\x01\0\0",
                                                   8),
                                       "line 1: not a parameter or point line of a backup"},
                      RejectedFileCase{"Unrelated", MotorType::Direct, "@K1.1=1\r\nDear operator,\r\n",
                                       "line 2: not a parameter or point line of a backup"},
                      RejectedFileCase{"BlankLine", MotorType::Direct, "@K1.1=1\r\n\r\n@K2.1=2\r\n",
                                       "line 2: not a parameter or point line of a backup"},
                      RejectedFileCase{"StrayCr", MotorType::Direct, "@K1.1=1\r\r\n",
                                       "line 1: not a parameter or point line of a backup"},
                      RejectedFileCase{"ParameterZero", MotorType::Direct, "@K0.1=1\r\n",
                                       "line 1: not a parameter or point line of a backup"},
                      RejectedFileCase{"TooLong", MotorType::Direct, repeated("@K1.1=1\r\n", 199),
                                       "199 lines, more than the 198 a restore can send"},
                      RejectedFileCase{"TooLongForAPlus", MotorType::Plus, repeated("@K1.1=1\r\n", 399),
                                       "399 lines, more than the 398 a restore can send"}),
    rowName);

TEST_F(BackupRestoreTest, TheLongestFileFitsTheTimeLimitWithItsSave)
{
    connect(MotorType::Direct);
    dir.write("restore.txt", repeated("@K1.1=1\r\n", 198));
    ui.openAnswers.push_back((dir.path() / "restore.txt").string());
    page.onRestore();
    ui.answerAll();
    // One line a tick makes 198 ticks, and tick 199 turns to the check, just as ten lines turn to
    // it on tick 11.
    ticks(page, 199);
    EXPECT_FALSE(coordination.restoreRunning);
    EXPECT_TRUE(page.backupRestore().checkingRestore());
    ListingMotor motor(listing(99, 32));
    // The lines were sent before this motor existed, so they are replayed to it. Without this its
    // K1 would still be 3 while the file says 1, and the check would send the line again.
    for (const auto& line : transcript.writes())
        motor.take(line);
    run(motor);
    EXPECT_EQ(page.controls().status, "");
    EXPECT_EQ(motor.saves, 2); // no answer tells a save arrived: it goes twice
}

// The motor keeps its echo off while the tool runs; the file's K66 is what
// the exit sequence leaves it with.
TEST_F(BackupRestoreTest, RestoredK66BecomesTheValueTheExitRestores)
{
    connect(MotorType::Direct);
    // Before the connection the motor held 0 with the echo bit clear. The restore has to replace
    // this remembered value, or the exit would put 0 back over the file's 3.
    connection.k66Read = true;
    connection.k66AtConnect = 0;
    connection.k66EchoBitWasSet = false;
    dir.write("restore.txt", "@K66.1=3\r\n");
    ui.openAnswers.push_back((dir.path() / "restore.txt").string());
    page.onRestore();
    ui.answerAll();
    ListingMotor motor(listing(99, 32));
    run(motor);
    const auto writes = transcript.writes();
    // The file says 3 and 11 is sent: 3 plus the bit worth 8. The check has to expect 11 as well,
    // or the save below would never be sent.
    EXPECT_EQ(writes.front(), "@K66.1=11\r\n");
    EXPECT_EQ(writes.back(), "$.1\r\n");
    EXPECT_EQ(motor.held["K66"], "@K66.1=11");
    EXPECT_EQ(connection.k66AtConnect, 3);
    EXPECT_FALSE(connection.k66EchoBitWasSet);
}

TEST_F(BackupRestoreTest, AnotherControlTypeIsRestoredOnlyWhenTheOperatorSaysSo)
{
    // The refusal comes first because it leaves the page idle, so the second pass can start a
    // restore on the same page. Questions are cleared in each pass, as the count below is for one
    // pass.
    for (const bool yes : {false, true}) {
        connect(MotorType::Direct);
        dir.write("restore.txt", "@K91.1=0\r\n");
        ui.openAnswers.push_back((dir.path() / "restore.txt").string());
        ui.yesNoAnswers.push_back(yes);
        ui.questions.clear();
        page.onRestore();
        ui.answerAll();
        ticks(page, 3);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_NE(ui.questions[0].find("file K91=0, motor K91=2"), std::string::npos) << ui.questions[0];
        const std::vector<std::string> sent = {"@K91.1=0\r\n"};
        // A refusal must leave the line untouched. After a yes the single line goes out on the
        // first tick, and three ticks are too few for the check to ask for a listing.
        EXPECT_EQ(transcript.writes(), yes ? sent : std::vector<std::string>());
    }
}

// A file dialog hands over UTF-8: a name beyond ASCII is written and read
// where the operator chose it (Windows would take plain text as its code page).
TEST_F(BackupRestoreTest, AFileNameBeyondAsciiIsBackedUpAndRestored)
{
    connect(MotorType::Direct);
    const std::string folder = utf8FromPath(dir.path()) + "/Sicherung gr\u00f6\u00dfe";
    std::filesystem::create_directories(pathFromUtf8(folder));
    const std::string file = folder + "/\u30d0\u30c3\u30af\u30a2\u30c3\u30d7.txt";
    ui.saveAnswers.push_back(file);
    page.onBackup();
    ui.answerAll();
    ASSERT_TRUE(coordination.backupRunning);
    ListingMotor motor(listing(99, 32));
    // The backup has to be over before onRestore() below, since a running one refuses a restore.
    run(motor);
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(readFile(pathFromUtf8(file)), asFile(listing(99, 32)));

    const std::string restore = folder + "/Wiederherstellung \u00e4.txt";
    writeFileAtomically(pathFromUtf8(restore), "@K1.1=7\r\n");
    ui.openAnswers.push_back(restore);
    page.onRestore();
    ui.answerAll();
    // Prints the last message on failure, because a refused or unopened file would otherwise show
    // as a bare false.
    ASSERT_TRUE(coordination.restoreRunning) << (ui.messages.empty() ? "" : ui.messages.back());
    const auto mark = transcript.size();
    // One tick is enough to send the first line, and that line is the content of the named file,
    // so the right file was opened.
    page.tick();
    EXPECT_EQ(transcript.since(mark), std::vector<std::string>{"@K1.1=7\r\n"});
}

TEST_F(BackupRestoreTest, RestoreOfAMissingFile)
{
    connect(MotorType::Direct);
    ui.openAnswers.push_back((dir.path() / "nope.txt").string());
    page.onRestore();
    ui.answerAll();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Restore File Open Error"});
    EXPECT_FALSE(coordination.restoreRunning);
}

TEST_F(BackupRestoreTest, PausedWhileAnotherTabIsShown)
{
    connect(MotorType::Direct);
    dir.write("restore.txt", "@K1.1=1\r\n@K2.1=2\r\n");
    ui.openAnswers.push_back((dir.path() / "restore.txt").string());
    page.onRestore();
    ui.answerAll();
    // While the other tab is shown the ticks pass without a send. Back on the page, the restore
    // goes on with the first line, so the pause neither skips lines nor ends the transfer.
    coordination.activePage = Tab::Command;
    ticks(page, 50);
    EXPECT_TRUE(transcript.writes().empty());
    coordination.activePage = Tab::Information;
    ticks(page, 3);
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"@K1.1=1\r\n", "@K2.1=2\r\n"}));
}

// A lost port stops a running transfer at once: no success, no file, and
// nothing more that needs a motor until one is identified again.
TEST_F(BackupRestoreTest, LostPortStopsARestoreAndReportsIt)
{
    connect(MotorType::Direct);
    dir.write("restore.txt", "@K1.1=1\r\n@K2.1=2\r\n@K3.1=3\r\n@K4.1=4\r\n");
    ui.openAnswers.push_back((dir.path() / "restore.txt").string());
    page.onRestore();
    ui.answerAll();
    // Two ticks send two of the four lines, which is the "2 of 4" in the status below.
    ticks(page, 2);
    device.hangUp();
    drain();
    // Drops the two lines that were sent, so that a write found afterwards was made after the
    // loss.
    transcript.clear();
    ticks(page, 10);
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_FALSE(coordination.restoreRunning);
    EXPECT_EQ(connection.motorType, std::nullopt);
    EXPECT_EQ(page.controls().status,
              "COM Port lost: device hung up; restore stopped after 2 of 4 lines, nothing saved in the motor "
              "(OPEN COM to reconnect)");
    EXPECT_EQ(page.controls().statusColor, kRed);
    EXPECT_FALSE(page.backupControls().progressVisible);
    // Losing the port also clears the motor type, so both actions are refused as they are without
    // a motor. The two messages are the only ones: the loss itself is told in the status and opens
    // no box.
    page.onRestore();
    ui.answerAll();
    page.onBackup();
    ui.answerAll();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{" TQ8 Type Error!!!", " TQ8 Type Error!!!"}));
}

TEST_F(BackupRestoreTest, LostPortStopsABackupWithoutWritingTheFile)
{
    connect(MotorType::Direct);
    startBackup();
    ticks(page, 5);
    // Thirty of the 99 parameters have arrived, so the backup is lost in the middle of the listing
    // and there is partial data that must not be written.
    reply(listing(30, 0));
    ticks(page, 2);
    device.hangUp();
    drain();
    coordination.activePage = Tab::Parameter; // lost while another tab is shown: still seen
    page.tick();
    EXPECT_FALSE(coordination.backupRunning);
    EXPECT_EQ(connection.motorType, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(backupPath()));
    EXPECT_EQ(page.controls().status,
              "COM Port lost: device hung up; backup stopped, no file written (OPEN COM to reconnect)");
}

// The Compare group: the motor read as a backup reads it, then the window.
class CompareTest : public BackupRestoreTest {
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(SERVOTRIM_DATA_DIR) / "set", dir.path() / "set");
        // The listing gives K1 to K3 the values 3, 6 and 9. The defaults match it at K2 alone, so
        // K1 and K3 are the differences the tests expect. The empty line belongs to the test: this
        // file may have one, while a backup may not.
        dir.write("Parameter/DirectTypePara.txt", "K1.1=4\r\nK2.1=6\r\n\r\nK3.1=10\r\n");
        settings.language = 0;
    }

    // Ticks with the motor on the line until the window is up (or the read
    // ended without it) or a restore from it ended.
    void run(ListingMotor& motor, int maxTicks = 1500)
    {
        BackupRestoreTest::run(motor, maxTicks);
        page.tick(); // a read that ended opens the window on the next tick
        ui.step();
    }
    // The newest window, or an empty view when none was opened, so a test that expects one fails
    // on a comparison and not on an empty list.
    ComparisonSession::View window() const
    {
        return ui.comparisons.empty() ? ComparisonSession::View{} : ui.comparisons.back()->view();
    }
    // Returns its argument unchanged. It gives a braced list a type, which EXPECT_EQ cannot deduce
    // by itself.
    std::vector<std::array<std::string, 4>> rows(std::vector<std::array<std::string, 4>> r) { return r; }
    bool asksForAListing() const
    {
        const auto w = transcript.writes();
        return std::any_of(w.begin(), w.end(), [](const std::string& line) {
            return line == std::string(tql::kAskParameterListing) || line == std::string(tql::kAskPointListing);
        });
    }
    // True for an empty transcript as well. It shows that a comparison sends questions and changes
    // nothing in the motor.
    bool onlyAsked() const
    {
        const auto w = transcript.writes();
        return std::all_of(w.begin(), w.end(), [](const std::string& line) { return line.starts_with("?"); });
    }
};

struct LanguageCase {
    const char* name;
    // The title and the caption follow this value. The count and the column heading are expected
    // in the same words for both rows.
    int language;
    std::string title;
    std::string caption;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class CompareLanguage : public CompareTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(CompareLanguage, WithDefaultsListsTheNamedParametersThatDifferInTheOperatorsWords)
{
    const auto& c = GetParam();
    settings.language = c.language;
    connect(MotorType::Direct);
    page.onCompareWithDefaults();
    ListingMotor motor(listing(99, 32));
    run(motor);
    ASSERT_EQ(ui.comparisons.size(), 1U);
    const auto view = window();
    // The columns are key, title, motor value and default. The motor has 99 parameters but the
    // defaults name three, so the rest are not listed, and neither is K2, which is equal.
    EXPECT_EQ(view.rows, rows({{"K1", c.title, "3", "4"}, {"K3", "", "9", "10"}}));
    EXPECT_EQ(view.count, "2 parameters differ");
    EXPECT_EQ(view.headings[3], "Defaults");
    EXPECT_FALSE(view.restorable);
    EXPECT_EQ(page.comparison().caption(), c.caption);
    EXPECT_TRUE(onlyAsked());
    EXPECT_TRUE(ui.messages.empty());
    ui.answerAll();
    EXPECT_EQ(ui.dialogsUp(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Languages, CompareLanguage,
                         ::testing::Values(LanguageCase{"English", 0, "K1 Resolution", "Compare"},
                                           LanguageCase{"Japanese", 1, "K1 分解能", "比較"}),
                         rowName);

// What is saved is the motor's own lines of what differs: a restore takes it alone.
TEST_F(CompareTest, SaveAsTextWritesTheMotorsDifferingLines)
{
    connect(MotorType::Direct);
    page.onCompareWithDefaults();
    ListingMotor motor(listing(99, 32));
    run(motor);
    ASSERT_EQ(ui.comparisons.size(), 1U);
    // The motor's values are written (3 and 9), not the defaults (4 and 10), and with the '@' that
    // the defaults file lacks, so the lines have the form of a backup.
    const auto saved = dir.path() / "differs.txt";
    ui.saveAnswers.push_back(saved.string());
    ui.comparisons.back()->onSaveAsText();
    // Answers the topmost dialog alone. answerAll() would close the comparison window too, and the
    // last check needs it open.
    ui.answerNext(); // the chooser, over the window
    EXPECT_EQ(readFile(saved.string()), "@K1.1=3\r\n@K3.1=9\r\n");
    EXPECT_EQ(window().status, "Saved 2 lines to " + saved.string());
    EXPECT_EQ(ui.dialogsUp(), 1U); // the window stays
}

TEST_F(CompareTest, AFileThatIsNoListingIsNamedAndNothingIsRead)
{
    connect(MotorType::Direct);
    dir.write("bad.txt", "@K1.1=3\r\n@K2.1=six\r\n");
    ui.openAnswers.push_back((dir.path() / "bad.txt").string());
    page.onCompareWithFile();
    ui.answerAll();
    // A listing would be asked for on tick 5, so ten quiet ticks show that the read never began.
    ticks(page, 10);
    EXPECT_EQ(ui.messages, std::vector<std::string>{
                               "Compare File Error: bad.txt, line 2: not a parameter or point line of a backup"});
    EXPECT_FALSE(asksForAListing());
    EXPECT_TRUE(ui.comparisons.empty());
}

TEST_F(CompareTest, ATQ8PlusHasNoDefaultsToCompareWith)
{
    connect(MotorType::Plus);
    page.onCompareWithDefaults();
    ui.answerAll();
    ticks(page, 10);
    EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(MotorComparison::kNoDefaults)});
    EXPECT_FALSE(asksForAListing());
}

struct WindowRestoreCase {
    const char* name;
    // The first read writes nothing to K5, so the losses all fall on the restore that follows it.
    int lostWrites; // of K5, each time it is sent
    std::string status;
    std::size_t rows;
    int saves;
};

void PrintTo(const WindowRestoreCase& c, std::ostream* os) { *os << c.name; }

class CompareRestore : public CompareTest, public ::testing::WithParamInterface<WindowRestoreCase> {};

// The ordinary restore, started from the window, tells its result there.
TEST_P(CompareRestore, TellsItsResultInTheWindow)
{
    const auto& c = GetParam();
    connect(MotorType::Direct);
    std::string file = listing(99, 32);
    // The file wants 77 where the motor holds 15. This is the one difference, so the window shows
    // a single row.
    file.replace(file.find("@K5.1=15"), 8, "@K5.1=77");
    dir.write("wanted.txt", asFile(file));
    ui.openAnswers.push_back((dir.path() / "wanted.txt").string());
    page.onCompareWithFile();
    ui.answerAll();
    ListingMotor motor(listing(99, 32));
    motor.lose["K5"] = c.lostWrites;
    run(motor);
    ASSERT_EQ(ui.comparisons.size(), 1U);
    EXPECT_EQ(window().rows, rows({{"K5", "", "15", "77"}}));
    EXPECT_TRUE(window().restorable);

    // Its question, then the restore's own (the listing's K91 is no type of
    // this motor), each over the window.
    ui.yesNoAnswers = {true, true};
    ui.comparisons.back()->onRestore();
    ui.answerNext();
    EXPECT_TRUE(window().busy);
    ui.answerNext();
    EXPECT_EQ(ui.questions.size(), 2U);
    EXPECT_TRUE(coordination.restoreRunning);
    // A larger limit than for a read, since the restore may send and read back several times
    // before it ends.
    run(motor, 3000);
    EXPECT_FALSE(window().busy);
    EXPECT_EQ(window().status, c.status);
    EXPECT_EQ(window().rows.size(), c.rows);
    EXPECT_EQ(motor.saves, c.saves);
    EXPECT_TRUE(ui.messages.empty()); // the window says it, not a box
    EXPECT_EQ(ui.dialogsUp(), 1U);
}

// With one lost write the repeat gets through: no row is left and the save goes out twice. With
// 100 the row for K5 stays and nothing is saved.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CompareRestore,
    ::testing::Values(WindowRestoreCase{"Saved", 1, std::string(MotorComparison::kRestoreSaved), 0, 2},
                      WindowRestoreCase{"Differs", 100, std::string(MotorComparison::kRestoreDiffers), 1, 0}),
    rowName);

TEST_F(CompareTest, CancelEndsTheReadAndShowsNothing)
{
    connect(MotorType::Direct);
    page.onCompareWithDefaults();
    // Ten ticks bring out the request for the parameters, and 20 of the 99 lines arrive. The
    // cancel therefore meets a read that is half done.
    ticks(page, 10);
    reply(listing(20, 0));
    ticks(page, 2);
    EXPECT_TRUE(page.comparison().reading());
    page.onCompareCancel();
    transcript.clear();
    // The cancel takes effect by the next tick at the latest.
    page.tick();
    EXPECT_FALSE(page.comparison().reading());
    EXPECT_EQ(page.controls().status, MotorComparison::kCancelled);
    // An unfinished listing is normally asked for again. A long quiet stretch shows that the
    // cancelled read has left nothing running that would do so, and that no window opens late.
    ticks(page, 60);
    EXPECT_FALSE(asksForAListing());
    EXPECT_TRUE(ui.comparisons.empty());
}

TEST_F(CompareTest, ALostPortEndsTheReadWithThePagesMessage)
{
    connect(MotorType::Direct);
    page.onCompareWithDefaults();
    ticks(page, 10);
    reply(listing(30, 0));
    ticks(page, 2);
    device.hangUp();
    drain();
    ticks(page, 3);
    EXPECT_FALSE(page.comparison().reading());
    // The words "nothing compared" belong to this read; a backup or a restore that loses the port
    // names its own result in the same place. Neither a window nor a box may appear.
    EXPECT_EQ(page.controls().status,
              "COM Port lost: device hung up; reading the motor stopped, nothing compared (OPEN COM to reconnect)");
    EXPECT_TRUE(ui.comparisons.empty());
    EXPECT_TRUE(ui.messages.empty());
}

} // namespace
} // namespace servotrim::testing
