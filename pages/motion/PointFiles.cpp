// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/PointFiles.h"

#include "link/base/FileWrite.h"
#include "link/base/Utf8Path.h"
#include "pages/connection/ListingFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace servotrim {

namespace {

constexpr int kDumpFlushTick = 2;
constexpr int kDumpAskTick = 5;
constexpr int kDumpProgressEvery = 5;
constexpr int kDumpBlinkEvery = 3;
constexpr int kDumpFirstLineTick = 4; // lines count once dumpTicks is past 3
// Without a new reading for this long, the listing is asked again.
constexpr int kAskAgainTicks = 40;
// A little more than a point file may hold, to tell it is too big.
constexpr std::size_t kPointFileReadBytes = 4100;

// At most limit bytes from the head of a file; nullopt when it cannot be read.
std::optional<std::string> readHead(const std::string& path, std::size_t limit)
{
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    if (in.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace

PointFiles::PointFiles(MotionModel& model, Links links) : model_(model), links_(std::move(links)) {}

bool PointFiles::refuseWhileRunning()
{
    if (!links_.runBusy() && dumpActive_ == 0)
        return false;
    model_.ctx.ui.showMessage(kRunActive);
    return true;
}

void PointFiles::onSaveToFile()
{
    if (refuseWhileRunning())
        return;
    // The read's queries would go on every tick and the dump would take their answers.
    if (links_.readInProgress()) {
        model_.ctx.ui.showMessage(model_.say(kReadingWait));
        return;
    }
    model_.ctx.ui.askSaveFile(kSaveFilter, kSaveExt, [this](std::optional<std::string> path) {
        // The page kept ticking while the chooser was up.
        if (!path || path->empty() || refuseWhileRunning())
            return;
        if (links_.readInProgress()) {
            model_.ctx.ui.showMessage(model_.say(kReadingWait));
            return;
        }
        startDump(*path);
    });
}

void PointFiles::startDump(const std::string& path)
{
    pointFilePath_ = path;
    model_.ctx.sampling.askToStop();
    reader_ = listing::ListingReader(0, model_.pointCount());
    confirming_ = false;
    unsettled_.clear();
    model_.ctx.port.flushInput();
    dumpActive_ = 1;
    dumpTicks_ = 0;
    lastReadingTick_ = kDumpAskTick;
    dumpBusyShown_ = false;
    links_.publish();
}

void PointFiles::dumpStep()
{
    // No listing can come any more: say so now rather than at the time-out.
    if (!model_.ctx.port.isOpen()) {
        endDump();
        model_.controls.message = model_.say(kPortLostNoFile);
        return;
    }
    const int t = ++dumpTicks_;
    if (t == kDumpFlushTick)
        model_.ctx.port.flushInput();
    if (t == kDumpAskTick) {
        model_.ctx.port.sendText(tql::kAskPointListingForFile);
    } else if (t > kDumpAskTick && t - lastReadingTick_ >= kAskAgainTicks) {
        askForListing(); // lines were lost on the way
    }
    if (t % kDumpProgressEvery == 0 && t / kDumpProgressEvery <= static_cast<int>(kDumpProgress.size()))
        model_.controls.message = kDumpProgress[static_cast<std::size_t>(t / kDumpProgressEvery - 1)];
    if (t % kDumpBlinkEvery == 0) {
        dumpBusyShown_ = !dumpBusyShown_;
        model_.controls.saveFileImage = dumpBusyShown_ ? FileImage::Busy : FileImage::Normal;
    }
    if (t >= kDumpTimeOutTicks) {
        unsettled_ = reader_.unsettled();
        endDump();
        model_.controls.message = kDumpTimeOut;
        if (checkingLoad_) {
            model_.ctx.ui.showMessage(kLoadUnchecked);
            endLoad(LoadOutcome::Unchecked);
        }
    }
}

void PointFiles::askForListing()
{
    model_.ctx.port.sendText(tql::kAskPointListingForFile);
    lastReadingTick_ = dumpTicks_;
}

void PointFiles::takeDumpLine(std::string_view line)
{
    if (dumpTicks_ < kDumpFirstLineTick || reader_.take(line) == listing::ListingReader::Taken::Ignored)
        return;
    lastReadingTick_ = dumpTicks_;
    if (reader_.complete()) {
        finishDump();
        return;
    }
    // Every point read once, or the listing's last line came with gaps: the
    // listing again, so each line is read the same twice.
    const auto read = listing::read(line);
    const bool last = read->kind == listing::Line::Kind::PointMotion && read->number == model_.pointCount() - 1;
    if ((!confirming_ && reader_.allRead()) || last) {
        confirming_ = confirming_ || reader_.allRead();
        askForListing();
    }
}

void PointFiles::endDump()
{
    dumpActive_ = 0;
    dumpTicks_ = 0;
    dumpBusyShown_ = false;
    model_.controls.saveFileImage = FileImage::Normal;
}

void PointFiles::finishDump()
{
    const auto lines = reader_.lines();
    endDump();
    if (checkingLoad_) {
        finishLoadCheck(lines);
        return;
    }
    std::string text;
    for (const auto& line : lines)
        text.append(listing::text(line)).append("\r\n");
    // Written aside and renamed over: a failed write leaves the old file whole.
    switch (writeFileAtomically(pathFromUtf8(pointFilePath_), text).result) {
    case FileWriteResult::OpenFailed: model_.ctx.ui.showMessage(kDumpOpenError); break;
    case FileWriteResult::WriteFailed: model_.controls.message = kDumpWriteError; break;
    case FileWriteResult::Ok: model_.controls.message = kRunStop; break;
    }
}

void PointFiles::onOpenFromFile()
{
    if (refuseWhileRunning())
        return;
    model_.ctx.ui.askOpenFile(kOpenFilter, kOpenExt, [this](std::optional<std::string> path) {
        if (!path || path->empty() || refuseWhileRunning())
            return;
        loadPointFile(*path);
        links_.publish();
    });
}

void PointFiles::loadPointFile(const std::string& path)
{
    auto bytes = readHead(path, kPointFileReadBytes);
    if (!bytes) {
        model_.ctx.ui.showMessage(std::string(kPointFileOpenError) + path);
        return;
    }
    if (bytes->size() > kMaxPointFileBytes) {
        model_.ctx.ui.showMessage(kFileTooBig);
        return;
    }
    // The motor runs whatever line it gets: only its own point lines go, and
    // only when the whole file is such lines.
    const auto lines = listing::fileLines(*bytes);
    if (const auto problem = listing::checkPointFile(lines, motorTypeNumber(model_.ctx.connection.motorType))) {
        model_.ctx.ui.showMessage(std::string(kPointFileRefused) + listing::describe(*problem));
        return;
    }
    // Each line with its own CR LF, so nothing is glued to the next. The save
    // comes once the motor's own listing shows it holds the file.
    loadLines_ = listing::pointLines(lines);
    std::string text;
    for (const auto& line : loadLines_)
        text.append(line).append("\r\n");
    // On a lost port the edits and their marks stay: nothing reached the motor.
    if (!model_.ctx.port.sendText(text)) {
        model_.ctx.ui.showMessage(model_.say(kPortLostNothingSent));
        return;
    }
    model_.clearMarks();
    loadRound_ = 0;
    loadOutcome_ = LoadOutcome::None;
    loadDifferences_.clear();
    checkingLoad_ = true;
    startDump({});
}

void PointFiles::finishLoadCheck(const std::vector<listing::Line>& held)
{
    auto differing = listing::compare(held, listing::readAll(loadLines_));
    if (differing.empty()) {
        // No answer tells a save arrived: it goes twice.
        model_.ctx.port.sendText(tql::kSave);
        model_.ctx.port.sendText(tql::kSave);
        endLoad(LoadOutcome::Saved);
        return;
    }
    if (loadRound_ < kResendRounds) {
        ++loadRound_;
        std::string text;
        for (const auto& line : listing::linesOf(loadLines_, differing))
            text.append(line).append("\r\n");
        model_.ctx.port.sendText(text);
        startDump({});
        return;
    }
    model_.ctx.ui.showMessage(listing::describe(kLoadDiffers, differing));
    loadDifferences_ = std::move(differing);
    endLoad(LoadOutcome::Differs);
}

void PointFiles::endLoad(LoadOutcome outcome)
{
    checkingLoad_ = false;
    loadLines_.clear();
    loadOutcome_ = outcome;
    if (outcome != LoadOutcome::Unchecked)
        model_.controls.message = kRunStop; // not the read-back's progress dots
    // What a failed load left in the motor's memory stays out of its flash.
    model_.ctx.connection.unconfirmedWriteInMemory = outcome != LoadOutcome::Saved;
    model_.ctx.clock.sleepMs(kLoadWaitMs);
    // Answers to queries sent before (an unfinished page read) hold old
    // points: the read that follows must not take them.
    model_.ctx.port.flushInput();
    links_.reloadPage();
    links_.publish();
}

} // namespace servotrim
