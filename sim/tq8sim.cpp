// SPDX-License-Identifier: Apache-2.0
// tq8sim: a virtual TQ8 motor on a pseudo-terminal, for any serial program.

#include "sim/ParameterTable.h"
#include "sim/SimServer.h"

#include <CLI/CLI.hpp>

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
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

using servotrim::sim::SimOptions;

// Turns the command line into SimOptions, starts a SimServer with them and keeps it running until
// a signal or the hang-up time ends the run. The parser stores numeric options as text, and run
// checks those that were given, so a bad value ends the program with code 2 before the server
// starts. The terminal's path goes to standard output; trace lines and warnings go to standard
// error and share a mutex. The signal handler only sets stopRequested, which the loop in run
// polls, and the cleanup follows after that loop.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing but set the flag, because very little else may be done inside a signal handler; the
// loop in run sees it at its next check.
void onStopSignal(int) { stopRequested = 1; }

constexpr const char* kDescription = "Serves a virtual TQ8 servo motor on a pseudo-terminal. The first line printed\n"
                                     "is the terminal's path; open it with any serial program. Runs until SIGINT or\n"
                                     "SIGTERM.";

// Decimal, or 0x hex.
std::optional<long> number(const std::string& text)
{
    // strtol converts nothing from an empty text and leaves end on the terminating null, so
    // without this check "" would pass as 0.
    if (text.empty())
        return std::nullopt;
    // strtol sets errno when a value overflows but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    // The base is 16 only with the prefix and 10 otherwise. It is not 0, which would read a
    // leading zero as octal: "010" is ten here.
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const long v = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    // The whole text has to be the number: "12ms" stops at the m and is refused rather than read
    // as 12.
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return v;
}

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Taken from the same now as the seconds, so both parts describe one instant. 5042 ms since
    // the epoch leaves 42, printed as .042.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buffer;
}

