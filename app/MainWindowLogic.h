// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/PageLifecycle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace servotrim {

// The main window's logic: tab changes with the write-access switching, the
// exit sequence, and the menu's language rule. The Qt window forwards events
// here and shows the tab this returns; the pages hear of each event that
// takes the operator's hand away through their PageLifecycle.
class MainWindowLogic {
public:
    static constexpr std::string_view kTitle = "ServotrimV1";
    static constexpr std::string_view kNoType = "TQ8 Type No Find. Error";
    static constexpr std::string_view kPulseNoPoints = "TQ8 Direct Type or I/O Type  Run at point (Error)";
    static constexpr std::string_view kAlreadyRunning = "The program is already in the start-up!";
    // The exit's tick that closes the window, about 200 ms after the request.
    static constexpr int kCloseTick = 20;
    // The exit's K66 is read back before it is saved: asked again after this
    // many quiet ticks, sent again this many times, given up after kK66CheckTicks.
    static constexpr int kK66AskEvery = 10;
    static constexpr int kK66ResendRounds = 3;
    static constexpr int kK66CheckTicks = 300;

    // What the exit asks of the program; may be left empty.
    struct Hooks {
        std::function<void()> writeSettings;
    };

    MainWindowLogic(AppContext& ctx, Hooks hooks);

    // Told of every event below from now on, after the pages added before.
    void addPage(PageLifecycle& page) { pages_.push_back(&page); }

    // Returns the tab to show (a, or the tab to return to after a refusal).
    Tab onTabChange(Tab a);
    // EXIT, the close box and Escape.
    void onExitRequested();
    // A box, chooser or window is about to show.
    void onDialogShowing();
    // The keyboard focus left the main window.
    void onFocusLost();
    // The gain or graph window is about to open over the main window. It
    // takes the keyboard, so the pages hear it as the focus leaving, at once
    // rather than whenever the window system reports it.
    void onToolWindowOpening();
    // Before every page beat: a port lost since the last is told to the pages.
    void noticePortLoss();
    // After the language dialog closed.
    void onLanguageDialogClosed();
    // Every 10 ms; true when the window must close now. The close waits for
    // the operator to close the boxes still up (the exit's own among them).
    bool tick();
    // False while a tick would change nothing: no exit under way and no line
    // waiting for the drain. The window's timer sleeps meanwhile.
    bool wantsTicks() const;
    // The same, asked after each page beat (pagesGoOn: the beats go on).
    // Lines that the stream's owner took from in this beat wait for its next
    // beat instead: the drain would leave them alone for kIdleDrains ticks.
    bool wantsTicksAfterBeat(bool pagesGoOn);

    int exitTicks() const { return exitTicks_; }
    // The exit's K66 is being read back.
    bool checkingK66() const { return k66Check_.active; }

private:
    void sendAccess(std::string_view text);
    Tab returnToTab(Tab t);
    template <class Event>
    void tellPages(Event event);
    void runExitSequence();
    void checkK66Step();
    void endK66Check(bool saved);

    AppContext& ctx_;
    Hooks hooks_;
    std::vector<PageLifecycle*> pages_;
    std::uint64_t lossesTold_ = ctx_.port.lossCount();
    int exitTicks_ = 0;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    struct K66Check {
        bool active = false;
        bool save = true; // the memory may be saved once K66 reads back
        std::int32_t value = 0;
        int rounds = 0;
        int quietTicks = 0;
        int ticks = 0;
        std::optional<std::int32_t> reading; // the first of two that must agree
    };
    K66Check k66Check_;
    std::uint64_t ownerAsksAtLastBeat_ = 0;
};

} // namespace servotrim
