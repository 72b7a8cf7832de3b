// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/MainWindowLogic.h"
#include "app/Runtime.h"
#include "cli/CliUi.h"
#include "link/SampleHistory.h"
#include "link/SystemSerialDevice.h"
#include "pages/connection/Comparison.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/connection/ListingFile.h"
#include "pages/motion/MotionPage.h"
#include "pages/parameters/ParameterCatalogue.h"
#include "sim/VirtualMotor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace servotrim::cli {

// Exit codes of the command line.
enum Exit : int {
    kOk = 0,
    kFailed = 1, // also: diff found differences
    kUsage = 2,
    kNoPort = 3,  // no serial port, it cannot be opened, or another program has it
    kNoMotor = 4, // the port opened but no TQ8 answered
    kTimeOut = 5, // the motor stopped answering during a transfer
    kVerifyFailed = 6,
    kFileError = 7,
    kPortLost = 8, // the port went away during the work
};

// Writes to standard output and flushes it; false when that failed (a full
// disk, a closed pipe).
bool writeStandardOutput(std::string_view text);

// The signal that asked us to stop (SIGINT, SIGTERM, SIGHUP), 0 while none did.
std::atomic<int>& stopSignal();

// Where the access codes come from: their file, or the values built in when
// that file cannot be read.
std::string accessCodesSource(const DataFolder& data);

struct StationOptions {
    std::optional<std::string> port; // --port; else the first port of the machine
    int baud = 38400;                // 0: try the table's rates, fastest first
    std::optional<std::string> simulate;
    std::optional<std::string> dataDir;
    std::string traceFile;
    int timeoutMs = 10000; // the longest wait for the motor's answer
    bool progress = false; // a progress line on standard error
    bool quiet = false;    // errors only on standard error
    bool verbose = false;  // which folders and files it uses, on standard error
    bool force = false;    // restore a file of another control type
    // The line and the clock; null for the machine's own. With a device of
    // its own the caller also runs the receiver (SerialPort::receivePass).
    SerialDevice* device = nullptr;
    Clock* clock = nullptr;
};

// What a diff compared and found. Against a backup FILE also the lines a
// restore of it would change, in the older form scripts read.
struct Compared {
    comparison::Side a;
    comparison::Side b;
    comparison::Result result;
    comparison::Labels labels;
    std::vector<listing::Difference> changes;
};

// One parameter of the motor's listing (get --all).
struct Listed {
    int number = 0;
    std::string value;
    std::string title; // "" where the catalogue has none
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
    int baud() const { return baudRateForIndex(state_.settings.baudIndex); }
    // Whether a restore of another control type goes ahead (--force).
    void setForce(bool force) { ui_.force = force; }

    // What a command reads or writes, checked before the port is opened:
    // kOk, or kFileError after saying what is wrong with it. An input "-"
    // (standard input) is read into a private file, whose path replaces it.
    enum class Input { Backup, Points };
    int checkInput(std::string& path, Input kind);
    int checkTarget(const std::string& path);

    // FILE "-" is standard output or input throughout.
    int backup(const std::string& path);
    int restore(const std::string& path);
    // What a restore of path would change; kOk when nothing, kFailed otherwise.
    int diff(const std::string& path, std::vector<listing::Difference>& changes);
    // The motor against a backup FILE, item by item; kOk when no row differs,
    // kFailed otherwise.
    int diff(const std::string& path, Compared& compared, const comparison::Titles& titles);
    // The motor against its type's default parameter file (none for a TQ8Plus).
    int diffDefaults(Compared& compared, const comparison::Titles& titles);
    // Two files, backups or default parameter files, each read whole; needs
    // no port, only prepare().
    int diffFiles(const std::string& pathA, const std::string& pathB, Compared& compared,
                  const comparison::Titles& titles);
    // A's differing lines, as a restore takes them, replacing path whole.
    int saveDifferences(const std::string& path, const Compared& compared);
    // K1..K99 from one listing read, K66 as the operator had it.
    int listParameters(std::vector<Listed>& parameters, const comparison::Titles& titles);
    // Parameter n's title in the settings' language; "" where it has none.
    std::string title(int parameter);
    // Any K1..K99, whatever the motor type shows in the window.
    int getParameters(const std::vector<int>& numbers, std::vector<int>& values);
    // One unlock, all writes, one save, each value read back, one restart.
    int setParameters(const std::vector<std::pair<int, int>>& values);
    int savePoints(const std::string& path);
    int loadPoints(const std::string& path);
    // What loading the point file would change; kOk when nothing, kFailed otherwise.
    int pointsDiff(const std::string& path, std::vector<listing::Difference>& changes);
    // Leaves the motor as the tool's exit does: echo option as it was and
    // write access locked. Only a command that changed the motor saves. Also
    // after a failed or interrupted identification: from the unlock on,
    // whatever the tool changed is undone.
    void finish(bool save);

