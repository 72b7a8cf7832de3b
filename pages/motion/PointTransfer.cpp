// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/PointTransfer.h"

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

PointTransfer::PointTransfer(MotionModel& model, Links links) : model_(model), links_(std::move(links)) {}

void PointTransfer::readPage(int page)
{
    readPage_ = page + 1;
    for (auto& row : readHave_)
        row.fill(-1);
    for (auto& row : readValue_)
        row.fill(0);
    askRow_ = -1;
}

int PointTransfer::rowsToRead() const
{
    if (readPage_ == 0)
        return 0;
    const int first = 8 * (readPage_ - 1);
    return std::min(kRows, model_.pointCount() - first);
}

bool PointTransfer::rowRead(int r) const
{
    for (const int have : readHave_[static_cast<std::size_t>(r)]) {
        if (have != 1)
            return false;
    }
    return true;
}

void PointTransfer::endRead() { readPage_ = 0; }

void PointTransfer::takePointReply(std::string_view line)
{
    const auto answer = tql::readPointAnswer(line);
    if (answer.kind == tql::PointAnswer::Kind::NotAPoint)
        return;
    if (answer.kind == tql::PointAnswer::Kind::Unreadable) {
        failRead(std::string(kReadUnusableLine) + std::string(line.substr(0, line.find('\r'))));
        return;
    }
    const auto& reply = answer.reply;
    if (reply.point > kHighestPointReply) {
        failRead(std::string(kReadWrongPoint) + std::to_string(reply.point));
        return;
    }
    const int row = reply.point == 0 ? 0 : (reply.point - 1) % 8 + 1;
    // An answer to an earlier query (another page's point, or one on a hidden
    // row) would show that point's values under this row's number, and a
    // later SAVE would write them there.
    if (row >= rowsToRead() || (row != 0 && 8 * (readPage_ - 1) + row != reply.point)) {
        foreignPoint_ = reply.point;
        return;
    }
    const auto field = kWireLetters.find(reply.field);
    readValue_[static_cast<std::size_t>(row)][field] = reply.value;
    readHave_[static_cast<std::size_t>(row)][field] = 1;
}

int PointTransfer::readAskIntervalTicks() const
{
    // At 38400 and above one answer fits in a tick; slower lines need more
    // ticks before asking again makes sense.
    const int baud = baudRateForIndex(model_.ctx.port.baudIndex);
    if (baud <= 0)
        return 1;
    const int answerMs = kAnswerBytes * kBitsPerByte * 1000 / baud;
    return std::max(1, (answerMs + kTickMs - 1) / kTickMs);
}

void PointTransfer::failRead(const std::string& message)
{
    endRead();
    model_.ctx.ui.showMessage(message);
    links_.readAbandoned();
}

void PointTransfer::readStep()
{
    // Rows are asked for in order; the first one not yet in is asked again
    // until its answer is in or the motor had enough chances.
    int next = -1;
    for (int r = 0; r < rowsToRead() && next < 0; ++r) {
        if (!rowRead(r))
            next = r;
    }
    if (next < 0) {
        endRead();
        links_.pageRead(readValue_);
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
        failRead(foreignPoint_ >= 0 ? formatted(model_.say(kOtherPointFormat), point, foreignPoint_)
                                    : formatted(model_.say(kNoAnswerFormat), point));
        return;
    }
    ++asks_;
    ticksSinceAsk_ = 0;
    auto& port = model_.ctx.port;
    if (next == 0) {
        port.sendText(tql::kQueryPoint0);
    } else {
        port.sendText(tql::queryPoint(point));
    }
}

bool PointTransfer::portReady()
{
    if (model_.ctx.port.isOpen())
        return true;
    model_.ctx.ui.showMessage(model_.say(kPortLostNothingSent));
    return false;
}

bool PointTransfer::writePage()
{
    auto& ctx = model_.ctx;
    if (!portReady())
        return false;
    for (int r = 0; r < kRows; ++r) {
        if (!model_.rowShown(r))
            continue;
        const auto values = model_.parseRow(r);
        if (!values) {
            ctx.ui.showMessage(kPointDataError);
            return false;
        }
        if (!ctx.port.sendText(tql::writePoint(model_.pointOfRow(r), *values))) {
            ctx.ui.showMessage(model_.say(kPortLostNotSaved));
            return false;
        }
        ctx.clock.sleepMs(kWriteWaitMs);
    }
    if (!ctx.port.sendText(tql::kSave)) {
        ctx.ui.showMessage(model_.say(kPortLostNotSaved));
        return false;
    }
    ctx.clock.sleepMs(kWriteWaitMs);
    return true;
}

void PointTransfer::onSaveToMotor()
{
    // After a failed write the marks stay: the edits not yet in the motor
    // must still be asked about before a page switch drops them.
    if (writePage())
        model_.clearMarks();
    links_.publish();
}

} // namespace servotrim
