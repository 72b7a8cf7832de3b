// SPDX-License-Identifier: Apache-2.0
#include "cli/Station.h"

#include "app/DataHome.h"
#include "app/SettingsFile.h"
#include "link/AccessCodes.h"
#include "link/PortScan.h"
#include "link/Tql.h"
#include "link/base/FileWrite.h"
#include "link/base/ProcessEnvironment.h"
#include "link/base/Utf8Path.h"
#include "pages/connection/BackupRestore.h"
#include "pages/connection/ListingFile.h"
#include "pages/wizard/ControlTypePage.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace servotrim::cli {

namespace fs = std::filesystem;

namespace {

// Carries out the command line's work on a motor by driving the shared page logic from one polling
// loop, tickUntil(), in place of a window's timers. prepare() must come first, since it builds the
// data folder, the port list and the pages; connect() then finds the motor, the commands run, and
// finish() puts the echo option back and locks write access. Commands hand file paths to the pages
// through the queue in ui_ and judge the outcome by page state, status text and new messages.
// Results travel as exit codes, while touched_ and wrote_ record what finish() has to do.
constexpr int kTickMs = 25;
// A bound only: the transfers end on their own time limits well before it.
constexpr int kTransferTicks = 4000;
constexpr int kReadAttempts = 3; // queries left unanswered before a read gives up
constexpr int kMaxQueries = 6;   // queries in all before readings that never agree give up
constexpr int kSaveAttempts = 2; // a save that did not take is tried once more
// What identification takes on a healthy motor by the protocol's own waits:
// "?85.1" on tick 10, its answer, and K66 and K91 asked from 80 ticks later.
constexpr int kIdentifyOwnTicks = 10 + 90 + 80;

// The error_code overload turns a missing or unreadable folder into false instead of an exception.
bool holdsSet(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_directory(folder / "set", ec);
}

// Accepts LF and CR LF alike: "a\r\nb\n" gives "a" and "b". A final line end adds no empty line,
// and an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Tells failure from emptiness: an empty file gives an empty string, an unreadable one gives
// nullopt. Folders are turned away first, because on some systems a stream opens on a folder and
// fails only when read.
std::optional<std::string> readWhole(const std::string& path)
{
    const fs::path file = pathFromUtf8(path);
    std::error_code ec;
    if (fs::is_directory(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Only tries to open the file and does not look inside it; the text is meant for the verbose
// notes.
std::string accessCodesSource(const DataFolder& data)
{
    const fs::path file = data.settingsFile(AccessCodes::kFileName);
    std::ifstream in(file);
    return utf8FromPath(file) + (in ? "" : " (cannot be read: the built-in values)");
}

// Flushes both layers, the C++ stream and then C's stdout, so that a full disk or a closed pipe
// shows here as false and not after the command has reported success.
bool writeStandardOutput(std::string_view text)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    return std::cout.good() && std::fflush(stdout) == 0;
}

// Holds 0 until a stop is asked for, then the signal's number. It is one process-wide value that
// the waiting loops poll, and it is atomic because a signal can arrive at any moment.
std::atomic<int>& stopSignal()
{
    static std::atomic<int> signal{0};
    return signal;
}

// Follows the shell convention of 128 plus the signal: SIGINT, which is 2, gives 130. Without a
// stop request it gives 0.
int Station::signalExitCode()
{
    const int signal = stopSignal().load();
    return signal == 0 ? 0 : 128 + signal;
}

Station::Station(StationOptions options, std::ostream& err) : options_(std::move(options)), err_(err), ui_(err)
{
    // Copied once, here: a later change to options_.force would not reach the answers ui_ gives.
    ui_.force = options_.force;
}

// The runtime is shut down before the virtual motor it may be talking to is stopped. Scratch files
// go last, and a failed removal is ignored, since a destructor must not throw.
Station::~Station()
{
    runtime_.shutDown();
    if (motor_)
        motor_->stop();
    for (const auto& file : scratchFiles_) {
        std::error_code ec;
        fs::remove(pathFromUtf8(file), ec);
    }
}

// Returns the code it was given, so callers can report and leave in one statement. The text is
// written even with the quiet option and stays in lastError_.
int Station::fail(int code, const std::string& text)
{
    lastError_ = text;
    err_ << "servotrim-cli: " << text << '\n';
    return code;
}

// For remarks that are no failure: the quiet option drops them, and lastError_ is left alone.
void Station::note(const std::string& text)
{
    if (!options_.quiet)
        err_ << "servotrim-cli: " << text << '\n';
}

// Sets up everything the other methods stand on, in order of need: data folder, trace, ports,
// rate, pages and last the receiver. It opens no port; that is left to connect(). A failure
// returns at once with what was built so far, which the destructor clears away.
int Station::prepare()
{
    // The data beside the program (a build tree, an unpacked folder) comes
    // before the user's folder; --data-dir must name a folder that exists.
    fs::path folder;
    fs::path config; // empty: the settings stay under set/
    if (options_.dataDir) {
        const fs::path given = pathFromUtf8(*options_.dataDir);
        // A folder without set/ is accepted as long as it exists; only a path that is no folder at
        // all is a usage error.
        if (!holdsSet(given) && !fs::is_directory(given))
            return fail(kUsage, "--data-dir " + *options_.dataDir + ": no such folder");
        folder = given;
    } else if (holdsSet(fs::current_path())) {
        folder = fs::current_path();
    } else if (holdsSet(programFolder())) {
        folder = programFolder();
    } else {
        // Reached only when neither the working folder nor the program's folder holds set/.
        // Problems met on the way are noted but do not stop the run.
        const auto home =
            resolveDataHomeFromEnvironment(std::nullopt, fs::current_path(), installedDefaults(programFolder()));
        for (const auto& problem : home.problems)
            note("data folder: " + problem);
        folder = home.folder;
        config = home.config;
    }
    runtime_.useDataFolder(DataFolder(folder, config));
    runtime_.keepEchoJournal();
    if (options_.verbose) {
        const DataFolder& data = ctx_->data;
        note("data folder: " + utf8FromPath(data.root()));
        note("settings: " + utf8FromPath(data.settingsFile(kSettingsFileName)));
        note("access codes: " + accessCodesSource(data));
    }

    if (!options_.traceFile.empty()) {
        std::string error;
        if (!runtime_.traceTo(options_.traceFile, error))
            return fail(kFileError, "the trace file cannot be written: " + error);
    }

    // A simulated motor goes in ahead of a port given by name, so with both options its path heads
    // the list.
    std::vector<PortEntry> named;
    if (options_.simulate) {
        motor_ = std::make_unique<VirtualMotor>();
        const auto path = motor_->start(*options_.simulate);
        if (!path)
            return fail(kFailed, "the virtual motor could not start: " + motor_->error());
        named.push_back({*path, "virtual TQ8 motor (" + *options_.simulate + ")"});
    }
    if (options_.port)
        named.push_back({*options_.port});
    port_.setExtraPorts(named);

    // The settings hold an index into the table, not the rate. A rate that is not in the table
    // leaves the index as it was; 0 is the value that makes connect() try the whole table.
    for (std::size_t i = 0; i < kBaudTable.size(); ++i) {
        if (kBaudTable[i] == options_.baud)
            state_.settings.baudIndex = static_cast<std::int32_t>(i);
    }

    // A port named on the command line is the one to use; otherwise the machine's first.
    PortLister lister;
    if (named.empty())
        lister = [] { return scanSerialPorts(); };
    // The lister is still empty if a port was named, so the page then has no machine scan to fall
    // back on. The pages are built only now because they work on the context, whose data folder
    // and settings are filled in above.
    page_ = std::make_unique<ConnectionPage>(*ctx_, lister);
    // The motion page is also registered with dlg_, because enterMotionTab() reaches it through a
    // tab change there.
    points_ = std::make_unique<MotionPage>(*ctx_);
    dlg_ = std::make_unique<MainWindowLogic>(*ctx_, MainWindowLogic::Hooks{});
    dlg_->addPage(*points_);
    // With a device handed in through the options, no receiver is started here.
    if (options_.device == nullptr)
        runtime_.startReceiver();
    return kOk;
}

// Keeps a failed scan apart from a machine without ports: the first gives nullopt, the second an
// empty list.
std::optional<std::vector<PortEntry>> Station::ports()
{
    if (port_.enumeratePorts([] { return scanSerialPorts(); }) < 0)
        return std::nullopt;
    return port_.portList;
}

// Tries one rate. The first try opens through the page's own opening step, later ones reopen the
// port at the new rate. kNoMotor comes back without a message, so connect() can go on to the next
// rate; the other failures have been reported already.
int Station::identifyAt(int baudIndex, bool first)
{
    state_.settings.baudIndex = baudIndex;
    state_.connection.noMotorFound = false; // the verdict of the rate tried before
    if (first) {
        if (page_->onPageOpened() == ConnectionPage::OpenResult::NoPort)
            return fail(kNoPort, "no serial port to open");
    } else {
        page_->onOpenCom();
    }
    if (!port_.isOpen())
        return fail(kNoPort, port_.lastOpenError());
    // The page's own waits (the identity line, two seconds before K66 and
    // K91 are asked), then --timeout for their answers.
    const int ticks = kIdentifyOwnTicks + options_.timeoutMs / kTickMs;
    // The bound in numbers: 180 ticks for identification itself are 4.5 s, and a timeout of 1000
    // ms adds 40 more, which makes 220 ticks. A verdict either way ends the wait sooner.
    tickUntil(
        [this] {
            return page_->detectState() == ConnectionPage::DetectState::Connected || state_.connection.noMotorFound;
        },
        ticks,
        // From the identity line on, the page has unlocked the motor.
        [this] { touched_ = touched_ || page_->unlockSent() || state_.connection.k66Read; });
    // A stop and a lost port are looked at before the motor type. Both leave the type unknown and
    // would otherwise pass for a silent motor, sending connect() on to the next rate.
    if (stopSignal().load() != 0)
        return interrupted("");
    if (portLost())
        return lostPort();
    // The type is what counts as connected: without it finish() will not take the saving exit,
    // even if the motor was unlocked.
    connected_ = state_.connection.motorType.has_value();
    return connected_ ? kOk : kNoMotor;
}

// With a rate given, tries that one alone; with 0, walks the table until a motor answers.
int Station::connect()
{
    if (options_.baud != 0) {
        const int code = identifyAt(state_.settings.baudIndex, true);
        return code == kNoMotor ? fail(kNoMotor, "no TQ8 motor answered") : code;
    }
    // Fastest first: a motor set to a high rate answers soonest.
    std::vector<int> order(kBaudTable.begin(), kBaudTable.end());
    // Sorting through reverse iterators puts the highest rate at the front. This is a copy, so the
    // table's own order, which the indexes refer to, stays as it is.
    std::sort(order.rbegin(), order.rend());
    bool first = true;
    for (const int rate : order) {
        // Turns the rate back into its place in the unsorted table, which is what baudIndex means.
        const auto at = std::find(kBaudTable.begin(), kBaudTable.end(), rate) - kBaudTable.begin();
        const int code = identifyAt(static_cast<int>(at), first);
        first = false;
        // Only silence leads to the next rate. Success, a stop, a lost port or a port that does
        // not open ends the search.
        if (code != kNoMotor)
            return code;
    }
    return fail(kNoMotor, "no TQ8 motor answered at any rate of the table");
}

// Leaves the motor in one of two ways: through the dialog's exit sequence when written values are
// to be kept, or by putting the echo option back and locking. It does nothing if the motor was
// never unlocked or the port is gone.
void Station::finish(bool save)
{
    if (!touched_ || !port_.isOpen() || portLost())
        return;
    // Cleared before any line is sent, so a second call finds nothing left to do.
    touched_ = false;
    save = save && connected_;
    connected_ = false;
    if (save && wrote_) {
        dlg_->onExitRequested();
        // The exit's K66 is read back before it is saved.
        const int ticks = MainWindowLogic::kCloseTick + MainWindowLogic::kK66CheckTicks + 10;
        // The exit sequence advances only by these ticks, 10 ms apart here. The loop ends when
        // tick() reports the end, or at the bound if it never does.
        for (int i = 0; i < ticks && !dlg_->tick(); ++i)
            clock_.sleepMs(10);
        return;
    }
    // Read-only work leaves the flash alone: the echo option goes back and
    // write access is locked, nothing is saved.
    if (!state_.connection.k66EchoBitWasSet && state_.connection.k66Read) {
        // The bit of value 8 is the echo-off bit: 13 would become 5. An operator who had it set
        // before connecting keeps it, as this block is then skipped.
        const int k66 = state_.connection.k66AtConnect & ~8;
        port_.flushInput();
        // Runs once plus up to kResendRounds repeats. After a stop request readParameter() returns
        // nothing, so the value is then sent a single time and not confirmed.
        for (int round = 0; round <= BackupRestore::kResendRounds; ++round) {
            port_.sendText(tql::writeAccess(ctx_->codes.writeUnlockCode));
            port_.sendText(tql::setK66(k66));
            // A lost line would leave the echo off until the motor restarts.
            const auto held = readParameter(66);
            // The journal entry goes only once the motor has read back the wanted value; otherwise
            // it stays as the record that the echo is still to be put back.
            if (held == k66 && ctx_->echoJournal != nullptr)
                ctx_->echoJournal->clear(state_.connection.k66Serial);
            if (held == k66 || portLost() || stopSignal().load() != 0)
                break;
        }
    }
    // Sent whether or not K66 could be confirmed, so that write access does not stay open because
    // of a noisy line.
    port_.sendText(tql::kLock);
    clock_.sleepMs(50); // let the lines leave before the port closes
}

int Station::lostPort()
{
    const std::string reason = port_.lossReason();
    return fail(kPortLost, "the port was lost" + (reason.empty() ? std::string() : ": " + reason));
}

// Call it only after stopSignal() was seen set, because its return value is built from that signal
// and would be 0, the value of no stop, without one. An empty text becomes "interrupted".
int Station::interrupted(std::string_view what)
{
    lastError_ = what.empty() ? "interrupted" : std::string(what);
    err_ << "servotrim-cli: " << lastError_ << '\n';
    return signalExitCode();
}

// The one waiting loop of this class. It tests done() before each tick and once more after the
// last, so a result that arrives in the final tick still counts. False means either a stop or a
// used-up bound; callers look at stopSignal() to tell which.
bool Station::tickUntil(const std::function<bool()>& done, int maxTicks, const std::function<void()>& more)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (done())
            return true;
        if (stopSignal().load() != 0)
            return false;
        page_->tick();
        // Runs after the page's own tick, so it sees the state that tick has just produced; the
        // motion page is ticked and progress is shown this way.
        if (more)
            more();
        clock_.sleepMs(kTickMs);
    }
    return done();
}

// Passes an ordinary path through unchecked. For "-" it copies standard input to a scratch file,
// since the page logic works with file names.
std::optional<std::string> Station::inputFile(const std::string& path)
{
    if (path != "-")
        return path;
    // A name nobody can guess or put a link at beforehand.
    const auto file = createPrivateFile("servotrim-cli-");
    if (!file)
        return std::nullopt;
    // Listed before it is written, so the destructor removes the file even if the copy fails.
    scratchFiles_.push_back(utf8FromPath(*file));
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    // Inserting a stream buffer that yields no characters sets the fail bit, so an empty standard
    // input comes out below as unreadable. Standard input can be drained only once: a second "-"
    // would end the same way.
    out << std::cin.rdbuf();
    out.flush();
    if (!out)
        return std::nullopt;
    return utf8FromPath(*file);
}

// Gives back both the bytes and the path they came from, which for "-" is the scratch file.
// Messages name what the user typed, not that file.
int Station::readInput(const std::string& given, std::string& path, std::string& bytes)
{
    const auto resolved = inputFile(given);
    if (!resolved)
        return fail(kFileError, "cannot read standard input");
    path = *resolved;
    const fs::path file = pathFromUtf8(path);
    std::error_code ec;
    const auto status = fs::status(file, ec);
    // Absence and folders are singled out for clearer messages; readWhole() alone would report
    // both merely as unreadable.
    if (!fs::exists(status))
        return fail(kFileError, "cannot read '" + given + "': no such file");
    if (fs::is_directory(status))
        return fail(kFileError, "cannot read '" + given + "': it is a folder");
    const auto read = readWhole(path);
    if (!read)
        return fail(kFileError, "cannot read '" + given + "': " + std::strerror(errno));
    bytes = *read;
    return kOk;
}

// Lets a bad file be refused before a motor is involved. path is rewritten to the resolved name,
// so a later command given the same variable opens the scratch file instead of reading standard
// input a second time.
int Station::checkInput(std::string& path, Input kind)
{
    const std::string given = path;
    std::string bytes;
    if (const int code = readInput(given, path, bytes); code != kOk)
        return code;
    // The form whatever the motor's type; the type's own limits once it is known.
    const auto lines = listing::fileLines(bytes);
    const auto problem =
        kind == Input::Points ? listing::checkPointFile(lines, 2) : listing::checkRestoreFile(lines, 4);
    if (problem) {
        return fail(kFileError, "'" + given + "' is no " + (kind == Input::Points ? "point" : "backup") +
                                    " file: " + listing::describe(*problem));
    }
    return kOk;
}

// Looks for the likely reasons a result could not be written, so they can be reported before a
// long transfer. Nothing is created, and the file itself need not exist.
int Station::checkTarget(const std::string& path)
{
    if (path == "-")
        return kOk;
    const fs::path file = pathFromUtf8(path);
    std::error_code ec;
    if (fs::is_directory(file, ec))
        return fail(kFileError, "cannot write '" + path + "': it is a folder");
    // A bare name such as "motor.txt" has no parent path, so the current folder is the one to
    // test.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec))
        return fail(kFileError, "cannot write '" + path + "': no such folder '" + utf8FromPath(folder) + "'");
    if (!folderWritable(folder))
        return fail(kFileError, "cannot write '" + path + "': the folder is not writable");
    return kOk;
}

// Asks for one parameter until two readings agree, not necessarily in a row: 5, 7, 5 gives 5 after
// the third. It gives up after three queries without an answer, counted in total, or after six
// queries. The readings stay in readings_, from which readOrFail() words its message.
std::optional<int> Station::readParameter(int number)
{
    readings_.clear();
    // Shares the timeout among the attempts: 1000 ms is 40 ticks, and a third of that, rounded
    // down, is 13 ticks a query. Short timeouts still get 4 ticks, 100 ms.
    const int ticksPerAttempt = std::max(4, options_.timeoutMs / kTickMs / kReadAttempts);
    int silent = 0;
    for (int asked = 0; asked < kMaxQueries && silent < kReadAttempts; ++asked) {
        port_.sendText(tql::queryParamAddressed(number));
        std::optional<int> value;
        tickUntil(
            [&] {
                // Lines that hold no value for this parameter are passed over. The loop stops at
                // the first match, and a lost port ends the wait without using up the remaining
                // ticks.
                RingLine line;
                for (auto turn = runtime_.lines().claim(lineConsumer_, LineRing::kSlots); !value && turn.next(line);)
                    value = tql::readParamValue(line.view(), number);
                return value.has_value() || portLost();
            },
            ticksPerAttempt);
        // Checked before the silence is counted, so a stop or a lost port does not go on to ask
        // again.
        if (portLost() || stopSignal().load() != 0)
            return std::nullopt;
        if (!value) {
            ++silent;
            continue;
        }
        // No checksum on the line: a value counts once two readings agree.
        if (std::find(readings_.begin(), readings_.end(), *value) != readings_.end())
            return value;
        readings_.push_back(*value);
    }
    return std::nullopt;
}

// Turns the missing value into its cause. Stop and lost port come first, because readParameter()
// returns the same empty result for them as for a silent motor.
int Station::readOrFail(int number, int& value)
{
    const auto read = readParameter(number);
    if (stopSignal().load() != 0)
        return interrupted("");
    if (portLost())
        return lostPort();
    if (!read) {
        // A single reading without a second is reported as no answer. With two or more, the motor
        // did talk but no two agreed, so the message lists them, as in "read 5, 7".
        if (readings_.size() < 2)
            return fail(kTimeOut, "the motor did not answer for K" + std::to_string(number));
        std::string seen;
        for (const int v : readings_)
            seen += (seen.empty() ? "" : ", ") + std::to_string(v);
        return fail(kTimeOut, "K" + std::to_string(number) + " never read the same twice (read " + seen +
                                  "): the line is too noisy");
    }
    value = *read;
    return kOk;
}

// Appends values in the order of numbers and stops at the first failure, leaving those already
// read in the output. The input is flushed first so that old lines are not taken for answers.
int Station::getParameters(const std::vector<int>& numbers, std::vector<int>& values)
{
    port_.flushInput();
    for (const int n : numbers) {
        // The motor holds our echo-off bit now; the operator's value is the one from before.
        if (n == 66 && state_.connection.k66Read) {
            values.push_back(state_.connection.k66AtConnect);
            continue;
        }
        int value = 0;
        if (const int code = readOrFail(n, value); code != kOk)
            return code;
        values.push_back(value);
    }
    return kOk;
}

// Reads each written parameter back and collects what differs, both as pairs to send again and as
// text to show. A difference is no failure: the return is kOk whenever the reading itself worked,
// so callers must look at differing.
int Station::compareWritten(const std::vector<std::pair<int, int>>& written,
                            std::vector<std::pair<int, int>>& differing, std::vector<std::string>& described)
{
    differing.clear();
    described.clear();
    port_.flushInput();
    for (const auto& [n, v] : written) {
        int read = 0;
        if (const int code = readOrFail(n, read); code != kOk)
            return code;
        if (read != v) {
            // Keeps the wanted value, not the one read, because setParameters() sends this list
            // again as it stands.
            differing.emplace_back(n, v);
            described.push_back("K" + std::to_string(n) + ": set " + std::to_string(v) + ", reads back " +
                                std::to_string(read));
        }
    }
    return kOk;
}

// Works in two nested loops. The inner one writes, reads back and sends again only what differs
// until the motor's memory holds the values; the outer one saves, restarts the motor and reads
// back once more. Success therefore means the values survived a restart.
int Station::setParameters(const std::vector<std::pair<int, int>>& values)
{
    auto& st = state_;
    std::vector<std::pair<int, int>> written;
    for (const auto& [n, v] : values) {
        int sent = v;
        if (n == 66 && st.connection.k66Read) {
            // Echo stays off while we talk; the exit sequence leaves v.
            sent = v | 8;
            // Takes over v as the operator's own value, which getParameters() then reports. With v
            // = 5, 13 is sent and the bit is noted as clear; with v = 13, 13 is sent too, but the
            // bit is noted as set and stays.
            st.connection.k66AtConnect = v;
            st.connection.k66EchoBitWasSet = (v & 8) != 0;
        }
        written.emplace_back(n, sent);
    }
    // Opens write access anew each time, since a resend or a second save attempt cannot count on
    // the earlier unlock, least of all after a restart. The pauses space the lines out.
    const auto send = [this](const std::vector<std::pair<int, int>>& lines) {
        port_.sendText(tql::writeAccess(ctx_->codes.writeUnlockCode));
        clock_.sleepMs(20);
        for (const auto& [n, v] : lines) {
            port_.sendText(tql::writeParam(n, v));
            clock_.sleepMs(20);
        }
    };
    // Set before the first line leaves, so finish() knows of the write even if this method fails
    // halfway.
    wrote_ = true;
    std::vector<std::pair<int, int>> differing;
    std::vector<std::string> described;
    for (int save = 0; save < kSaveAttempts; ++save) {
        // The writes, then each value read back; "$.1" only once the motor holds them all.
        send(written);
        for (int round = 0;; ++round) {
            if (const int code = compareWritten(written, differing, described); code != kOk) {
                // The motor may hold some of the new values without proof of which, so the flag
                // marks its memory as not fit to be saved on exit.
                st.connection.unconfirmedWriteInMemory = true;
                return code;
            }
            if (differing.empty())
                break;
            // Round 0 checks the first write, so the values are sent again kResendRounds times at
            // most before this gives up.
            if (round == BackupRestore::kResendRounds) {
                st.connection.unconfirmedWriteInMemory = true;
                // All but the last difference are printed here; the last goes through fail() and
                // so ends up in lastError_. Getting here means differing is not empty, so back()
                // has an element.
                for (std::size_t i = 0; i + 1 < described.size(); ++i)
                    err_ << "servotrim-cli: " << described[i] << '\n';
                return fail(kVerifyFailed, described.back() + "; nothing was saved");
            }
            send(differing);
        }
        // The save has to precede the restart, which brings back what the flash holds, and the
        // pause gives it time to finish. The second access code goes out just before the reset.
        port_.sendText(tql::kSave);
        clock_.sleepMs(100);
        port_.sendText(tql::writeAccess(ctx_->codes.secondAccessCode));
        clock_.sleepMs(50);
        port_.flushInput();
        port_.sendText(tql::kReset);
        // The motor restarts with the new values: give it its second before leaving.
        clock_.sleepMs(1500);
        if (portLost())
            return lostPort();
        // It restarted from its flash: what reads back now was saved.
        if (const int code = compareWritten(written, differing, described); code != kOk)
            return code;
        // Anything that still differs starts the next attempt, which writes the full list again
        // and not only the differing values.
        if (differing.empty())
            return kOk;
    }
    for (std::size_t i = 0; i + 1 < described.size(); ++i)
        err_ << "servotrim-cli: " << described[i] << '\n';
    return fail(kVerifyFailed, described.back() + " after a restart: the save did not take");
}

// Overwrites one terminal line by means of the carriage return, and only when the count has
// changed, so a tick without progress prints nothing. progressShown_ holds the last count shown,
// or -1 for none.
void Station::showProgress(std::string_view what)
{
    if (!options_.progress || options_.quiet)
        return;
    const auto& b = page_->backupControls();
    if (!b.progressVisible || b.progressValue == progressShown_)
        return;
    progressShown_ = b.progressValue;
    err_ << '\r' << what << ": " << b.progressValue << '/' << b.progressMax << " lines" << std::flush;
}

// Turns the page's status text into an exit code once a transfer has ended or run out of ticks.
// Callers deal with a stop request beforehand.
int Station::transferResult(bool finished, std::string_view what)
{
    // The progress line has no line end of its own; without this one the next message would be
    // written onto it. The reset to -1 readies the counter for another transfer.
    if (progressShown_ >= 0)
        err_ << '\n';
    progressShown_ = -1;
    if (portLost())
        return fail(kPortLost, page_->controls().status);
    const std::string& status = page_->controls().status;
    if (!finished || status == BackupRestore::kRestoreError) {
        return fail(kTimeOut, std::string(what) + ": the motor stopped answering" +
                                  (status.empty() ? std::string() : " (" + status + ")"));
    }
    if (status == BackupRestore::kBackupTimeOut) {
        // Named items mean that answers came but did not agree; without them the motor simply fell
        // silent. The two get different wording but the same exit code.
        const std::string items = unsettledText();
        return fail(kTimeOut, std::string(what) +
                                  (items.empty() ? ": the motor stopped answering"
                                                 : ": these never read the same twice" + items) +
                                  " (" + status + ")");
    }
    if (status == BackupRestore::kBackupWriteError)
        return fail(kFileError, status);
    return kOk;
}

// A message the shared logic showed since messagesBefore is the failure.
int Station::uiFailure(std::size_t messagesBefore, int code)
{
    if (ui_.messages.size() > messagesBefore) {
        // CliUi has already written the message to standard error, so it is only remembered here
        // and not printed twice.
        lastError_ = ui_.messages.back();
        return code;
    }
    return kOk;
}

// Fetches the motor's listing into memory, without a file. text is assigned only on success, so a
// failed or interrupted read leaves the caller's string as it was.
int Station::readListing(std::string& text)
{
    auto& transfer = page_->backupRestore();
    if (!transfer.startReadBack())
        return fail(kFailed, "the motor's listing cannot be read now");
    const bool finished = tickUntil([this] { return !state_.coordination.backupRunning; }, kTransferTicks,
                                    [this] { showProgress("reading the motor"); });
    if (stopSignal().load() != 0)
        return interrupted(transfer.interrupt());
    if (const int code = transferResult(finished, "reading the motor's listing"); code != kOk)
        return code;
    text = transfer.readBackText();
    return kOk;
}

// For "-" the listing is read into memory and written out once it is complete. For a file, the
// page's own backup runs and writes the file itself.
int Station::backup(const std::string& path)
{
    if (path == "-") {
        std::string text;
        if (const int code = readListing(text); code != kOk)
            return code;
        if (!writeStandardOutput(text))
            return fail(kFileError, "standard output cannot be written");
        return kOk;
    }
    // The path is queued as the answer to the file chooser that onBackup() opens, and the message
    // count is taken before that call, so that only messages caused by it count as its failure.
    ui_.files = {path};
    const auto messages = ui_.messages.size();
    page_->onBackup();
    // Still not running right after the call means the backup never began. If the page showed a
    // reason, that one stands; otherwise a general message is given.
    if (!state_.coordination.backupRunning)
        return uiFailure(messages, kFailed) == kOk ? fail(kFailed, "the backup did not start") : kFailed;
    const bool finished = tickUntil([this] { return !state_.coordination.backupRunning; }, kTransferTicks,
                                    [this] { showProgress("backup"); });
    if (stopSignal().load() != 0)
        return interrupted(page_->backupRestore().interrupt());
    if (uiFailure(messages, kFileError) != kOk) // the file could not be opened
        return kFileError;
    return transferResult(finished, "backup");
}

// Runs the page's restore with the path queued as its file answer, then judges it by the outcome
// the transfer records. A question raised on the way is answered by the force option.
int Station::restore(const std::string& given)
{
    const auto path = inputFile(given);
    if (!path)
        return fail(kFileError, "standard input cannot be read");
    ui_.files = {*path};
    const auto messages = ui_.messages.size();
    page_->onRestore();
    if (!state_.coordination.restoreRunning) {
        // The file cannot be read or is no backup (7), or is for another type.
        if (ui_.refused > 0)
            return uiFailure(messages, kFailed);
        return uiFailure(messages, kFileError) == kOk ? fail(kFileError, "the restore did not start") : kFileError;
    }
    // From here on lines may have reached the motor, so the exit has to treat its memory as
    // changed.
    wrote_ = true;
    auto& transfer = page_->backupRestore();
    // The lines, the read-back, the lines again that did not arrive, the save.
    const bool finished =
        tickUntil([&transfer] { return !transfer.busy(); }, kTransferTicks, [this] { showProgress("restore"); });
    if (stopSignal().load() != 0)
        return interrupted(transfer.interrupt());
    switch (transfer.restoreOutcome()) {
    // The values are saved, yet a port that is gone by now is still reported as lost.
    case BackupRestore::RestoreOutcome::Saved: return portLost() ? lostPort() : kOk;
    case BackupRestore::RestoreOutcome::Differs: {
        const auto& changes = transfer.restoreDifferences();
        // Kept in a member as well as printed, so the differences remain available as data after
        // the exit code has been returned.
        verifyDifferences_ = changes;
        for (std::size_t i = 0; i + 1 < changes.size(); ++i)
            err_ << "servotrim-cli: " << listing::describe(changes[i]) << '\n';
        return fail(kVerifyFailed, listing::describe(changes.back()) + " (the motor does not take the file after " +
                                       std::to_string(BackupRestore::kResendRounds) + " tries; nothing saved)");
    }
    case BackupRestore::RestoreOutcome::Unchecked:
        if (!portLost()) {
            const std::string items = unsettledText();
            return fail(kTimeOut, "restore: " +
                                      (items.empty() ? std::string("the motor stopped answering before its listing "
                                                                   "was read back")
                                                     : "these never read the same twice" + items) +
                                      "; nothing saved");
        }
        // A lost port leaves the switch here and is named by transferResult() below.
        break;
    case BackupRestore::RestoreOutcome::Stopped:
    case BackupRestore::RestoreOutcome::None: break;
    }
    // Looks for a reason in the page's status first; only if that shows none does the general
    // time-out message apply.
    const int code = transferResult(finished, "restore");
    return code != kOk ? code : fail(kTimeOut, "restore: it did not end; nothing saved");
}

std::string Station::unsettledText() const { return namedItems(page_->backupRestore().unsettledItems()); }

// Builds a suffix with its own leading blank, ready to be appended to a sentence; no items give an
// empty string. Twelve items come out as the first ten followed by "and 2 more".
std::string Station::namedItems(const std::vector<std::string>& items)
{
    if (items.empty())
        return {};
    constexpr std::size_t kNamed = 10;
    std::string text = " (";
    for (std::size_t i = 0; i < items.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + items[i];
    if (items.size() > kNamed)
        text += " and " + std::to_string(items.size() - kNamed) + " more";
    return text + ")";
}

// A shorter form for callers that want only the changed lines; it passes no titles and drops the
// rest of the comparison.
int Station::diff(const std::string& given, std::vector<listing::Difference>& changes)
{
    Compared compared;
    const int code = diff(given, compared, {});
    changes = std::move(compared.changes);
    if (code != kOk && code != kFailed)
        return code;
    return changes.empty() ? kOk : kFailed;
}

// Reads and checks the file before asking the motor for anything, so a bad file costs no transfer.
// The motor becomes side a and the file side b. Differences return kFailed without a message,
// while equal sides return kOk.
int Station::diff(const std::string& given, Compared& compared, const comparison::Titles& titles)
{
    const auto path = inputFile(given);
    const auto bytes = path ? readWhole(*path) : std::nullopt;
    if (!bytes)
        return fail(kFileError, std::string(BackupRestore::kRestoreOpenError) + ": " + given);
    const auto lines = splitLines(*bytes);
    // Here the motor's type is known, so the file is held to that type's limits, unlike in
    // checkInput().
    if (const auto problem = listing::checkRestoreFile(lines, motorTypeNumber(state_.connection.motorType)))
        return fail(kFileError, std::string(BackupRestore::kRestoreError) + ": " + listing::describe(*problem));
    auto file = comparison::readListing(lines);
    if (!file.side)
        return fail(kFileError, std::string(BackupRestore::kRestoreError) + ": " + listing::describe(*file.problem));
    if (const int code = readMotorSide(compared.a); code != kOk)
        return code;
    compared.b = std::move(*file.side);
    compared.labels = {"motor", "file"};
    // The same two listings are compared twice: changes holds the differences between listing
    // entries, result the comparison that carries titles.
    compared.changes = listing::compare(compared.a.entries, listing::readAll(lines));
    compared.result = comparison::compare(compared.a, compared.b, titles);
    return compared.result.empty() ? kOk : kFailed;
}

// Compares the motor with the default file of its own type, the motor as side a. Only result is
// filled in; compared.changes is not touched here.
int Station::diffDefaults(Compared& compared, const comparison::Titles& titles)
{
    const int type = motorTypeNumber(state_.connection.motorType);
    const auto file = ControlTypePage::parameterFile(ctx_->data, type);
    if (!file) {
        return fail(kFileError, std::string(type == motorTypeNumber(MotorType::Plus) ? "a TQ8Plus" : "this motor") +
                                    " has no default parameter file: compare it with a backup (diff FILE)");
    }
    // The file is read whole before the motor's listing is asked for.
    const std::string given = utf8FromPath(*file);
    std::string path;
    std::string bytes;
    if (const int code = readInput(given, path, bytes); code != kOk)
        return code;
    auto defaults = comparison::readDefaults(listing::fileLines(bytes));
    if (!defaults.side) {
        return fail(kFileError,
                    "'" + given + "' is no default parameter file: " + listing::describe(*defaults.problem));
    }
    if (const int code = readMotorSide(compared.a); code != kOk)
        return code;
    compared.b = std::move(*defaults.side);
    compared.labels = {"motor", "defaults"};
    compared.result = comparison::compare(compared.a, compared.b, titles);
    return compared.result.empty() ? kOk : kFailed;
}

namespace {

// A default parameter file names its parameters without the listing's '@'.
comparison::Read readEitherForm(const std::vector<std::string>& lines)
{
    // The first line that is not blank decides the form for the whole file.
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find_first_not_of(" \t\r") != std::string::npos;
    });
    // The K must be the very first character: "K66=5" is read as defaults, while "@K66" or an
    // indented line goes to the listing reader. So does a file of blank lines only.
    if (first != lines.end() && first->starts_with("K"))
        return comparison::readDefaults(lines);
    return comparison::readListing(lines);
}

} // namespace

