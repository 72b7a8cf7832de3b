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

// Answers the operator's questions from queues and records every message.
// By default a question is answered inside the call; with deferAnswers the
// questions wait, as behind a real dialog, until answerNext() closes the
// oldest one (the page's ticks go on meanwhile).
class ScriptedUi final : public Ui {
public:
    void showMessage(std::string_view text) override;
    void askYesNo(std::string_view question, std::function<void(bool)> answer) override;
    void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void runModal(std::string_view window, std::function<void()> closed) override;

    // Closes the oldest open question with its scripted answer; false when none is open.
    bool answerNext();
    std::size_t openQuestions() const { return pending_.size(); }

    std::vector<std::string> messages;
    std::vector<std::string> modalsRun;
    std::vector<std::string> questions;
    // Answers for the questions; an empty queue means "No".
    std::deque<bool> yesNoAnswers;
    std::vector<std::string> fileFilters;
    // Answers for the file choosers; an empty queue means "cancelled".
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::string>> openAnswers;
    // What happens while a message box is "open" (e.g. run the event loop, as
    // a real box does).
    std::function<void(std::string_view)> onMessage;
    // What a modal window does while it is "open".
    std::function<void(std::string_view)> onModal;
    bool deferAnswers = false;

private:
    void ask(std::function<void()> question);

    std::deque<std::function<void()>> pending_;
};

} // namespace servotrim::testing
