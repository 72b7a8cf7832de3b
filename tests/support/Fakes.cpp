// SPDX-License-Identifier: Apache-2.0
#include "tests/support/Fakes.h"

#include <algorithm>
#include <cstring>

namespace servotrim::testing {

std::vector<std::string> Transcript::writes() const
{
    std::vector<std::string> out;
    for (const auto& e : events_) {
        if (e != "flush" && e.rfind("wait ", 0) != 0)
            out.push_back(e);
    }
    return out;
}

std::vector<std::string> Transcript::since(std::size_t mark) const
{
    if (mark >= events_.size())
        return {};
    return {events_.begin() + static_cast<std::ptrdiff_t>(mark), events_.end()};
}

bool FakeSerialDevice::open(const std::string& path, int baud)
{
    std::lock_guard<std::mutex> lock(mutex_);
    openedPaths.push_back(path);
    openedBauds.push_back(baud);
    if (failOpen)
        return false;
    open_ = true;
    lost_ = false;
    return true;
}

int FakeSerialDevice::read(unsigned char* buffer, std::size_t capacity, int)
{
    struct InRead {
        std::atomic<int>& count;
        explicit InRead(std::atomic<int>& c) : count(c) { ++count; }
        ~InRead() { --count; }
    } inRead(readsInProgress_);
    if (onRead)
        onRead();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || lost_)
        return kLost;
    if (chunks_.empty()) {
        ++silentReads;
        return 0;
    }
    auto& chunk = chunks_.front();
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
    transcript_.add(text);
    if (onWrite)
        onWrite(text);
    return true;
}

void FakeSerialDevice::close()
{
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

void ScriptedUi::showMessage(std::string_view text)
{
    beforeDialog();
    messages.emplace_back(text);
    if (onMessage)
        onMessage(text);
}

void ScriptedUi::askYesNo(std::string_view question, std::function<void(bool)> answer)
{
    questions.emplace_back(question);
    ask([this, answer = std::move(answer)] {
        bool yes = false;
        if (!yesNoAnswers.empty()) {
            yes = yesNoAnswers.front();
            yesNoAnswers.pop_front();
        }
        answer(yes);
    });
}

void ScriptedUi::ask(std::function<void()> question)
{
    beforeDialog();
    if (deferAnswers) {
        pending_.push_back(std::move(question));
    } else {
        question();
    }
}

bool ScriptedUi::answerNext()
{
    if (pending_.empty())
        return false;
    auto question = std::move(pending_.front());
    pending_.pop_front();
    question();
    afterDialog();
    return true;
}

namespace {

std::optional<std::string> nextAnswer(std::deque<std::optional<std::string>>& answers)
{
    if (answers.empty())
        return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace

void ScriptedUi::askSaveFile(std::string_view filter, std::string_view, FileAnswer answer)
{
    fileFilters.emplace_back(filter);
    ask([this, answer = std::move(answer)] { answer(nextAnswer(saveAnswers)); });
}

void ScriptedUi::askOpenFile(std::string_view filter, std::string_view, FileAnswer answer)
{
    fileFilters.emplace_back(filter);
    ask([this, answer = std::move(answer)] { answer(nextAnswer(openAnswers)); });
}

void ScriptedUi::runModal(std::string_view window, std::function<void()> closed)
{
    modalsRun.emplace_back(window);
    ask([this, name = std::string(window), closed = std::move(closed)] {
        if (onModal)
            onModal(name);
        if (closed)
            closed();
    });
}

} // namespace servotrim::testing
