// SPDX-License-Identifier: Apache-2.0
#include "tests/integration/CliFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/Pty.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace servotrim::testing {
namespace {

// Each test runs the command-line program as a child process and judges it by its exit code,
// standard output, standard error and, where a motor can be inspected, by what reached that motor.
// The motor comes in three forms: --simulate within a single run, a Motor child process that
// outlives several runs, or a LiveMotor in the test process whose received lines and engine state
// can be read. Runs within a test share one folder, and each overwrites stderr.txt, so errors()
// speaks of the latest run and has to be read before the next one starts. Tests of single features
// come first, then a table of failing command lines.
TEST_F(Cli, ListsPortsAndIdentifiesTheVirtualMotor)
{
    const CliRun ports = run("--simulate=io --json ports");
    EXPECT_EQ(ports.code, 0) << errors();
    const auto listed = nlohmann::json::parse(ports.out);
    // The assertion has to stop the test here, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_TRUE(listed.is_array() && !listed.empty()) << ports.out;
    // The virtual motor first; fields it has no value for are null.
    EXPECT_EQ(listed[0]["description"], "virtual TQ8 motor (io)");
    EXPECT_EQ(listed[0]["device"], listed[0]["path"]);
    // contains() comes first in the condition because operator[] on a const JSON object must not
    // be given a missing key. It also tells a field that is present and null from one that was
    // left out.
    for (const char* unknown : {"usbId", "serialNumber", "manufacturer"})
        EXPECT_TRUE(listed[0].contains(unknown) && listed[0][unknown].is_null()) << unknown;

    const CliRun id = run("--simulate=io --json identify");
    EXPECT_EQ(id.code, 0) << errors();
    const auto identity = nlohmann::json::parse(id.out);
    EXPECT_EQ(identity["type"], "io");
    EXPECT_EQ(identity["motorType"], 1);
    EXPECT_EQ(identity["serial"], "10002345"); // without the '#'
    EXPECT_EQ(identity["id"], "TQ8V2.10b #10002345");
    EXPECT_EQ(identity["baud"], 38400);
    // Which files it uses, for an operator who wonders where the codes came from.
    EXPECT_EQ(identity["dataFolder"], dir.path().string());
    // rfind(prefix, 0) == 0 means "starts with", so the field may carry more text after the path
    // of the codes file.
    EXPECT_EQ(identity["accessCodes"].get<std::string>().rfind((dir.path() / "set/AccessCodes.set").string(), 0), 0u)
        << identity["accessCodes"];
}

TEST_F(Cli, BacksUpAndRestoresWithATrace)
{
    // The space in the name is deliberate. The command line passes through /bin/sh, so the path
    // needs the single quotes put around it below, or it would arrive as two arguments.
    const std::string file = (dir.path() / "all data.txt").string();
    const std::string trace = (dir.path() / "trace.txt").string();
    const CliRun backup = run("--simulate=direct --trace '" + trace + "' backup '" + file + "'");
    ASSERT_EQ(backup.code, 0) << errors();
    const std::string saved = readFile(file);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 99 + 64); // parameters and 32 points
    EXPECT_NE(saved.find("ZL31.1="), std::string::npos);
    EXPECT_EQ(readFile(trace).find("6049"), std::string::npos); // the access code is masked

    const CliRun restore = run("--simulate=direct restore '" + file + "'");
    EXPECT_EQ(restore.code, 0) << errors();
}

TEST_F(Cli, SetsAndGetsAParameterAndCarriesThePoints)
{
    // This motor lives in its own process until the end of the test, so the value one run sets is
    // still there when the next run reads it. port() ends with a space, which lets a command be
    // appended directly.
    Motor motor({"--type", "direct"});
    const CliRun set = run(motor.port() + "set K6 55");
    ASSERT_EQ(set.code, 0) << errors();
    const CliRun get = run(motor.port() + "--json get K6");
    EXPECT_EQ(get.code, 0) << errors();
    // Compared as raw text and not as parsed JSON, so spacing and the final newline are part of
    // what is checked.
    EXPECT_EQ(get.out, "{\"K6\":55}\n");

    const std::string file = (dir.path() / "points.txt").string();
    const CliRun save = run(motor.port() + "points save '" + file + "'");
    ASSERT_EQ(save.code, 0) << errors();
    const std::string points = readFile(file);
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 64); // 32 points, two lines each

    // A second motor that has not received the points, so the load starts from a state the first
    // motor did not influence.
    Motor fresh({"--type", "direct"});
    EXPECT_EQ(run(fresh.port() + "points load '" + file + "'").code, 0) << errors();
    const CliRun again = run(fresh.port() + "get K6"); // the points file carries no parameters
    EXPECT_EQ(again.code, 0) << errors();
}

