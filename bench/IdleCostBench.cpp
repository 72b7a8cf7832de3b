// SPDX-License-Identifier: Apache-2.0
// What the tool costs at rest. The virtual motor (tq8sim) and the tool
// (servotrim_idle_rig: the tool's own windows and timers, offscreen) run as
// processes of their own; once the motor is identified, each case shows one
// tab or window and measures the tool's CPU time over --idle_seconds (default
// 20) from /proc, in total and per thread, and its resident memory.
//
//   idle_bench                          every case, 20 s each
//   idle_bench --idle_seconds=5 --benchmark_filter=Tab
//
// Counters: cpu_pct (per cent of one core), the same per thread (window,
// receiver, the rest), window_runs_per_s and receiver_runs_per_s (how often
// the thread was put on a CPU: its wake-ups, which cost very different
// amounts on different machines), rss_mb. A table per thread is printed to
// stderr.
//
// The Motion Data case also measures, over the same seconds, two clients of
// that tab's status poll alone, each on a motor of its own: the floor
// (floor_*, one thread, the fewest wake-ups any client can have) and the
// tool's own serial spine under a Qt event loop (spine_*, no pages, no
// windows). floor_ratio is the tool's CPU time over the floor's,
// floor_runs_ratio its wake-ups over the floor's, spine_floor_ratio and
// spine_ratio split the difference. The graph case at 230400 bit/s measures a
// bare reader of the same sample stream beside it (reader_*) and reports
// sampling_ratio, the tool's CPU time over the reader's plus the plot's own
// painting (paint_pct). Run it three times (--benchmark_repetitions=3): the
// machine's state moves every figure, the ratios of one run much less.

#include "app/SettingsFile.h"
#include "app/SettingsValues.h"
#include "bench/ChildProcess.h"
#include "bench/CountFlag.h"
#include "bench/PlotRepaint.h"
#include "link/AccessCodes.h"
#include "link/SampleHistory.h"
#include "link/Tql.h"
#include "tests/support/Fakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using servotrim::bench::Child;
using servotrim::bench::startMotor;

namespace fs = std::filesystem;

int idleSeconds = 20;
constexpr int kSettleMs = 2000;

struct ThreadTime {
    std::string name;
    double cpuSeconds = 0;
    double runs = 0; // times the thread was put on a CPU: its wake-ups, near enough
};

// CPU time and runs of each thread of pid, from schedstat (nanoseconds, not
// clock ticks).
std::map<int, ThreadTime> threadTimes(pid_t pid)
{
    std::map<int, ThreadTime> times;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr)
        return times;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = tasks + "/" + entry->d_name;
        std::ifstream sched(base + "/schedstat");
        std::ifstream comm(base + "/comm");
        double ns = 0;
        double waited = 0;
        ThreadTime t;
        if (!(sched >> ns >> waited >> t.runs) || !std::getline(comm, t.name))
            continue;
        t.cpuSeconds = ns * 1e-9;
        times[std::atoi(entry->d_name)] = t;
    }
    ::closedir(dir);
    return times;
}

double residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The window thread carries the process's own name; the receiver names itself.
std::string threadGroup(int tid, pid_t pid, const std::string& name)
{
    if (tid == pid)
        return "window";
    if (name == "receiver")
        return "receiver";
    return "other";
}

// The motor, the tool on it, and a scratch data folder, for the whole run.
class Rig {
public:
    // The tool at its saved rate (38400 bit/s), made once.
    static Rig& instance()
    {
        static Rig rig(0);
        return rig;
    }
    // The tool and its motor at 230400 bit/s, made when first asked for.
    static Rig& fast()
    {
        static Rig rig(kFastBaudIndex);
        return rig;
    }
    static constexpr int kFastBaudIndex = 5;
    static constexpr int kFastBaud = 230400;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    pid_t toolPid() const { return tool_.pid(); }
    std::string ask(const std::string& command) { return tool_.ask(command); }

private:
    explicit Rig(int baudIndex)
    {
        char pattern[] = "/tmp/servotrim-idle-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            error_ = "no scratch folder";
            return;
        }
        data_ = pattern;
        std::error_code ec;
        fs::copy(SERVOTRIM_DATA_DIR, data_, fs::copy_options::recursive, ec);
        if (baudIndex != 0 && !saveBaudIndex(baudIndex)) {
            error_ = "the settings file could not be changed";
            return;
        }
        const std::string path = startMotor(motor_, error_, baudIndex == kFastBaudIndex ? kFastBaud : 0);
        if (path.empty())
            return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!tool_.start({SERVOTRIM_IDLE_RIG, path, data_.string()})) {
            error_ = "the tool did not start";
            return;
        }
        for (int i = 0; i < 300; ++i) {
            if (tool_.ask("ready") == "yes")
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        error_ = "the motor was not identified within 30 s";
    }

    // The tool opens the port at the rate its settings file keeps.
    bool saveBaudIndex(int baudIndex) const
    {
        const servotrim::DataFolder folder(data_);
        servotrim::testing::ScriptedUi ui;
        servotrim::SettingsValues settings;
        servotrim::readSettings(settings, folder, ui);
        settings.baudIndex = baudIndex;
        return servotrim::writeSettings(settings, folder, ui) && ui.messages.empty();
    }

    ~Rig()
    {
        tool_.ask("quit");
        tool_.stop();
        motor_.stop();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    Child motor_;
    Child tool_;
    fs::path data_;
    std::string error_;
};

