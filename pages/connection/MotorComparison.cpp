// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/MotorComparison.h"

#include "link/base/FileWrite.h"
#include "link/base/Utf8Path.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/parameters/ParameterCatalogue.h"
#include "pages/wizard/ControlTypePage.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace servotrim {

namespace {

// A listing has at most 163 lines of a few dozen characters: anything much
// bigger is no backup, and is not read into memory whole.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

std::optional<std::string> readSmallFile(const std::filesystem::path& file)
{
    // The error_code forms keep a missing or unreadable path from throwing; such a file ends as
    // nullopt like any other failure.
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return std::nullopt;
    // A size that cannot be found out is no refusal yet; opening the file and the check on the
    // bytes read decide then.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > kMaxFileBytes)
        return std::nullopt;
    // Binary, so that CR LF reaches fileLines() unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad() || bytes.size() > kMaxFileBytes)
        return std::nullopt;
    return bytes;
}

std::string fileName(const std::string& path) { return utf8FromPath(pathFromUtf8(path).filename()); }

std::string withPath(std::string_view format, const std::string& path)
{
    std::string text(format);
    // Replaces the first "%s" only; a format without one comes back unchanged. The path is never
    // read as a format, so a percent sign in it does no harm.
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// Titles the Parameter tab shows, read for this comparison: a document that
// cannot be read leaves its titles empty instead of raising its box again.
class Quiet final : public Ui {
public:
    // The answers passed in are dropped and never called, so code that waits for one would get
    // none from this Ui.
    void showMessage(std::string_view, std::function<void()>) override {}
    void askYesNo(std::string_view, std::function<void(bool)>) override {}
    void askSaveFile(std::string_view, std::string_view, FileAnswer) override {}
    void askOpenFile(std::string_view, std::string_view, FileAnswer) override {}
    void askDataChange(std::string_view, std::function<void(DataChangeChoice)>) override {}
    void showComparison(std::shared_ptr<ComparisonSession>) override {}
    std::size_t dialogsUp() const override { return 0; }
};

} // namespace

// What the window shows and where its buttons lead; the window may outlive
// the page, so the page lets go of it when it goes.
class MotorComparison::Session final : public ComparisonSession {
public:
    // The owner is a plain pointer that does not keep the comparison alive. It becomes null
    // through detach() or once the window has closed, and each button then does nothing.
    explicit Session(MotorComparison* owner) : owner_(owner) {}
    const View& view() const override { return view_; }
    void onSaveAsText() override
    {
        if (owner_ != nullptr)
            owner_->saveAsText();
    }
    void onRestore() override
    {
        if (owner_ != nullptr)
            owner_->restore();
    }
    void onClosed() override
    {
        if (owner_ != nullptr)
            owner_->closed();
        owner_ = nullptr;
    }
    void detach() { owner_ = nullptr; }
    View& edit()
    {
        // The revision goes up with each call, not with each write, so take the view through
        // edit() again for every later change.
        ++view_.revision;
        return view_;
    }

private:
    MotorComparison* owner_;
    View view_;
};

MotorComparison::MotorComparison(AppContext& ctx, BackupRestore& transfer, StatusSetter setStatus)
    : ctx_(ctx), transfer_(transfer), setStatus_(std::move(setStatus)), language_(ctx.settings.language)
{
}

MotorComparison::~MotorComparison()
{
    if (session_)
        session_->detach();
}

std::string_view MotorComparison::caption() const { return language_ == 0 ? kCaption : kCaptionJapanese; }

// True means that the operator has been told why and the caller must stop. A comparison still
// shown counts as running too, so its window has to close before the next one starts.
bool MotorComparison::refuse()
{
    if (!ctx_.connection.motorType) {
        ctx_.ui.showMessage(BackupRestore::kTypeError);
        return true;
    }
    if (transfer_.busy() || step_ != Step::Idle) {
        ctx_.ui.showMessage(BackupRestore::kRunningError);
        return true;
    }
    return false;
}

void MotorComparison::onWithFile()
{
    if (refuse())
        return;
    ctx_.ui.askOpenFile(kFileFilter, kFileExt, [this](std::optional<std::string> path) {
        // Asked again because the motor or a transfer may have changed while the file dialog was
        // up. No path or an empty one ends it without a message.
        if (path && !path->empty() && !refuse())
            start(Other::File, *path);
    });
}

void MotorComparison::onWithDefaults()
{
    if (refuse())
        return;
    const auto file = ControlTypePage::parameterFile(ctx_.data, motorTypeNumber(ctx_.connection.motorType));
    if (!file) {
        ctx_.ui.showMessage(kNoDefaults);
        return;
    }
    start(Other::Defaults, utf8FromPath(*file));
}

void MotorComparison::start(Other other, const std::string& path)
{
    // The file is read and checked whole before the motor is asked for anything.
    const auto bytes = readSmallFile(pathFromUtf8(path));
    if (!bytes) {
        ctx_.ui.showMessage(std::string(kOpenError) + ": " + path);
        return;
    }
    const auto lines = listing::fileLines(*bytes);
    // Both readers give either a side or the problem that kept them from it, which is why the
    // problem is used below without a test.
    auto read = other == Other::Defaults ? comparison::readDefaults(lines) : comparison::readListing(lines);
    if (!read.side) {
        ctx_.ui.showMessage(std::string(kFileError) + ": " + fileName(path) + ", " + listing::describe(*read.problem));
        return;
    }
    // The last step that can fail. The members are set only after it, so a refused start leaves
    // the earlier state as it was.
    if (!transfer_.startReadBack()) {
        ctx_.ui.showMessage(BackupRestore::kRunningError);
        return;
    }
    other_ = other;
    otherPath_ = path;
    otherSide_ = std::move(*read.side);
    cancelled_ = false;
    step_ = Step::Reading;
    setStatus_(kReading);
}

void MotorComparison::onCancel()
{
    if (step_ != Step::Reading)
        return;
    // Tells finishRead() to report a cancel instead of a failed read. step_ stays Reading until
    // tick() sees that the transfer has stopped.
    cancelled_ = true;
    transfer_.interrupt();
}

void MotorComparison::tick()
{
    // The end of the read is polled: nothing calls back, so without tick() the comparison would
    // stay in Reading.
    if (step_ == Step::Reading && !ctx_.coordination.backupRunning)
        finishRead();
}

void MotorComparison::finishRead()
{
    // Idle before anything else, so that every early return below leaves the way free for a new
    // comparison; only show() moves on to Shown.
    step_ = Step::Idle;
    const std::string text = transfer_.readBackText();
    // The text is tested before the cancel flag, so a cancel that came too late, with the listing
    // already there, still shows the comparison.
    if (text.empty()) {
        // A lost port said so on the status line already; nothing counts as equal.
        if (cancelled_) {
            setStatus_(kCancelled);
        } else if (ctx_.port.isOpen() && ctx_.connection.motorType) {
            std::string message(kReadFailed);
            const auto& unsettled = transfer_.unsettledItems();
            for (std::size_t i = 0; i < unsettled.size(); ++i) {
                // The first item brings the heading and the later ones a comma, ending in "K3,
                // PN17".
                message += i == 0 ? "\r\nNever read the same twice: " : ", ";
                message += unsettled[i];
            }
            ctx_.ui.showMessage(message);
        }
        return;
    }
    auto motor = comparison::readListing(listing::fileLines(text));
    if (!motor.side) {
        ctx_.ui.showMessage(kReadFailed);
        return;
    }
    motorSide_ = std::move(*motor.side);
    // Takes the reading notice off the status line.
    setStatus_("");

    show(comparison::compare(motorSide_, otherSide_, titles()));
}

namespace {

std::vector<std::array<std::string, 4>> rowsOf(const comparison::Result& result)
{
    std::vector<std::array<std::string, 4>> rows;
    for (const auto& row : result.rows) {
        std::string title = row.title;
        // A control type row says so in its title: a title "X" becomes "X: the control type
        // differs", and an empty one leaves just the remark.
        if (row.kind == comparison::Kind::ControlType) {
            if (!title.empty())
                title += ": ";
            title += "the control type differs";
        }
        // A side that lacks the item shows "-".
        rows.push_back({row.item, title, row.a.value_or("-"), row.b.value_or("-")});
    }
    return rows;
}

} // namespace

comparison::Titles MotorComparison::titles() const
{
    auto catalogue = std::make_shared<ParameterCatalogue>();
    Quiet quiet;
    catalogue->loadDocuments(language_, ctx_.data, quiet);
    // The function shares ownership of the catalogue, so the titles can still be looked up after
    // this method has returned.
    return [catalogue](int parameter) { return catalogue->title(parameter); };
}

void MotorComparison::show(comparison::Result result)
{
    result_ = std::move(result);
    // Cuts off an earlier window, so a late click there cannot act on the new result.
    if (session_)
        session_->detach();
    session_ = std::make_shared<Session>(this);
    auto& view = session_->edit();
    const bool defaults = other_ == Other::Defaults;
    view.caption = defaults ? "Compare: motor and the defaults of the " +
                                  ConnectionPage::typeName(ctx_.connection.motorType.value_or(MotorType::Unknown))
                            : "Compare: motor and " + fileName(otherPath_);
    view.headings = {"Item", "Title", "Motor", defaults ? "Defaults" : "File"};
    view.rows = rowsOf(result_);
    view.count = comparison::countLine(result_);
    view.status = defaults ? std::string(kNotInDefaults) : std::string();
    // Only a file can be restored; restore() checks the same condition for itself.
    view.restorable = !defaults;
    // Set before the window is shown, because restore() goes ahead only in this step.
    step_ = Step::Shown;
    ctx_.ui.showComparison(session_);
}

void MotorComparison::saveAsText()
{
    const std::string text = comparison::savedText(motorSide_, result_);
    if (text.empty()) {
        session_->edit().status = kNothingToSave;
        return;
    }
    // The text is copied into the answer, so the file gets the comparison as it was at the click,
    // even if the rows change while the dialog is up.
    ctx_.ui.askSaveFile(kFileFilter, kFileExt, [this, text](std::optional<std::string> path) {
        // If the window was closed in the meantime, nothing is written.
        if (!path || path->empty() || !session_)
            return;
        const auto written = writeFileAtomically(pathFromUtf8(*path), text);
        const auto lines = std::count(text.begin(), text.end(), '\n');
        session_->edit().status = written.ok() ? "Saved " + std::to_string(lines) + " lines to " + *path
                                               : "Cannot write " + *path + ": nothing was saved.";
    });
}

void MotorComparison::restore()
{
    if (other_ != Other::File || session_->view().busy)
        return;
    ctx_.ui.askYesNo(withPath(kRestoreQuestion, otherPath_), [this](bool yes) {
        // The window may have closed while the question was up, so its state is tested again.
        if (!yes || !session_ || step_ != Step::Shown)
            return;
        auto& view = session_->edit();
        // Set before the restore starts: it stops a second one from restore(), and a result that
        // came during the call would not be overwritten. restoreEnded() clears it.
        view.busy = true;
        view.status = kRestoring;
        // The transfer gets the path, not the side read earlier, while the comparison afterwards
        // still uses that side.
        transfer_.restoreFile(otherPath_, [this](BackupRestore::RestoreOutcome outcome) { restoreEnded(outcome); });
    });
}

void MotorComparison::restoreEnded(BackupRestore::RestoreOutcome outcome)
{
    using Outcome = BackupRestore::RestoreOutcome;
    // closed() dropped the session, so there is no view to update. Stopped and None raise no box
    // from here.
    if (!session_) {
        // The window was closed while the restore ran: its result in a box.
        switch (outcome) {
        case Outcome::Saved: ctx_.ui.showMessage(kRestoreSaved); break;
        case Outcome::Differs:
            ctx_.ui.showMessage(listing::describe(BackupRestore::kRestoreDiffers, transfer_.restoreDifferences()));
            break;
        case Outcome::Unchecked: ctx_.ui.showMessage(BackupRestore::kRestoreUnchecked); break;
        case Outcome::Stopped:
        case Outcome::None: break;
        }
        return;
    }
    auto& view = session_->edit();
    // Cleared for every outcome, so a stopped or unchecked restore can be tried again from the
    // same window.
    view.busy = false;
    switch (outcome) {
    case Outcome::Saved:
    case Outcome::Differs: {
        // The restore's own read-back is the motor now.
        auto motor = comparison::readListing(listing::fileLines(transfer_.readBackText()));
        // A read-back that cannot be parsed leaves the old rows standing, and only the status
        // changes.
        if (motor.side) {
            motorSide_ = std::move(*motor.side);
            // Compared again after Saved as well, so the rows come from what the motor answered
            // and not from the outcome alone.
            result_ = comparison::compare(motorSide_, otherSide_, titles());
            view.rows = rowsOf(result_);
            view.count = comparison::countLine(result_);
        }
        view.status = outcome == Outcome::Saved ? kRestoreSaved : kRestoreDiffers;
        break;
    }
    case Outcome::Unchecked: view.status = kRestoreUnchecked; break;
    case Outcome::Stopped: view.status = kRestoreStopped; break;
    case Outcome::None: view.status = kRestoreNotStarted; break;
    }
}

void MotorComparison::closed()
{
    // A restore under way is not stopped here: refuse() still sees the transfer as busy, and
    // restoreEnded() reports the result in a box.
    step_ = Step::Idle;
    // The empty session is what the pending answers and restoreEnded() test to learn that the
    // window is gone.
    session_.reset();
}

} // namespace servotrim