// A motor whose write code differs from ours refuses the write: the read-back
// finds the old value, nothing is restarted, and the exit code says so.
TEST_F(Cli, ARefusedWriteFailsItsVerify)
{
    Motor motor({"--type", "direct", "--strict-access", "--unlock-code", "1234"});
    const CliRun set = run(motor.port() + "set K5 7");
    EXPECT_EQ(set.code, 6) << errors();
    // The expected text stops before the value read back, since that is whatever K5 held before
    // the refused write.
    EXPECT_NE(errors().find("K5: set 7, reads back"), std::string::npos) << errors();
}

// What a restore would change, before and after it, in text and JSON.
TEST_F(Cli, DiffAndDryRunShowWhatARestoreWouldChange)
{
    LiveMotor motor;
    ASSERT_EQ(run(motor.port() + "backup {dir}/b.txt").code, 0) << errors();
    // Asking the engine for the value keeps the test independent of the motor's default for K6;
    // the expected texts below are all built from it.
    const int k6 = motor.engine([](sim::MotorEngine& m) { return m.param(6); });
    std::string text = readFile(file("b.txt"));
    // The carriage return is part of the search, so the whole value is matched and not just its
    // first digits. With K6 at 5, "@K6.1=5\r" becomes "@K6.1=6\r". If the line were missing,
    // find() would give npos and replace() would throw std::out_of_range, failing the test instead
    // of going on with an unchanged file.
    const std::string line = "@K6.1=" + std::to_string(k6) + "\r";
    text.replace(text.find(line), line.size(), "@K6.1=" + std::to_string(k6 + 1) + "\r");
    dir.write("b.txt", text);
    const std::string change = "K6: motor " + std::to_string(k6) + ", file " + std::to_string(k6 + 1) + "\n";

    EXPECT_EQ(run(motor.port() + "diff {dir}/b.txt").out, change);
    // Drops the lines of the backup and the diff, so the count below covers the dry run alone.
    motor.clear();
    const CliRun dry = run(motor.port() + "restore --dry-run {dir}/b.txt");
    EXPECT_EQ(dry.code, 1) << errors();
    EXPECT_EQ(dry.out, change);
    // "@K" is how a parameter assignment starts in the backup file; no such line may reach the
    // motor in a dry run.
    EXPECT_EQ(motor.count("@K"), 0);
    const CliRun json = run(motor.port() + "--json diff {dir}/b.txt");
    EXPECT_EQ(json.code, 1);
    const auto result = nlohmann::json::parse(json.out);
    EXPECT_EQ(result["differences"], nlohmann::json::parse("[{\"line\":\"K6\",\"motor\":" + std::to_string(k6) +
                                                           ",\"file\":" + std::to_string(k6 + 1) + "}]"));
    // The rows hold both values as strings, while "differences" holds them as numbers. JSON
    // comparison treats 5 and "5" as different, so the quotes here matter.
    EXPECT_EQ(result["rows"],
              nlohmann::json::parse("[{\"item\":\"K6\",\"title\":null,\"a\":\"" + std::to_string(k6) + "\",\"b\":\"" +
                                    std::to_string(k6 + 1) + "\",\"kind\":\"differs\"}]"));

    // The real restore writes the edited value, so the same diff that ended with 1 before now ends
    // with 0.
    ASSERT_EQ(run(motor.port() + "restore {dir}/b.txt").code, 0) << errors();
    const CliRun after = run(motor.port() + "diff {dir}/b.txt");
    EXPECT_EQ(after.code, 0) << errors();
    EXPECT_EQ(after.out, "no differences\n");
}

// One unlock, one save, one restart for all values; negative values either way.
TEST_F(Cli, SetsSeveralValuesInOneRun)
{
    LiveMotor motor;
    // K3=-5 does not begin with a dash and needs no help; a bare -3 does, so "--" ends the options
    // before it.
    ASSERT_EQ(run(motor.port() + "set K3=-5 K22=1 -- K7 -3").code, 0) << errors();
    EXPECT_EQ(motor.count("|4.1"), 1);
    const CliRun get = run(motor.port() + "--json get K3 K22 K7");
    ASSERT_EQ(get.code, 0) << errors();
    // Parsed objects compare without regard to key order, so this checks values only; the order of
    // keys has its own test below.
    EXPECT_EQ(nlohmann::json::parse(get.out), nlohmann::json::parse(R"({"K3":-5,"K22":1,"K7":-3})"));
}

