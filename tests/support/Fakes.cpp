// SPDX-License-Identifier: Apache-2.0
#include "tests/support/Fakes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace servotrim::testing {

// Replaces the serial device, the clock and the dialogs in tests, with no hardware and no real
// waiting. Writes and waits are noted in a transcript, so a test can check their order. Bytes fed
// to the device come back through read, and a mutex guards its state because threads may share it.
// Dialogs queue up until they are shown, and answering one runs its callback with the next
// scripted answer, or with a fixed fallback when none is left.
std::vector<std::string> Transcript::writes() const
{
    std::vector<std::string> out;
    for (const auto& e : events_) {
        // rfind from position 0 can only match at the start, so this drops entries that begin with
        // "wait ".
        if (e != "flush" && e.rfind("wait ", 0) != 0)
            out.push_back(e);
    }
    return out;
}

std::vector<std::string> Transcript::since(std::size_t mark) const
{
    // A mark at the end means nothing new; one past it would make an invalid range.
    if (mark >= events_.size())
        return {};
    return {events_.begin() + static_cast<std::ptrdiff_t>(mark), events_.end()};
}

bool FakeSerialDevice::open(const std::string& path, int baud)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Noted before the failure check, so refused attempts are counted too.
    openedPaths.push_back(path);
    openedBauds.push_back(baud);
    if (failOpen)
        return false;
    open_ = true;
    // A new open ends a hang-up. Chunks not yet read stay queued and can still be read afterwards.
    lost_ = false;
    return true;
}

int FakeSerialDevice::read(unsigned char* buffer, std::size_t capacity, int)
{
    // Counts the read on every way out, and before the mutex is taken, so close can notice a read
    // in progress.
    struct InRead {
        std::atomic<int>& count;
        explicit InRead(std::atomic<int>& c) : count(c) { ++count; }
        ~InRead() { --count; }
    } inRead(readsInProgress_);
    // Called without the lock, so the hook may call feed or hangUp; they take the same mutex,
    // which cannot be locked twice by one thread.
    if (onRead)
        onRead();
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked before the queue: after a hang-up, bytes still waiting are not delivered.
    if (!open_ || lost_)
        return kLost;
    if (chunks_.empty()) {
        ++silentReads;
        return 0;
    }
    auto& chunk = chunks_.front();
    // A read never joins two chunks, but it may split one: 10 bytes with maxChunk 4 and a large
    // buffer come out as 4, 4 and 2.
    const std::size_t n = std::min({capacity, chunk.size(), maxChunk});
    std::copy_n(chunk.data(), n, buffer);
    chunk.erase(0, n);
    if (chunk.empty())
        chunks_.pop_front();
    return static_cast<int>(n);
}

bool FakeSerialDevice::write(const char* data, std::size_t length)
{
    std::string text(data, length);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ || failWrites)
            return false;
    }
    // The lock is released by now, so onWrite can feed the motor's answer straight away. A refused
    // write leaves no entry.
    transcript_.add(text);
    if (onWrite)
        onWrite(text);
    return true;
}

void FakeSerialDevice::close()
{
    // Records the overlap for the test to check; it does not hold the close back.
    if (readsInProgress_.load() > 0)
        closedDuringRead = true;
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

bool FakeSerialDevice::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

std::string FakeSerialDevice::lastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (failWrites)
        return "write stalled";
    return lost_ ? "device hung up" : (failOpen ? "cannot open" : "");
}

void FakeSerialDevice::feed(std::string bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bytes.empty())
        chunks_.push_back(std::move(bytes));
}

std::size_t FakeSerialDevice::pendingBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& c : chunks_)
        n += c.size();
    return n;
}

void FakeSerialDevice::hangUp()
{
    std::lock_guard<std::mutex> lock(mutex_);
    lost_ = true;
}

void FakeClock::sleepMs(int ms)
{
    transcript_.add("wait " + std::to_string(ms));
    now_ += ms;
}

void ScriptedUi::ask(Kind kind, std::string_view text, std::function<void()> answer)
{
    waiting_.push_back({kind, std::string(text), std::move(answer)});
}

