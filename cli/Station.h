#pragma once

#include "app/AppContext.h"
#include "app/AppState.h"
#include "app/CTQ8SerialV1Dlg.h"
#include "cli/CliUi.h"
#include "link/LineRing.h"
#include "link/PosixSerialDevice.h"
#include "link/RS232.h"
#include "link/ReceiverLoop.h"
#include "link/Trace.h"
#include "pages/connection/ComConfig.h"
#include "pages/graph/SampleHistory.h"
#include "pages/motion/PointRun.h"
#include "pages/parameters/ParameterSelect.h"
#include "sim/VirtualMotor.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace servotrim::cli {

// Exit codes of the command line.
enum Exit : int {
    kOk = 0,
    kFailed = 1,
    kUsage = 2,
    kNoPort = 3,  // no serial port, or it cannot be opened
    kNoMotor = 4, // the port opened but no TQ8 answered
    kTimeOut = 5, // the motor stopped answering during a transfer
    kVerifyFailed = 6,
    kFileError = 7,
    kPortLost = 8, // the port went away during the work
};

struct StationOptions {
    std::optional<std::string> port; // --port; else the first port of the machine
    int baud = 38400;
    std::optional<std::string> simulate;
    std::optional<std::string> dataDir;
    std::string traceFile;
    bool progress = false; // a progress line on standard error
};

// The tool's spine without windows: the one state, port, receiver thread and
// connection page, ticked every 25 ms as the window would.
class Station {
public:
    Station(StationOptions options, std::ostream& err);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Sets up the data folder, the trace and the virtual motor; kOk or an exit code.
    int prepare();
    // The ports the connection page would list (the virtual motor first).
    std::optional<std::vector<PortEntry>> ports();
    // Opens the port and identifies the motor: kOk, kNoPort or kNoMotor.
    int connect();
    int backup(const std::string& path);
    int restore(const std::string& path);
    // A parameter through the parameter list, as the tab reads and applies it.
    int getParameter(int number, std::string& value);
    int setParameter(int number, const std::string& value);
    // The point listing to a file and a point file into the motor, as the
    // motion tab's SAVE to file and OPEN from file do.
    int savePoints(const std::string& path);
    int loadPoints(const std::string& path);
    // Leaves the motor as the tool's exit does: sampling off and saved, the
    // echo option as it was, write access locked.
    void finish();

    const ComConfig::Controls& identity() const { return page_->controls(); }
    AppContext& context() { return *ctx_; }
    // Ticks the connection page (and more) until done() or maxTicks; false on time-out.
    bool tickUntil(const std::function<bool()>& done, int maxTicks, const std::function<void()>& more = {});

private:
    int transferResult(bool timedOut, std::string_view what);
    // Shows a tab as the main window does (write access, flush).
    void enterTab(int tab);
    int openParameter(int number);
    bool enterMotionTab();
    bool settlePointRead();
    void showProgress(std::string_view what);

    StationOptions options_;
    std::ostream& err_;
    AppState state_;
    LineRing ring_;
    PosixSerialDevice device_;
    RS232 port_{device_, ring_, state_};
    ReceiverLoop receiver_{port_};
    SystemClock clock_;
    CliUi ui_;
    SampleHistory samples_;
    std::unique_ptr<TrafficTrace> trace_;
    std::unique_ptr<VirtualMotor> motor_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<ComConfig> page_;
    std::unique_ptr<ParameterSelect> parameters_;
    std::unique_ptr<PointRun> points_;
    std::unique_ptr<CTQ8SerialV1Dlg> dlg_;
    bool connected_ = false;
    int progressShown_ = -1;
};

} // namespace servotrim::cli