TEST_F(Cli, FindsTheMotorsRateByItself)
{
    sim::EngineOptions options;
    // Differs from the 38400 the simulated motor reports in the first test, so that rate cannot
    // satisfy the check by chance.
    options.baud = 57600;
    LiveMotor motor(options);
    const CliRun id = run(motor.port() + "--baud auto --json identify");
    ASSERT_EQ(id.code, 0) << errors();
    EXPECT_EQ(nlohmann::json::parse(id.out)["baud"], 57600);
}

TEST_F(Cli, ReadsAndWritesStandardInputAndOutput)
{
    LiveMotor motor;
    const CliRun backup = run(motor.port() + "backup -");
    ASSERT_EQ(backup.code, 0) << errors();
    // The exact count also shows that nothing but the backup went to standard output: one extra
    // message line would make it 164.
    EXPECT_EQ(std::count(backup.out.begin(), backup.out.end(), '\n'), 99 + 64);
    // The copy is needed because the next run redirects its own output to stdout.txt, and the
    // shell empties that file before the program starts.
    dir.write("b.txt", backup.out);
    EXPECT_EQ(run(motor.port() + "restore - < {dir}/b.txt").code, 0) << errors();
}

// What a point file would change, before anything is sent.
TEST_F(Cli, PointsDiffAndDryRunShowWhatALoadWouldChange)
{
    LiveMotor motor;
    // Only PN1 departs from what the motor holds. ZL1 and PN2 repeat its values, PN2 with a
    // leading zero, so a diff that compared text instead of numbers would print a second line.
    dir.write("p.txt", "PN1.1=0,2500,500\r\nZL1.1=100,100,100,30\r\nPN2.1=0,06000,500\r\n");
    motor.clear();
    const CliRun diff = run(motor.port() + "points diff {dir}/p.txt");
    EXPECT_EQ(diff.code, 1) << errors();
    EXPECT_EQ(diff.out, "PN1: motor 0,2000,500, file 0,2500,500\n"); // 06000 is 6000
    const CliRun dry = run(motor.port() + "--json points load --dry-run {dir}/p.txt");
    EXPECT_EQ(dry.code, 1) << errors();
    EXPECT_EQ(nlohmann::json::parse(dry.out)["differences"][0]["file"], nlohmann::json::parse("[0,2500,500]"));
    EXPECT_EQ(motor.count("PN"), 0);
    EXPECT_EQ(motor.count("$.1"), 0);
    // Reads the engine directly: the position is still 2000, not the 2500 of the file.
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.point(1).position, 2000); });
}

// Results are checked all the way out: a full disk under standard output is
// a file error, not a success with an empty file.
TEST_F(Cli, AResultThatCannotBeWrittenIsAFileError)
{
    LiveMotor motor;
    for (const char* command : {"backup -", "points save -", "--json identify", "get K6"}) {
        // /dev/full fails each write with "no space left". Buffered output may meet that error as
        // late as the final flush, so short results such as "get K6" are tried as well as long
        // ones. The output bypasses stdout.txt here, so r.out says nothing about this run, and the
        // checks use the exit code and standard error.
        const CliRun r = run(motor.port() + command, "/dev/full");
        EXPECT_EQ(r.code, 7) << command << ": " << errors();
        EXPECT_NE(errors().find("standard output cannot be written"), std::string::npos) << command;
    }
}

// JSON keys of parameters in numeric order; a file name that is no UTF-8
// comes out with its bad bytes replaced instead of ending the program.
TEST_F(Cli, JsonKeepsNumericOrderAndSurvivesAnyFileName)
{
    LiveMotor motor;
    const CliRun get = run(motor.port() + "--json get K10 K2 K1");
    ASSERT_EQ(get.code, 0) << errors();
    // Position 1 is directly after the opening brace, so K1 is the first key although it was asked
    // for last. Sorting the names as text would put K10 before K2, which the next check rules out.
    EXPECT_EQ(get.out.find("\"K1\""), 1U) << get.out;
    EXPECT_LT(get.out.find("\"K2\""), get.out.find("\"K10\"")) << get.out;
    // In UTF-8 the byte 0xE4 opens a three-byte sequence, and the "." after it cannot continue
    // one, so the name is invalid. nlohmann's dump() throws on such text by default.
    const std::string latin1 = std::string("backup-") + static_cast<char>(0xE4) + ".txt";
    const CliRun backup = run(motor.port() + "--json backup '{dir}/" + latin1 + "'");
    EXPECT_EQ(backup.code, 0) << errors();
    EXPECT_TRUE(nlohmann::json::accept(backup.out)) << backup.out;
}

