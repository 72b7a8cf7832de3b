// SPDX-License-Identifier: Apache-2.0
// Each command of the command line on the virtual motor at 38400 baud, timed
// in the line's own time (its waits and bytes, not this machine's speed): on
// a clean line against the figures before its answers were read twice, and
// at one damaged byte in a thousand in both directions (flips, drops and
// doubled bytes alike).
#include "tests/support/StationRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// diff FILE beside a backup of the same motor, seed by seed on a clean line:
// the comparison reads the listing as the backup does, so it should take no
// longer (diff_vs_backup at most 1.05), in the line's time and on this
// machine's clock alike.
void diffBesideBackup(benchmark::State& state)
{
    std::vector<double> backupLine;
    std::vector<double> diffLine;
    std::vector<double> lineRatio;
    std::vector<double> hostRatio;
    for (auto _ : state) {
        for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
            const auto timed = [seed](Command command, double& lineSeconds) {
                StationRun run(seed * 7919U, data());
                const auto start = std::chrono::steady_clock::now();
                const auto r = run.run(command, data() / "backup.txt", data() / "out.txt");
                const std::chrono::duration<double> host = std::chrono::steady_clock::now() - start;
                lineSeconds = run.seconds();
                const bool ok = r.code == cli::kOk || (command == Command::Diff && r.code == cli::kFailed);
                return ok ? host.count() : -1.0;
            };
            double backupSeconds = 0;
            double diffSeconds = 0;
            const double backupHost = timed(Command::Backup, backupSeconds);
            const double diffHost = timed(Command::Diff, diffSeconds);
            if (backupHost <= 0 || diffHost <= 0)
                continue;
            backupLine.push_back(backupSeconds);
            diffLine.push_back(diffSeconds);
            lineRatio.push_back(diffSeconds / backupSeconds);
            hostRatio.push_back(diffHost / backupHost);
        }
        state.SetIterationTime(medianOf(diffLine));
    }
    state.counters["backup_s"] = medianOf(backupLine);
    state.counters["diff_s"] = medianOf(diffLine);
    state.counters["diff_vs_backup"] = medianOf(lineRatio);
    state.counters["host_diff_vs_backup"] = medianOf(hostRatio);
    state.counters["success_pct"] = 100.0 * static_cast<double>(lineRatio.size()) / kSeeds;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Command/diff_beside_backup/clean", diffBesideBackup)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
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
