// SPDX-License-Identifier: Apache-2.0
// The command line under faults of the line, the motor, the files and the
// operator: a 0 exit code must mean it happened.
#include "link/PosixSerialDevice.h"
#include "tests/integration/CliFixture.h"
#include "tests/support/CaseName.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool isListingLine(const std::string& line)
{
    const bool form = line.rfind("@K", 0) == 0 || line.rfind("PN", 0) == 0 || line.rfind("ZL", 0) == 0;
    return form && line.size() >= 2 && line.back() == '\r' && line.find(".1=") != std::string::npos;
}

// The value a backup file holds for one line ("@K66", "PN1").
std::string valueIn(const std::string& file, const std::string& key)
{
    const auto at = file.find(key + ".1=");
    if (at == std::string::npos)
        return {};
    const auto start = at + key.size() + 3;
    return file.substr(start, file.find('\r', start) - start);
}

// A backup of a fresh Direct motor, made once, with K5 changed to 7.
class CliFaults : public Cli {
protected:
    std::string backupOf(LiveMotor& motor, const std::string& name)
    {
        const CliRun r = run(motor.port() + "backup '" + file(name) + "'");
        EXPECT_EQ(r.code, 0) << errors();
        return readFile(file(name));
    }

    std::string changedBackup(LiveMotor& motor)
    {
        std::string text = backupOf(motor, "backup.txt");
        const std::string k5 = "@K5.1=" + valueIn(text, "@K5") + "\r";
        text.replace(text.find(k5), k5.size(), "@K5.1=7\r");
        dir.write("changed.txt", text);
        return file("changed.txt");
    }
};

struct LineFaultCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const LineFaultCase& c, std::ostream* os) { *os << c.name; }

class BackupOnAFaultyLine : public Cli, public ::testing::WithParamInterface<LineFaultCase> {};

// Junk, over-long and late lines never reach the file, and the tool can
// restore its own backup afterwards.
TEST_P(BackupOnAFaultyLine, HoldsTheListingAndNothingElse)
{
    auto args = GetParam().args;
    args.insert(args.begin(), {"--type", "direct"});
    Motor motor(args);
    const CliRun backup = run(motor.port() + "backup '" + file("b.txt") + "'");
    ASSERT_EQ(backup.code, 0) << errors();
    const auto lines = linesOf(readFile(file("b.txt")));
    EXPECT_EQ(lines.size(), 99u + 64u);
    for (const auto& line : lines)
        EXPECT_TRUE(isListingLine(line)) << line;
    EXPECT_EQ(run(motor.port() + "restore '" + file("b.txt") + "'").code, 0) << errors();
}

INSTANTIATE_TEST_SUITE_P(Table, BackupOnAFaultyLine,
                         ::testing::Values(LineFaultCase{"Noise", {"--noise", "40"}},
                                           LineFaultCase{"OverLongLines", {"--overlong", "300"}},
                                           LineFaultCase{"LateAnswers", {"--delay", "300"}}),
                         rowName);

// The echo-off bit is ours: the file keeps the motor's own K66, and a restore
// leaves the next motor with the file's K66, saved.
TEST_F(CliFaults, K66TravelsAsTheOperatorSetIt)
{
    LiveMotor first;
    ASSERT_TRUE(first.started());
    const int own = first.engine([](sim::MotorEngine& m) { return m.param(66); });
    const std::string backup = backupOf(first, "b.txt");
    EXPECT_EQ(valueIn(backup, "@K66"), std::to_string(own));

    LiveMotor second;
    ASSERT_EQ(run(second.port() + "set K66=2").code, 0) << errors();
    ASSERT_EQ(run(second.port() + "restore '" + file("b.txt") + "'").code, 0) << errors();
    second.engine([&](sim::MotorEngine& m) {
        EXPECT_EQ(m.param(66), own);
        EXPECT_EQ(m.stored().params[66], own);
    });
}

TEST_F(CliFaults, ARestoreTheMotorRefusedFailsItsVerify)
{
    LiveMotor source;
    const std::string changed = changedBackup(source);
    sim::EngineOptions strict;
    strict.strictAccess = true;
    strict.unlockCode = 1234;
    LiveMotor motor(strict);
    const CliRun r = run(motor.port() + "restore '" + changed + "'");
    EXPECT_EQ(r.code, 6) << errors();
    EXPECT_NE(errors().find("K5: motor "), std::string::npos) << errors();
}

