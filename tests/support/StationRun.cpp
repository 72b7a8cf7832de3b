// SPDX-License-Identifier: Apache-2.0
#include "tests/support/StationRun.h"

#include "app/DataHome.h"

#include <random>

namespace servotrim::testing {

namespace fs = std::filesystem;

namespace {

// Runs one station command against a simulated motor in virtual time. The same VirtualLine serves
// the station as device and clock, so each wait of the station advances the motor, and the
// afterSleep hook then hands the bytes that came in to the receiver. run() goes through the
// station, while held() and savedAsHeld() ask the engine directly.
sim::EngineOptions seeded(std::uint32_t seed)
{
    sim::EngineOptions o;
    o.seed = seed;
    return o;
}

// Each CR becomes an LF of its own, so "a\r\n" turns into "a\n\n".
std::string withLf(std::string text)
{
    for (auto& c : text) {
        if (c == '\r')
            c = '\n';
    }
    return text;
}

} // namespace

StationRun::StationRun(std::uint32_t seed, const fs::path& data) : line(seeded(seed))
{
    cli::StationOptions o;
    o.port = "virtual";
    o.dataDir = data.string();
    o.device = &line;
    o.clock = &line;
    o.timeoutMs = 3000;
    o.quiet = true;
    // The hook below uses station, so it is set only once station exists. The line is declared
    // before station and is therefore destroyed after it.
    station = std::make_unique<cli::Station>(o, err);
    // The receiver's work, done after each wait on the caller's thread.
    line.afterSleep = [this] {
        // Stops when a pass returns false, after 50 passes, or once no bytes wait, but the last
        // only from the third pass on (pass 2).
        for (int pass = 0; pass < 50 && station->context().port.receivePass(); ++pass) {
            if (line.waiting() == 0 && pass > 1)
                break;
        }
    };
}

void StationRun::damage(ByteFault kind, double rate)
{
    // Starts from fresh rates, so a second call replaces the earlier damage instead of adding to
    // it.
    sim::ByteFaults faults;
    switch (kind) {
    case ByteFault::Flip: faults.flipRate = rate; break;
    case ByteFault::Drop: faults.dropRate = rate; break;
    case ByteFault::Dup: faults.dupRate = rate; break;
    case ByteFault::Mixed: faults.flipRate = faults.dropRate = faults.dupRate = rate / 3; break;
    }
    line.engine.faults().toMotor = faults;
    line.engine.faults().fromMotor = faults;
}

bool StationRun::changes(Command command)
{
    return command == Command::Set || command == Command::Restore || command == Command::PointsLoad;
}

CommandResult StationRun::run(Command command, const fs::path& input, const fs::path& target)
{
    CommandResult r;
    if (station->prepare() != cli::kOk) {
        r.code = cli::kFailed;
        return r;
    }
    r.code = station->connect();
    r.connected = r.code == cli::kOk;
    // When connecting fails, its code is kept and the command is skipped, but finish() and the
    // last wait still run.
    if (r.connected) {
        switch (command) {
        case Command::Identify: break;
        case Command::Get: r.code = station->getParameters({3, 23, 66}, r.values); break;
        case Command::Set: r.code = station->setParameters({{3, kNewK3}}); break;
        case Command::Backup: r.code = station->backup(target.string()); break;
        case Command::Restore: r.code = station->restore(input.string()); break;
        case Command::Diff: r.code = station->diff(input.string(), r.differences); break;
        case Command::DiffDefaults: {
            cli::Compared compared;
            r.code = station->diffDefaults(compared, {});
            // A side without a value reads "none": K5 with 50 on the first side only gives
            // "K5=50/none".
            for (const auto& row : compared.result.rows)
                r.rows.push_back(row.item + "=" + row.a.value_or("none") + "/" + row.b.value_or("none"));
            break;
        }
        case Command::PointsSave: r.code = station->savePoints(target.string()); break;
        case Command::PointsLoad: r.code = station->loadPoints(input.string()); break;
        }
        r.identity = station->identity();
    }
    station->finish(changes(command));
    line.sleepMs(300); // the last lines reach the motor
    return r;
}

listing::Entries StationRun::held()
{
    // Faults stay off after this call. Output already pending is dropped so that it cannot mix
    // with the listing.
    heal();
    (void)line.engine.takeOutput();
    line.engine.receive("?90.1\r\n?1000.1\r\n");
    // Advancing the engine and not the line leaves nowMs() as it was and keeps the reply out of
    // the station's input.
    line.engine.advance(3000);
    return listing::readAll(listing::fileLines(withLf(line.engine.takeOutput())));
}

bool StationRun::savedAsHeld() const
{
    const auto& stored = line.engine.stored();
    // Parameters count from 1 and are used as the index directly, so stored entry 0 is not
    // compared.
    for (int n = 1; n <= listing::kParameters; ++n) {
        if (n != 90 && stored.params[static_cast<std::size_t>(n)] != line.engine.param(n))
            return false;
    }
    for (int p = 0; p < line.engine.pointCount(); ++p) {
        if (!(stored.points[static_cast<std::size_t>(p)] == line.engine.point(p)))
            return false;
    }
    return true;
}

fs::path seededDataFolder()
{
    std::random_device random;
    const auto folder = fs::temp_directory_path() / ("servotrim-run-" + std::to_string(random()));
    fs::create_directories(folder);
    seedMissingFiles(SERVOTRIM_DATA_DIR, folder);
    return folder;
}

} // namespace servotrim::testing
