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
// The Motion Data case also measures, over the same seconds, a bare client
// doing nothing but that tab's status poll on a motor of its own (floor_*):
// what the poll costs on this machine in its present state, whoever sends it.

#include "bench/ChildProcess.h"
#include "link/Tql.h"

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
    static Rig& instance()
    {
        static Rig rig;
        return rig;
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    pid_t toolPid() const { return tool_.pid(); }
    std::string ask(const std::string& command) { return tool_.ask(command); }

private:
    Rig()
    {
        char pattern[] = "/tmp/servotrim-idle-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            error_ = "no scratch folder";
            return;
        }
        data_ = pattern;
        std::error_code ec;
        fs::copy(SERVOTRIM_DATA_DIR, data_, fs::copy_options::recursive, ec);
        const std::string path = startMotor(motor_, error_);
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

// Measures the tool over --idle_seconds and, when floorPid is a process, the
// floor over the same seconds, so both meet the same state of the machine.
void measureProcess(benchmark::State& state, const std::string& name, pid_t pid, pid_t floorPid)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    for (auto _ : state) {
        const auto before = threadTimes(pid);
        const auto floorBefore = floorPid > 0 ? threadTimes(floorPid) : std::map<int, ThreadTime>{};
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const auto after = threadTimes(pid);
        const auto floorAfter = floorPid > 0 ? threadTimes(floorPid) : std::map<int, ThreadTime>{};
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        reportUsage(state, name, "", pid, before, after, wall);
        if (floorPid > 0)
            reportUsage(state, name + ", the bare client beside it", "floor_", floorPid, floorBefore, floorAfter, wall);
    }
}

// The least any tool pays for the Motion Data tab's status poll on this
// machine: a bare client that writes the poll every 25 ms from its main
// thread and reads the replies on a thread that sleeps in poll() and, after
// the first bytes of a reply, lets the rest gather for 8 ms (a wake-up per
// chunk costs more), and does nothing else. Its figure is the floor under
// the tool's.
[[noreturn]] void bareStatusPoll(const std::string& path, int replies)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        ::_exit(1);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    std::thread reader([fd] {
        ::pthread_setname_np(::pthread_self(), "receiver");
        char buffer[256];
        pollfd input{fd, POLLIN, 0};
        bool napped = false;
        for (;;) {
            const auto from = std::chrono::steady_clock::now();
            if (::poll(&input, 1, -1) < 1)
                continue;
            const bool replyBegins = !napped || std::chrono::steady_clock::now() - from >= std::chrono::milliseconds(1);
            if (::read(fd, buffer, sizeof buffer) <= 0)
                ::_exit(0);
            napped = replyBegins;
            if (replyBegins)
                std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
    });
    reader.detach();
    // Echo off, as the tool sets it once it has found the motor.
    static constexpr char kEchoOff[] = "K66.1=9\r\n";
    if (::write(fd, kEchoOff, sizeof kEchoOff - 1) < 0 || ::write(replies, "ready\n", 6) != 6)
        ::_exit(1);
    constexpr std::string_view kPoll = servotrim::tql::kAskStatusAll; // the tab's poll, byte for byte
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
    }
}

// The bare client on a motor of its own.
class BareClient {
public:
    // Empty when it runs, else what went wrong.
    std::string start()
    {
        std::string error;
        const std::string path = startMotor(motor_, error);
        if (path.empty())
            return error;
        if (!client_.startWith([&path](int, int replies) { bareStatusPoll(path, replies); }) ||
            client_.nextLine() != "ready")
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
                   const std::vector<std::string>& teardown, bool withFloor)
{
    Rig& rig = Rig::instance();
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
    BareClient floor;
    if (withFloor) {
        if (const std::string error = floor.start(); !error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    measureProcess(state, name, rig.toolPid(), withFloor ? floor.pid() : -1);
    for (const auto& command : teardown)
        rig.ask(command);
}

void registerCases()
{
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        std::vector<std::string> teardown;
        bool withFloor = false; // the bare status-poll client beside it
    };
    const std::vector<Case> cases = {
        {"Tab/Information", {"tab 0"}, {}},
        {"Tab/Parameter", {"tab 1"}, {}},
        {"Tab/MotionData", {"tab 2"}, {}, true},
        {"Tab/Command", {"tab 3"}, {}},
        {"Window/GraphOpenNotSampling", {"tab 3", "click graphButton", "plot off"}, {"click closeButton"}},
        {"Window/GainOpen", {"tab 3", "click gainButton"}, {"click cancelButton"}},
        {"Window/GraphSamplingK89_5",
         {"tab 3", "sampling 5", "click graphButton", "plot off", "sampling 5", "plot on"},
         {"plot off", "click closeButton"}},
    };
    for (const auto& c : cases) {
        benchmark::RegisterBenchmark(
            c.name, [name = std::string(c.name), setup = c.setup, teardown = c.teardown, withFloor = c.withFloor](
                        benchmark::State& state) { measureAtRest(state, name, setup, teardown, withFloor); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Our own flag first; Google Benchmark refuses flags it does not know.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        constexpr const char* kFlag = "--idle_seconds=";
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
            idleSeconds = std::max(1, std::atoi(argv[i] + std::strlen(kFlag)));
            continue;
        }
        rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    registerCases();
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