// Needs no motor and no connection. The two files may be of different forms, since each is
// recognised on its own, and the first one that cannot be read ends the comparison.
int Station::diffFiles(const std::string& pathA, const std::string& pathB, Compared& compared,
                       const comparison::Titles& titles)
{
    std::array<comparison::Side, 2> sides;
    const std::array<const std::string*, 2> given{&pathA, &pathB};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        std::string path;
        std::string bytes;
        if (const int code = readInput(*given[i], path, bytes); code != kOk)
            return code;
        auto read = readEitherForm(listing::fileLines(bytes));
        if (!read.side) {
            return fail(kFileError, "'" + *given[i] + "' is no backup or default parameter file: " +
                                        listing::describe(*read.problem));
        }
        // Gathered in a local array first, so compared stays unchanged unless both files could be
        // read.
        sides[i] = std::move(*read.side);
    }
    compared.a = std::move(sides[0]);
    compared.b = std::move(sides[1]);
    compared.labels = {"a", "b"};
    compared.result = comparison::compare(compared.a, compared.b, titles);
    return compared.result.empty() ? kOk : kFailed;
}

// Reads the motor's listing and parses it with the same reader as a backup file, so both sides of
// a comparison follow the same rules. side is set only on success.
int Station::readMotorSide(comparison::Side& side)
{
    std::string motor;
    if (const int code = readListing(motor); code != kOk)
        return code;
    auto read = comparison::readListing(splitLines(motor));
    if (!read.side)
        return fail(kFailed, "the motor's listing cannot be compared: " + listing::describe(*read.problem));
    side = std::move(*read.side);
    return kOk;
}

