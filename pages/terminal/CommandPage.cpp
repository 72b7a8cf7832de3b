// SPDX-License-Identifier: Apache-2.0
#include "pages/terminal/CommandPage.h"

#include "app/CaptionFile.h"
#include "link/Tql.h"
#include "link/base/NarrowText.h"

namespace servotrim {

namespace {

constexpr int kStatusPollTicks = 20;
constexpr int kLinesPerTick = 10; // other than sample lines
constexpr int kMostLinesPerTick = LineRing::kSlots + kLinesPerTick;
constexpr int kMinShownLength = 3; // two characters and the CR
constexpr int kClearAfterLines = 150;
constexpr int kBlinkTicks = 4;

// Qt hands the editor's lines over separated by LF alone; the motor wants CR LF.
std::u32string withCrLf(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\n' && (i == 0 || text[i - 1] != U'\r'))
            out.push_back(U'\r');
        out.push_back(text[i]);
    }
    return out;
}

bool isStatusReply(std::string_view line)
{
    return line.size() >= 4 && line[0] == 'U' && line[1] == 'x' && line[3] == '1';
}

} // namespace

CommandPage::CommandPage(AppContext& ctx) : ctx_(ctx)
{
    controls_.captions = builtInCaptions(CaptionPage::Command);
    syncLossCounters();
}

void CommandPage::onCommandLineEdited(std::string text) { controls_.commandLineText = std::move(text); }

void CommandPage::onEditorEdited(std::string text) { controls_.editorText = std::move(text); }

bool CommandPage::narrowInput(const std::u32string& text, std::size_t limit, std::string_view field, std::string& wire)
{
    if (text.size() > limit) {
        // Cutting would send a different command than the one typed.
        ctx_.ui.showMessage(std::string(field) + " too long: " + std::to_string(text.size()) + " characters, at most " +
                            std::to_string(limit) + ". Nothing was sent.");
        return false;
    }
    wire = toNarrowText(text);
    wire += "\r\n";
    return true;
}

void CommandPage::logSent(std::string_view wire, bool sent)
{
    if (sent) {
        controls_.sentLog += wire;
    } else {
        // Shown as typed, but plainly not on the line.
        std::string_view text = wire;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.remove_suffix(1);
        controls_.sentLog += text;
        controls_.sentLog += " ";
        controls_.sentLog += kNotSent;
        controls_.sentLog += "\r\n";
    }
    ++controls_.sentRevision;
}

void CommandPage::setCommandLine(std::string text)
{
    controls_.commandLineText = std::move(text);
    ++controls_.commandLineRevision;
}

void CommandPage::addHistory(const std::string& text)
{
    // Like a shell: a line sent again right away is kept once.
    if (history_.empty() || history_.back() != text)
        history_.push_back(text);
    if (history_.size() > kHistoryLimit)
        history_.pop_front();
    historyPos_ = history_.size();
}

void CommandPage::onCommandLineEnter()
{
    if (controls_.commandLineText.empty())
        return;
    std::string wire;
    if (!narrowInput(utf8ToU32(controls_.commandLineText), kMaxLineChars, "Command Line", wire))
        return;
    const bool sent = ctx_.port.sendText(wire);
    logSent(wire, sent);
    if (!sent)
        return; // the typed line stays, to be sent again
    addHistory(controls_.commandLineText);
    setCommandLine({});
}

void CommandPage::onHistoryUp()
{
    if (historyPos_ == 0)
        return;
    --historyPos_;
    setCommandLine(history_[historyPos_]);
}

void CommandPage::onHistoryDown()
{
    if (historyPos_ >= history_.size())
        return;
    ++historyPos_;
    setCommandLine(historyPos_ == history_.size() ? std::string() : history_[historyPos_]);
}

void CommandPage::onSend()
{
    const std::u32string text = withCrLf(utf8ToU32(controls_.editorText));
    if (text.size() < 2)
        return;
    std::string wire;
    if (!narrowInput(text, kMaxEditorChars, "TQL Editor text", wire))
        return;
    const bool sent = ctx_.port.sendText(wire); // one write, whatever the number of lines
    logSent(wire, sent);
    if (!sent)
        return; // the editor keeps its text
    controls_.editorText.clear();
    ++controls_.editorRevision;
}

void CommandPage::onClear()
{
    // receivedLineCount goes on: only the 150-line rule restarts it.
    controls_.receivedLog.clear();
    controls_.editorText.clear();
    controls_.sentLog.clear();
    ++controls_.receivedRevision;
    ++controls_.editorRevision;
    ++controls_.sentRevision;
}

void CommandPage::onZero() { logSent(tql::kZero, ctx_.port.sendText(tql::kZero)); }

void CommandPage::onSave() { logSent(tql::kSave, ctx_.port.sendText(tql::kSave)); }

void CommandPage::onStop() { ctx_.port.sendText(tql::kStop); }

