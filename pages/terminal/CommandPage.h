// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The "  Command   " page: commands typed by hand (one line, or a block from
// the editor), the logs of what was sent and received, and six quick
// buttons (Graph, Gain, HOME, ZERO, SAVE to Motor, STOP). Everything runs from
// tick() every 25 ms and from the operator's events; nothing waits.
class CommandPage {
public:
    static constexpr Tab kPage = Tab::Command;
    // What the send buffers hold besides CR LF and the terminator.
    static constexpr int kMaxLineChars = 253;
    // Marks a line in the "Sent Data" log that never left: no port was open.
    static constexpr std::string_view kNotSent = "[not sent: port closed]";
    static constexpr int kMaxEditorChars = 4093;
    // Lines sent from the command line that Up and Down can recall.
    static constexpr std::size_t kHistoryLimit = 1000;

    static constexpr std::string_view kCommandLineTip = "Input Data , Return to Send";
    static constexpr std::string_view kEditorTip = "Multiple line input ;\r\n[ SEND ] Button To Send ";
    static constexpr std::string_view kSendCaption = "SEND ";
    static constexpr std::string_view kHomeMarker = "***";
    static constexpr Rgb kMarkerColor{255, 0, 180};
    static constexpr Rgb kTipColor = kRed;
    static constexpr int kTipWidth = 200;

    enum class HomePicture { Black, Orange };

    // Caption order: "Command Line", "TQL Editor", "Sent Data", "Received Data", "CLEAR".
    enum Caption { CommandLineLabel, EditorLabel, SentLabel, ReceivedLabel, ClearButton, kCaptionCount };

    // The two input fields hold UTF-8 as the view hands it over; the two logs
    // hold the bytes of the line (one byte per character, Latin-1).
    // A revision grows whenever the page itself changed that text, so the
    // view copies it (and, for the logs, scrolls to the end) only then; the
    // operator's own typing does not count.
    struct Controls {
        std::string commandLineText;
        std::string editorText;
        std::string sentLog;
        std::string receivedLog;
        std::uint64_t commandLineRevision = 0;
        std::uint64_t editorRevision = 0;
        std::uint64_t sentRevision = 0;
        std::uint64_t receivedRevision = 0;
        std::string marker; // "***" or empty, in kMarkerColor
        HomePicture homePicture = HomePicture::Black;
        std::vector<std::string> captions; // kCaptionCount texts
        std::uint64_t captionsRevision = 0;
    };

    // The gain and graph windows belong to their own pages; the page only asks to show them.
    using WindowOpener = std::function<void()>;

    explicit CommandPage(AppContext& ctx);

    // OpenGainWindow: unlocks, hands the ring to the gain window and shows it.
    void setGainWindowOpener(WindowOpener opener) { openGainWindow_ = std::move(opener); }
    // OpenGraphWindow: shows the graph window and starts the sample stream.
    void setGraphWindowOpener(WindowOpener opener) { openGraphWindow_ = std::move(opener); }

    // Operator typing (textEdited), UTF-8.
    void onCommandLineEdited(std::string text);
    void onEditorEdited(std::string text);
    // Enter in the command line: the key is consumed.
    void onCommandLineEnter();
    void onHistoryUp();
    void onHistoryDown();
    void onSend();
    void onClear();
    void onZero();
    void onSave();
    void onHome();
    void onGain();
    void onGraph();
    void onStop();
    void tick();
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;

    const Controls& controls() const { return controls_; }

    // Copies of the page state, for the tests.
    int receivedLineCount() const { return receivedLineCount_; }
    int pageStatus() const { return ctx_.homing.status(); }
    const std::deque<std::string>& history() const { return history_; }

private:
    // The bytes to send for an input text, or false (and a message) when it
    // does not fit the send buffer.
    bool narrowInput(const std::u32string& text, std::size_t limit, std::string_view field, std::string& wire);
    void addHistory(const std::string& text);
    void logSent(std::string_view wire, bool sent);
    void setCommandLine(std::string text);
    void readLines();
    void showLostLines();
    void stepHoming();
    void syncLossCounters();

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    Controls controls_;
    WindowOpener openGainWindow_;
    WindowOpener openGraphWindow_;

    bool captionsLoaded_ = false;
    int receivedLineCount_ = 0;
    int statusPollTicks_ = 0;
    bool appendedThisTick_ = false;

    std::deque<std::string> history_;
    std::size_t historyPos_ = 0; // history_.size(): the fresh line below the newest entry

    // Receiver loss counters already reported (or not ours to report).
    std::uint64_t droppedSeen_ = 0;
    std::uint64_t overLongSeen_ = 0;
};

} // namespace servotrim
