#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace servotrim::testing {
namespace {

struct CliRun {
    int code = -1;
    std::string out;
};

// servotrim-cli as a child process; standard error goes to a file of the test.
class Cli : public ::testing::Test {
protected:
    CliRun run(const std::string& args)
    {
        const std::string command = std::string(SERVOTRIM_CLI_PATH) + " --data-dir '" + dir.path().string() + "' " +
                                    args + " 2>'" + (dir.path() / "stderr.txt").string() + "'";
        CliRun result;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return result;
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
            result.out += buffer.data();
        const int status = ::pclose(pipe);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    std::string errors() const { return dir.read("stderr.txt"); }

    TempDir dir;
};

TEST_F(Cli, ListsPortsAndIdentifiesTheVirtualMotor)
{
    const CliRun ports = run("--simulate=io --json ports");
    EXPECT_EQ(ports.code, 0) << errors();
    EXPECT_NE(ports.out.find("\"description\":\"virtual TQ8 motor (io)\""), std::string::npos) << ports.out;

    const CliRun id = run("--simulate=io --json identify");
    EXPECT_EQ(id.code, 0) << errors();
    EXPECT_NE(id.out.find("\"type\":\"IO Type\",\"motorType\":1"), std::string::npos) << id.out;
    EXPECT_NE(id.out.find("\"serial\":\""), std::string::npos) << id.out;
}

TEST_F(Cli, BacksUpAndRestoresWithATrace)
{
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

struct FailureCase {
    const char* name;
    const char* args; // "{pty}" stands for a port nobody answers on
    int code;
    const char* says;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CliFailure : public Cli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailure, EndsWithItsOwnCodeAndSaysWhy)
{
    const auto& c = GetParam();
    PtyPair silent;
    std::string args = c.args;
    if (const auto at = args.find("{pty}"); at != std::string::npos)
        args.replace(at, 5, silent.slavePath());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, c.code) << errors();
    EXPECT_NE(errors().find(c.says), std::string::npos) << errors();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliFailure,
    ::testing::Values(FailureCase{"NoCommand", "", 2, "no command given"},
                      FailureCase{"UnknownCommand", "--simulate frobnicate", 2, "unknown command"},
                      FailureCase{"BadBaud", "--baud 1200 identify", 2, "unsupported baud rate"},
                      FailureCase{"BackupWithoutFile", "--simulate backup", 2, "needs a FILE"},
                      FailureCase{"PortCannotOpen", "--port /nonexistent/ttyUSB9 identify", 3, "Error1 Open RS232"},
                      FailureCase{"NoMotorAnswers", "--port {pty} identify", 4, "no TQ8 motor answered"},
                      FailureCase{"RestoreFileMissing", "--simulate restore /nonexistent/backup.txt", 7,
                                  "Restore File Open Error"},
                      FailureCase{"BackupFolderMissing", "--simulate backup /nonexistent/dir/backup.txt", 7,
                                  "SaveFile.txt Open Error"}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
} // namespace servotrim::testing