// One identification, the operations in order, one exit sequence.
TEST_F(Cli, BatchRunsItsOperationsOnOneConnection)
{
    LiveMotor motor;
    dir.write("ops.txt", "# nightly check\n"
                         "get K6\n"
                         "\n"
                         "set K6=57\n"
                         "get K6 K1\n"
                         "backup '{dir}/all data.txt'\n"
                         "diff '{dir}/all data.txt'\n"
                         "points save {dir}/p.txt\n");
    std::string ops = readFile(file("ops.txt"));
    // start() fills in "{dir}" in its arguments but not inside files, so the batch file needs the
    // same replacement before it is used.
    for (auto at = ops.find("{dir}"); at != std::string::npos; at = ops.find("{dir}"))
        ops.replace(at, 5, dir.path().string());
    dir.write("ops.txt", ops);
    const CliRun r = run(motor.port() + "--json batch {dir}/ops.txt");
    ASSERT_EQ(r.code, 0) << errors();
    std::vector<nlohmann::json> results;
    std::istringstream lines(r.out);
    // With --json the batch prints one JSON document per line, in the order of the operations.
    for (std::string line; std::getline(lines, line);)
        results.push_back(nlohmann::json::parse(line));
    // Eight lines in the file give six results, because the comment and the blank line produce
    // none. Index 1 is therefore the set, 2 the get after it and 4 the diff.
    ASSERT_EQ(results.size(), 6U) << r.out;
    EXPECT_EQ(results[1], nlohmann::json::parse(R"({"K6":57})"));
    EXPECT_EQ(results[2]["K6"], 57);
    // Empty because the backup was taken after the set, so the file already holds K6=57.
    EXPECT_EQ(results[4]["differences"], nlohmann::json::array());
    EXPECT_EQ(results[4]["rows"], nlohmann::json::array());
    EXPECT_EQ(motor.count("?85.1"), 2); // one identification, its identity read twice alike
    EXPECT_EQ(motor.count("|4.1"), 1);  // the set's restart; the exit saves once more
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.accessLevel(), 0); });
    EXPECT_TRUE(std::filesystem::exists(file("p.txt")));
}

// The first failure stops the batch (its code is the exit code); with
// --keep-going the rest still runs. A bad line stops it before the port opens.
TEST_F(Cli, BatchStopsAtTheFirstFailureUnlessToldToGoOn)
{
    LiveMotor motor;
    std::string backup = (dir.path() / "b.txt").string();
    ASSERT_EQ(run(motor.port() + "backup " + backup).code, 0) << errors();
    std::string text = readFile(backup);
    // This one changed value is enough to make the restore of other.txt end with 1, which supplies
    // the failing first operation. Both strings are 8 characters long, so the rest of the file
    // stays in place.
    text.replace(text.find("@K91.1=2"), 8, "@K91.1=1");
    dir.write("other.txt", text);
    dir.write("ops.txt", "restore " + file("other.txt") + "\nset K6=58\n");
    EXPECT_EQ(run(motor.port() + "batch " + file("ops.txt")).code, 1) << errors();
    // Still not 58, which shows that the set on the second line did not run.
    motor.engine([](sim::MotorEngine& m) { EXPECT_NE(m.param(6), 58); });
    // The same file again: the exit code is still that of the failed restore, but K6 now becomes
    // 58.
    EXPECT_EQ(run(motor.port() + "batch --keep-going " + file("ops.txt")).code, 1) << errors();
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.param(6), 58); });

    // Forgets the identifications of the earlier runs, so a count of zero below means the bad
    // batch sent none, even though its first line was valid.
    motor.clear();
    dir.write("bad.txt", "get K6\nfrobnicate\n");
    const CliRun bad = run(motor.port() + "batch " + file("bad.txt"));
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(errors().find("batch line 2: unknown operation 'frobnicate'"), std::string::npos) << errors();
    EXPECT_EQ(motor.count("?85.1"), 0);
}

