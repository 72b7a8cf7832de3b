// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "sim/SimServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace servotrim::testing {

struct CliRun {
    int code = -1;  // -1 when a signal ended it
    int signal = 0; // the signal that ended it
    std::string out;
};

// servotrim-cli as a child process of a shell (for redirections); standard
// output and error go to files of the test.
class Cli : public ::testing::Test {
protected:
    // Starts the command line; its process id, for a signal. "{dir}" in args
    // stands for the test's folder.
    pid_t start(std::string args, const std::string& stdoutTo = {})
    {
        for (auto at = args.find("{dir}"); at != std::string::npos; at = args.find("{dir}"))
            args.replace(at, 5, dir.path().string());
        const std::string command = "exec " + std::string(SERVOTRIM_CLI_PATH) + " --data-dir '" + dir.path().string() +
                                    "' " + args + " >'" +
                                    (stdoutTo.empty() ? (dir.path() / "stdout.txt").string() : stdoutTo) + "' 2>'" +
                                    (dir.path() / "stderr.txt").string() + "'";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // Its exit code; -1 when a signal ended it.
    CliRun finish(pid_t pid)
    {
        int status = 0;
        CliRun result;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status))
                result.code = WEXITSTATUS(status);
            if (WIFSIGNALED(status))
                result.signal = WTERMSIG(status);
        }
        result.out = dir.read("stdout.txt");
        return result;
    }

    CliRun run(const std::string& args, const std::string& stdoutTo = {}) { return finish(start(args, stdoutTo)); }

    std::string errors() const { return dir.read("stderr.txt"); }
    std::string file(const std::string& name) const { return (dir.path() / name).string(); }

    TempDir dir;
};

// Polls until done() or the limit; true when done.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One virtual motor for several runs of the command line: tq8sim in a child
// process, its terminal's path read from the first line it prints.
class Motor {
public:
    explicit Motor(std::vector<std::string> args)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv{const_cast<char*>(TQ8SIM_PATH)};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TQ8SIM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        pollfd p{out[0], POLLIN, 0};
        std::array<char, 256> buffer{};
        while (path_.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
            if (n <= 0)
                break;
            path_.append(buffer.data(), static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        path_ = path_.substr(0, path_.find('\n'));
    }
    ~Motor()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Motor(const Motor&) = delete;
    Motor& operator=(const Motor&) = delete;

    std::string port() const { return "--port " + path_ + " "; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

// A virtual motor in this process: its state can be read and its faults
// switched while the command line talks to it.
class LiveMotor {
public:
    explicit LiveMotor(sim::EngineOptions engine = {})
    {
        sim::SimOptions options;
        options.engine = engine;
        options.trace = [this](bool out, std::string_view line) {
            if (out)
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            received_.emplace_back(line);
        };
        started_ = server_.start(options);
    }
    ~LiveMotor() { server_.stop(); }
    LiveMotor(const LiveMotor&) = delete;
    LiveMotor& operator=(const LiveMotor&) = delete;

    bool started() const { return started_; }
    std::string path() const { return server_.slavePath(); }
    std::string port() const { return "--port " + path() + " "; }

    template <typename F>
    auto engine(F&& f)
    {
        return server_.withEngine(std::forward<F>(f));
    }
    void silence()
    {
        engine([](sim::MotorEngine& m) { m.faults().silent = true; });
    }
    void hangUp() { server_.hangUp(); }

    // Lines the motor received (access codes masked), from the start or since clear().
    std::vector<std::string> received() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    int count(std::string_view prefix) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& line : received_)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.clear();
    }

private:
    sim::SimServer server_;
    bool started_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
};

} // namespace servotrim::testing