void ScriptedUi::show()
{
    // Only one dialog is open at a time, while comparison windows do not block. With a comparison,
    // a message and a question waiting, the first two are shown and the question stays queued
    // until the message is answered.
    while (!open_ && !waiting_.empty()) {
        Request next = std::move(waiting_.front());
        waiting_.pop_front();
        const bool window = next.kind == Kind::Comparison;
        if (window) {
            windows_.push_back(std::move(next));
        } else {
            open_ = std::move(next);
        }
        noteShown(window ? windows_.back() : *open_);
    }
}

void ScriptedUi::noteShown(const Request& request)
{
    // Indexed by the value of Kind, so the names must keep the order of that enum.
    static constexpr std::array<const char*, 6> kKindNames{"message",   "question",    "save file",
                                                           "open file", "data change", "comparison"};
    shown.push_back(std::string(kKindNames[static_cast<std::size_t>(request.kind)]) + ": " + request.text);
    beforeDialog();
}

void ScriptedUi::step()
{
    // Answers only a dialog shown earlier; one that show opens below waits for a later step.
    // Comparison windows are not closed here.
    if (answerOnNextStep && open_)
        answerNext();
    show();
}

bool ScriptedUi::answerNext()
{
    show();
    Request request;
    if (open_) {
        // Taken out before its callback runs, so the callback can ask for and show another dialog.
        // Moving from the optional leaves it engaged, hence the reset.
        request = std::move(*open_);
        open_.reset();
    } else if (!windows_.empty()) {
        // Windows close newest first, and only when no dialog is open.
        request = std::move(windows_.back());
        windows_.pop_back();
    } else {
        return false;
    }
    if (request.answer)
        request.answer();
    afterDialog();
    return true;
}

int ScriptedUi::answerAll()
{
    int answered = 0;
    // Bounded: a page that asks again on every answer would never end.
    while (answered < 1000 && answerNext())
        ++answered;
    return answered;
}

void ScriptedUi::showMessage(std::string_view text, std::function<void()> closed)
{
    messages.emplace_back(text);
    ask(Kind::Message, text, std::move(closed));
}

namespace {

// An unscripted dialog gets `none`, here false, no file name or Return, so a test needs to script
// only the answers it cares about.
template <class T>
T nextAnswer(std::deque<T>& answers, T none)
{
    if (answers.empty())
        return none;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

void ScriptedUi::askYesNo(std::string_view question, std::function<void(bool)> answer)
{
    questions.emplace_back(question);
    // The answer is picked when the dialog is answered, not when it is asked, so a test may still
    // add one in between.
    ask(Kind::Question, question, [this, answer = std::move(answer)] { answer(nextAnswer(yesNoAnswers, false)); });
}

void ScriptedUi::askSaveFile(std::string_view filter, std::string_view, FileAnswer answer)
{
    fileFilters.emplace_back(filter);
    ask(Kind::SaveFile, filter,
        [this, answer = std::move(answer)] { answer(nextAnswer(saveAnswers, std::optional<std::string>())); });
}

void ScriptedUi::askOpenFile(std::string_view filter, std::string_view, FileAnswer answer)
{
    fileFilters.emplace_back(filter);
    ask(Kind::OpenFile, filter,
        [this, answer = std::move(answer)] { answer(nextAnswer(openAnswers, std::optional<std::string>())); });
}

void ScriptedUi::askDataChange(std::string_view message, std::function<void(DataChangeChoice)> answer)
{
    dataChangeMessages.emplace_back(message);
    ask(Kind::DataChange, message,
        [this, answer = std::move(answer)] { answer(nextAnswer(dataChangeAnswers, DataChangeChoice::Return)); });
}

void ScriptedUi::showComparison(std::shared_ptr<ComparisonSession> session)
{
    comparisons.push_back(session);
    // The callback holds its own share of the session, which keeps it alive until the window is
    // closed.
    ask(Kind::Comparison, session->view().caption, [session] { session->onClosed(); });
}

} // namespace servotrim::testing
