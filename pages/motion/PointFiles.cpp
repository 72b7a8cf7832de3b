#include "pages/motion/MotionPage.h"

#include "link/base/FileWrite.h"

#include <filesystem>
#include <fstream>

namespace servotrim {

namespace {

constexpr int kDumpFlushTick = 2;
constexpr int kDumpAskTick = 5;
constexpr int kDumpProgressEvery = 5;
constexpr int kDumpBlinkEvery = 3;
constexpr int kDumpFirstLineTick = 4; // lines count once dumpTicks is past 3
// A little more than a point file may hold, to tell it is too big.
constexpr std::size_t kPointFileReadBytes = 4100;

// At most limit bytes from the head of a file; nullopt when it cannot be read.
std::optional<std::string> readHead(const std::string& path, std::size_t limit)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    if (in.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The motor ends a line at CR: a file written with LF alone would reach it as
// one long line that changes nothing.
std::string withCrLf(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(bytes[i]);
    }
    return out;
}

} // namespace

bool MotionPage::refuseWhileRunning()
{
    if (!runActive() && dumpActive_ == 0 && sequenceActive_ == 0)
        return false;
    ctx_.ui.showMessage(kRunActive);
    return true;
}

// Two lines per point the page offers.
int MotionPage::expectedDumpLines() const { return 2 * pointCount(); }

void MotionPage::onSaveToFile()
{
    if (refuseWhileRunning())
        return;
    // The read's queries would go on every tick and the dump would take their answers.
    if (readPage_ != 0) {
        ctx_.ui.showMessage(say(kReadingWait));
        return;
    }
    ctx_.ui.askSaveFile(kSaveFilter, kSaveExt, [this](std::optional<std::string> path) {
        // The page kept ticking while the chooser was up.
        if (!path || path->empty() || refuseWhileRunning())
            return;
        if (readPage_ != 0) {
            ctx_.ui.showMessage(say(kReadingWait));
            return;
        }
        startDump(*path);
    });
}

void MotionPage::startDump(const std::string& path)
{
    pointFilePath_ = path;
    if (ctx_.coordination.graphSampling)
        ctx_.coordination.graphStopRequest = true;
    dumpText_.clear();
    ctx_.port.flushInput();
    dumpActive_ = 1;
    dumpTicks_ = 0;
    dumpLineCount_ = 0;
    dumpBusyShown_ = false;
    publish();
}

void MotionPage::dumpStep()
{
    // No listing can come any more: say so now rather than at the time-out.
    if (!ctx_.port.isOpen()) {
        endDump();
        controls_.message = say(kPortLostNoFile);
        return;
    }
    const int t = ++dumpTicks_;
    if (t == kDumpFlushTick)
        ctx_.port.flushInput();
    if (t == kDumpAskTick)
        ctx_.port.sendText(tql::kAskPointListingForFile);
    if (t % kDumpProgressEvery == 0 && t / kDumpProgressEvery <= static_cast<int>(kDumpProgress.size()))
        controls_.message = kDumpProgress[static_cast<std::size_t>(t / kDumpProgressEvery - 1)];
    if (t % kDumpBlinkEvery == 0) {
        dumpBusyShown_ = !dumpBusyShown_;
        controls_.saveFileImage = dumpBusyShown_ ? FileImage::Busy : FileImage::Normal;
    }
    if (t >= kDumpTimeOutTicks) {
        endDump();
        controls_.message = kDumpTimeOut;
    }
}

void MotionPage::takeDumpLine(std::string_view line)
{
    if (!tql::isPointListingLine(line) || dumpTicks_ < kDumpFirstLineTick)
        return;
    ++dumpLineCount_;
    dumpText_.append(line);
    dumpText_.push_back('\n');
    if (dumpLineCount_ >= expectedDumpLines())
        finishDump();
}

void MotionPage::endDump()
{
    dumpActive_ = 0;
    dumpTicks_ = 0;
    dumpLineCount_ = 0;
    dumpBusyShown_ = false;
    controls_.saveFileImage = FileImage::Normal;
}

void MotionPage::finishDump()
{
    const std::string text = std::move(dumpText_);
    dumpText_.clear();
    endDump();
    // Written aside and renamed over: a failed write leaves the old file whole.
    switch (writeFileAtomically(pointFilePath_, text).result) {
    case FileWriteResult::OpenFailed: ctx_.ui.showMessage(kDumpOpenError); break;
    case FileWriteResult::WriteFailed: controls_.message = kDumpWriteError; break;
    case FileWriteResult::Ok: controls_.message = kRunStop; break;
    }
}

void MotionPage::onOpenFromFile()
{
    if (refuseWhileRunning())
        return;
    ctx_.ui.askOpenFile(kOpenFilter, kOpenExt, [this](std::optional<std::string> path) {
        if (!path || path->empty() || refuseWhileRunning())
            return;
        loadPointFile(*path);
        publish();
    });
}

void MotionPage::loadPointFile(const std::string& path)
{
    auto bytes = readHead(path, kPointFileReadBytes);
    if (!bytes) {
        ctx_.ui.showMessage(std::string(kPointFileOpenError) + path);
        return;
    }
    if (bytes->size() > kMaxPointFileBytes) {
        ctx_.ui.showMessage(kFileTooBig);
        return;
    }
    std::string text = withCrLf(*bytes);
    text.append(tql::kSave);
    // On a lost port the edits and their marks stay: nothing reached the motor.
    if (!ctx_.port.sendText(text)) {
        ctx_.ui.showMessage(say(kPortLostNothingSent));
        return;
    }
    clearMarks();
    ctx_.clock.sleepMs(kLoadWaitMs);
    // Answers to queries sent before the file (an unfinished page read) hold
    // the old points: the read that follows must not take them.
    ctx_.port.flushInput();
    selectPage(currentPage_);
}

} // namespace servotrim
