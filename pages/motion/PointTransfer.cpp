#include "pages/motion/MotionPage.h"

#include <algorithm>
#include <cstdio>

namespace servotrim {

namespace {

// What one point's seven answer lines take on the line, a little generously.
constexpr int kAnswerBytes = 84;
constexpr int kTickMs = 25;
constexpr int kBitsPerByte = 10; // start, eight data bits, stop

std::string formatted(std::string_view format, int a, int b = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, std::string(format).c_str(), a, b);
    return buffer;
}

} // namespace

void MotionPage::readPage(int page)
{
    readPage_ = page + 1;
    for (auto& row : readHave_)
        row.fill(-1);
    for (auto& row : readValue_)
        row.fill(0);
    readRowsComplete_ = 0;
    askRow_ = -1;
}

int MotionPage::rowsToRead() const
{
    if (readPage_ == 0)
        return 0;
    const int first = 8 * (readPage_ - 1);
    return std::min(kRows, pointCount() - first);
}

bool MotionPage::rowRead(int r) const
{
    for (const int have : readHave_[static_cast<std::size_t>(r)]) {
        if (have != 1)
            return false;
    }
    return true;
}

void MotionPage::endRead()
{
    readRowsComplete_ = 0;
    readPage_ = 0;
}

void MotionPage::takePointReply(std::string_view line)
{
    const auto field = kWireLetters.find(line[0]);
    if (field == std::string_view::npos)
        return;
    // The live monitor's position and speed lines are no point replies.
    if ((line[0] == 'P' && line[1] == 'x') || (line[0] == 'S' && (line[1] == 'x' || line[1] == 'a')))
        return;
    const auto reply = tql::readPointReply(line);
    if (!reply) {
        failRead(std::string(kReadUnusableLine) + std::string(line.substr(0, line.find('\r'))));
        return;
    }
    if (reply->point > kHighestPointReply) {
        failRead(std::string(kReadWrongPoint) + std::to_string(reply->point));
        return;
    }
    const int row = reply->point == 0 ? 0 : (reply->point - 1) % 8 + 1;
    // An answer to an earlier query (another page's point, or one on a hidden
    // row) would show that point's values under this row's number, and a
    // later SAVE would write them there.
    if (row >= rowsToRead() || (row != 0 && 8 * (readPage_ - 1) + row != reply->point)) {
        foreignPoint_ = reply->point;
        return;
    }
    readValue_[static_cast<std::size_t>(row)][field] = reply->value;
    readHave_[static_cast<std::size_t>(row)][field] = 1;
}

int MotionPage::readAskIntervalTicks() const
{
    // At 38400 and above one answer fits in a tick; slower lines need more
    // ticks before asking again makes sense.
    const int baud = baudRateForIndex(ctx_.port.baudIndex);
    if (baud <= 0)
        return 1;
    const int answerMs = kAnswerBytes * kBitsPerByte * 1000 / baud;
    return std::max(1, (answerMs + kTickMs - 1) / kTickMs);
}

void MotionPage::failRead(const std::string& message)
{
    endRead();
    ctx_.ui.showMessage(message);
    // An all-pages run waiting for this page would run blank rows.
    if (sequenceActive_ == 1)
        stopRun();
}

void MotionPage::readStep()
{
    // Rows are asked for in order; the first one not yet in is asked again
    // until its answer is in or the motor had enough chances.
    int complete = 0;
    int next = -1;
    for (int r = 0; r < rowsToRead(); ++r) {
        if (rowRead(r)) {
            ++complete;
        } else if (next < 0) {
            next = r;
        }
    }
    readRowsComplete_ = complete;
    if (next < 0) {
        applyReadValues(readValue_);
        endRead();
        followJogSpeed();
        return;
    }
    const int interval = readAskIntervalTicks();
    if (next != askRow_) {
        askRow_ = next;
        asks_ = 0;
        foreignPoint_ = -1;
        ticksSinceAsk_ = interval; // the first ask goes at once
    }
    if (++ticksSinceAsk_ < interval)
        return;
    const int point = next == 0 ? 0 : 8 * (readPage_ - 1) + next;
    if (asks_ >= kReadAsksPerRow) {
        failRead(foreignPoint_ >= 0 ? formatted(say(kOtherPointFormat), point, foreignPoint_)
                                    : formatted(say(kNoAnswerFormat), point));
        return;
    }
    ++asks_;
    ticksSinceAsk_ = 0;
    if (next == 0) {
        ctx_.port.sendText(tql::kQueryPoint0);
    } else {
        ctx_.port.sendText(tql::queryPoint(point));
    }
}

bool MotionPage::portReady()
{
    if (ctx_.port.isOpen())
        return true;
    ctx_.ui.showMessage(say(kPortLostNothingSent));
    return false;
}

bool MotionPage::writePage()
{
    if (!portReady())
        return false;
    for (int r = 0; r < kRows; ++r) {
        if (!rowShown(r))
            continue;
        const auto values = parseRow(r);
        if (!values) {
            ctx_.ui.showMessage(kPointDataError);
            return false;
        }
        if (!ctx_.port.sendText(tql::writePoint(pointOfRow(r), *values))) {
            ctx_.ui.showMessage(say(kPortLostNotSaved));
            return false;
        }
        ctx_.clock.sleepMs(kWriteWaitMs);
    }
    if (!ctx_.port.sendText(tql::kSave)) {
        ctx_.ui.showMessage(say(kPortLostNotSaved));
        return false;
    }
    ctx_.clock.sleepMs(kWriteWaitMs);
    return true;
}

void MotionPage::onSaveToMotor()
{
    // After a failed write the marks stay: the edits not yet in the motor
    // must still be asked about before a page switch drops them.
    if (writePage())
        clearMarks();
    publish();
}

} // namespace servotrim
