#include "cli/Station.h"

#include "app/DataHome.h"
#include "link/AccessCodes.h"
#include "link/PortScan.h"
#include "pages/connection/BackupRestore.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace servotrim::cli {

namespace fs = std::filesystem;

namespace {

constexpr int kIdentifyTicks = 400; // 10 s: detection gives up after 90 ticks itself
constexpr int kTransferTicks = 1200;

std::optional<std::string> environment(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

fs::path programDir()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

Station::Station(StationOptions options, std::ostream& err) : options_(std::move(options)), err_(err), ui_(err) {}

Station::~Station()
{
    receiver_.stop();
    port_.setTrace(nullptr);
    port_.close();
    if (motor_)
        motor_->stop();
}

int Station::prepare()
{
    const auto home = resolveDataHome(options_.dataDir, fs::current_path(), installedDefaults(programDir()),
                                      environment("XDG_DATA_HOME"), environment("HOME"));
    for (const auto& problem : home.problems)
        err_ << "servotrim-cli: data folder: " << problem << '\n';
    const DataFolder data(home.folder);
    ctx_ =
        std::make_unique<AppContext>(AppContext{state_, port_, clock_, ui_, data, AccessCodes::load(data), samples_});

    if (!options_.traceFile.empty()) {
        std::string error;
        trace_ = TrafficTrace::open(options_.traceFile, clock_, error);
        if (!trace_) {
            err_ << "servotrim-cli: the trace file cannot be written: " << error << '\n';
            return kFileError;
        }
        port_.setTrace(trace_.get());
    }

    std::vector<PortEntry> named;
    if (options_.simulate) {
        motor_ = std::make_unique<VirtualMotor>();
        const auto path = motor_->start(*options_.simulate);
        if (!path) {
            err_ << "servotrim-cli: the virtual motor could not start: " << motor_->error() << '\n';
            return kFailed;
        }
        named.push_back({*path, "virtual TQ8 motor (" + *options_.simulate + ")"});
    }
    if (options_.port)
        named.push_back({*options_.port, {}});
    port_.setExtraPorts(named);

    for (std::size_t i = 0; i < kBaudTable.size(); ++i) {
        if (kBaudTable[i] == options_.baud)
            state_.baudIndex = static_cast<std::int32_t>(i);
    }

    // A port named on the command line is the one to use; otherwise the machine's first.
    PortLister lister;
    if (named.empty())
        lister = [] { return scanSerialPorts(); };
    page_ = std::make_unique<ComConfig>(*ctx_, lister);
    parameters_ = std::make_unique<ParameterSelect>(*ctx_);
    points_ = std::make_unique<PointRun>(*ctx_);
    CTQ8SerialV1Dlg::Hooks hooks;
    hooks.stopPoints = [this] { points_->stopRun(); };
    hooks.closeList = [this] { parameters_->closeParameterList(); };
    dlg_ = std::make_unique<CTQ8SerialV1Dlg>(*ctx_, hooks);
    receiver_.start();
    return kOk;
}

std::optional<std::vector<PortEntry>> Station::ports()
{
    if (port_.enumeratePorts([] { return scanSerialPorts(); }) < 0)
        return std::nullopt;
    return port_.portList;
}

int Station::connect()
{
    if (page_->onPageOpened() == ComConfig::OpenResult::NoPort)
        return kNoPort;
    if (!port_.isOpen()) {
        err_ << "servotrim-cli: " << port_.portPath << ": " << port_.lastOpenError() << '\n';
        return kNoPort;
    }
    tickUntil([this] { return page_->detectState() == 4 || state_.noMotorFound == 1; }, kIdentifyTicks);
    connected_ = state_.motorType >= 0;
    return connected_ ? kOk : kNoMotor;
}

void Station::finish()
{
    if (!connected_ || !port_.isOpen())
        return;
    connected_ = false;
    dlg_->onExitRequested();
    for (int i = 0; i < 30 && !dlg_->tick(); ++i)
        clock_.sleepMs(10);
}

void Station::enterTab(int tab) { dlg_->onTabChange(tab); }

int Station::openParameter(int number)
{
    enterTab(ParameterOther::kPage);
    auto& list = parameters_->list();
    const auto ticks = [this] {
        parameters_->tick();
        parameters_->list().tick();
    };
    // The list opens after the entry and builds its tree once its documents are read.
    if (!tickUntil([&] { return list.docsLoaded() && list.parameterItem(number) >= 0; },
                   ParameterOther::kDocumentLoadTicks + 40, ticks)) {
        err_ << "servotrim-cli: K" << number << " is not a parameter of this motor type\n";
        return kUsage;
    }
    list.setHighlight(list.parameterItem(number));
    const bool shown =
        tickUntil([&] { return list.currentParameter() == number && !list.controls().value.empty(); }, 200, ticks);
    list.setHighlight(-1);
    if (!shown) {
        err_ << "servotrim-cli: the motor did not answer for K" << number << '\n';
        return kTimeOut;
    }
    return kOk;
}

int Station::getParameter(int number, std::string& value)
{
    if (const int code = openParameter(number); code != kOk)
        return code;
    value = parameters_->list().controls().value;
    return kOk;
}

int Station::setParameter(int number, const std::string& value)
{
    if (const int code = openParameter(number); code != kOk)
        return code;
    auto& list = parameters_->list();
    const auto messages = ui_.messages.size();
    list.onValueEdited(value);
    list.onApply();
    if (ui_.messages.size() > messages)
        return kUsage; // refused: "Data Error / Not Used Error"
    const auto ticks = [this] {
        parameters_->tick();
        parameters_->list().tick();
    };
    const bool settled = tickUntil([&] { return !list.verifyPending(); }, 200, ticks);
    if (!settled)
        return kTimeOut;
    for (std::size_t i = messages; i < ui_.messages.size(); ++i) {
        if (ui_.messages[i].rfind(std::string(ParameterOther::kNoChange), 0) == 0)
            return kVerifyFailed;
    }
    // The motor restarts with the new value: give it its second before leaving.
    clock_.sleepMs(1500);
    return kOk;
}

bool Station::settlePointRead()
{
    const auto ticks = [this] { points_->tick(); };
    tickUntil([this] { return points_->readingPage() != 0; }, 10, ticks);
    return tickUntil([this] { return points_->readingPage() == 0; }, 400, ticks);
}

bool Station::enterMotionTab()
{
    enterTab(2);
    return settlePointRead(); // the tab reads page 0 on entry
}

int Station::savePoints(const std::string& path)
{
    if (!enterMotionTab())
        return kTimeOut;
    const auto ticks = [this] { points_->tick(); };
    ui_.files = {path};
    const auto messages = ui_.messages.size();
    points_->onSaveToFile();
    if (!points_->dumpActive())
        return ui_.messages.size() > messages ? kFileError : kFailed;
    if (!tickUntil([this] { return !points_->dumpActive(); }, 400, ticks))
        return kTimeOut;
    return ui_.messages.size() > messages ? kFileError : kOk;
}

int Station::loadPoints(const std::string& path)
{
    if (!enterMotionTab())
        return kTimeOut;
    ui_.files = {path};
    const auto messages = ui_.messages.size();
    points_->onOpenFromFile(); // one write, the wait, then the page is read back
    if (ui_.messages.size() > messages)
        return kFileError;
    return settlePointRead() ? kOk : kTimeOut;
}

bool Station::tickUntil(const std::function<bool()>& done, int maxTicks, const std::function<void()>& more)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (done())
            return true;
        page_->tick();
        if (more)
            more();
        clock_.sleepMs(25);
    }
    return done();
}

