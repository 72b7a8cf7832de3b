// SPDX-License-Identifier: Apache-2.0
#include "tests/support/StationRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;
using cli::kFailed;
using cli::kOk;

// The commands on a line that flips, drops or doubles single bytes in both
// directions, each run with its own seed. Every run either ends with exactly
// the right data and success, or fails with nothing saved that was not asked.

struct Row {
    const char* name;
    Command command;
    ByteFault kind;
    double rate;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

constexpr int kSeeds = 12;

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The line's own text with one line replaced: from "<prefix>" to its CR.
std::string replaced(std::string text, const std::string& prefix, const std::string& line)
{
    const auto at = text.find(prefix);
    text.replace(at, text.find('\r', at) - at, line);
    return text;
}

class NoisyLine : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite()
    {
        data_ = new fs::path(seededDataFolder());
        // What a clean line gives: the files every noisy run is held to.
        const auto backup = *data_ / "clean-backup.txt";
        const auto points = *data_ / "clean-points.txt";
        StationRun(1, *data_).run(Command::Backup, {}, backup);
        StationRun(1, *data_).run(Command::PointsSave, {}, points);
        StationRun clean(1, *data_);
        serial_ =
            new std::string(clean.line.engine.identityLine().substr(clean.line.engine.identityLine().find('#') + 1));
        cleanBackup_ = new std::string(readText(backup));
        cleanPoints_ = new std::string(readText(points));
        // What a restore or diff is given: K3 and point 5 changed; a point file with point 12 changed.
        write("restore.txt", replaced(replaced(*cleanBackup_, "@K3.1=", "@K3.1=" + std::to_string(kNewK3)),
                                      "PN5.1=", "PN5.1=0,12345,100"));
        write("points.txt", replaced(*cleanPoints_, "ZL12.1=", "ZL12.1=100,200,300,50"));
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(*data_, ec);
        delete data_;
        delete cleanBackup_;
        delete cleanPoints_;
        delete serial_;
    }
    static void write(const std::string& name, const std::string& text)
    {
        std::ofstream(*data_ / name, std::ios::binary) << text;
    }
    static listing::Entries entriesOf(const std::string& name)
    {
        return listing::readAll(listing::fileLines(readText(*data_ / name)));
    }

    // One run; true when it succeeded. Fails the test when it reported
    // success with wrong data, or saved what was not asked.
    bool runOnce(const Row& row, std::uint32_t seed)
    {
        StationRun run(seed, *data_);
        const auto before = run.line.engine.stored();
        const int k66 = run.line.engine.param(66);
        run.damage(row.kind, row.rate);
        const auto target = *data_ / ("out-" + std::to_string(seed) + ".txt");
        fs::remove(target);
        const auto input = *data_ / (row.command == Command::PointsLoad ? "points.txt" : "restore.txt");
        const auto r = run.run(row.command, input, target);
        const std::string context = std::string(row.name) + " seed " + std::to_string(seed) + " exit " +
                                    std::to_string(r.code) + ": " + run.err.str();

        // Whatever happened: the motor's echo option is as it was.
        EXPECT_EQ(run.line.engine.param(66), k66) << context;
        const bool compares = row.command == Command::Diff || row.command == Command::DiffDefaults;
        const bool ok = r.code == kOk || (compares && r.code == kFailed);
        if (!ok) {
            // Nothing saved but what was asked, and no file.
            const auto& after = run.line.engine.stored();
            auto asked = before;
            asked.params[3] = kNewK3;
            EXPECT_TRUE(after == before || (row.command == Command::Set && after == asked)) << context;
            EXPECT_FALSE(fs::exists(target)) << context;
            return false;
        }
        EXPECT_EQ(r.identity.serialText, *serial_) << context;
        switch (row.command) {
        case Command::Identify: EXPECT_EQ(run.line.engine.stored(), before) << context; break;
        case Command::Get:
            EXPECT_EQ(r.values, (std::vector<int>{run.line.engine.param(3), run.line.engine.param(23), k66}))
                << context;
            break;
        case Command::Set:
            EXPECT_EQ(run.line.engine.param(3), kNewK3) << context;
            EXPECT_TRUE(run.savedAsHeld()) << context;
            break;
        case Command::Backup: EXPECT_EQ(readText(target), *cleanBackup_) << context; break;
        case Command::PointsSave: EXPECT_EQ(readText(target), *cleanPoints_) << context; break;
        case Command::Restore:
        case Command::PointsLoad:
            EXPECT_TRUE(listing::compare(run.held(), entriesOf(input.filename().string())).empty()) << context;
            EXPECT_TRUE(run.savedAsHeld()) << context;
            break;
        case Command::Diff: {
            EXPECT_EQ(r.code, kFailed) << context;
            std::vector<std::string> keys;
            for (const auto& d : r.differences)
                keys.push_back(d.key);
            EXPECT_EQ(keys, (std::vector<std::string>{"K3", "PN5"})) << context;
            break;
        }
        // A factory motor holds its defaults: a damaged reading taken for a
        // value would show as a row.
        case Command::DiffDefaults:
            EXPECT_EQ(r.code, kOk) << context;
            EXPECT_EQ(r.rows, std::vector<std::string>{}) << context;
            break;
        }
        return true;
    }

    static fs::path* data_;
    static std::string* cleanBackup_;
    static std::string* cleanPoints_;
    static std::string* serial_;
};

fs::path* NoisyLine::data_ = nullptr;
std::string* NoisyLine::cleanBackup_ = nullptr;
std::string* NoisyLine::cleanPoints_ = nullptr;
std::string* NoisyLine::serial_ = nullptr;

TEST_P(NoisyLine, NeverEndsWithWrongDataAndSuccess)
{
    const auto& row = GetParam();
    int succeeded = 0;
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed)
        succeeded += runOnce(row, seed * 7919U) ? 1 : 0;
    // At a byte in a thousand nearly every run gets through.
    if (row.rate <= 1e-3) {
        EXPECT_GE(succeeded, kSeeds - 1) << row.name;
    }
    RecordProperty("succeeded", succeeded);
}

std::vector<Row> rows()
{
    struct Named {
        const char* name;
        Command command;
    };
    static const Named commands[] = {{"Identify", Command::Identify},
                                     {"Get", Command::Get},
                                     {"Set", Command::Set},
                                     {"Backup", Command::Backup},
                                     {"Restore", Command::Restore},
                                     {"Diff", Command::Diff},
                                     {"DiffDefaults", Command::DiffDefaults},
                                     {"PointsSave", Command::PointsSave},
                                     {"PointsLoad", Command::PointsLoad}};
    static const std::pair<const char*, ByteFault> kinds[] = {
        {"Flip", ByteFault::Flip}, {"Drop", ByteFault::Drop}, {"Dup", ByteFault::Dup}};
    static const std::pair<const char*, double> rates[] = {{"1e3", 1e-3}, {"1e2", 1e-2}};
    static std::vector<std::string> names;
    std::vector<Row> out;
    names.reserve(std::size(commands) * std::size(kinds) * std::size(rates));
    for (const auto& c : commands) {
        for (const auto& [kind, fault] : kinds) {
            for (const auto& [rate, value] : rates) {
                names.push_back(std::string(c.name) + kind + "At" + rate);
                out.push_back({names.back().c_str(), c.command, fault, value});
            }
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, NoisyLine, ::testing::ValuesIn(rows()),
                         [](const auto& r) { return std::string(r.param.name); });

} // namespace
} // namespace servotrim::testing
