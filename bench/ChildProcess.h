// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "bench/PipeLine.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace servotrim::bench {

// A child process with its standard input and output on pipes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool start(const std::vector<std::string>& args)
    {
        return startWith([&args](int commands, int replies) {
            ::dup2(commands, 0);
            ::dup2(replies, 1);
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
        });
    }

    // body(commands, replies) runs in the child and must not return.
    template <class Body>
    bool startWith(Body body)
    {
        pid_ = forkWithPipes(in_, out_, body);
        return pid_ > 0;
    }

    ~Child() { stop(); }

    std::string ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        std::string answer;
        readPipeLine(out_, answer);
        return answer;
    }

    // The next line the child writes, without its newline; empty at its end.
    std::string nextLine()
    {
        std::string line;
        readPipeLine(out_, line);
        return line;
    }

    // The same, giving up (nullopt) when no whole line came within timeoutMs.
    std::optional<std::string> nextLine(int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string line;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd input{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&input, 1, static_cast<int>(left.count())) < 1)
                return std::nullopt;
            char c = 0;
            if (::read(out_, &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line.push_back(c);
        }
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::close(in_);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        ::close(out_);
        pid_ = -1;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

// Starts tq8sim in motor (at its default rate unless baud is given); its
// terminal's path, or empty with error set.
inline std::string startMotor(Child& motor, std::string& error, int baud = 0)
{
    std::vector<std::string> args = {SERVOTRIM_TQ8SIM};
    if (baud > 0)
        args.insert(args.end(), {"--baud", std::to_string(baud)});
    if (!motor.start(args)) {
        error = "tq8sim did not start";
        return {};
    }
    std::string path = motor.nextLine();
    if (path.rfind("/dev/", 0) != 0) {
        error = "tq8sim: ";
        error += path; // not "a" + b: GCC 12 warns falsely (-Wrestrict) on that here
        return {};
    }
    return path;
}

} // namespace servotrim::bench