// pid's CPU time between two snapshots, per thread group, as counters named
// prefix + "cpu_pct", prefix + "window_pct" and so on; a table per thread
// goes to stderr.
void reportUsage(benchmark::State& state, const std::string& title, const std::string& prefix, pid_t pid,
                 const std::map<int, ThreadTime>& before, const std::map<int, ThreadTime>& after, double wall)
{
    std::map<std::string, double> groups{{"window", 0}, {"receiver", 0}, {"other", 0}};
    std::map<std::string, double> groupRuns{{"window", 0}, {"receiver", 0}};
    double total = 0;
    std::fprintf(stderr, "%s: per thread over %.1f s\n", title.c_str(), wall);
    for (const auto& [tid, t] : after) {
        const auto was = before.find(tid);
        const bool seen = was != before.end();
        const double used = t.cpuSeconds - (seen ? was->second.cpuSeconds : 0.0);
        const double runs = t.runs - (seen ? was->second.runs : 0.0);
        total += used;
        const std::string group = threadGroup(tid, pid, t.name);
        groups[group] += used;
        if (group != "other")
            groupRuns[group] += runs;
        if (used > 0)
            std::fprintf(stderr, "  %-16s %6d %7.3f %%  %7.1f runs/s\n", t.name.c_str(), tid, 100.0 * used / wall,
                         runs / wall);
    }
    state.counters[prefix + "cpu_pct"] = 100.0 * total / wall;
    for (const auto& [group, used] : groups)
        state.counters[prefix + group + "_pct"] = 100.0 * used / wall;
    // Machine-independent: what a wake-up costs differs a lot between machines.
    for (const auto& [group, runs] : groupRuns)
        state.counters[prefix + group + "_runs_per_s"] = runs / wall;
    state.counters[prefix + "rss_mb"] = residentMegabytes(pid);
}

// The plot's own painting while sampling, in per cent of a core: one repaint
// of a full panel every 300 ms, timed here on this thread as graph_bench does.
double plotPaintPct()
{
    servotrim::bench::PlotRepaint repaint;
    repaint(); // the first builds the painter's caches
    constexpr int kRepaints = 50;
    const double cpu0 = servotrim::bench::threadCpuSeconds();
    for (int i = 0; i < kRepaints; ++i)
        repaint();
    const double perRepaint = (servotrim::bench::threadCpuSeconds() - cpu0) / kRepaints;
    return 100.0 * perRepaint / servotrim::bench::kRepaintPeriodSeconds;
}

// What runs beside the tool in the same seconds, each on a motor of its own.
enum class Yardstick {
    None,
    // The fewest wake-ups a client of the Motion Data tab's poll can have
    // (floor_), and the tool's serial spine doing that poll alone (spine_).
    StatusPoll,
    Stream, // a bare reader of the K89 5 sample stream at 230400 bit/s (reader_)
};

