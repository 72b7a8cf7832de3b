// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/PageLifecycle.h"
#include "app/Rgb.h"
#include "pages/graph/PlotPanelLogic.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The graph window: sets up, starts and stops the motor's sample stream,
// chooses per channel what is sampled and how it is scaled, and shows the
// motor's status word decoded. Modeless, one instance, closing only hides it;
// the plot panel (PlotPanelLogic) lives inside it. Everything runs from tick() every
// 25 ms and from the operator's events.
class GraphWindowLogic : public PageLifecycle {
public:
    static constexpr int kTickMs = 25;
    static constexpr int kChannels = PlotPanelLogic::kChannels;
    static constexpr int kKinds = 12;
    // Kind code = list position + 1.
    static constexpr std::array<std::string_view, kKinds> kKindNames{
        "Position command", "Current position", "Command speed", "Current speed", "Command current", "Current current",
        "Load factor",      "Voltage",          "temperature",   "Input Info",    "Output info",     "    "};
    static constexpr std::array<std::int32_t, kChannels> kInitialKinds{2, 4, 6, 8};

    static constexpr std::array<std::string_view, kChannels> kChannelNames{"CH0", "CH1", "CH2", "CH3"};
    static constexpr std::array<Rgb, kChannels> kChannelColours{{{255, 0, 0}, {0, 0, 255}, {255, 128, 0}, {0, 200, 0}}};
    static constexpr Rgb kCh3ShownAgain{0, 225, 0};
    static constexpr Rgb kHiddenColour{110, 110, 110};

    static constexpr int kMinScale = 1;
    static constexpr int kMaxTimeScale = 200;
    static constexpr std::int32_t kFastestSampling = 5; // K89 floor of the Plot switch

    static constexpr std::string_view kTimeHint = "( 10  --  200 )";
    static constexpr std::string_view kCloseCaption = "Close";
    static constexpr std::string_view kPauseCaption = "Pause";
    static constexpr std::string_view kSaveCsvCaption = "Save CSV";
    static constexpr std::string_view kSavePngCaption = "Save PNG";
    static constexpr std::string_view kCsvFilter = "CSV File (*.csv)";
    static constexpr std::string_view kPngFilter = "PNG Image (*.png)";
    static constexpr std::string_view kNoSamples = "No samples to save.";
    static constexpr std::string_view kCsvWriteError = "The CSV file could not be written.";
    static constexpr std::string_view kPngWriteError = "The picture could not be saved.";

    // Caption file order.
    enum Caption {
        PlotSwitchLabel,
        PlotDataHeading,
        ScaleHeading,
        TimeHeading,
        TimeScaleLabel,
        StatusHeading,
        StatusLabel,
        ErrorLabel,
        kCaptionCount
    };

    struct ErrorDisplay {
        std::string_view text;
        Rgb colour;
    };
    // The "Error : " box for a status word: the first matching bit wins.
    static ErrorDisplay decodeStatus(std::int32_t status);

    struct Position {
        int x = 0;
        int y = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };
    // Where an opening puts the window (its size kept).
    static Position windowPosition(int screenWidth);
    // The place of windowPosition, moved left and up as far as needed for a
    // window of width x height to stay whole on the screen's usable area.
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    static Position windowPositionOn(int screenWidth, const Area& usable, int width, int height);

    // An input field: revision grows when the logic wrote the text, so the
    // view copies it then and never over the operator's typing.
    struct Field {
        std::string text;
        std::uint64_t revision = 0;
    };
    struct Channel {
        Rgb buttonColour;
        int kindIndex = -1; // list position; -1 selects nothing
        Field scale;
    };
    struct Controls {
        bool shown = false;
        std::uint64_t shownRevision = 0; // each opening shows, raises and places again
        bool plotOn = false;
        std::array<Channel, kChannels> channels;
        Field timeScale;
        std::string statusText;
        std::string errorText;
        Rgb errorColour{0, 0, 0};
        std::vector<std::string> captions; // kCaptionCount texts
        std::uint64_t captionsRevision = 0;
        std::array<std::string, PlotPanelLogic::kValueLabels> valueLabels;
        std::uint64_t valueLabelsRevision = 0;
        std::uint64_t timeLabelsRevision = 0; // placed again; their texts never change
        bool paused = false;
    };

    using Hook = std::function<void()>;
    // Writes a picture of the panel as a PNG file; false and a reason when it could not.
    using PictureWriter =
        std::function<bool(const std::string& path, const PlotPanelLogic::Picture& picture, std::string& error)>;

    GraphWindowLogic(AppContext& ctx, PlotPanelLogic& panel);

    // Called after each opening: the application creates the view on first
    // use and lets it show the window.
    void setOpenHook(Hook hook) { openHook_ = std::move(hook); }
    // The motion page's stop, which STOP performs too while that page is the active tab.
    void setMotionStop(Hook stop) { motionStop_ = std::move(stop); }
    void setPictureWriter(PictureWriter writer) { pictureWriter_ = std::move(writer); }

    // OpenGraphWindow, for the Command and Motion Data pages' Graph buttons.
    void openGraphWindow();

    void tick();
    // A tab change stops the stream at the next tick: the new tab's lines
    // must not drown in samples.
    void beforeTabSwitch(TabSwitch change) override;
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;

    void onPlotSwitch();
    void onKindChosen(int channel, int index);
    void onChannelButton(int channel);
    void onTimeScaleEdited(std::string_view text);
    void onScaleEdited(int channel, std::string_view text);
    void onStop();
    // The "Close" button, Escape and the close box.
    void onClose();
    void onPause();
    void onSaveCsv();
    void onSavePng();

    const Controls& controls() const { return controls_; }
    bool created() const { return created_; }
    bool channelHidden(int channel) const { return panel_.channelHidden(channel); }
    // A change of what is sampled restarts the sampling: its stop is sent,
    // then after a pause its start.
    enum class RestartState { Idle, StopPending, StartPending };
    RestartState restartState() const { return restartState_; }

private:
    void initialise();
    void setUpAndStart();
    void startWithFlush();
    void stop();
    void requestRestart();
    void showPlotSwitch(bool on) { controls_.plotOn = on; }
    void renewValueLabels();
    void setField(Field& field, std::int32_t value);
    void showKinds();
    std::string csvText() const;

    AppContext& ctx_;
    PlotPanelLogic& panel_;
    Controls controls_;
    Hook openHook_;
    Hook motionStop_;
    PictureWriter pictureWriter_;

    bool created_ = false;
    bool plotOnPending_ = false; // the opening switched the stream on: the Plot switch follows
    RestartState restartState_ = RestartState::Idle;
    int restartTicks_ = 0;
    bool statusShown_ = false;
    std::int32_t lastStatusShown_ = -1;
    bool valueLabelsRequested_ = false;
    std::int32_t lastTimeScale_ = 0;
};

} // namespace servotrim