// Writes text made from side a and the result, so a comparison must have filled compared
// beforehand. A failed write is reported with the system's own reason.
int Station::saveDifferences(const std::string& path, const Compared& compared)
{
    const auto written = writeFileAtomically(pathFromUtf8(path), comparison::savedText(compared.a, compared.result));
    if (!written.ok())
        return fail(kFileError, "cannot write '" + path + "': " + std::strerror(written.error));
    return kOk;
}

// Reads the full listing and keeps its parameter lines only. The map sorts them by number and
// leaves one entry for each, whatever their order in the listing.
int Station::listParameters(std::vector<Listed>& parameters, const comparison::Titles& titles)
{
    comparison::Side motor;
    if (const int code = readMotorSide(motor); code != kOk)
        return code;
    // A later line for the same parameter holds its value, as in the motor.
    std::map<int, std::string> values;
    for (const auto& line : motor.entries) {
        if (line.kind == listing::Line::Kind::Parameter)
            values[line.number] = line.value;
    }
    // The old contents go only after the motor was read, so a failure leaves the list as it was.
    // Without a titles function the titles stay empty.
    parameters.clear();
    for (const auto& [number, value] : values)
        parameters.push_back({number, value, titles ? titles(number) : std::string()});
    return kOk;
}

// Loads the catalogue on the first call and keeps it, so commands that show no titles never pay
// for it. A problem while loading is noted and does not stop the command.
std::string Station::title(int parameter)
{
    if (!catalogue_) {
        // Only the language is taken from the settings file: the port and
        // rate stay what the command line says.
        SettingsValues settings;
        // A stream without a buffer discards what is written to it, so trouble with the settings
        // file stays silent here.
        std::ostream nowhere(nullptr);
        CliUi silent(nowhere);
        readSettings(settings, ctx_->data, silent);
        ctx_->settings.language = settings.language;
        // This stream is never printed; the messages are taken from ui.messages below and passed
        // to note(), which the quiet option can silence.
        std::ostringstream problems;
        CliUi ui(problems);
        catalogue_ = std::make_unique<ParameterCatalogue>();
        catalogue_->loadDocuments(ctx_->settings.language, ctx_->data, ui);
        for (const auto& message : ui.messages)
            note("no parameter titles past this: " + message);
    }
    return catalogue_->title(parameter);
}

