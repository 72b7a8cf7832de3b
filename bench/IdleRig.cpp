// SPDX-License-Identifier: Apache-2.0
// The tool as an operator starts it (the same Application, windows and
// timers as servotrim), with one addition: commands on standard input stand
// in for the operator's clicks, since the offscreen platform takes no input.
// IdleCostBench drives it; every command is answered with one line.
//
//   ready            "yes" once the motor is identified, else "no"
//   tab N            shows tab N (0 Information .. 3 Command), as a click would
//   click NAME       clicks the visible push button of that object name
//   sampling N       sets the graph's sampling setting (K89) to N
//   plot on|off      clicks the graph window's Plot switch unless it is so already
//   quit             leaves
//
// With --announce it also writes, unasked, "exposed" when the main window is
// first exposed and "identified" once the motor's type is known, so the
// start-up benchmark can time both from the process's start.

#include "bench/FirstExpose.h"
#include "gui/Application.h"
#include "gui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

using servotrim::Application;

void answer(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

QAbstractButton* visibleButton(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (auto* button : top->findChildren<QAbstractButton*>(name)) {
            if (button->isVisible())
                return button;
        }
    }
    return nullptr;
}

std::string run(Application& application, const std::string& line)
{
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "ready")
        return application.state().connection.motorType ? "yes" : "no";
    if (verb == "tab") {
        auto* tabs = application.window()->findChild<QTabWidget*>(QStringLiteral("tabs"));
        tabs->setCurrentIndex(std::stoi(rest));
        return "shown " + std::to_string(tabs->currentIndex());
    }
    if (verb == "click") {
        QAbstractButton* button = visibleButton(QString::fromStdString(rest));
        if (button == nullptr)
            return "no such button";
        // A real press and release, so the tool sees the operator's input.
        QTest::mouseClick(button, Qt::LeftButton);
        return "clicked";
    }
    if (verb == "plot") {
        const bool wanted = rest == "on";
        if (application.state().sampling.on() != wanted) {
            QAbstractButton* button = visibleButton(QStringLiteral("plotSwitch"));
            if (button == nullptr)
                return "no such button";
            QTest::mouseClick(button, Qt::LeftButton);
        }
        return application.state().sampling.on() ? "on" : "off";
    }
    if (verb == "sampling") {
        application.state().settings.graphSamplingSetting = std::stoi(rest);
        return "set";
    }
    if (verb == "quit") {
        QApplication::exit(0);
        return "bye";
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: servotrim_idle_rig PORT DATA_DIR [--announce]\n", stderr);
        return 2;
    }
    const bool announce = argc > 3 && std::strcmp(argv[3], "--announce") == 0;
    QApplication app(argc, argv);
    Application::Options options;
    options.ports = {argv[1]};
    options.dataDir = argv[2];
    options.lockDir = argv[2];
    options.systemPorts = false;
    Application application(options);
    servotrim::bench::FirstExpose firstExpose([&application]() -> const QWidget* { return application.window(); });
    QTimer identified;
    if (announce) {
        app.installEventFilter(&firstExpose);
        identified.setTimerType(Qt::PreciseTimer);
        QObject::connect(&identified, &QTimer::timeout, &app, [&] {
            if (application.state().connection.motorType) {
                identified.stop();
                answer("identified");
            }
        });
        identified.start(1);
    }
    if (const auto code = application.start())
        return *code;

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QApplication::exit(0);
            return;
        }
        answer(run(application, line));
    });
    return QApplication::exec();
}
