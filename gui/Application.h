#pragma once

#include "app/AppContext.h"
#include "app/CTQ8SerialV1Dlg.h"
#include "gui/QtUi.h"
#include "link/LineRing.h"
#include "link/PosixSerialDevice.h"
#include "link/RS232.h"
#include "link/ReceiverLoop.h"
#include "link/Trace.h"
#include "pages/connection/ComConfig.h"
#include "pages/graph/GraphTool.h"
#include "pages/graph/Tool.h"
#include "pages/motion/PointRun.h"
#include "pages/parameters/ParameterGain.h"
#include "pages/parameters/ParameterSelect.h"
#include "pages/terminal/Command.h"
#include "pages/wizard/ConfigPulse.h"
#include "pages/wizard/InitResoultion.h"
#include "pages/wizard/OriginSet.h"
#include "pages/wizard/Tool1.h"

#include <QDialog>
#include <QLockFile>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servotrim {

class CommandPage;
class ParameterSelectPage;
class PointRunPage;
class ParameterGainWindow;
class GraphToolWindow;
class ComConfigPage;
class MainWindow;
class VirtualMotor;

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
        // Answers message boxes and file choosers; nullptr for the real dialogs.
        Ui* ui = nullptr;
        // The serial device under the port; nullptr for the real one.
        SerialDevice* device = nullptr;
        // Every line sent and received goes to this file (--trace).
        std::string traceFile;
    };

    explicit Application(Options options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the start-up; nullopt to go on with the event loop, or the process
    // exit code (-9 another instance runs, -1 no serial port, 2 bad options).
    std::optional<int> start();
    // Shows the boxes asked for so far; start() may end before any event loop runs.
    void showPendingDialogs();

    MainWindow* window() const { return window_.get(); }
    AppState& state() { return state_; }
    RS232& port() { return port_; }

private:
    Options options_;
    AppState state_;
    LineRing ring_;
    PosixSerialDevice posixDevice_;
    SerialDevice& device_;
    RS232 port_{device_, ring_, state_};
    ReceiverLoop receiver_{port_};
    SystemClock clock_;
    QtUi qtUi_;
    Ui& ui_;
    SampleHistory samples_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<VirtualMotor> motor_;
    std::unique_ptr<TrafficTrace> trace_;
    std::unique_ptr<ComConfig> comConfig_;
    std::unique_ptr<Tool1> tool1_;
    std::unique_ptr<InitResoultion> initResoultion_;
    std::unique_ptr<ConfigPulse> configPulse_;
    std::unique_ptr<OriginSet> originSet_;
    std::unique_ptr<ParameterSelect> parameterSelect_;
    std::unique_ptr<PointRun> pointRun_;
    std::unique_ptr<Command> command_;
    std::unique_ptr<ParameterGain> gain_;
    std::unique_ptr<Tool> plot_;
    std::unique_ptr<GraphTool> graph_;
    std::unique_ptr<CTQ8SerialV1Dlg> dlg_;
    std::unique_ptr<MainWindow> window_;
    ComConfigPage* connectionPage_ = nullptr;
    ParameterSelectPage* parameterPage_ = nullptr;
    PointRunPage* motionPage_ = nullptr;
    CommandPage* commandPage_ = nullptr;
    ParameterGainWindow* gainWindow_ = nullptr; // made on first use
    GraphToolWindow* graphWindow_ = nullptr;    // made on first use
    std::array<QDialog*, 4> wizardPages_{};     // steps 1, 3, 4, 5
};

// The machine's serial ports, as Qt sees them.
std::optional<std::vector<PortEntry>> listSerialPorts();

} // namespace servotrim