// Waits in two steps, since the read begins some ticks after it is asked for: up to 10 ticks (250
// ms) for a page to be under way, then up to 400 (10 s) for it to end. Waiting only for the end
// would succeed before the read had begun.
bool Station::settlePointRead()
{
    const auto ticks = [this] { points_->tick(); };
    tickUntil([this] { return points_->readingPage() != 0; }, 10, ticks);
    return tickUntil([this] { return points_->readingPage() == 0 || portLost(); }, 400, ticks) && !portLost();
}

bool Station::enterMotionTab()
{
    dlg_->onTabChange(Tab::Motion);
    return settlePointRead(); // the tab reads page 0 on entry
}

// Enters the Motion tab, lets its first read settle, then runs the page's point save with the path
// queued as the file answer. For "-" the page writes a scratch file, which is copied to standard
// output at the end.
int Station::savePoints(const std::string& path)
{
    const bool toStdout = path == "-";
    std::string file = path;
    if (toStdout) {
        const auto scratch = createPrivateFile("servotrim-cli-points-");
        if (!scratch)
            return fail(kFileError, "no scratch file for the point listing");
        file = utf8FromPath(*scratch);
        scratchFiles_.push_back(file);
    }
    if (!enterMotionTab()) {
        if (stopSignal().load() != 0)
            return interrupted("");
        return portLost() ? lostPort() : fail(kTimeOut, "the motor did not answer the point read");
    }
    // tickUntil() ticks only the connection page by itself; the motion page would stand still
    // without this.
    const auto ticks = [this] { points_->tick(); };
    ui_.files = {file};
    const auto messages = ui_.messages.size();
    points_->onSaveToFile();
    // The save is under way as soon as the call returns, or it never began; the messages shown
    // since the count above tell why.
    if (!points_->dumpActive())
        return uiFailure(messages, kFileError) == kOk ? fail(kFailed, "the point save did not start") : kFileError;
    tickUntil([this] { return !points_->dumpActive() || portLost(); }, kTransferTicks, ticks);
    if (stopSignal().load() != 0)
        return interrupted("points save interrupted; no file written");
    if (portLost())
        return lostPort();
    if (uiFailure(messages, kFileError) != kOk)
        return kFileError;
    const std::string& message = points_->controls().message;
    // A dump still active has run out of ticks; the time-out message means that the page gave up
    // by itself. Both end with the same code.
    if (points_->dumpActive() || message == PointFiles::kDumpTimeOut) {
        const std::string items = namedItems(points_->files().unsettled());
        return fail(kTimeOut, "points save: " +
                                  (items.empty() ? std::string("the motor stopped answering")
                                                 : "these never read the same twice" + items) +
                                  " (" + message + "); no file written");
    }
    if (message == PointFiles::kDumpWriteError)
        return fail(kFileError, message + ": " + path);
    // Copied only after the checks above, so a failed save puts no partial listing on standard
    // output.
    if (toStdout) {
        const auto bytes = readWhole(file);
        if (!bytes)
            return fail(kFileError, "the point listing cannot be read back");
        if (!writeStandardOutput(*bytes))
            return fail(kFileError, "standard output cannot be written");
    }
    return kOk;
}

