// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "sim/MotorEngine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace servotrim::sim {

// Everything the server needs to start a virtual motor.
struct SimOptions {
    EngineOptions engine;
    Faults faults;
    // Keep "$.1" data here across runs (loaded at start when it exists).
    // Empty: the motor forgets everything when the server stops.
    std::string statePath;
    // Every line in (out = false) and out (out = true), access codes masked.
    // Called on the server thread; keep it quick.
    std::function<void(bool out, std::string_view line)> trace;
    // Problems the server meets while running (state file not written, ...).
    std::function<void(std::string_view message)> warn;
};

// A virtual TQ8 motor on a pseudo-terminal.
//
//   SimServer server;
//   if (server.start(options))
//       open server.slavePath() like any serial port;
//   ...
//   server.stop();
//
// One thread feeds what the far end writes into a MotorEngine and writes the
// engine's output back, paced at the motor's line rate (10 bits per byte)
// after a short processing delay. The rate the far end set on its side of the
// pty is read back before each input; when it differs from the motor's, the
// motor answers garbage. The far end may close and reopen the slave as often
// as it likes; output meanwhile is lost, as on a real line.
class SimServer {
public:
    SimServer();
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Opens the pty and starts serving. false (see lastError) when the pty or
    // the state file could not be set up.
    bool start(const SimOptions& options);
    // Stops the thread and closes the pty. Safe to call twice.
    void stop();
    bool running() const { return running_.load(); }
    // "/dev/pts/N" while running.
    std::string slavePath() const;
    std::string lastError() const;

    // Closes the master side at once: the far end's reads see a hang-up. The
    // server serves nothing afterwards; stop() it.
    void hangUp();
    bool hungUp() const { return hungUp_.load(); }
    // True while some program has the slave open.
    bool farEndConnected() const { return connected_.load(); }

    // Runs f(engine) under the server's lock, to switch faults or read its
    // state. Only after a successful start().
    template <typename F>
    auto withEngine(F&& f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(*engine_);
    }

private:
    void run();
    void pollBaud();
    void writePending();

    SimOptions options_;
    std::unique_ptr<MotorEngine> engine_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> connected_{false};
    int master_ = -1;
    std::string slavePath_;
    std::string lastError_;
    std::string outPending_;
};

} // namespace servotrim::sim
