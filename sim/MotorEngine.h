// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "sim/MotionModel.h"
#include "sim/ParameterTable.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim::sim {

// How the virtual motor is built; fixed for its life.
struct EngineOptions {
    int controlType = kDirect; // 0 Pulse, 1 IO, 2 Direct, 3 unlisted, 4 TQ8Plus
    int baud = 38400;          // the motor's own line rate
    int unlockCode = 6049;     // "W.1=" codes that open write access
    int secondCode = 358;
    // Refuse parameter writes (other than K6) while write access is locked.
    bool strictAccess = false;
    // Answer the seven lines of a point query in a random order.
    bool shufflePointReplies = false;
    std::uint32_t seed = 20240611;
    // Time between the end of a command line and its answer.
    int replyDelayMs = 2;
    // Silence after "|4.1" before the motor is back.
    int restartMs = 1000;
    // Serial number of the ID line; empty picks one per type.
    std::string serialNumber;
};

// Damage to single bytes on one direction of the line, each at random with
// its own rate (0..1 per byte), as a long cable or a poor adapter gives it.
struct ByteFaults {
    double flipRate = 0; // one bit of the byte inverted
    double dropRate = 0; // the byte lost
    double dupRate = 0;  // the byte arrives twice
    bool any() const { return flipRate > 0 || dropRate > 0 || dupRate > 0; }
};

// Faults a test or an operator can switch on at any time.
struct Faults {
    bool silent = false;          // a dead motor: input ignored, nothing sent
    int noiseBytes = 0;           // a junk line of this many random bytes before every answer
    int overlongLength = 0;       // a printable line of this length before every answer
    int delayMs = 0;              // extra wait before every answer
    std::uint32_t statusBits = 0; // ORed into the status word (error and warning bits)
    int inputState = 30;          // "IN.1=" value: 30 is a motor with nothing wired to it
    ByteFaults toMotor;           // on what the motor receives
    ByteFaults fromMotor;         // on what it sends, answers and samples alike
    int jitterMs = 0;             // each answer up to this much later, at random (order kept)
};

// What "$.1" keeps and a restart brings back.
struct StoredData {
    ParameterSet params{};
    std::array<PointData, 32> points{};

    bool operator==(const StoredData&) const = default;
};

// The TQ8 protocol engine: bytes in, bytes out, time by advance(). No I/O.
//
// Output leaves through a virtual UART at `baud` (10 bits per byte), so
// takeOutput() only returns what the line has carried by now. Replies end in
// CR alone. When the rate of the far end (setLineBaud) differs from the
// motor's, nothing is understood and garbage comes back instead.
class MotorEngine {
public:
    explicit MotorEngine(EngineOptions options = {});

    void receive(std::string_view bytes);
    void advance(int ms);
    std::string takeOutput();

    // The rate the far end uses; 0 = unknown (assumed to match).
    void setLineBaud(int baud) { lineBaud_ = baud; }
    bool baudMismatch() const { return lineBaud_ != 0 && lineBaud_ != options_.baud; }

    Faults& faults() { return faults_; }
    const EngineOptions& options() const { return options_; }

    // Replaces the stored data and restarts from it at once (a motor powered up
    // with that memory). The control type follows the stored K91.
    void loadStored(const StoredData& data);
    const StoredData& stored() const { return stored_; }

    int controlType() const { return type_; }
    std::int32_t param(int n) const;
    PointData point(int n) const;
    int pointCount() const { return pointCountFor(type_); }
    // 0 locked, 1 second access code, 2 unlocked.
    int accessLevel() const { return accessLevel_; }
    bool echoOn() const { return (params_[66] & 8) == 0; }
    bool restarting() const { return restartLeftMs_ > 0; }
    bool streaming() const { return params_[90] == 1 && !restarting(); }
    std::uint32_t statusWord() const;
    const MotionModel& motion() const { return motion_; }
    std::int64_t nowMs() const { return nowMs_; }

    std::uint64_t samplesSent() const { return samplesSent_; }
    std::uint64_t samplesDropped() const { return samplesDropped_; }
    std::uint64_t refusedWrites() const { return refusedWrites_; }
    // Bytes still on their way out (queued or not yet taken).
    std::size_t backlogBytes() const;
    // Nothing queued, nothing moving, no stream, no restart: time may pass coarsely.
    bool idle() const;

    // The identity line for the present type, without its CR.
    std::string identityLine() const;

    // Called on every "$.1" with what was stored (e.g. to keep a state file).
    std::function<void(const StoredData&)> onStore;
    // Called for each line received (out = false) and put on the line
    // (out = true), text without CR, write-access codes masked.
    std::function<void(bool out, std::string_view line)> onLine;

    // A sample line may only be queued while fewer bytes than this wait.
    static constexpr std::size_t kStreamBacklogLimit = 64;
    static constexpr std::size_t kMaxCommandLine = 255;

private:
    struct Pending {
        std::int64_t dueMs;
        std::string bytes;
    };

    void step1ms();
    void processLine(std::string_view line);
    void execute(std::string_view command, std::vector<std::string>& replies, bool& restart);
    bool executeListingWrite(std::string_view line);
    void writeParam(int n, std::int32_t value);
    void appendParameterListing(std::vector<std::string>& replies) const;
    void appendPointListing(std::vector<std::string>& replies) const;
    void queueAnswer(const std::vector<std::string>& replies);
    void putOnLine(const std::string& bytes);
    void emitSample();
    std::int64_t sampleValue(std::int32_t kind) const;
    void beginRestart();
    void finishRestart();
    void applyStored();
    std::uint32_t nextRandom();
    // The line's own chance, apart from the motor's, so switching line faults
    // on changes nothing else a seed decides.
    std::uint32_t nextLineRandom();
    bool chance(double rate);
    std::string damaged(std::string_view bytes, const ByteFaults& faults);

    EngineOptions options_;
    Faults faults_;
    int type_;
    ParameterSet params_{};
    std::array<PointData, 32> points_{};
    StoredData stored_;
    MotionModel motion_;
    int accessLevel_ = 0;
    int lineBaud_ = 0;

    std::string inLine_;
    bool inOverlong_ = false;

    std::deque<Pending> pending_;
    std::string tx_;
    std::size_t txPos_ = 0;
    std::string out_;
    std::int64_t txCredit_ = 0;

    std::int64_t nowMs_ = 0;
    std::int64_t restartLeftMs_ = 0;
    std::int64_t sampleClockHalfMs_ = 0;
    std::uint64_t samplesSent_ = 0;
    std::uint64_t samplesDropped_ = 0;
    std::uint64_t refusedWrites_ = 0;
    std::uint32_t rng_;
    std::uint64_t lineRng_;
    int garbageCount_ = 0;
};

// "W.1=6049,K90.1=0" -> "W.1=****,K90.1=0": access codes never reach a log.
std::string maskAccessCodes(std::string_view line);

} // namespace servotrim::sim
