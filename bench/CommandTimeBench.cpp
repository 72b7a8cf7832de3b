// SPDX-License-Identifier: Apache-2.0
// Each command of the command line on the virtual motor at 38400 baud, timed
// in the line's own time (its waits and bytes, not this machine's speed): on
// a clean line against the figures before its answers were read twice, and
// at one damaged byte in a thousand in both directions (flips, drops and
// doubled bytes alike).
#include "tests/support/StationRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSeeds = 20;

struct Figure {
    const char* name;
    Command command;
    // Wall seconds on a clean line before answers were read twice; the line
    // time here leaves the process's start out but counts the 300 ms the
    // last lines are given, so compare the tools themselves with farm-bench.
    double before;
};

constexpr Figure kFigures[] = {
    {"identify", Command::Identify, 3.1},
    {"get", Command::Get, 3.1},
    {"set", Command::Set, 5.1},
    {"backup", Command::Backup, 5.9},
    {"restore", Command::Restore, 8.1},
    {"diff", Command::Diff, 3.8},
    {"points_save", Command::PointsSave, 3.8},
    {"points_load", Command::PointsLoad, 5.3},
};

// The data folder and the files the commands are given, removed at the end.
struct DataFolder {
    DataFolder() : path(seededDataFolder())
    {
        StationRun(1, path).run(Command::Backup, {}, path / "backup.txt");
        StationRun(1, path).run(Command::PointsSave, {}, path / "points.txt");
    }
    ~DataFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    fs::path path;
};

const fs::path& data()
{
    static const DataFolder folder;
    return folder.path;
}

void commandTime(benchmark::State& state, const Figure& figure, double rate)
{
    std::vector<double> times;
    int succeeded = 0;
    for (auto _ : state) {
        times.clear();
        succeeded = 0;
        for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
            StationRun run(seed * 7919U, data());
            run.damage(ByteFault::Mixed, rate);
            const auto input = data() / (figure.command == Command::PointsLoad ? "points.txt" : "backup.txt");
            const auto r = run.run(figure.command, input, data() / "out.txt");
            const bool ok = r.code == cli::kOk || (figure.command == Command::Diff && r.code == cli::kFailed);
            if (ok) {
                ++succeeded;
                times.push_back(run.seconds());
            }
        }
        std::sort(times.begin(), times.end());
        const double median = times.empty() ? 0.0 : times[times.size() / 2];
        state.SetIterationTime(median);
    }
    const double median = times.empty() ? 0.0 : times[times.size() / 2];
    // The clean row runs first and is what the noisy one is held to.
    static std::map<const Figure*, double> clean;
    if (rate == 0)
        clean[&figure] = median;
    state.counters["median_s"] = median;
    state.counters["vs_before"] = median / figure.before;
    if (rate != 0 && clean.count(&figure) != 0)
        state.counters["vs_clean"] = median / clean[&figure];
    state.counters["success_pct"] = 100.0 * succeeded / kSeeds;
}

const bool registered = [] {
    for (const auto& figure : kFigures) {
        for (const double rate : {0.0, 1e-3}) {
            const std::string name = std::string("Command/") + figure.name + (rate == 0 ? "/clean" : "/1e-3");
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&figure, rate](benchmark::State& s) { commandTime(s, figure, rate); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    return true;
}();

} // namespace
} // namespace servotrim::testing