// A process measured beside the tool, named by its counters' prefix.
struct Beside {
    std::string prefix;
    pid_t pid = -1;
};

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// Measures the tool over --idle_seconds and what runs beside it over the same
// seconds, so all meet the same state of the machine.
void measureProcess(benchmark::State& state, const std::string& name, pid_t pid, Yardstick yardstick,
                    const std::vector<Beside>& beside)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    for (auto _ : state) {
        const auto before = threadTimes(pid);
        std::vector<std::map<int, ThreadTime>> besideBefore;
        for (const auto& b : beside)
            besideBefore.push_back(threadTimes(b.pid));
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const auto after = threadTimes(pid);
        std::vector<std::map<int, ThreadTime>> besideAfter;
        for (const auto& b : beside)
            besideAfter.push_back(threadTimes(b.pid));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        reportUsage(state, name, "", pid, before, after, wall);
        for (std::size_t i = 0; i < beside.size(); ++i)
            reportUsage(state, name + ", beside it: " + beside[i].prefix, beside[i].prefix, beside[i].pid,
                        besideBefore[i], besideAfter[i], wall);
        auto& c = state.counters;
        const double tool = c["cpu_pct"];
        const double toolRuns = c["window_runs_per_s"] + c["receiver_runs_per_s"];
        if (yardstick == Yardstick::StatusPoll) {
            // Over the floor in CPU time, and in wake-ups, which carry over
            // between machines where a wake-up's price does not.
            c["floor_ratio"] = ratio(tool, c["floor_cpu_pct"]);
            c["floor_runs_ratio"] = ratio(toolRuns, c["floor_window_runs_per_s"]);
            // The spine over the floor: Qt's event loop and a second thread;
            // the tool over the spine: the pages and windows.
            c["spine_floor_ratio"] = ratio(c["spine_cpu_pct"], c["floor_cpu_pct"]);
            c["spine_ratio"] = ratio(tool, c["spine_cpu_pct"]);
        } else if (yardstick == Yardstick::Stream) {
            // The reader plus the plot's own painting is what sampling must cost.
            const double paint = plotPaintPct();
            c["paint_pct"] = paint;
            c["sampling_ratio"] = ratio(tool, c["reader_cpu_pct"] + paint);
        }
    }
}

// Opens a motor's terminal raw at a rate of the table (B38400, B230400);
// the process ends when it cannot.
int openRawLine(const std::string& path, speed_t speed, int flags = 0)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | flags);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        ::_exit(1);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, speed);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// The fewest wake-ups any client of the Motion Data tab's status poll can
// have: one thread that writes the poll every 25 ms, sleeps while the reply
// crosses the line, reads the whole reply in one call and sleeps to the next
// tick (two wake-ups a poll), and does nothing else. Its figure is the floor
// under the tool's.
[[noreturn]] void bareStatusPoll(const std::string& path, int replies)
{
    const int fd = openRawLine(path, B38400, O_NONBLOCK);
    char buffer[512];
    // Reads what comes until `lines` carriage returns or 200 ms of quiet; the bytes read.
    const auto readLines = [fd, &buffer](int lines) {
        std::size_t bytes = 0;
        pollfd input{fd, POLLIN, 0};
        while (lines > 0 && ::poll(&input, 1, 200) == 1) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                ::_exit(1);
            bytes += static_cast<std::size_t>(n);
            lines -= static_cast<int>(std::count(buffer, buffer + n, '\r'));
        }
        return bytes;
    };
    // Echo off, as the tool sets it once it has found the motor.
    static constexpr char kEchoOff[] = "K66.1=9\r\n";
    if (::write(fd, kEchoOff, sizeof kEchoOff - 1) < 0)
        ::_exit(1);
    readLines(2);                                                     // the echo of that line, and nothing else comes
    constexpr std::string_view kPoll = servotrim::tql::kAskStatusAll; // the tab's poll, byte for byte
    if (::write(fd, kPoll.data(), kPoll.size()) < 0)
        ::_exit(1);
    // The time the reply takes on the line at 10 bits a byte, and a millisecond more.
    const std::size_t replyBytes = readLines(4);
    const long crossNs = static_cast<long>(replyBytes) * 10 * 1'000'000'000L / 38400 + 1'000'000;
    if (replyBytes == 0 || ::write(replies, "ready\n", 6) != 6)
        ::_exit(1);
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += 25'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (::write(fd, kPoll.data(), kPoll.size()) < 0)
            ::_exit(0);
        const timespec cross{0, crossNs};
        ::nanosleep(&cross, nullptr);
        if (::read(fd, buffer, sizeof buffer) == 0)
            ::_exit(0);
    }
}

// What any program pays for the K89 5 sample stream at 230400 bit/s: a bare
// reader that starts the stream as the graph window does, then only reads,
// splits the lines and parses the four numbers of each sample (nothing
// drawn), sleeping in read() between pieces.
[[noreturn]] void bareStreamReader(const std::string& path, int replies)
{
    const int fd = openRawLine(path, B230400);
    const servotrim::SettingsValues settings;
    const std::string start[] = {
        "K66.1=9\r\n", // echo off, as the tool sets it once it has found the motor
        servotrim::tql::samplingSetupK85(servotrim::AccessCodes::kDefaultWriteUnlockCode,
                                         settings.graphChannel0Quantity),
        servotrim::tql::samplingSetupK86K87(settings.graphChannel1Quantity, settings.graphChannel2Quantity),
        servotrim::tql::samplingSetupK88K89(settings.graphChannel3Quantity, 5),
        std::string(servotrim::tql::kStartSampling),
    };
    for (const auto& text : start) {
        if (::write(fd, text.data(), text.size()) < 0)
            ::_exit(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (::write(replies, "ready\n", 6) != 6)
        ::_exit(1);
    servotrim::SampleHistory history;
    char buffer[512];
    std::string line;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            ::_exit(0);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n')
                continue;
            line.push_back(buffer[i]);
            if (buffer[i] == '\r') {
                servotrim::parseSampleLine(history, line);
                line.clear();
            }
        }
    }
}

