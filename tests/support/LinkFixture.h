// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Runtime.h"
#include "link/base/DataFolder.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace servotrim::testing {

// The serial spine on a fake device with virtual time: what every page test
// builds on. The transcript holds writes, waits and flushes in order.
class LinkFixture : public ::testing::Test {
protected:
    LinkFixture()
    {
        port.flushObserver = [this] { transcript.add("flush"); };
    }

    void openPort(const std::string& path = "/dev/ttyUSB0", int baudIndex = 0)
    {
        port.portPath = path;
        port.baudIndex = baudIndex;
        port.open();
    }

    // The motor sends bytes; the receiver runs until they are all taken in.
    void reply(std::string bytes)
    {
        device.feed(std::move(bytes));
        drain();
    }

    // Runs the receiver until a read meets silence: every byte is taken in.
    void drain()
    {
        const int before = device.silentReads;
        for (int guard = 0; guard < 10000 && device.silentReads == before && port.isOpen(); ++guard)
            port.receivePass();
    }

    std::vector<std::string> takeAll()
    {
        std::vector<std::string> lines;
        RingLine line;
        while (ring.take(line))
            lines.emplace_back(line.view());
        return lines;
    }

    Transcript transcript;
    FakeSerialDevice device{transcript};
    FakeClock clock{transcript};
    ScriptedUi ui;
    TempDir dir;
    DataFolder data{dir.path()};
    Runtime runtime{device, clock, ui, data};
    AppState& state = runtime.state;
    LineRing& ring = runtime.ring();
    SerialPort& port = runtime.port();
};

} // namespace servotrim::testing
