// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialDevice.h"
#include "link/base/Clock.h"
#include "link/base/Ui.h"
#include "tests/support/Transcript.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace servotrim::testing {

// In-memory serial device: writes go to the transcript, reads come from what
// the test queued, silence is immediate.
class FakeSerialDevice final : public SerialDevice {
public:
    explicit FakeSerialDevice(Transcript& transcript) : transcript_(transcript) {}

    bool open(const std::string& path, int baud) override;
    int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) override;
    bool write(const char* data, std::size_t length) override;
    void close() override;
    bool isOpen() const override;
    std::string lastError() const override;

    // Bytes the "motor" sends; each call is one chunk that a read may return.
    void feed(std::string bytes);
    std::size_t pendingBytes() const;
    // The next reads report a lost device.
    void hangUp();

    bool failOpen = false;
    // The next writes stall and fail (nothing recorded), as a blocked line does.
    bool failWrites = false;
    // Largest chunk a single read returns (1 = byte by byte).
    std::size_t maxChunk = 4096;
    std::vector<std::string> openedPaths;
    std::vector<int> openedBauds;
    int silentReads = 0;
    // Called as a read starts, before it takes anything (e.g. to hold it there).
    std::function<void()> onRead;
    // Set when close() ran while a read was in progress.
    std::atomic<bool> closedDuringRead{false};
    // Called on each write (after it is recorded), e.g. to make a motor answer.
    std::function<void(const std::string&)> onWrite;

private:
    Transcript& transcript_;
    mutable std::mutex mutex_;
    std::deque<std::string> chunks_;
    bool open_ = false;
    bool lost_ = false;
    std::atomic<int> readsInProgress_{0};
};

// Virtual time: waits are recorded and advance the clock, nothing sleeps.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Transcript& transcript) : transcript_(transcript) {}
    void sleepMs(int ms) override;
    std::int64_t nowMs() override { return now_; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    Transcript& transcript_;
    std::int64_t now_ = 0;
};

// The Ui seam as the real one behaves, without windows. Nothing is shown
// inside the call that asks: step() stands for the event loop after the tick
// or event has returned and shows the oldest waiting box, chooser or window
// (the before-dialog hook runs then). What is shown stays open, one at a
// time, while the ticks go on, until the test answers it with answerNext()
// (or, with answerOnNextStep, until the next step()). The answer comes from
// the scripted queues; an empty queue means OK, No, cancelled or "Return ".
class ScriptedUi final : public Ui {
public:
    enum class Kind { Message, Question, SaveFile, OpenFile, DataChange, Comparison };
    struct Request {
        Kind kind = Kind::Message;
        std::string text; // the message, question or filter
        std::function<void()> answer;
    };

    using Ui::showMessage;
    void showMessage(std::string_view text, std::function<void()> closed) override;
    void askYesNo(std::string_view question, std::function<void(bool)> answer) override;
    void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askDataChange(std::string_view message, std::function<void(DataChangeChoice)> answer) override;
    // Stays up, under the boxes asked later, until answered (closed) when no
    // box is open; the test presses its buttons through comparisons.back().
    void showComparison(std::shared_ptr<ComparisonSession> session) override;
    std::size_t dialogsUp() const override { return waiting_.size() + (open_ ? 1 : 0) + windows_.size(); }

    // The event loop ran: with answerOnNextStep the open request is answered
    // first; then, with none open, the oldest waiting one is shown.
    void step();
    // Answers the open request (showing the oldest waiting one first when
    // none is open); false when nothing was asked.
    bool answerNext();
    // Answers requests until none is left, also those the answers raise;
    // returns how many.
    int answerAll();
    // The request on the screen, or null.
    const Request* shownNow() const { return open_ ? &*open_ : nullptr; }
    std::size_t waiting() const { return waiting_.size(); }

    // Texts in the order they were asked for.
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> fileFilters;
    std::vector<std::string> dataChangeMessages;
    std::vector<std::shared_ptr<ComparisonSession>> comparisons;
    // Every request in the order it was shown, as "<kind>: <text>".
    std::vector<std::string> shown;
    // Answers for the questions; an empty queue means "No".
    std::deque<bool> yesNoAnswers;
    // Answers for the file choosers; an empty queue means "cancelled".
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::string>> openAnswers;
    // Answers for the "Data Change " window; an empty queue means "Return ".
    std::deque<DataChangeChoice> dataChangeAnswers;
    // A request shown on one step is answered on the next.
    bool answerOnNextStep = false;

private:
    void ask(Kind kind, std::string_view text, std::function<void()> answer);
    void show();
    void noteShown(const Request& request);

    std::deque<Request> waiting_;
    std::optional<Request> open_;
    // Compare windows that are up: boxes show on top of them, as in the real one.
    std::vector<Request> windows_;
};

} // namespace servotrim::testing