// Reuses savePoints() with a scratch file, so a comparison sees exactly what a saved file would
// contain. The destructor removes that file.
int Station::readPointListing(std::string& text)
{
    const auto file = createPrivateFile("servotrim-cli-points-");
    if (!file)
        return fail(kFileError, "no scratch file for the point listing");
    scratchFiles_.push_back(utf8FromPath(*file));
    if (const int code = savePoints(utf8FromPath(*file)); code != kOk)
        return code;
    const auto bytes = readWhole(utf8FromPath(*file));
    if (!bytes)
        return fail(kFileError, "the point listing cannot be read back");
    text = *bytes;
    return kOk;
}

// Checks the given file against the motor's type first and reads the motor only if it passes.
// Returns kOk for equal points and kFailed, without a message, when changes has entries.
int Station::pointsDiff(const std::string& given, std::vector<listing::Difference>& changes)
{
    const auto path = inputFile(given);
    const auto bytes = path ? readWhole(*path) : std::nullopt;
    if (!bytes)
        return fail(kFileError, std::string(PointFiles::kPointFileOpenError) + given);
    const auto lines = listing::fileLines(*bytes);
    if (const auto problem = listing::checkPointFile(lines, motorTypeNumber(state_.connection.motorType)))
        return fail(kFileError, std::string(PointFiles::kPointFileRefused) + listing::describe(*problem));
    std::string motor;
    if (const int code = readPointListing(motor); code != kOk)
        return code;
    // The motor's points are the first side and the file's the second, the same order as in
    // diff().
    changes =
        listing::compare(listing::readAll(listing::fileLines(motor)), listing::readAll(listing::pointLines(lines)));
    return changes.empty() ? kOk : kFailed;
}