// A bare client on a motor of its own.
class BareClient {
public:
    enum class Kind { Floor, Spine, StreamReader };

    // Empty when it runs, else what went wrong.
    std::string start(Kind kind)
    {
        std::string error;
        const std::string path = startMotor(motor_, error, kind == Kind::StreamReader ? Rig::kFastBaud : 0);
        if (path.empty())
            return error;
        bool started = false;
        switch (kind) {
        case Kind::Floor:
            started = client_.startWith([&path](int, int replies) { bareStatusPoll(path, replies); });
            break;
        case Kind::StreamReader:
            started = client_.startWith([&path](int, int replies) { bareStreamReader(path, replies); });
            break;
        case Kind::Spine: started = client_.start({SERVOTRIM_SPINE_POLL, path}); break;
        }
        if (!started || client_.nextLine() != "ready")
            return "the bare client did not start";
        return {};
    }

    pid_t pid() const { return client_.pid(); }

private:
    Child motor_; // declared first: the client stops before its motor
    Child client_;
};

// Shows the case's tab or window, lets it settle, then measures.
void measureAtRest(benchmark::State& state, const std::string& name, const std::vector<std::string>& setup,
                   const std::vector<std::string>& teardown, Yardstick yardstick, bool fast)
{
    Rig& rig = fast ? Rig::fast() : Rig::instance();
    if (!rig.ok()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    for (const auto& command : setup) {
        const std::string answer = rig.ask(command);
        const bool plotMissed = command.rfind("plot ", 0) == 0 && answer != command.substr(5);
        if (answer.empty() || answer == "unknown" || answer == "no such button" || plotMissed) {
            state.SkipWithError((command + ": " + answer).c_str());
            return;
        }
    }
    std::vector<std::pair<std::string, BareClient::Kind>> kinds;
    if (yardstick == Yardstick::StatusPoll)
        kinds = {{"floor_", BareClient::Kind::Floor}, {"spine_", BareClient::Kind::Spine}};
    if (yardstick == Yardstick::Stream)
        kinds = {{"reader_", BareClient::Kind::StreamReader}};
    std::vector<std::unique_ptr<BareClient>> clients;
    std::vector<Beside> beside;
    for (const auto& [prefix, kind] : kinds) {
        clients.push_back(std::make_unique<BareClient>());
        if (const std::string error = clients.back()->start(kind); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        beside.push_back({prefix, clients.back()->pid()});
    }
    measureProcess(state, name, rig.toolPid(), yardstick, beside);
    for (const auto& command : teardown)
        rig.ask(command);
}

void registerCases()
{
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        std::vector<std::string> teardown;
        Yardstick yardstick = Yardstick::None; // what runs beside the tool
        bool fast = false;                     // the tool and its motor at 230400 bit/s
    };
    const std::vector<std::string> sampleFastest = {"tab 3",    "sampling 5", "click graphButton",
                                                    "plot off", "sampling 5", "plot on"};
    const std::vector<Case> cases = {
        {"Tab/Information", {"tab 0"}, {}},
        {"Tab/Parameter", {"tab 1"}, {}},
        {"Tab/MotionData", {"tab 2"}, {}, Yardstick::StatusPoll},
        {"Tab/Command", {"tab 3"}, {}},
        {"Window/GraphOpenNotSampling", {"tab 3", "click graphButton", "plot off"}, {"click closeButton"}},
        {"Window/GainOpen", {"tab 3", "click gainButton"}, {"click cancelButton"}},
        {"Window/GraphSamplingK89_5", sampleFastest, {"plot off", "click closeButton"}},
        // Last: its own tool and motor join the run here.
        {"Window/GraphSamplingK89_5At230400",
         sampleFastest,
         {"plot off", "click closeButton"},
         Yardstick::Stream,
         true},
    };
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark(
            c.name,
            [name = std::string(c.name), setup = c.setup, teardown = c.teardown, yardstick = c.yardstick,
             fast = c.fast](benchmark::State& state) { measureAtRest(state, name, setup, teardown, yardstick, fast); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest = servotrim::bench::takeCountFlag(argc, argv, "--idle_seconds=", idleSeconds);
    int restCount = static_cast<int>(rest.size());
    registerCases();
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
