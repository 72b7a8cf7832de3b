// SPDX-License-Identifier: Apache-2.0
// tq8sim: a virtual TQ8 motor on a pseudo-terminal, for any serial program.

#include "sim/ParameterTable.h"
#include "sim/SimServer.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using servotrim::sim::SimOptions;

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

constexpr std::string_view kUsage =
    R"(Usage: tq8sim [options]

Serves a virtual TQ8 servo motor on a pseudo-terminal. The first line printed
is the terminal's path; open it with any serial program. Runs until SIGINT or
SIGTERM.

Motor:
  --type NAME          control type: pulse, io, direct (default), unknown, plus
  --baud N             the motor's line rate (default 38400); a program that
                       opens the terminal at another rate gets garbage
  --state FILE         keep stored parameters and points ("$.1") in FILE
                       across runs; an existing FILE also decides the type
  --strict-access      refuse parameter writes (except K6) until "W.1=<code>"
  --unlock-code N      write unlock code (default 6049)
  --second-code N      second access code (default 358)
  --serial TEXT        serial number shown in the ID line
  --shuffle            answer point queries in a random line order

Where:
  --link PATH          also make PATH a symbolic link to the terminal
                       (replaces an existing link, never a file)
  --trace              log every line in (<) and out (>) with a millisecond
                       time stamp to standard error; access codes are masked

Faults:
  --silent             a dead motor: nothing is answered
  --noise N            a junk line of N random bytes before every answer
  --overlong N         a printable line of N characters before every answer
  --delay MS           answer MS milliseconds late
  --status-bits N      OR N (decimal or 0x hex) into the status word
  --input-state NN     the "?70.1" answer (default 30)
  --hangup-after MS    hang up the line MS milliseconds after start and exit

  --help               this text
)";

std::optional<long> number(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return v;
}

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buffer;
}

std::string printable(std::string_view line)
{
    std::string out;
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

int fail(const std::string& message)
{
    std::cerr << "tq8sim: " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    std::string linkPath;
    bool trace = false;
    long hangUpAfterMs = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const auto numeric = [&](long low, long high) -> std::optional<long> {
            const auto v = number(value());
            if (!v || *v < low || *v > high)
                return std::nullopt;
            return v;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--type") {
            const char* name = value();
            const auto type = name ? servotrim::sim::controlTypeFromName(name) : std::nullopt;
            if (!type)
                return fail("--type wants pulse, io, direct, unknown or plus");
            options.engine.controlType = *type;
        } else if (arg == "--baud") {
            const auto v = numeric(1200, 460800);
            if (!v)
                return fail("--baud wants a rate such as 9600 or 38400");
            options.engine.baud = static_cast<int>(*v);
        } else if (arg == "--state") {
            const char* path = value();
            if (!path)
                return fail("--state wants a file");
            options.statePath = path;
        } else if (arg == "--link") {
            const char* path = value();
            if (!path)
                return fail("--link wants a path");
            linkPath = path;
        } else if (arg == "--strict-access") {
            options.engine.strictAccess = true;
        } else if (arg == "--unlock-code" || arg == "--second-code") {
            const auto v = numeric(1, 99999);
            if (!v)
                return fail(std::string(arg) + " wants a code 1..99999");
            (arg == "--unlock-code" ? options.engine.unlockCode : options.engine.secondCode) = static_cast<int>(*v);
        } else if (arg == "--serial") {
            const char* text = value();
            if (!text || std::strlen(text) > 40)
                return fail("--serial wants a text of at most 40 characters");
            options.engine.serialNumber = text;
        } else if (arg == "--shuffle") {
            options.engine.shufflePointReplies = true;
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--silent") {
            options.faults.silent = true;
        } else if (arg == "--noise" || arg == "--overlong") {
            const auto v = numeric(0, 100000);
            if (!v)
                return fail(std::string(arg) + " wants a byte count");
            (arg == "--noise" ? options.faults.noiseBytes : options.faults.overlongLength) = static_cast<int>(*v);
        } else if (arg == "--delay") {
            const auto v = numeric(0, 600000);
            if (!v)
                return fail("--delay wants milliseconds");
            options.faults.delayMs = static_cast<int>(*v);
        } else if (arg == "--status-bits") {
            const auto v = numeric(0, 0xFFFF);
            if (!v)
                return fail("--status-bits wants 0..0xFFFF");
            options.faults.statusBits = static_cast<std::uint32_t>(*v);
        } else if (arg == "--input-state") {
            const auto v = numeric(0, 99);
            if (!v)
                return fail("--input-state wants 0..99");
            options.faults.inputState = static_cast<int>(*v);
        } else if (arg == "--hangup-after") {
            const auto v = numeric(1, 86400000);
            if (!v)
                return fail("--hangup-after wants milliseconds");
            hangUpAfterMs = *v;
        } else {
            return fail("unknown option " + std::string(arg) + " (see --help)");
        }
    }

    std::mutex errMutex;
    if (trace) {
        options.trace = [&errMutex](bool out, std::string_view line) {
            std::lock_guard<std::mutex> lock(errMutex);
            std::cerr << timestamp() << (out ? " > " : " < ") << printable(line) << '\n';
        };
    }
    options.warn = [&errMutex](std::string_view message) {
        std::lock_guard<std::mutex> lock(errMutex);
        std::cerr << "tq8sim: " << message << '\n';
    };

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    servotrim::sim::SimServer server;
    if (!server.start(options))
        return fail(server.lastError());
    const std::string path = server.slavePath();

    if (!linkPath.empty()) {
        struct stat st {};
        if (::lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                server.stop();
                return fail(linkPath + " exists and is not a link");
            }
            ::unlink(linkPath.c_str());
        }
        if (::symlink(path.c_str(), linkPath.c_str()) != 0) {
            const std::string why = std::strerror(errno);
            server.stop();
            return fail(linkPath + ": " + why);
        }
    }

    std::cout << path << std::endl; // flushed: scripts read it at once

    const auto started = std::chrono::steady_clock::now();
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (hangUpAfterMs > 0 &&
            std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(hangUpAfterMs)) {
            server.hangUp();
            std::lock_guard<std::mutex> lock(errMutex);
            std::cerr << "tq8sim: line hung up\n";
            break;
        }
    }

    server.stop();
    if (!linkPath.empty()) {
        std::array<char, 4096> target{};
        const ssize_t n = ::readlink(linkPath.c_str(), target.data(), target.size() - 1);
        if (n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)) == path)
            ::unlink(linkPath.c_str());
    }
    return 0;
}