// Lets the Motion tab's first read settle before the load starts, so the two do not overlap.
// Success needs the load to end as saved and the page to be read back after it.
int Station::loadPoints(const std::string& given)
{
    const auto path = inputFile(given);
    if (!path)
        return fail(kFileError, "standard input cannot be read");
    if (!enterMotionTab())
        return portLost() ? lostPort() : fail(kTimeOut, "the motor did not answer the point read");
    ui_.files = {*path};
    const auto messages = ui_.messages.size();
    // The lines, the read-back, the lines again that did not arrive, the save,
    // the wait, then the page is read back.
    points_->onOpenFromFile();
    const auto& files = points_->files();
    if (!points_->dumpActive()) // refused before anything was sent
        return uiFailure(messages, kFileError) != kOk ? kFileError : fail(kFailed, "the point load did not start");
    // Set only once the load is active: a file refused earlier has changed nothing, and finish()
    // then need not save.
    wrote_ = true;
    const auto ticks = [this] { points_->tick(); };
    tickUntil([this] { return !points_->dumpActive() || portLost(); }, kTransferTicks, ticks);
    if (stopSignal().load() != 0) {
        state_.connection.unconfirmedWriteInMemory = true; // the exit saves nothing either
        return interrupted("points load interrupted; nothing saved");
    }
    if (portLost())
        return lostPort();
    // Only Saved goes on; the other outcomes return from inside the switch, so the read-back below
    // follows a confirmed save.
    switch (files.loadOutcome()) {
    case PointFiles::LoadOutcome::Saved: break;
    case PointFiles::LoadOutcome::Differs: {
        const auto& changes = files.loadDifferences();
        // Kept for the caller, as in restore(), while the lines printed here leave the last
        // difference to fail().
        verifyDifferences_ = changes;
        for (std::size_t i = 0; i + 1 < changes.size(); ++i)
            err_ << "servotrim-cli: " << listing::describe(changes[i]) << '\n';
        return fail(kVerifyFailed, listing::describe(changes.back()) +
                                       " (the motor does not take the point file after " +
                                       std::to_string(PointFiles::kResendRounds) + " tries; nothing saved)");
    }
    case PointFiles::LoadOutcome::Unchecked:
    case PointFiles::LoadOutcome::None:
        return fail(kTimeOut, "points load: the motor's points did not read the same twice" +
                                  namedItems(files.unsettled()) + "; nothing saved");
    }
    // The save is already done at this point; a failure here concerns only the page's fresh read
    // of the points.
    if (!settlePointRead()) {
        if (stopSignal().load() != 0)
            return interrupted("");
        return portLost() ? lostPort() : fail(kTimeOut, "the motor did not answer the point read");
    }
    return kOk;
}

} // namespace servotrim::cli
