// SPDX-License-Identifier: Apache-2.0
// How soon the tool is up. The tool (servotrim_idle_rig: the tool's own
// Application, windows and timers) and a bare Qt program showing a window of
// the same size with four empty tabs are each started as processes, one
// after the other, --startup_runs times (default 6). For each start it times,
// from just before the process is made, the first expose of the main window
// and, for the tool on a fresh virtual motor (tq8sim), the moment the motor's
// type is known.
//
//   startup_bench
//   startup_bench --startup_runs=12
//
// Under X (DISPLAY set, Xvfb for one) the windows are real ones; without it
// both run on the offscreen platform. Counters (medians): bare_exposed_ms,
// tool_exposed_ms and their ratio exposed_ratio; identified_s, waits_s (the
// connection page's own waits and tick counts up to the identification) and
// identified_over_waits_ms, what the tool took beyond them. Each run goes to
// stderr.

#include "bench/ChildProcess.h"
#include "bench/CountFlag.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using servotrim::bench::Child;
using servotrim::bench::startMotor;
namespace fs = std::filesystem;

int runs = 6;
constexpr int kLineTimeoutMs = 30000;
constexpr int kSettleMs = 300;

// The connection page's own schedule up to the identification on this motor
// (which echoes every line until the tool turns the echo off), as its tests
// pin it: the opening (500 ms); the identity asked on the 10th tick, its echo
// and answer a tick each, asked again on the next tick and read the same two
// ticks later (15 ticks), then the unlock and its 50 ms; the type asked 80
// ticks later, its four lines (echo and answer for K66 and K91) a tick each,
// asked again on the next quiet tick and read the same (89 ticks).
// Everything beyond is the process's start, the window and the line.
constexpr double kPageWaitsMs = 500 + 15 * 25 + 50 + 89 * 25;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Starts args and times each of the lines it must write, in order, in ms from
// just before the process was made; empty with error set when one never came.
std::vector<double> timeLines(const std::vector<std::string>& args, const std::vector<std::string>& lines,
                              std::string& error)
{
    Child child;
    const auto start = std::chrono::steady_clock::now();
    if (!child.start(args)) {
        error = args.front() + " did not start";
        return {};
    }
    std::vector<double> times;
    for (const auto& wanted : lines) {
        for (;;) {
            const auto line = child.nextLine(kLineTimeoutMs);
            if (!line) {
                error = args.front() + ": no \"" + wanted + "\"";
                return {};
            }
            if (*line == wanted)
                break;
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

// A scratch data folder per start, so no run inherits another's settings or lock.
class ScratchData {
public:
    ScratchData()
    {
        char pattern[] = "/tmp/servotrim-startup-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path_ = pattern;
            std::error_code ec;
            fs::copy(SERVOTRIM_DATA_DIR, path_, fs::copy_options::recursive, ec);
        }
    }
    ~ScratchData()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    ScratchData(const ScratchData&) = delete;
    ScratchData& operator=(const ScratchData&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void startUp(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    state.SetLabel(platform != nullptr ? platform : "xcb");

    std::vector<double> bare;
    std::vector<double> tool;
    std::vector<double> identified;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            std::string error;
            Child motor;
            const std::string port = startMotor(motor, error);
            ScratchData data;
            if (port.empty() || data.path().empty()) {
                state.SkipWithError(port.empty() ? error.c_str() : "no scratch folder");
                return;
            }
            // Each start meets a quiet machine (the last program's exit and
            // the motor's start settled), and neither program always goes first.
            std::vector<double> bareTimes;
            std::vector<double> toolTimes;
            for (int turn = 0; turn < 2; ++turn) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
                if ((turn + run) % 2 == 0) {
                    bareTimes = timeLines({SERVOTRIM_BARE_WINDOW}, {"exposed"}, error);
                    if (bareTimes.empty())
                        break;
                } else {
                    toolTimes = timeLines({SERVOTRIM_IDLE_RIG, port, data.path().string(), "--announce"},
                                          {"exposed", "identified"}, error);
                    if (toolTimes.empty())
                        break;
                }
            }
            if (bareTimes.empty() || toolTimes.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
            bare.push_back(bareTimes[0]);
            tool.push_back(toolTimes[0]);
            identified.push_back(toolTimes[1]);
            std::fprintf(stderr, "run %2d: bare exposed %7.1f ms, tool exposed %7.1f ms, identified %7.1f ms\n",
                         run + 1, bareTimes[0], toolTimes[0], toolTimes[1]);
        }
        state.SetIterationTime(1);
    }
    const double bareMs = median(bare);
    const double toolMs = median(tool);
    state.counters["bare_exposed_ms"] = bareMs;
    state.counters["tool_exposed_ms"] = toolMs;
    state.counters["exposed_ratio"] = bareMs > 0 ? toolMs / bareMs : 0;
    state.counters["identified_s"] = median(identified) / 1000;
    state.counters["waits_s"] = kPageWaitsMs / 1000;
    state.counters["identified_over_waits_ms"] = median(identified) - kPageWaitsMs;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest = servotrim::bench::takeCountFlag(argc, argv, "--startup_runs=", runs);
    int restCount = static_cast<int>(rest.size());
    benchmark::RegisterBenchmark("Startup", startUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