void CommandPage::onHome()
{
    const auto pressed = ctx_.homing.press(ctx_.port);
    controls_.marker.clear();
    controls_.homePicture = pressed == Homing::Pressed::Started ? HomePicture::Orange : HomePicture::Black;
}

void CommandPage::onGain()
{
    if (openGainWindow_)
        openGainWindow_();
}

void CommandPage::onGraph()
{
    if (openGraphWindow_)
        openGraphWindow_();
}

void CommandPage::syncLossCounters()
{
    droppedSeen_ = ctx_.port.ring().droppedLines();
    overLongSeen_ = ctx_.port.overLongLines();
}

bool CommandPage::wantsTicks() const
{
    if (!captionsLoaded_ || ctx_.port.ring().droppedLines() != droppedSeen_ ||
        ctx_.port.overLongLines() != overLongSeen_)
        return true;
    if (ctx_.coordination.activePage != kPage || ctx_.coordination.gainWindowOpen)
        return ctx_.lines.owner() == lineConsumer_;
    return ctx_.sampling.on() || ctx_.homing.active() || controls_.homePicture == HomePicture::Orange ||
           ctx_.lines.owner() != lineConsumer_ || ctx_.lines.unread();
}

void CommandPage::tick()
{
    if (!captionsLoaded_) {
        captionsLoaded_ = true;
        controls_.captions = loadCaptions(CaptionPage::Command, ctx_.settings.language, ctx_.data, ctx_.ui);
        ++controls_.captionsRevision;
    }
    if (ctx_.coordination.activePage != kPage || ctx_.coordination.gainWindowOpen) {
        // Another reader drains the ring now; its losses are not ours to show.
        syncLossCounters();
        ctx_.lines.handBack(lineConsumer_);
        return;
    }

    if (ctx_.sampling.on() && ++statusPollTicks_ >= kStatusPollTicks) {
        statusPollTicks_ = 0;
        ctx_.port.sendText(tql::kAskStatus);
    }

    appendedThisTick_ = false;
    readLines();
    showLostLines();
    stepHoming();

    if (receivedLineCount_ >= kClearAfterLines) {
        receivedLineCount_ = 0;
        controls_.receivedLog.clear();
        ++controls_.receivedRevision;
    } else if (appendedThisTick_) {
        ++controls_.receivedRevision;
    }
}

void CommandPage::readLines()
{
    RingLine line;
    // Sample lines do not use up the tick's ten lines: at the fastest sampling
    // they alone come ten per tick, and a late tick would leave the ring to
    // overflow. A full ring's worth bounds the tick all the same.
    int handled = 0;
    for (auto turn = ctx_.lines.claim(lineConsumer_, kMostLinesPerTick); handled < kLinesPerTick && turn.next(line);) {
        const std::string_view text = line.view();
        if (tql::isSampleLine(text))
            continue; // stored by the router

        ++handled;
        if (line.length < kMinShownLength)
            continue;
        if (isStatusReply(text)) {
            if (const auto status = tql::readStatusWord(text)) {
                ctx_.connection.motorStatusWord = *status;
                ctx_.connection.statusWordForWarning = *status;
                ctx_.connection.statusWordForBusy = *status;
                ctx_.homing.takeStatus(*status);
            }
        }
        controls_.receivedLog += text;
        controls_.receivedLog += '\n';
        ++receivedLineCount_;
        appendedThisTick_ = true;
    }
}

void CommandPage::showLostLines()
{
    const std::uint64_t dropped = ctx_.port.ring().droppedLines();
    const std::uint64_t overLong = ctx_.port.overLongLines();
    const std::uint64_t lost = (dropped - droppedSeen_) + (overLong - overLongSeen_);
    droppedSeen_ = dropped;
    overLongSeen_ = overLong;
    if (lost == 0)
        return;
    // Counted like a reply line, so a stream of noise cannot grow the box for ever.
    auto& log = controls_.receivedLog;
    log += '[';
    log += std::to_string(lost);
    log += lost == 1 ? " line lost]\r\n" : " lines lost]\r\n";
    ++receivedLineCount_;
    appendedThisTick_ = true;
}

void CommandPage::stepHoming()
{
    if (ctx_.homing.active()) {
        switch (ctx_.homing.step(ctx_.port, kBlinkTicks)) {
        case Homing::Step::Ended:
            controls_.marker.clear();
            controls_.homePicture = HomePicture::Black;
            return;
        case Homing::Step::Blinked:
            controls_.marker = ctx_.homing.blinkOn() ? std::string(kHomeMarker) : std::string();
            break;
        case Homing::Step::Running: break;
        }
        controls_.homePicture = HomePicture::Orange; // also for a run the motion page started
    } else if (controls_.homePicture == HomePicture::Orange) {
        // The motion page ended the run it shares with us.
        controls_.marker.clear();
        controls_.homePicture = HomePicture::Black;
    }
}

} // namespace servotrim