TEST_F(Cli, ErrorsAndVersionForScripts)
{
    // With --json a failure is also reported on standard output, as an object whose "code" repeats
    // the exit code, so a script can parse the output in either case.
    const CliRun lost = run("--json --port /nonexistent/ttyUSB9 identify");
    EXPECT_EQ(lost.code, 3);
    const auto error = nlohmann::json::parse(lost.out);
    EXPECT_EQ(error["code"], 3);
    EXPECT_NE(error["error"].get<std::string>().find("/nonexistent/ttyUSB9"), std::string::npos) << lost.out;

    const CliRun usage = run("--json --simulate get K100");
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(nlohmann::json::parse(usage.out)["code"], 2);

    const CliRun version = run("--version");
    EXPECT_EQ(version.code, 0);
    // Checks just the beginning, so a new version number does not break the test.
    EXPECT_EQ(version.out.rfind("servotrim-cli ", 0), 0u) << version.out;
}

// One row of the table: the arguments, the exit code they must lead to, and a piece of text that
// standard error must contain.
struct FailureCase {
    const char* name;
    const char* args; // "{pty}" stands for a port nobody answers on
    int code;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing row would be printed as the raw bytes of its pointers.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Cli already derives from ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CliFailure : public Cli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailure, EndsWithItsOwnCodeAndSaysWhy)
{
    const auto& c = GetParam();
    // Must outlive the run below, since the terminal has to stay open while the command waits for
    // an answer that nobody writes. It is created for every row, including those without "{pty}".
    PtyPair silent;
    std::string args = c.args;
    if (const auto at = args.find("{pty}"); at != std::string::npos)
        args.replace(at, 5, silent.slavePath());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, c.code) << errors();
    EXPECT_NE(errors().find(c.says), std::string::npos) << errors();
}

// The rows run from usage errors (2) through a port that cannot open (3) and a silent motor (4) to
// file errors (7). Most use --simulate, so a missing port cannot be what fails them.
// DataDirMissing adds a second --data-dir after the one start() puts in front, and the row's
// folder is the one refused. The folder rows need /tmp to exist and /nonexistent not to.
// GoogleTest requires the names that rowName returns to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CliFailure,
    ::testing::Values(
        FailureCase{"NoCommand", "", 2, "no command given"},
        FailureCase{"UnknownCommand", "--simulate frobnicate", 2, "unknown command"},
        FailureCase{"BadBaud", "--baud 1200 identify", 2, "unsupported baud rate"},
        FailureCase{"DataDirMissing", "--data-dir /nonexistent/data --simulate identify", 2, "no such folder"},
        FailureCase{"BackupWithoutFile", "--simulate backup", 2, "FILE is required"},
        FailureCase{"NotAParameter", "--simulate get K100", 2, "is not a parameter"},
        FailureCase{"GetAllWithANumber", "--simulate get --all K1", 2, "get --all takes no K<n>"},
        FailureCase{"CsvWithoutAll", "--simulate get --csv K1", 2, "only get --all takes --csv"},
        FailureCase{"CsvAndJson", "--simulate --json get --all --csv", 2, "--csv and --json: choose one"},
        FailureCase{"DiffWithoutFile", "--simulate diff", 2, "diff needs FILE, FILE_A FILE_B or --defaults"},
        FailureCase{"DiffDefaultsWithAFile", "--simulate diff --defaults a.txt", 2, "diff --defaults takes no FILE"},
        FailureCase{"DiffSavesToStandardOutput", "--simulate diff --defaults --save -", 2, "--save needs a file"},
        FailureCase{"ValueNotANumber", "--simulate set K6 fast", 2, "'fast' is not a whole number"},
        FailureCase{"PortCannotOpen", "--port /nonexistent/ttyUSB9 identify", 3, "Error1 Open RS232"},
        FailureCase{"NoMotorAnswers", "--port {pty} identify", 4, "no TQ8 motor answered"},
        // Files are checked before the port is opened, in the command line's own words.
        FailureCase{"RestoreFileMissing", "--simulate restore /nonexistent/backup.txt", 7,
                    "cannot read '/nonexistent/backup.txt': no such file"},
        FailureCase{"RestoreOfAFolder", "--simulate restore /tmp", 7, "cannot read '/tmp': it is a folder"},
        FailureCase{"PointsLoadMissing", "--simulate points load /nonexistent/points.txt", 7,
                    "cannot read '/nonexistent/points.txt': no such file"},
        FailureCase{"BackupFolderMissing", "--simulate backup /nonexistent/dir/backup.txt", 7,
                    "cannot write '/nonexistent/dir/backup.txt': no such folder"},
        FailureCase{"BackupIntoAFolder", "--simulate backup /tmp", 7, "cannot write '/tmp': it is a folder"}),
    rowName);

} // namespace
} // namespace servotrim::testing
