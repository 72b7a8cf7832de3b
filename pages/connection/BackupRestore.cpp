// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/BackupRestore.h"

#include "link/Tql.h"
#include "link/base/FileWrite.h"
#include "link/base/ParseNumber.h"
#include "link/base/Utf8Path.h"
#include "pages/connection/ListingFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

namespace servotrim {

namespace {

// Without a new listing line for this long, the missing ones are asked again.
constexpr int kAskAgainTicks = 40;

// The restore file's lines, each without its own line end; nullopt when it
// cannot be read. Read once, so the progress bar knows the count up front.
std::optional<std::vector<std::string>> readLines(const std::string& path)
{
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code error;
    // Some platforms open a folder as a stream without complaint, so it is turned away before the
    // open.
    if (std::filesystem::is_directory(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // getline stops the same way at the end of the file and on a read error; bad() tells the two
    // apart, so a half-read file is not taken for a short one.
    if (in.bad())
        return std::nullopt;
    return lines;
}

// The question's text with the file's and the motor's control type filled in.
std::string otherTypeQuestion(std::string_view format, int fileType, int motorType)
{
    std::string text(format);
    // Each pass fills the first "%d" still left: the file's type goes into the first, the motor's
    // into the second. The format must hold two, as replace() throws when find() comes back with
    // npos.
    for (const int value : {fileType, motorType}) {
        const auto at = text.find("%d");
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

} // namespace

BackupRestore::BackupRestore(AppContext& ctx, StatusSetter setStatus) : ctx_(ctx), setStatus_(std::move(setStatus)) {}

int BackupRestore::expectedBackupLines(std::optional<MotorType> motorType)
{
    // One line for each parameter and two for each point: 16 points would add 32 lines.
    return listing::kParameters + 2 * listing::pointsOf(motorTypeNumber(motorType));
}

bool BackupRestore::busy() const
{
    // A restore moves from sending to reading back and perhaps to sending again; at least one of
    // these flags is set in each of those phases.
    return ctx_.coordination.backupRunning || ctx_.coordination.restoreRunning || checking_;
}

bool BackupRestore::refuse()
{
    // True means the caller must stop, and the operator has been told why. The motor type is
    // needed because the number of points in a listing follows from it.
    if (!ctx_.connection.motorType) {
        ctx_.ui.showMessage(kTypeError);
        return true;
    }
    if (busy()) {
        ctx_.ui.showMessage(kRunningError);
        return true;
    }
    return false;
}

void BackupRestore::onBackupButton()
{
    if (refuse())
        return;
    // The answer comes after the chooser closed; the page ticked meanwhile.
    ctx_.ui.askSaveFile(kBackupFilter, kBackupExt, [this](std::optional<std::string> path) {
        // refuse() runs a second time because the connection or the running job may have changed
        // while the chooser was up.
        if (!path || path->empty() || refuse())
            return;
        backupPath_ = *path;
        readBack_ = false;
        startBackup();
    });
}

bool BackupRestore::startReadBack()
{
    // Unlike the buttons, this refuses without a message. checking_ is not tested: restoreStep
    // sets it from the result of this call.
    if (!ctx_.connection.motorType || ctx_.coordination.backupRunning || ctx_.coordination.restoreRunning)
        return false;
    backupPath_.clear();
    readBack_ = true;
    startBackup();
    return true;
}

void BackupRestore::startBackup()
{
    // Callers set readBack_ and backupPath_ first. Nothing is asked of the motor here; backupStep
    // sends the requests as its ticks come.
    ctx_.sampling.askToStop();
    backupText_.clear();
    readBackText_.clear();
    reader_ =
        listing::ListingReader(listing::kParameters, listing::pointsOf(motorTypeNumber(ctx_.connection.motorType)));
    confirming_ = false;
    unsettled_.clear();
    lastNewLineTick_ = 0;
    pointsAsked_ = false;
    ctx_.port.flushInput();
    backupLines_ = 0;
    backupTicks_ = 0;
    backupBusyToggle_ = false;
    ctx_.coordination.backupRunning = true;
    controls_.progressVisible = true;
    controls_.progressValue = 0;
    controls_.progressMax = expectedBackupLines(ctx_.connection.motorType);
}

std::string BackupRestore::keptLine(const listing::Line& line) const
{
    // The motor's K66 can carry the echo bit this tool needs while connected, so the remembered
    // value is kept instead: with 5 remembered, the line is "@K66.1=5" whatever the motor lists.
    if (line.kind == listing::Line::Kind::Parameter && line.number == 66 && ctx_.connection.k66Read)
        return "@K66.1=" + std::to_string(ctx_.connection.k66AtConnect) + "\r";
    return listing::text(line) + "\r";
}

void BackupRestore::collect(std::string_view line)
{
    if (!ctx_.coordination.backupRunning)
        return;
    ++backupLines_;
    // Only lines of the listings' forms count, each in its own slot: noise,
    // echoes, cut lines and a repeated answer never make a junk or extra line.
    if (reader_.take(line) == listing::ListingReader::Taken::Ignored)
        return;
    lastNewLineTick_ = backupTicks_;
    // Each line counts twice, once read and once confirmed, and the maximum is the number of
    // lines: 100 read and 50 confirmed show as 75.
    controls_.progressValue = std::min((reader_.readCount() + reader_.confirmedCount()) / 2, controls_.progressMax);

    const auto read = listing::read(line);
    // The highest point number is points - 1, so its motion line marks the end of the point
    // listing in the last branch below.
    const int points = listing::pointsOf(motorTypeNumber(ctx_.connection.motorType));
    // Completion is tested first and ends the chain, since finishBackup replaces reader_ with an
    // empty one.
    if (reader_.complete()) {
        finishBackup();
    } else if (readBack_ && !pointsAsked_ &&
               (reader_.parametersRead() ||
                (read->kind == listing::Line::Kind::Parameter && read->number == listing::kParameters))) {
        // Nobody watches a read-back: the points need not wait for tick 100,
        // nor for a parameter line that was lost on the way.
        if (reader_.parametersWanted())
            ctx_.port.sendText(tql::kAskParameterListing);
        ctx_.port.sendText(tql::kAskPointListing);
        pointsAsked_ = true;
    } else if (!confirming_ && reader_.allRead()) {
        // Every line read once: the second reading confirms them.
        confirming_ = true;
        askAgainForMissing();
    } else if (read->kind == listing::Line::Kind::PointMotion && read->number == points - 1) {
        askAgainForMissing(); // the point listing ended with gaps
    }
}

void BackupRestore::askAgainForMissing()
{
    if (reader_.parametersWanted())
        ctx_.port.sendText(tql::kAskParameterListing);
    if (reader_.pointsWanted())
        ctx_.port.sendText(tql::kAskPointListing);
    // Asking also restarts the silence count, so the answer gets the full kAskAgainTicks before
    // the next request.
    lastNewLineTick_ = backupTicks_;
}

void BackupRestore::finishBackup()
{
    for (const auto& line : reader_.lines()) {
        backupText_.append(keptLine(line));
        backupText_.push_back('\n');
    }
    if (readBack_) {
        // The text moves out before endBackup clears backupText_. finishCheck has to come last: it
        // may start a resend, and endBackup after it would hide that resend's progress bar.
        readBackText_ = std::move(backupText_);
        setStatus_("");
        endBackup();
        if (checking_)
            finishCheck();
        return;
    }
    switch (writeFileAtomically(pathFromUtf8(backupPath_), backupText_).result) {
    case FileWriteResult::OpenFailed: ctx_.ui.showMessage(kBackupOpenError); break;
    case FileWriteResult::WriteFailed: setStatus_(kBackupWriteError); break;
    case FileWriteResult::Ok: setStatus_(""); break;
    }
    endBackup();
}

void BackupRestore::endBackup()
{
    // readBack_, checking_ and unsettled_ are left alone: stopRunning and backupStep still look at
    // checking_ or readBack_ after this call to tell which job has ended.
    controls_.backupImage = Image::Normal;
    controls_.progressVisible = false;
    backupText_.clear();
    reader_ = {};
    confirming_ = false;
    backupLines_ = 0;
    backupTicks_ = 0;
    ctx_.coordination.backupRunning = false;
}

void BackupRestore::backupStep()
{
    if (!ctx_.coordination.backupRunning)
        return;
    // noted is the count before this tick: the input is flushed on the second tick, the parameters
    // are asked for on the fifth, and the points on the hundredth unless collect has asked
    // already.
    const int noted = backupTicks_++;
    if (noted == 1) {
        ctx_.port.flushInput();
    } else if (noted == 4) {
        ctx_.port.sendText(tql::kAskParameterListing);
    } else if (noted == 99 && !pointsAsked_) {
        ctx_.port.sendText(tql::kAskPointListing);
        pointsAsked_ = true;
        // Counts the silence from this request: asked at tick 100, the points are asked for again
        // at tick 140 if no new line has come.
        lastNewLineTick_ = backupTicks_;
    } else if ((noted > 99 || readBack_) && pointsAsked_ && backupTicks_ - lastNewLineTick_ >= kAskAgainTicks) {
        askAgainForMissing(); // lines were lost on the way
    }

    if (backupTicks_ % 5 == 0) {
        backupBusyToggle_ = !backupBusyToggle_;
        controls_.backupImage = backupBusyToggle_ ? Image::BusyLit : Image::BusyDim;
        setStatus_(backupBusyToggle_ ? "" : kBackupRun);
    }

    // The limit runs from the start of the job, not from the last line, so lines still arriving do
    // not extend it.
    const int limit = ctx_.connection.motorType == MotorType::Plus ? 500 : 300;
    if (backupTicks_ >= limit) {
        // Must be copied before endBackup empties reader_.
        unsettled_ = reader_.unsettled();
        setStatus_(kBackupTimeOut);
        endBackup();
        if (checking_) {
            setStatus_("");
            // Must come before endUnsaved, which empties restoreEnded_; showOutcome looks at that
            // callback to decide whether a box is needed.
            showOutcome(kRestoreUnchecked);
            endUnsaved(RestoreOutcome::Unchecked);
        }
    }
}

BackupRestore::Stopped BackupRestore::stopRunning()
{
    // A check after a restore runs as a backup with checking_ set, so it is told apart inside this
    // branch. Both callers only turn the result into their own wording.
    if (ctx_.coordination.backupRunning) {
        endBackup();
        if (checking_) {
            endUnsaved(RestoreOutcome::Stopped);
            return {Stopped::What::Check, {}};
        }
        return {readBack_ ? Stopped::What::Read : Stopped::What::Backup, {}};
    }
    if (ctx_.coordination.restoreRunning) {
        // The text, such as "12 of 90", is built before endRestore clears restoreLines_ and with
        // it the total.
        Stopped stopped{Stopped::What::Restore,
                        std::to_string(restoreLinesSent_) + " of " + std::to_string(restoreLines_.size())};
        endRestore();
        endUnsaved(RestoreOutcome::Stopped);
        return stopped;
    }
    return {};
}

std::string BackupRestore::stopOnPortLoss()
{
    // The texts begin with a semicolon so they can follow another message; the result is empty
    // when nothing was running.
    const auto stopped = stopRunning();
    switch (stopped.what) {
    case Stopped::What::Backup: return "; backup stopped, no file written";
    case Stopped::What::Read: return "; reading the motor stopped, nothing compared";
    case Stopped::What::Check: return "; the restore was sent but not checked, nothing saved in the motor";
    case Stopped::What::Restore:
        return "; restore stopped after " + stopped.sent + " lines, nothing saved in the motor";
    case Stopped::What::Nothing: break;
    }
    return {};
}

std::string BackupRestore::interrupt()
{
    const auto stopped = stopRunning();
    switch (stopped.what) {
    case Stopped::What::Backup: return "backup interrupted; no file written";
    case Stopped::What::Read: return "reading the motor interrupted";
    case Stopped::What::Check: return "restore sent; its check was interrupted, nothing saved";
    case Stopped::What::Restore:
        setStatus_("");
        return "restore interrupted after " + stopped.sent + " lines; nothing saved";
    case Stopped::What::Nothing: break;
    }
    return {};
}

void BackupRestore::onRestoreButton()
{
    if (refuse())
        return;
    ctx_.ui.askOpenFile(kRestoreFilter, kRestoreExt, [this](std::optional<std::string> path) {
        if (path && !path->empty() && !refuse())
            startRestore(*path);
    });
}

void BackupRestore::restoreFile(const std::string& path, RestoreEnded ended)
{
    // ended is stored only after refuse() has passed, so a refused call leaves the callback of a
    // restore already under way in place.
    if (refuse()) {
        if (ended)
            ended(RestoreOutcome::None);
        return;
    }
    restoreEnded_ = std::move(ended);
    startRestore(path);
}

void BackupRestore::startRestore(const std::string& path)
{
    // Reading, checking and the control type question all come before beginRestore. A failure up
    // to there reports None, as no line has been sent.
    auto lines = readLines(path);
    if (!lines) {
        ctx_.ui.showMessage(kRestoreOpenError);
        reportEnd(RestoreOutcome::None);
        return;
    }
    // Nothing goes to the motor unless every line is one of its own listing lines.
    if (const auto problem = listing::checkRestoreFile(*lines, motorTypeNumber(ctx_.connection.motorType))) {
        ctx_.ui.showMessage(std::string(kRestoreError) + ": " + listing::describe(*problem));
        reportEnd(RestoreOutcome::None);
        return;
    }
    for (const auto& line : listing::readAll(*lines)) {
        // Parameter 91 carries the control type: a file value of 3 against a motor of type 2 leads
        // to the question. A file without this parameter goes on unasked.
        if (line.kind != listing::Line::Kind::Parameter || line.number != 91)
            continue;
        const int fileType = parseNumber(line.value);
        if (fileType == motorTypeNumber(ctx_.connection.motorType))
            continue;
        // Another control type: only on the operator's word, which comes later.
        ctx_.ui.askYesNo(otherTypeQuestion(kOtherControlType, fileType, motorTypeNumber(ctx_.connection.motorType)),
                         [this, chosen = std::move(*lines)](bool yes) mutable {
                             // The lines were moved into this callback because startRestore has
                             // returned by now. refuse() is repeated as another job may have
                             // started or the motor type may be gone.
                             if (yes && !refuse()) {
                                 beginRestore(std::move(chosen));
                             } else {
                                 reportEnd(RestoreOutcome::None);
                             }
                         });
        return;
    }
    beginRestore(std::move(*lines));
}

void BackupRestore::beginRestore(std::vector<std::string> lines)
{
    // restoredLines_ keeps the whole file for the check and for resends, while restoreLines_ is
    // the queue being sent, which endRestore clears.
    restoredLines_ = lines;
    resendRound_ = 0;
    restoreOutcome_ = RestoreOutcome::None;
    restoreDifferences_.clear();
    restoreLines_ = std::move(lines);
    restoreTicks_ = 0;
    restoreLinesSent_ = 0;
    restoreBusyToggle_ = false;
    ctx_.coordination.restoreRunning = true;
    controls_.progressVisible = true;
    controls_.progressValue = 0;
    // At least 1, so the bar has a range even with no lines to send.
    controls_.progressMax = std::max<int>(1, static_cast<int>(restoreLines_.size()));
}

void BackupRestore::endRestore()
{
    restoreLines_.clear();
    restoreTicks_ = 0;
    ctx_.coordination.restoreRunning = false;
    controls_.restoreImage = Image::Normal;
    controls_.progressVisible = false;
}

// The file's K66 becomes what the exit sequence restores; the motor keeps its
// echo off until then, as the tool needs it.
std::string BackupRestore::restoreLineToSend(const std::string& line)
{
    const auto read = listing::read(line);
    if (ctx_.connection.k66Read && read && read->kind == listing::Line::Kind::Parameter && read->number == 66) {
        // A file value of 5 is remembered as 5 with the echo bit noted as clear, and 5 | 8 = 13 is
        // sent. A value of 9 already has the bit and goes out unchanged.
        const int wanted = parseNumber(read->value);
        ctx_.connection.k66AtConnect = wanted;
        ctx_.connection.k66EchoBitWasSet = (wanted & 8) != 0;
        return tql::withLineEnd("@K66.1=" + std::to_string(wanted | 8));
    }
    // The file's own line end was dropped; the motor gets CR LF.
    return tql::withLineEnd(line);
}

void BackupRestore::restoreStep()
{
    if (!ctx_.coordination.restoreRunning)
        return;
    ++restoreTicks_;
    if (restoreTicks_ % 5 == 0) {
        restoreBusyToggle_ = !restoreBusyToggle_;
        controls_.restoreImage = restoreBusyToggle_ ? Image::BusyDim : Image::BusyLit;
        setStatus_(restoreBusyToggle_ ? kRestoreRun : "");
    }

    // One line goes out per tick and the limit is tested first, so a round has to fit in it: with
    // 200, 198 lines are sent by tick 198 and tick 199 starts the check.
    const int limit = ctx_.connection.motorType == MotorType::Plus ? 400 : 200;
    if (restoreTicks_ >= limit) {
        endRestore();
        endUnsaved(RestoreOutcome::Stopped);
        setStatus_(kRestoreError);
        return;
    }

    if (restoreLinesSent_ < restoreLines_.size()) {
        ctx_.port.sendText(restoreLineToSend(restoreLines_[restoreLinesSent_]));
        ++restoreLinesSent_;
        controls_.progressValue = std::min(static_cast<int>(restoreLinesSent_), controls_.progressMax);
        return;
    }

    // Writes are not acknowledged: the motor's own listing says what arrived,
    // before anything is saved.
    endRestore();
    setStatus_("");
    // startReadBack refuses while restoreRunning is set, so endRestore has to come first. From
    // here collect gathers the listing, and finishBackup passes it to finishCheck.
    checking_ = startReadBack();
    if (!checking_) {
        endUnsaved(RestoreOutcome::Unchecked);
    }
}

void BackupRestore::failCheck()
{
    checking_ = false;
    restoredLines_.clear();
}

void BackupRestore::endUnsaved(RestoreOutcome outcome)
{
    // Common end for a restore that sent lines but did not save them. The state is settled before
    // reportEnd, so the callback finds no check pending and the unsaved write already marked.
    failCheck();
    restoreOutcome_ = outcome;
    ctx_.connection.unconfirmedWriteInMemory = true;
    reportEnd(outcome);
}

void BackupRestore::reportEnd(RestoreOutcome outcome)
{
    // The callback is taken out before it is called, so it runs once, and it may start another
    // restore with a new callback without that one being lost.
    if (auto ended = std::exchange(restoreEnded_, {}))
        ended(outcome);
}

void BackupRestore::showOutcome(std::string_view text)
{
    // A caller waiting on the callback gets the outcome there, so the box is shown only when
    // nobody waits.
    if (!restoreEnded_)
        ctx_.ui.showMessage(text);
}

void BackupRestore::finishCheck()
{
    checking_ = false;
    std::vector<std::string> motor;
    std::size_t from = 0;
    // Each kept line ends in CR LF; the split drops the LF and leaves the CR on the piece. The
    // last line has its LF too, so nothing remains after the loop.
    for (std::size_t end; (end = readBackText_.find('\n', from)) != std::string::npos; from = end + 1)
        motor.push_back(readBackText_.substr(from, end - from));
    // K66 does not differ merely because of the echo bit: for a file value of 5 the motor was sent
    // 13, but keptLine wrote the remembered 5 into the read-back text.
    auto differing = listing::compare(listing::readAll(motor), listing::readAll(restoredLines_));
    if (differing.empty()) {
        restoredLines_.clear();
        // No answer tells a save arrived: it goes twice.
        ctx_.port.sendText(tql::kSave);
        ctx_.port.sendText(tql::kSave);
        restoreOutcome_ = RestoreOutcome::Saved;
        ctx_.connection.unconfirmedWriteInMemory = false;
        reportEnd(RestoreOutcome::Saved);
        return;
    }
    // resendRound_ is reset in beginRestore alone, so the rounds are counted over the whole
    // restore and a motor that refuses a value cannot keep it going forever.
    if (resendRound_ < kResendRounds) {
        // Send the file's lines for what the motor does not hold, then read it back again.
        ++resendRound_;
        // The fields are set here rather than through beginRestore, which would shrink
        // restoredLines_ to the resent lines and reset the round count. The next check still
        // compares the whole file.
        restoreLines_ = listing::linesOf(restoredLines_, differing);
        restoreTicks_ = 0;
        restoreLinesSent_ = 0;
        ctx_.coordination.restoreRunning = true;
        controls_.progressVisible = true;
        controls_.progressValue = 0;
        controls_.progressMax = std::max<int>(1, static_cast<int>(restoreLines_.size()));
        return;
    }
    // The order matters: the text is made before differing is moved away, and the differences are
    // stored before endUnsaved runs the callback, which may want to read them.
    showOutcome(listing::describe(kRestoreDiffers, differing));
    restoreDifferences_ = std::move(differing);
    endUnsaved(RestoreOutcome::Differs);
}

} // namespace servotrim
