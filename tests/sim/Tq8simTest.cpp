// SPDX-License-Identifier: Apache-2.0
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace servotrim::sim::testing {
namespace {

// Runs the tq8sim program as a child process and checks it from outside, by its output, its exit
// status, its trace and the terminal it offers. A test starts the child, waits for the first line
// where it needs the terminal, and then ends the child to collect its status; the destructor kills
// one that a failed test left running. Shell commands supply the other end of the talk, and the
// socat test is skipped where socat is not installed.
bool haveSocat() { return std::system("command -v socat >/dev/null 2>&1") == 0; }

// tq8sim as a child process: stdout on a pipe, stderr into a file.
class Tq8simProcess {
public:
    Tq8simProcess(std::vector<std::string> args, const std::string& stderrPath)
    {
        int out[2];
        // Without a pipe both members stay at -1, and the destructor then has nothing to kill or
        // close.
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        // The child never returns into the test program: it either becomes tq8sim or leaves
        // through _exit, which skips the exit handlers and buffers copied from the parent. Status
        // 126 means stderr could not be redirected, 127 that execv failed.
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            if (std::FILE* err = std::freopen(stderrPath.c_str(), "w", stderr); !err)
                ::_exit(126);
            ::close(out[0]);
            ::close(out[1]);
            // execv wants writable pointers with a null one at the end. They point into args,
            // which lives until the new program replaces this memory.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(TQ8SIM_PATH));
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TQ8SIM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's copy of the write end closed, a read meets the end of the pipe once
        // the child is gone, and firstLine need not wait out its limit.
        out_ = out[0];
    }

    ~Tq8simProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    // The first line tq8sim prints: the terminal's path.
    std::string firstLine(int timeoutMs = 5000)
    {
        std::string line;
        // The line may arrive in pieces, and the time limit applies to each wait for more, not to
        // the whole call. A limit reached or an early end gives an empty string, even if part of a
        // line was read.
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return {};
            char buffer[256];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return {};
            line.append(buffer, static_cast<std::size_t>(n));
        }
        return line.substr(0, line.find('\n'));
    }

    // Sends SIGTERM and returns the exit status, -1 when it did not end.
    int terminate()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, 0);
        // Keeps the destructor from signalling a process number that has already been waited for
        // and may belong to another process by now.
        pid_ = -1;
        // A child ended by the signal itself also gives -1, so 0 shows that the program caught
        // SIGTERM and left on its own.
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

std::string runCommand(const std::string& command)
{
    // Collects stdout only; a caller that wants stderr too adds 2>&1 to its command. If popen
    // fails the result is empty.
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 512> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
        out.append(buffer.data(), n);
    ::pclose(p);
    return out;
}

// socat, a serial program nobody here wrote, talks to tq8sim through the link.
TEST(Tq8sim, AnswersSocatThroughItsLinkAndTracesWithoutCodes)
{
    if (!haveSocat())
        GTEST_SKIP() << "socat is not installed";
    servotrim::testing::TempDir dir;
    const std::string link = (dir.path() / "motor").string();
    const std::string errPath = (dir.path() / "trace.txt").string();
    // Both forms of an option's value: "--type=plus" and "--link PATH".
    Tq8simProcess sim({"--type=plus", "--link", link, "--trace"}, errPath);
    const std::string pty = sim.firstLine();
    ASSERT_TRUE(pty.starts_with("/dev/")) << pty;

    // The first command is echoed whole, because K66=9 silences only what follows it; the two
    // queries then bring bare answers. "-t 1" gives the answers a second to arrive after printf
    // has ended.
    const std::string reply =
        runCommand("printf 'W.1=6049,K66.1=9\\r\\n?85.1\\r\\nK91.1\\r\\n' | socat -t 1 - " + link + " 2>&1");
    EXPECT_EQ(reply, "W.1=6049,K66.1=9\rID.1=TQ8+3.02a #40007781\rK91.1=4\r");

    // Ended before the link and the trace are looked at, so that both are in their final state.
    EXPECT_EQ(sim.terminate(), 0);
    struct stat st {};
    // lstat looks at the link itself; stat would also fail on a link left behind whose terminal is
    // gone.
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link outlives tq8sim";
    const std::string trace = servotrim::testing::readFile(errPath);
    EXPECT_NE(trace.find(" < W.1=****,K66.1=9"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" > ID.1=TQ8+3.02a #40007781"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("6049"), std::string::npos) << trace;
}

TEST(Tq8sim, RefusesBadOptions)
{
    servotrim::testing::TempDir dir;
    const std::string errPath = (dir.path() / "err.txt").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--type", "servo"}, std::vector<std::string>{"--baud", "fast"},
          std::vector<std::string>{"--baud=600"}, std::vector<std::string>{"--serial=" + std::string(41, '7')},
          std::vector<std::string>{"--type"}, std::vector<std::string>{"--flip-rate=2"},
          std::vector<std::string>{"--drop-rate", "0.1,x"}, std::vector<std::string>{"--jitter=-1"},
          std::vector<std::string>{"--bogus"}}) {
        Tq8simProcess sim(args, errPath);
        EXPECT_EQ(sim.firstLine(2000), "");
        // An empty first line normally means the pipe has ended, so the child is already leaving
        // and SIGTERM does not change its status.
        EXPECT_EQ(sim.terminate(), 2) << args[0];
    }
}

TEST(Tq8sim, SaysItsVersion)
{
    EXPECT_EQ(runCommand(std::string(TQ8SIM_PATH) + " --version"), std::string("tq8sim ") + SERVOTRIM_VERSION + "\n");
}

} // namespace
} // namespace servotrim::sim::testing