// Keeps a traced line readable and on one row: bytes outside 0x20..0x7E become \xNN, so a carriage
// return shows as \x0D. A backslash in the line passes through as it is.
std::string printable(std::string_view line)
{
    std::string out;
    for (const char c : line) {
        // char may be signed. Without the cast, byte 0xE3 could reach %02X as a negative int and
        // would not print as E3.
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

// "R" for both directions, or "TO,FROM": to the motor, from the motor; each 0..1.
std::optional<std::pair<double, double>> rates(const std::string& text)
{
    const auto one = [](const std::string& part) -> std::optional<double> {
        if (part.empty())
            return std::nullopt;
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(part.c_str(), &end);
        // The range test is written as a negated "inside", so that NaN, which strtod reads from
        // "nan", is refused too; it would slip through v < 0 || v > 1.
        if (errno != 0 || *end != '\0' || !(v >= 0.0 && v <= 1.0))
            return std::nullopt;
        return v;
    };
    // Only the first comma splits. "0.1,0" gives 0.1 towards the motor and 0 from it; "0.1," fails
    // on its empty second part, and "0,0,1" fails because strtod stops at the second comma.
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
        const auto both = one(text);
        return both ? std::optional(std::pair(*both, *both)) : std::nullopt;
    }
    const auto to = one(text.substr(0, comma));
    const auto from = one(text.substr(comma + 1));
    return to && from ? std::optional(std::pair(*to, *from)) : std::nullopt;
}

// Returns the exit code as well as printing, so that run and main can leave with return fail(...).
int fail(const std::string& message)
{
    std::cerr << "tq8sim: " << message << "\n";
    return 2;
}

// Returns the process exit code: 0 after a signal or a hang-up, 2 for errors reported through
// fail. The order matters: options are checked first, then the signal handlers go in, then the
// server starts, and the link comes last because it needs the terminal's path.
int run(int argc, char** argv)
{
    SimOptions options;
    std::string linkPath;
    bool trace = false;
    // 0 means no hang-up; --hangup-after accepts 1 and up, so a given value cannot be taken for
    // it.
    long hangUpAfterMs = 0;

    // Numbers are read here, not by the parser, so each option says what it wants.
    std::string type;
    std::string baud;
    std::string unlockCode;
    std::string secondCode;
    std::string noise;
    std::string overlong;
    std::string delay;
    std::string statusBits;
    std::string inputState;
    std::string hangUpAfter;
    std::string flipRate;
    std::string dropRate;
    std::string dupRate;
    std::string jitter;
    std::string seed;

    CLI::App app{kDescription, "tq8sim"};
    app.set_version_flag("--version", std::string("tq8sim ") + SERVOTRIM_VERSION);
    // A repeated option uses its last value instead of failing the parse. Defaults reach only the
    // options added after them, so this has to come before the first add_option.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--type", type, "control type: pulse, io, direct (default), unknown, plus")
        ->type_name("NAME")
        ->group("Motor");
    app.add_option("--baud", baud,
                   "the motor's line rate (default 38400); a program that opens the terminal at another rate gets "
                   "garbage")
        ->type_name("N")
        ->group("Motor");
    app.add_option("--state", options.statePath,
                   "keep stored parameters and points (\"$.1\") in FILE across runs; an existing FILE also decides "
                   "the type")
        ->type_name("FILE")
        ->group("Motor");
    app.add_flag("--strict-access", options.engine.strictAccess,
                 "refuse parameter writes (except K6) until \"W.1=<code>\"")
        ->group("Motor");
    app.add_option("--unlock-code", unlockCode, "write unlock code (default 6049)")->type_name("N")->group("Motor");
    app.add_option("--second-code", secondCode, "second access code (default 358)")->type_name("N")->group("Motor");
    app.add_option("--serial", options.engine.serialNumber, "serial number shown in the ID line")
        ->type_name("TEXT")
        ->group("Motor")
        ->check([](const std::string& text) {
            // A CLI11 check returns an error text, or an empty string to accept. The size is in
            // bytes, so a character of several bytes counts more than once.
            return text.size() > 40 ? std::string("wants a text of at most 40 characters") : std::string();
        });
    app.add_flag("--shuffle", options.engine.shufflePointReplies, "answer point queries in a random line order")
        ->group("Motor");
    app.add_option("--link", linkPath,
                   "also make PATH a symbolic link to the terminal (replaces an existing link, "
                   "never a file)")
        ->type_name("PATH")
        ->group("Where");
    app.add_flag("--trace", trace,
                 "log every line in (<) and out (>) with a millisecond time stamp to standard error; access codes "
                 "are masked")
        ->group("Where");
    app.add_flag("--silent", options.faults.silent, "a dead motor: nothing is answered")->group("Faults");
    app.add_option("--noise", noise, "a junk line of N random bytes before every answer")
        ->type_name("N")
        ->group("Faults");
    app.add_option("--overlong", overlong, "a printable line of N characters before every answer")
        ->type_name("N")
        ->group("Faults");
    app.add_option("--delay", delay, "answer MS milliseconds late")->type_name("MS")->group("Faults");
    app.add_option("--status-bits", statusBits, "OR N (decimal or 0x hex) into the status word")
        ->type_name("N")
        ->group("Faults");
    app.add_option("--input-state", inputState, "the \"?70.1\" answer (default 30)")->type_name("NN")->group("Faults");
    app.add_option("--flip-rate", flipRate,
                   "invert one bit of a byte at this rate (0..1 a byte); R for both directions, or TO,FROM for "
                   "the bytes to and from the motor")
        ->type_name("R")
        ->group("Faults");
    app.add_option("--drop-rate", dropRate, "lose a byte at this rate (R or TO,FROM)")->type_name("R")->group("Faults");
    app.add_option("--dup-rate", dupRate, "send a byte twice at this rate (R or TO,FROM)")
        ->type_name("R")
        ->group("Faults");
    app.add_option("--jitter", jitter, "each answer up to MS milliseconds later, at random; the order is kept")
        ->type_name("MS")
        ->group("Faults");
    app.add_option("--seed", seed, "the random faults of a run with the same N repeat exactly")
        ->type_name("N")
        ->group("Faults");
    app.add_option("--hangup-after", hangUpAfter, "hang up the line MS milliseconds after start and exit")
        ->type_name("MS")
        ->group("Faults");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // Help and version requests arrive as CLI::Success, which derives from ParseError and
        // therefore has to be caught first. app.exit prints the text and returns 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(std::string(e.what()) + " (see --help)");
    }

    // An option given is checked; one not given keeps the motor's default.
    const auto numeric = [](const std::string& text, long low, long high) -> std::optional<long> {
        // Both limits are inclusive. Each upper limit used below fits the type its caller casts
        // to, so those casts do not change the value.
        const auto v = number(text);
        if (!v || *v < low || *v > high)
            return std::nullopt;
        return v;
    };
    // Asks the parser instead of testing the text for emptiness, so an option given with an empty
    // value is refused by number() and not silently ignored.
    const auto given = [&app](const char* name) { return app.count(name) > 0; };
    if (given("--type")) {
        const auto controlType = servotrim::sim::controlTypeFromName(type);
        if (!controlType)
            return fail("--type wants pulse, io, direct, unknown or plus");
        options.engine.controlType = *controlType;
    }
    if (given("--baud")) {
        const auto v = numeric(baud, 1200, 460800);
        if (!v)
            return fail("--baud wants a rate such as 9600 or 38400");
        options.engine.baud = static_cast<int>(*v);
    }
    // Each row holds the option's name and pointers to its text and its target, so one body checks
    // both codes and writes through target into options.
    for (const auto& [name, text, target] : {std::tuple{"--unlock-code", &unlockCode, &options.engine.unlockCode},
                                             std::tuple{"--second-code", &secondCode, &options.engine.secondCode}}) {
        if (!given(name))
            continue;
        const auto v = numeric(*text, 1, 99999);
        if (!v)
            return fail(std::string(name) + " wants a code 1..99999");
        *target = static_cast<int>(*v);
    }
    for (const auto& [name, text, target] : {std::tuple{"--noise", &noise, &options.faults.noiseBytes},
                                             std::tuple{"--overlong", &overlong, &options.faults.overlongLength}}) {
        if (!given(name))
            continue;
        const auto v = numeric(*text, 0, 100000);
        if (!v)
            return fail(std::string(name) + " wants a byte count");
        *target = static_cast<int>(*v);
    }
    if (given("--delay")) {
        const auto v = numeric(delay, 0, 600000);
        if (!v)
            return fail("--delay wants milliseconds");
        options.faults.delayMs = static_cast<int>(*v);
    }
    if (given("--status-bits")) {
        const auto v = numeric(statusBits, 0, 0xFFFF);
        if (!v)
            return fail("--status-bits wants 0..0xFFFF");
        options.faults.statusBits = static_cast<std::uint32_t>(*v);
    }
    if (given("--input-state")) {
        const auto v = numeric(inputState, 0, 99);
        if (!v)
            return fail("--input-state wants 0..99");
        options.faults.inputState = static_cast<int>(*v);
    }
    // The pointer to member picks which rate a row sets, and the same member is then set in both
    // directions. "--drop-rate 0.2,0" makes toMotor.dropRate 0.2 and fromMotor.dropRate 0.
    for (const auto& [name, text, member] :
         {std::tuple{"--flip-rate", &flipRate, &servotrim::sim::ByteFaults::flipRate},
          std::tuple{"--drop-rate", &dropRate, &servotrim::sim::ByteFaults::dropRate},
          std::tuple{"--dup-rate", &dupRate, &servotrim::sim::ByteFaults::dupRate}}) {
        if (!given(name))
            continue;
        const auto r = rates(*text);
        if (!r)
            return fail(std::string(name) + " wants a rate 0..1, or two as TO,FROM");
        options.faults.toMotor.*member = r->first;
        options.faults.fromMotor.*member = r->second;
    }
    if (given("--jitter")) {
        const auto v = numeric(jitter, 0, 60000);
        if (!v)
            return fail("--jitter wants milliseconds");
        options.faults.jitterMs = static_cast<int>(*v);
    }
    if (given("--seed")) {
        const auto v = numeric(seed, 0, 0xFFFFFFFFL);
        if (!v)
            return fail("--seed wants a number 0..4294967295");
        options.engine.seed = static_cast<std::uint32_t>(*v);
    }
    if (given("--hangup-after")) {
        // The upper limit is 24 hours in milliseconds.
        const auto v = numeric(hangUpAfter, 1, 86400000);
        if (!v)
            return fail("--hangup-after wants milliseconds");
        hangUpAfterMs = *v;
    }

    // Keeps lines from the trace and warn callbacks and the hang-up message from mixing. The
    // callbacks hold a reference to it, so it is declared before server: locals are destroyed in
    // reverse order, and the mutex outlives the server.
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

    // Installed before the server starts, so a signal during start or while the link is made is
    // kept in the flag. The loop then ends at once and the cleanup below still runs.
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    servotrim::sim::SimServer server;
    if (!server.start(options))
        return fail(server.lastError());
    // A string of its own, because the link is compared with it after server.stop().
    const std::string path = server.slavePath();

    if (!linkPath.empty()) {
        struct stat st {};
        // lstat looks at the link itself. A link left over from an earlier run may point at a
        // terminal that is gone; stat would call it missing, and symlink would then fail because
        // the name is taken.
        if (::lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                server.stop();
                return fail(linkPath + " exists and is not a link");
            }
            ::unlink(linkPath.c_str());
        }
        if (::symlink(path.c_str(), linkPath.c_str()) != 0) {
            // The text is taken before server.stop(), whose own system calls could change errno.
            const std::string why = std::strerror(errno);
            server.stop();
            return fail(linkPath + ": " + why);
        }
    }

    // Printed only once the link exists, so a script that has read this line can open either path.
    std::cout << path << std::endl; // flushed: scripts read it at once

    // A steady clock, so that setting the system time does not move the hang-up.
    const auto started = std::chrono::steady_clock::now();
    while (!stopRequested) {
        // The pause sets how fast the loop reacts to a signal or the hang-up time: with
        // --hangup-after 120 the checks come at about 50, 100 and 150 ms, and the third one hangs
        // up.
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
        // readlink returns a length and adds no terminating null, so the view is built from n. The
        // link is removed only while it still points at this run's terminal; another run given the
        // same PATH may have replaced it since.
        if (n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)) == path)
            ::unlink(linkPath.c_str());
    }
    return 0;
}

} // namespace

// An exception that leaves run becomes a message and exit code 2 instead of ending the program
// through std::terminate.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