TEST_F(CliFaults, ARestoreIntoAMotorThatFallsSilentTimesOut)
{
    LiveMotor motor;
    const std::string changed = changedBackup(motor);
    motor.clear();
    const pid_t cli = start(motor.port() + "restore '" + changed + "'");
    ASSERT_TRUE(waitUntil([&] { return motor.count("@K30.1=") > 0; }));
    motor.silence();
    EXPECT_EQ(finish(cli).code, 5) << errors();
    EXPECT_NE(errors().find("stopped answering"), std::string::npos) << errors();
}

struct BadFileCase {
    const char* name;
    std::string bytes;
    const char* says;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class RestoreOfABadFile : public Cli, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(RestoreOfABadFile, SendsNothingAndExits7)
{
    LiveMotor motor;
    dir.write("bad.txt", GetParam().bytes);
    const CliRun r = run(motor.port() + "restore '" + file("bad.txt") + "'");
    EXPECT_EQ(r.code, 7) << errors();
    EXPECT_NE(errors().find(GetParam().says), std::string::npos) << errors();
    EXPECT_EQ(motor.count("$.1"), 0);
    for (const auto& line : motor.received())
        EXPECT_FALSE(line.rfind("@K", 0) == 0 || line.rfind("PN", 0) == 0 || line.rfind("ELF", 1) == 0) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, RestoreOfABadFile,
                         ::testing::Values(BadFileCase{"Empty", "",
                                                       "is no backup file: the file holds no parameter or point lines"},
                                           BadFileCase{"Binary",
                                                       std::string("\x7f"
                                                                   "ELF\x02\x01\x01\0\0\0\r\n",
                                                                   12),
                                                       "is no backup file: line 1: not a parameter or point line"},
                                           BadFileCase{"Unrelated", "@K5.1=7\r\nshopping list\r\n@K6.1=1\r\n",
                                                       "is no backup file: line 2: not a parameter or point line"}),
                         rowName);

TEST_F(CliFaults, APointSaveThatWroteNothingFails)
{
    LiveMotor motor;
    fs::create_directories(dir.path() / "a folder");
    EXPECT_EQ(run(motor.port() + "points save '" + file("a folder") + "'").code, 7) << errors();

    motor.clear();
    const pid_t cli = start(motor.port() + "points save '" + file("p.txt") + "'");
    ASSERT_TRUE(waitUntil([&] { return motor.count("?1000") > 0; }));
    motor.hangUp();
    EXPECT_EQ(finish(cli).code, 8) << errors();
    EXPECT_FALSE(fs::exists(file("p.txt")));
}

struct HangUpCase {
    const char* name;
    const char* args;
    const char* after; // the motor hangs up once it received a line beginning so
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class PortLost : public Cli, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(PortLost, ExitsWithCode8)
{
    // Answers late enough that the hang-up comes before the answer to the line it follows.
    sim::EngineOptions slow;
    slow.replyDelayMs = 200;
    LiveMotor motor(slow);
    dir.write("points.txt", "PN1.1=0,5000,100\r\nZL1.1=100,100,100,30\r\n");
    const pid_t cli = start(motor.port() + GetParam().args);
    ASSERT_TRUE(waitUntil([&] { return motor.count(GetParam().after) > 0; }));
    motor.hangUp();
    EXPECT_EQ(finish(cli).code, 8) << errors();
    EXPECT_NE(errors().find("lost"), std::string::npos) << errors();
}

INSTANTIATE_TEST_SUITE_P(Table, PortLost,
                         ::testing::Values(HangUpCase{"Identify", "identify", "K66.1"},
                                           HangUpCase{"Get", "get K20", "K20.1"},
                                           HangUpCase{"Set", "set K6=55", "K6.1=55"},
                                           HangUpCase{"PointsLoad", "points load {dir}/points.txt", "PN1.1="}),
                         rowName);

class ReadOnlyCommand : public Cli, public ::testing::WithParamInterface<const char*> {};

// Reading writes no flash: the motor is left locked, with its echo as it
// was, and has received no save.
TEST_P(ReadOnlyCommand, SavesNothingAndLeavesTheMotorAsItWas)
{
    LiveMotor motor;
    dir.write("listing.txt", "@K5.1=7\r\n");
    const int code = run(motor.port() + GetParam()).code;
    ASSERT_TRUE(code == 0 || code == 1) << errors(); // diff: 1 when there are differences
    EXPECT_EQ(motor.count("$.1"), 0);
    motor.engine([](sim::MotorEngine& m) {
        EXPECT_TRUE(m.echoOn());
        EXPECT_EQ(m.accessLevel(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyCommand,
                         ::testing::Values("identify", "get K6", "backup {dir}/b.txt", "points save {dir}/p.txt",
                                           "diff {dir}/listing.txt", "restore --dry-run {dir}/listing.txt"),
                         [](const auto& tc) {
                             std::string name;
                             for (const char c : std::string(tc.param).substr(0, std::string(tc.param).find(" {")))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

struct SignalCase {
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "signal " << c.signal; }

class Interrupted : public CliFaults, public ::testing::WithParamInterface<SignalCase> {};

// A stop request ends the restore between two lines, then the exit sequence
// locks the motor and gives its echo back; nothing is saved; the program then
// ends by the signal itself, so a shell loop over motors stops too.
TEST_P(Interrupted, RestoreStopsAndLeavesTheMotorLocked)
{
    LiveMotor motor;
    const std::string changed = changedBackup(motor);
    motor.clear();
    const pid_t cli = start("--quiet " + motor.port() + "restore '" + changed + "'");
    ASSERT_TRUE(waitUntil([&] { return motor.count("@K40.1=") > 0; }));
    ::kill(cli, GetParam().signal);
    const CliRun r = finish(cli);
    EXPECT_EQ(r.code, -1) << errors();
    EXPECT_EQ(r.signal, GetParam().signal) << errors();
    EXPECT_NE(errors().find("restore interrupted after "), std::string::npos) << errors();
    EXPECT_NE(errors().find(" of 163 lines; nothing saved"), std::string::npos) << errors();
    EXPECT_EQ(motor.count("$.1"), 0);
    motor.engine([](sim::MotorEngine& m) {
        EXPECT_TRUE(m.echoOn());
        EXPECT_EQ(m.accessLevel(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Table, Interrupted,
                         ::testing::Values(SignalCase{SIGINT}, SignalCase{SIGTERM}, SignalCase{SIGHUP}),
                         [](const auto& tc) { return "Signal" + std::to_string(tc.param.signal); });

// Ctrl-C in a terminal reaches the shell and the command alike: bash goes on
// with its loop after a command that exited, and stops after one that the
// signal ended. So the command ends by the signal, once the motor is safe.
TEST_F(CliFaults, CtrlCStopsAShellLoopOverMotors)
{
    LiveMotor motor;
    const std::string loop = "for i in 1 2 3; do " + std::string(SERVOTRIM_CLI_PATH) + " --quiet --data-dir '" +
                             dir.path().string() + "' " + motor.port() + "backup - >/dev/null; done";
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::setpgid(0, 0);
        ::execl("/bin/bash", "bash", "-c", loop.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(shell, shell);
    ASSERT_TRUE(waitUntil([&] { return motor.count("?90.1") > 0; }));
    ::kill(-shell, SIGINT); // as the terminal does: the whole foreground group
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(motor.count("?90.1"), 1); // no second backup began
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.accessLevel(), 0); });
}

TEST_F(CliFaults, APortAnotherProgramHoldsIsRefused)
{
    LiveMotor motor;
    PosixSerialDevice other;
    ASSERT_TRUE(other.open(motor.path(), 38400)) << other.lastError();
    EXPECT_EQ(run(motor.port() + "identify").code, 3) << errors();
    EXPECT_NE(errors().find("port in use by another program"), std::string::npos) << errors();
}

// A Pulse backup would turn a Direct motor into a Pulse one.
TEST_F(CliFaults, AnotherControlTypeNeedsForce)
{
    LiveMotor motor;
    dir.write("pulse.txt", "@K5.1=7\r\n@K91.1=0\r\n");
    EXPECT_EQ(run(motor.port() + "restore " + file("pulse.txt")).code, 1) << errors();
    EXPECT_NE(errors().find("file K91=0, motor K91=2"), std::string::npos) << errors();
    EXPECT_EQ(motor.count("@K"), 0);
    EXPECT_EQ(run(motor.port() + "restore --force " + file("pulse.txt")).code, 0) << errors();
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.param(91), 0); });
}

TEST_F(CliFaults, APointFileWithLfLineEndsIsLoaded)
{
    LiveMotor motor;
    dir.write("points.txt", "PN1.1=0,5000,100\nZL1.1=100,100,100,30\n");
    ASSERT_EQ(run(motor.port() + "points load " + file("points.txt")).code, 0) << errors();
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.point(1).position, 5000); });
}

// A point file reaches the motor only when it is all the motor's own point
// lines: otherwise nothing at all is sent (before or after identification)
// and the exit code is 7.
struct BadPointFileCase {
    const char* name;
    std::string content;
    std::string says;
};

void PrintTo(const BadPointFileCase& c, std::ostream* os) { *os << c.name; }

class BadPointFile : public Cli, public ::testing::WithParamInterface<BadPointFileCase> {};

TEST_P(BadPointFile, SendsNothingAndExits7)
{
    sim::EngineOptions io;
    io.controlType = sim::kIo;
    LiveMotor motor(io);
    std::vector<std::string> received;
    motor.engine([&](sim::MotorEngine& m) {
        m.onLine = [&received](bool out, std::string_view line) {
            if (!out)
                received.emplace_back(line);
        };
    });
    dir.write("points.txt", GetParam().content);
    const CliRun r = run(motor.port() + "points load " + file("points.txt"));
    EXPECT_EQ(r.code, 7) << errors();
    EXPECT_NE(errors().find(GetParam().says), std::string::npos) << errors();
    motor.engine([&](sim::MotorEngine& m) {
        m.onLine = nullptr;
        EXPECT_EQ(m.point(1).position, 2000);
        EXPECT_EQ(m.motion().currentPosition(), 0);
    });
    for (const auto& line : received) {
        EXPECT_FALSE(line.starts_with("^") || line.starts_with("PN") || line.starts_with("ZL") || line == "$.1")
            << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPointFile,
    ::testing::Values(BadPointFileCase{"StartsPointOne", "^1.1\r\n", "line 1: not a point line"},
                      BadPointFileCase{"Junk", std::string("\x01\x7f\xff junk \r\n\x02", 13),
                                       "line 1: not a point line"},
                      BadPointFileCase{"ABackup", "@K1.1=2\r\nPN0.1=0,0,0\r\n", "line 1: not a point line"},
                      // Known only once the motor is identified: an IO motor has points 0..7.
                      BadPointFileCase{"PointBeyondTheType", "PN1.1=0,3000,100\r\nPN9.1=0,100,50\r\n",
                                       "line 2: point 9 is beyond the 8 points"}),
    rowName);

// The command line reads any K1..K99, whatever the window's show table and
// whether or not description documents are at hand, and says nothing else.
TEST_F(CliFaults, ReadsAndWritesAnyParameterQuietly)
{
    sim::EngineOptions pulse;
    pulse.controlType = sim::kPulse;
    LiveMotor motor(pulse);
    const CliRun get = run(motor.port() + "get K20 K99");
    ASSERT_EQ(get.code, 0) << errors();
    motor.engine([&](sim::MotorEngine& m) {
        EXPECT_EQ(get.out, "K20=" + std::to_string(m.param(20)) + "\nK99=" + std::to_string(m.param(99)) + "\n");
    });
    EXPECT_EQ(run(motor.port() + "set K20=3").code, 0) << errors();
    EXPECT_EQ(errors(), "");
}

// A build tree or an unpacked folder carries its own set/: its access codes
// are the ones used.
TEST_F(CliFaults, FindsItsDataBesideItself)
{
    const fs::path folder = dir.path() / "tool";
    fs::create_directories(folder / "set");
    fs::copy_file(SERVOTRIM_CLI_PATH, folder / "servotrim-cli");
    dir.write("tool/set/AccessCodes.set", "1234\n358\n");
    sim::EngineOptions strict;
    strict.strictAccess = true;
    strict.unlockCode = 1234;
    LiveMotor motor(strict);
    const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() + "' '" +
                                (folder / "servotrim-cli").string() + "' " + motor.port() + "set K5=7 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    motor.engine([](sim::MotorEngine& m) { EXPECT_EQ(m.param(5), 7); });
}

} // namespace
} // namespace servotrim::testing
