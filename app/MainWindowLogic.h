// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace servotrim {

// The main window's logic: tab changes with the write-access switching, the
// exit sequence, and the menu's language rule. The Qt window forwards events
// here and shows the tab this returns.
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

    // What the other pages do on a tab change; each may be left empty.
    struct Hooks {
        std::function<void()> stopPoints; // the motion page's runs stop: its tab is left
        std::function<void()> closeList;  // close the full parameter list
        std::function<void()> writeSettings;
        std::function<void()> letGoOfJog; // the motion page's jog buttons are out of reach
        std::function<void()> exiting;    // the exit was asked for: runs stop
    };

    MainWindowLogic(AppContext& ctx, Hooks hooks);

    // Returns the tab to show (a, or the tab to return to after a refusal).
    Tab onTabChange(Tab a);
    // EXIT, the close box and Escape.
    void onExitRequested();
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
    void latch();
    void sendAccess(std::string_view text);
    void stopPoints();
    void closeList();
    Tab returnToTab(Tab t);
    void runExitSequence();
    void checkK66Step();
    void endK66Check(bool saved);

    AppContext& ctx_;
    Hooks hooks_;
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