    std::size_t restoredLines() { return page_->backupRestore().restoreLinesSent(); }
    const ConnectionPage::Controls& identity() const { return page_->controls(); }
    AppContext& context() { return *ctx_; }
    // Why the last command failed, as told on standard error.
    const std::string& lastError() const { return lastError_; }
    // Every line a restore's read-back found different (exit 6).
    const std::vector<listing::Difference>& verifyDifferences() const { return verifyDifferences_; }
    // Exit code for the signal that stopped us (128 + signal), 0 if none.
    static int signalExitCode();

private:
    // Ticks the connection page (and more) until done() or maxTicks; false on
    // time-out or when a signal asked us to stop.
    bool tickUntil(const std::function<bool()>& done, int maxTicks, const std::function<void()>& more = {});
    int fail(int code, const std::string& text);
    void note(const std::string& text);
    bool portLost() const { return port_.lossCount() != 0; }
    int lostPort();
    int interrupted(std::string_view what);
    int identifyAt(int baudIndex, bool first);
    // Reads one parameter as the motor holds it now; nullopt without an answer.
    std::optional<int> readParameter(int number);
    // The same, or the exit code when it cannot be read.
    int readOrFail(int number, int& value);
    // Reads each written value back: those the motor does not hold, or an exit code.
    int compareWritten(const std::vector<std::pair<int, int>>& written, std::vector<std::pair<int, int>>& differing,
                       std::vector<std::string>& described);
    // The motor's listings, as a backup would write them; kOk or an exit code.
    int readListing(std::string& text);
    // The motor's point listing, as points save writes it.
    int readPointListing(std::string& text);
    int transferResult(bool finished, std::string_view what);
    // " (K3, PN17)": the items of the last listing read that never agreed.
    std::string unsettledText() const;
    static std::string namedItems(const std::vector<std::string>& items);
    int uiFailure(std::size_t messagesBefore, int code);
    bool enterMotionTab();
    bool settlePointRead();
    void showProgress(std::string_view what);
    // "-": standard input into a file of our own; else path itself.
    std::optional<std::string> inputFile(const std::string& path);
    // The whole of a file to read ("-" into a file of our own, whose path
    // path becomes), or the exit code after saying why not.
    int readInput(const std::string& given, std::string& path, std::string& bytes);
    // The motor's listing as one side of a comparison.
    int readMotorSide(comparison::Side& side);

    StationOptions options_;
    std::ostream& err_;
    SystemSerialDevice systemDevice_;
    SystemClock systemClock_;
    SerialDevice& device_ = options_.device != nullptr ? *options_.device : systemDevice_;
    Clock& clock_ = options_.clock != nullptr ? *options_.clock : systemClock_;
    CliUi ui_;
    Runtime runtime_{device_, clock_, ui_};
    AppState& state_ = runtime_.state;
    SerialPort& port_ = runtime_.port();
    // Reads parameters itself, past the connection page.
    const LineRouter::Consumer lineConsumer_ = runtime_.lines().addConsumer();
    AppContext* ctx_ = &runtime_.context();
    std::unique_ptr<VirtualMotor> motor_;
    std::unique_ptr<ConnectionPage> page_;
    std::unique_ptr<MotionPage> points_;
    std::unique_ptr<MainWindowLogic> dlg_;
    std::unique_ptr<ParameterCatalogue> catalogue_; // read on the first title asked for
    bool connected_ = false;
    bool touched_ = false; // the unlock went out: the exit must lock again
    bool wrote_ = false;   // something was sent that changes the motor
    int progressShown_ = -1;
    std::string lastError_;
    std::vector<listing::Difference> verifyDifferences_;
    std::vector<int> readings_; // the last read's distinct readings
    std::vector<std::string> scratchFiles_;
};

} // namespace servotrim::cli
