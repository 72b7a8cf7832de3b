// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/AppState.h"
#include "link/AccessCodes.h"
#include "link/LineRing.h"
#include "link/LineRouter.h"
#include "link/ReceiverLoop.h"
#include "link/SampleHistory.h"
#include "link/SerialDevice.h"
#include "link/SerialPort.h"
#include "link/Trace.h"
#include "link/base/Clock.h"
#include "link/base/DataFolder.h"
#include "link/base/Ui.h"

#include <memory>
#include <string>

namespace servotrim {

// The program's spine, wired once for the window tool, the command line, the
// tests and the benchmarks: the state, the port over the given device, the
// receiver, the sample history, the line router, the optional trace and the
// context every page is handed. The device, clock and Ui belong to the caller
// and must outlive it.
class Runtime {
public:
    Runtime(SerialDevice& device, Clock& clock, Ui& ui, const DataFolder& data = DataFolder());
    // Stops the receiver before the port goes and detaches the trace.
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Points the pages at another data folder and reads its access codes.
    void useDataFolder(const DataFolder& data);
    // Keeps the operator's K66 in the data folder's settings while the
    // echo-off bit is the tool's (the programs do; tests choose).
    void keepEchoJournal();
    // Every line sent and received goes to path from now on; false (and why
    // in error) when the file cannot be written.
    bool traceTo(const std::string& path, std::string& error);
    // The receiver thread; it idles while no port is open.
    void startReceiver() { receiver_.start(); }
    // Receiver stopped, trace detached, port closed; safe to call twice.
    void shutDown();

    LineRing& ring() { return ring_; }
    SerialPort& port() { return port_; }
    ReceiverLoop& receiver() { return receiver_; }
    SampleHistory& samples() { return samples_; }
    LineRouter& lines() { return router_; }
    AppContext& context() { return context_; }
    Clock& clock() { return context_.clock; }
    Ui& ui() { return context_.ui; }

    // Declared first: everything below may refer to it.
    AppState state;

private:
    std::unique_ptr<FileEchoJournal> echoJournal_;
    LineRing ring_;
    SerialPort port_;
    ReceiverLoop receiver_{port_};
    SampleHistory samples_;
    LineRouter router_{ring_, samples_};
    std::unique_ptr<TrafficTrace> trace_;
    AppContext context_;
};

} // namespace servotrim
