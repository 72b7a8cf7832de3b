// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Runtime.h"
#include "link/PosixSerialDevice.h"
#include "pages/connection/ConnectionPage.h"
#include "sim/SimServer.h"
#include "tests/support/Fakes.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace servotrim::testing {

// The program's spine on a real pty with the receiver thread and a virtual
// motor: what every integration bench builds its pages on. The port list
// holds the motor's terminal only.
class VirtualStation {
public:
    explicit VirtualStation(const sim::SimOptions& options, const std::filesystem::path& dataDir = ".")
        : runtime(device, clock, ui, DataFolder(dataDir))
    {
        if (!motor.start(options))
            throw std::runtime_error(motor.lastError());
        runtime.startReceiver();
    }

    ~VirtualStation()
    {
        runtime.shutDown();
        motor.stop();
    }

    VirtualStation(const VirtualStation&) = delete;
    VirtualStation& operator=(const VirtualStation&) = delete;

    PortLister motorPort()
    {
        return [this] { return std::optional<std::vector<PortEntry>>({{motor.slavePath(), ""}}); };
    }

    // Ticks until done() or maxTicks have passed, `period` apart.
    static bool tickUntil(const std::function<bool()>& done, int maxTicks, const std::function<void()>& tick,
                          std::chrono::milliseconds period)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (done())
                return true;
            tick();
            std::this_thread::sleep_for(period);
        }
        return done();
    }

    // Opens the connection page's port and ticks the page until the motor is
    // identified.
    static bool connect(ConnectionPage& page, std::chrono::milliseconds period)
    {
        return page.onPageOpened() == ConnectionPage::OpenResult::Ok &&
               tickUntil([&] { return page.detectState() == ConnectionPage::DetectState::Connected; }, 600,
                         [&] { page.tick(); }, period);
    }

    static sim::SimOptions motorOfType(int controlType)
    {
        sim::SimOptions options;
        options.engine.controlType = controlType;
        return options;
    }

    sim::SimServer motor;
    PosixSerialDevice device;
    SystemClock clock;
    ScriptedUi ui;
    Runtime runtime;
    AppState& state = runtime.state;
    LineRing& ring = runtime.ring();
    SerialPort& port = runtime.port();
    ReceiverLoop& receiver = runtime.receiver();
    SampleHistory& samples = runtime.samples();
    AppContext& ctx = runtime.context();
};

} // namespace servotrim::testing
