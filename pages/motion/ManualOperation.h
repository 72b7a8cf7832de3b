// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/motion/MotionModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace servotrim {

// Manual operation: jog and inching from row 0, the test and jog speeds in
// the motor's units, the servo switch, position capture and the gain and
// graph windows.
class ManualOperation : public MotionLayout {
public:
    static constexpr std::string_view kNoCapturePosition = "No position to capture";
    static constexpr std::string_view kCapturePointFormat = "Point:%2d";
    static constexpr Bilingual kPortLostWhileJogging{
        "COM Port lost during a jog: the motor may still be moving",
        "ジョグ中にCOMポートが使えなくなりました: モーターがまだ動いている可能性があります"};

    // Speed units and limits.
    static constexpr std::array<int, 10> kPulsesPerRevolution{300,  600,  1000, 1200,  2000,
                                                              3000, 5000, 6000, 10000, 12000};
    static constexpr std::array<int, 8> kSpeedMultiplier{100, 10, 1, 1, 1, 1, 1, 1};
    static constexpr int kJogRpmLimit = 1000;
    static constexpr std::int32_t kJogTarget = 1000000000;

    // What manual operation asks of the other parts.
    struct Links {
        std::function<bool()> readInProgress; // a page read is asking the motor
        std::function<void()> publish;
    };
    // The gain and graph windows belong to their own pages; the page only asks to show them.
    using WindowOpener = std::function<void()>;

    ManualOperation(MotionModel& model, Links links);

    // OpenGainWindow: unlocks, hands the ring to the gain window and shows it.
    void setGainWindowOpener(WindowOpener opener) { openGainWindow_ = std::move(opener); }
    // OpenGraphWindow: shows the graph window and starts the sample stream.
    void setGraphWindowOpener(WindowOpener opener) { openGraphWindow_ = std::move(opener); }

    // The test speed and inching step boxes: kept as typed; jog and inching
    // take their numbers from here.
    void onTestSpeedEdited(std::string text);
    void onInchingStepEdited(std::string text) { model_.controls.inchingStepText = std::move(text); }
    void onTestSpeedSlider(int position);
    void onJogSpeedSlider(int position);
    void onJogMode(int mode);
    // "+" and "-" held down or released; the tick looks at them.
    void onJogButton(bool plus, bool held);
    void onServoSwitch();
    void onCapturePointChosen(int index);
    void onCapturePosition();
    void onGain();
    void onGraph();
    // The operator's hand is off the jog and inching buttons (tab change, a
    // dialog, focus left the window, exit): a running jog stops at once, and
    // a button still seen held starts nothing until it has been let go.
    void letGoOfJog();
    // No button held, no jog or inching latched: letting go would change nothing.
    bool handOff() const { return !plusHeld_ && !minusHeld_ && jogLatch_ != 1 && inchLatch_ == 0; }

    // The tab was entered again: the motor's test speed and units are asked anew.
    void onPageEntered();
    // A running jog whose port is gone: said once, and nothing more starts.
    void noticeLostPort();
    // A reply line while no read or dump takes the lines.
    void takeParamReply(std::string_view line);
    // What the status monitor saw of the servo.
    void servoReported(bool ready) { servoOn_ = ready ? 1 : 0; }
    // Tick steps.
    void queries();
    void jogPoll();
    // The jog speed slider follows row 0's speed.
    void followJogSpeed();
    // The capture list follows the page shown.
    void fillCapturePoints();

    // The speed units: rpm of a table speed and the table speed of an rpm.
    int rpmOfSpeed(std::int64_t speed) const;
    int speedOfRpm(std::int64_t rpm) const;

    bool jogRunning() const { return jogLatch_ != 0; }
    bool servoOn() const { return servoOn_ != 0; }
    int testSpeedWanted() const { return testSpeedWanted_; }
    int resolutionIndex() const { return resolutionIndex_; }
    int speedMultiplierIndex() const { return speedMultiplierIndex_; }

private:
    void jog(bool plus);
    void inch(bool plus);
    std::int32_t limitJogSpeed(std::int32_t speed);

    MotionModel& model_;
    Links links_;
    WindowOpener openGainWindow_;
    WindowOpener openGraphWindow_;

    int resolutionIndex_ = 1;
    int speedMultiplierIndex_ = 1;
    // 1 asked, 3 answered, 4 applied to the slider.
    int resolutionRequest_ = 0;
    int speedMultiplierRequest_ = 0;
    int testSpeedRequest_ = 0;
    // The answers, taken only when both lie inside the tables.
    int resolutionAnswer_ = 1;
    int speedMultiplierAnswer_ = 1;
    int testSpeedWanted_ = kTestSpeedMax;
    int testSpeedSent_ = kTestSpeedMax;
    int testSpeedTicks_ = 0;
    int testSpeedAskTicks_ = 0;
    int unitsAskTicks_ = 0;
    int servoOn_ = 1;
    int jogLatch_ = 0;
    int inchLatch_ = 0;
    bool plusHeld_ = false;
    bool minusHeld_ = false;
    bool waitForRelease_ = false;
};

} // namespace servotrim