void Station::showProgress(std::string_view what)
{
    if (!options_.progress)
        return;
    const auto& b = page_->backupControls();
    if (!b.progressVisible || b.progressValue == progressShown_)
        return;
    progressShown_ = b.progressValue;
    err_ << '\r' << what << ": " << b.progressValue << '/' << b.progressMax << " lines" << std::flush;
}

int Station::transferResult(bool timedOut, std::string_view what)
{
    if (options_.progress && progressShown_ >= 0)
        err_ << '\n';
    progressShown_ = -1;
    const std::string& status = page_->controls().status;
    if (startsWith(status, "COM Port lost")) {
        err_ << "servotrim-cli: " << status << '\n';
        return kPortLost;
    }
    if (timedOut || status == BackupRestore::kBackupTimeOut || status == BackupRestore::kRestoreError) {
        err_ << "servotrim-cli: " << what << ": the motor stopped answering (" << status << ")\n";
        return kTimeOut;
    }
    if (status == BackupRestore::kBackupWriteError) {
        err_ << "servotrim-cli: " << status << '\n';
        return kFileError;
    }
    return kOk;
}

int Station::backup(const std::string& path)
{
    ui_.files = {path};
    const auto messages = ui_.messages.size();
    page_->onBackup();
    if (state_.backupRunning != 1)
        return kFailed;
    const bool finished =
        tickUntil([this] { return state_.backupRunning == 0; }, kTransferTicks, [this] { showProgress("backup"); });
    if (ui_.messages.size() > messages) // the file could not be opened
        return kFileError;
    return transferResult(!finished, "backup");
}

int Station::restore(const std::string& path)
{
    ui_.files = {path};
    page_->onRestore();
    if (state_.restoreRunning != 1)
        return kFileError; // "Restore File Open Error" was shown
    const bool finished =
        tickUntil([this] { return state_.restoreRunning == 0; }, kTransferTicks, [this] { showProgress("restore"); });
    return transferResult(!finished, "restore");
}

} // namespace servotrim::cli
