// SPDX-License-Identifier: Apache-2.0
// A yardstick of the rest benchmark: the tool's own serial spine (port,
// receiver thread, ring and line router) and nothing above it. A Qt event
// loop's 25 ms precise timer writes the Motion Data tab's status poll and
// takes the replies from the ring, as the tool's window thread does; no
// pages, no windows. What it costs beyond the one-thread floor is the price
// of a Qt event loop and a second thread; what the tool costs beyond it is
// the pages'.
//
//   servotrim_spine_poll PORT      writes "ready" once it polls

#include "app/Runtime.h"
#include "link/PosixSerialDevice.h"
#include "link/Tql.h"
#include "tests/support/Fakes.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: servotrim_spine_poll PORT\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    servotrim::PosixSerialDevice device;
    servotrim::SystemClock clock;
    servotrim::testing::ScriptedUi ui;
    servotrim::Runtime runtime(device, clock, ui);
    servotrim::SerialPort& port = runtime.port();
    port.portPath = argv[1];
    port.baudIndex = 0;
    port.open();
    if (!port.isOpen())
        return 1;
    runtime.startReceiver();
    // Echo off, as the tool sets it once it has found the motor.
    port.sendText("K66.1=9\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    port.flushInput();

    servotrim::LineRouter& lines = runtime.lines();
    const auto reader = lines.addConsumer();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(25);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        port.sendText(servotrim::tql::kAskStatusAll);
        servotrim::RingLine line;
        for (auto turn = lines.claim(reader, 15); turn.next(line);) {
        }
    });
    tick.start();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
