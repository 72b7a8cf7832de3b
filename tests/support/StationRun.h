// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "cli/Station.h"
#include "pages/connection/ListingFile.h"
#include "tests/support/VirtualLine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace servotrim::testing {

// One command of the command line on the virtual motor, in virtual time, on
// a line that may flip, drop or double single bytes: what the noisy-line
// tests and the command benchmark run.
enum class Command { Identify, Get, Set, Backup, Restore, Diff, DiffDefaults, PointsSave, PointsLoad };
enum class ByteFault { Flip, Drop, Dup, Mixed };

inline constexpr int kNewK3 = 4321;

// What the commands are given and what they gave.
struct CommandResult {
    int code = 0;
    bool connected = false;
    std::vector<int> values;                        // get K3 K23 K66
    std::vector<listing::Difference> differences{}; // diff
    std::vector<std::string> rows{};                // diff --defaults: "K5=50/300"
    ConnectionPage::Controls identity{};            // as identified
};

class StationRun {
public:
    StationRun(std::uint32_t seed, const std::filesystem::path& data);

    // Damages both directions: one kind at rate, or (Mixed) each kind at a third of it.
    void damage(ByteFault kind, double rate);
    void heal() { line.engine.faults() = sim::Faults{}; }

    // prepare, connect, the command, and the exit a command of its kind runs.
    // files: the restore/diff backup, the point file; target: what backup and
    // points save write.
    CommandResult run(Command command, const std::filesystem::path& input, const std::filesystem::path& target);

    // What the motor lists now, read straight from it on a clean line.
    listing::Entries held();
    // The flash holds what the memory holds (K90 aside).
    bool savedAsHeld() const;
    // The command changes the motor.
    static bool changes(Command command);
    double seconds() { return static_cast<double>(line.nowMs()) / 1000.0; }

    VirtualLine line;
    std::ostringstream err;
    std::unique_ptr<cli::Station> station;
};

// The shipped data, in a fresh folder under temp.
std::filesystem::path seededDataFolder();

} // namespace servotrim::testing
