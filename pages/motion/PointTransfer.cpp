#include "pages/motion/PointRun.h"

namespace servotrim {

void PointRun::readPage(int page)
{
    readPage_ = page + 1;
    for (auto& row : readHave_)
        row.fill(-1);
    for (auto& row : readValue_)
        row.fill(0);
    readRowsComplete_ = 0;
}

int PointRun::rowsToRead() const { return readPage_ == kPages || ctx_.state.motorType == 1 ? kRows - 1 : kRows; }

bool PointRun::rowRead(int r) const
{
    for (const int have : readHave_[static_cast<std::size_t>(r)]) {
        if (have != 1)
            return false;
    }
    return true;
}

void PointRun::endRead()
{
    readRowsComplete_ = 0;
    readPage_ = 0;
}

void PointRun::takePointReply(std::string_view line)
{
    const auto field = kWireLetters.find(line[0]);
    if (field == std::string_view::npos)
        return;
    // The live monitor's position and speed lines are no point replies.
    if ((line[0] == 'P' && line[1] == 'x') || (line[0] == 'S' && (line[1] == 'x' || line[1] == 'a')))
        return;
    const auto reply = tql::readPointReply(line);
    if (!reply) {
        ctx_.ui.showMessage(std::string(kReadError2) + std::string(line.substr(0, line.find('\r'))));
        endRead();
        return;
    }
    if (reply->point > kHighestPointReply) {
        ctx_.ui.showMessage(std::string(kReadError1) + std::to_string(reply->point));
        endRead();
        return;
    }
    const int row = reply->point == 0 ? 0 : (reply->point - 1) % 8 + 1;
    // An answer to an earlier query (another page's point, or one on a hidden
    // row) would show that point's values under this row's number, and a
    // later SAVE would write them there.
    if (row >= rowsToRead() || (row != 0 && 8 * (readPage_ - 1) + row != reply->point))
        return;
    readValue_[static_cast<std::size_t>(row)][field] = reply->value;
    readHave_[static_cast<std::size_t>(row)][field] = 1;
}

void PointRun::readStep()
{
    // Rows are asked for in order; the first one not yet in is asked again
    // on every tick, however long the motor keeps silent.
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
    if (next == 0) {
        ctx_.port.sendText(tql::kQueryPoint0);
    } else {
        ctx_.port.sendText(tql::queryPoint(8 * (readPage_ - 1) + next));
    }
}

bool PointRun::writePage()
{
    for (int r = 0; r < kRows; ++r) {
        if (r == 8 && row8Hidden())
            continue;
        const auto values = parseRow(r);
        if (!values) {
            ctx_.ui.showMessage(kPointDataError);
            return false;
        }
        ctx_.port.sendText(tql::writePoint(pointOfRow(r), *values));
        ctx_.clock.sleepMs(kWriteWaitMs);
    }
    ctx_.port.sendText(tql::kSave);
    ctx_.clock.sleepMs(kWriteWaitMs);
    return true;
}

void PointRun::onSaveToMotor()
{
    // After a failed write the marks stay: the edits not yet in the motor
    // must still be asked about before a page switch drops them.
    if (writePage())
        clearMarks();
    publish();
}

} // namespace servotrim
