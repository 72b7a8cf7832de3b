// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/MainWindowLogic.h"
#include "app/Runtime.h"
#include "gui/PageHeartbeat.h"
#include "gui/QtUi.h"
#include "link/SystemSerialDevice.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/graph/GraphWindowLogic.h"
#include "pages/graph/PlotPanelLogic.h"
#include "pages/motion/MotionPage.h"
#include "pages/parameters/GainTuning.h"
#include "pages/parameters/ParameterTab.h"
#include "pages/terminal/CommandPage.h"
#include "pages/wizard/ControlTypePage.h"
#include "pages/wizard/InputPulseTypePage.h"
#include "pages/wizard/OriginSearchPage.h"
#include "pages/wizard/ResolutionPage.h"

#include <QDialog>
#include <QLockFile>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servotrim {

class CommandView;
class ParameterTabView;
class MotionView;
class GainTuningWindow;
class GraphWindow;
class ConnectionView;
class MainWindow;
class VirtualMotor;
class WizardDialog;

// Wakes the page heartbeat on the operator's input.
class InputWake : public QObject {
public:
    explicit InputWake(PageHeartbeat& heartbeat) : heartbeat_(heartbeat) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageHeartbeat& heartbeat_;
};

// Everything that lives for the whole run, wired together: state, port,
// receiver thread, pages and windows.
class Application {
public:
    struct Options {
        std::vector<std::string> ports;      // --port, listed first
        std::optional<std::string> simulate; // --simulate[=type]
        // Folder holding set/ and Parameter/; without it the working folder
        // when it holds set/, else the user's data folder.
        std::optional<std::string> dataDir;
        std::string lockDir;     // where the single-instance lock lives
        bool systemPorts = true; // list the machine's own serial ports too
        // The serial device under the port; nullptr for the real one.
        SerialDevice* device = nullptr;
        // Every line sent and received goes to this file (--trace).
        std::string traceFile;
    };

    explicit Application(Options options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the start-up and shows the main window; nullopt to go on with the
    // event loop, or the process exit code (-9 another instance runs, 2 bad
    // options).
    std::optional<int> start();
    // The program ends by itself with this exit code (-1: no serial port at
    // all, told once the window showed): main ends its event loop with it.
    void setOnEnd(std::function<void(int code)> end) { onEnd_ = std::move(end); }
    // That code, once it ended so; nullopt while it runs.
    std::optional<int> endedWith() const { return endedWith_; }
    // Shows the boxes asked for so far; start() may end before any event loop runs.
    void showPendingDialogs();

    MainWindow* window() const { return window_.get(); }
    AppState& state() { return runtime_.state; }
    SerialPort& port() { return runtime_.port(); }
    // False while every page is at rest and the heartbeat sleeps.
    bool pagesTicking() const { return heartbeat_ && heartbeat_->isActive(); }

private:
    // The latest the pages behind the other tabs are built after the start.
    static constexpr int kHiddenPagesLatestMs = 1000;

    void endWith(int code);
    // Builds the views of the tabs not shown at start, once.
    void buildHiddenPages();

    Options options_;
    std::function<void(int)> onEnd_;
    std::optional<int> endedWith_;
    SystemSerialDevice systemDevice_;
    SystemClock clock_;
    QtUi ui_;
    Runtime runtime_;
    AppState& state_ = runtime_.state;
    AppContext* ctx_ = &runtime_.context();
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<VirtualMotor> motor_;
    std::unique_ptr<ConnectionPage> connectionPage_;
    std::unique_ptr<ControlTypePage> controlTypePage_;
    std::unique_ptr<ResolutionPage> resolutionPage_;
    std::unique_ptr<InputPulseTypePage> inputPulseTypePage_;
    std::unique_ptr<OriginSearchPage> originSearchPage_;
    std::unique_ptr<ParameterTab> parameterTab_;
    std::unique_ptr<MotionPage> motionPage_;
    std::unique_ptr<CommandPage> command_;
    std::unique_ptr<GainTuning> gain_;
    std::unique_ptr<PlotPanelLogic> plot_;
    std::unique_ptr<GraphWindowLogic> graph_;
    std::unique_ptr<MainWindowLogic> dlg_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<PageHeartbeat> heartbeat_; // ticks the views; stopped first
    std::unique_ptr<InputWake> inputWake_;
    ConnectionView* connectionView_ = nullptr;
    ParameterTabView* parameterTabView_ = nullptr;
    MotionView* motionView_ = nullptr;
    CommandView* commandView_ = nullptr;
    GainTuningWindow* gainWindow_ = nullptr;     // made on first use
    GraphWindow* graphWindow_ = nullptr;         // made on first use
    std::array<WizardDialog*, 4> wizardPages_{}; // steps 1, 3, 4, 5
};

} // namespace servotrim
