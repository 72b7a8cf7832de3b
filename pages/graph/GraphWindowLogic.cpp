// SPDX-License-Identifier: Apache-2.0
#include "pages/graph/GraphWindowLogic.h"

#include "app/CaptionFile.h"
#include "link/Tql.h"
#include "link/base/FileWrite.h"
#include "link/base/Utf8Path.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace servotrim {

namespace {

// Blocks the caller between the set-up lines and the start command.
constexpr int kSetUpWaitMs = 50;
constexpr int kRestartTicks = 2; // stop 50 ms after a channel change, start 50 ms later
constexpr int kWideScreen = 1200;

constexpr Rgb kErrorRed{255, 2, 2};
constexpr Rgb kNoticeCyan{0, 200, 200};
constexpr Rgb kBlack{0, 0, 0};
constexpr std::string_view kNoError = "   ";

struct StatusBit {
    std::int32_t mask;
    std::string_view text;
    Rgb colour;
};
// In the order they are tested: the first set bit names the state.
constexpr StatusBit kStatusBits[] = {
    {0x001, "overflow error", kErrorRed},    {0x002, "Overvoltage error", kErrorRed},
    {0x004, "Overload error", kErrorRed},    {0x040, "Overcurrent error", kErrorRed},
    {0x080, "Temperature error", kErrorRed}, {0x200, "Low voltage error", kErrorRed},
    {0x400, "Safty Torque off", kErrorRed},  {0x020, "Pressing operation", kNoticeCyan},
    {0x010, "Motor Free", kNoticeCyan},      {0x008, kNoError, kBlack},
};

// A field's text as a whole decimal number (blanks around it and a sign
// allowed); a value beyond 32 bits is held at the limit. Anything else is
// no number, and the setting keeps its value.
std::optional<std::int32_t> readField(std::string_view text)
{
    // Only spaces are trimmed: "  42 " has its first digit at 2 and its last at 3, so two
    // characters are kept. Text of blanks alone is no number.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A sign with nothing after it is refused here; the digit loop would otherwise pass over it
    // and give 0.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Holding the value at 2^32 after each digit keeps the multiplication inside 64 bits
        // however long the text is, yet stays beyond the 32-bit range so that the clamp below
        // still sees an overflow: "99999999999" ends as 2147483647.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 32);
    }
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Four digits are the least, not the most: 0x1A gives "0x001A", while a negative value prints as
// eight digits, which still fit the buffer.
std::string hex4(std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// The settings fields of a channel's kind and scale.
std::int32_t& kindField(SettingsValues& settings, int channel)
{
    // The reference lets callers change the setting in place. Any channel other than 0 to 2 lands
    // on channel 3, so callers check the range first.
    switch (channel) {
    case 0: return settings.graphChannel0Quantity;
    case 1: return settings.graphChannel1Quantity;
    case 2: return settings.graphChannel2Quantity;
    default: return settings.graphChannel3Quantity;
    }
}

// The scale belongs to the channel number and not to the kind chosen for it: channel 0 uses the
// position scale whatever it plots.
std::int32_t& scaleField(SettingsValues& settings, int channel)
{
    switch (channel) {
    case 0: return settings.graphPositionScale;
    case 1: return settings.graphSpeedScale;
    case 2: return settings.graphTorqueScale;
    default: return settings.graphVoltageScale;
    }
}

} // namespace

GraphWindowLogic::ErrorDisplay GraphWindowLogic::decodeStatus(std::int32_t status)
{
    // With several bits set the table's order decides, not the bit's value: 0x011 gives "overflow
    // error" and 0x018 gives "Motor Free".
    for (const auto& bit : kStatusBits) {
        if ((status & bit.mask) != 0)
            return {bit.text, bit.colour};
    }
    // The text is the same blank as for bit 0x008; only the colour tells the two apart.
    return {kNoError, kBlue};
}

GraphWindowLogic::Position GraphWindowLogic::windowPosition(int screenWidth)
{
    return screenWidth >= kWideScreen ? Position{340, 30} : Position{20, 30};
}

GraphWindowLogic::Position GraphWindowLogic::windowPositionOn(int screenWidth, const Area& screen, int width,
                                                              int height)
{
    Position place = windowPosition(screenWidth);
    // The Close button sits at the right edge: it must stay reachable.
    place.x = std::max(screen.x, std::min(place.x, screen.x + screen.width - width));
    // The outer limit wins when the window does not fit. On a screen of height 600 from 0, a
    // window 590 high moves from 30 up to 10, and one 700 high starts at 0 with its top edge
    // visible.
    place.y = std::max(screen.y, std::min(place.y, screen.y + screen.height - height));
    return place;
}

GraphWindowLogic::GraphWindowLogic(AppContext& ctx, PlotPanelLogic& panel) : ctx_(ctx), panel_(panel)
{
    // These captions serve until the first opening loads those of the chosen language.
    controls_.captions = builtInCaptions(CaptionPage::Graph);
    for (int c = 0; c < kChannels; ++c)
        controls_.channels[static_cast<std::size_t>(c)].buttonColour = kChannelColours[static_cast<std::size_t>(c)];
}

// The revision grows even when the text stays the same, so a limit put back over what the operator
// typed still counts as a change.
void GraphWindowLogic::setField(Field& field, std::int32_t value)
{
    field.text = std::to_string(value);
    ++field.revision;
}

void GraphWindowLogic::showKinds()
{
    for (int c = 0; c < kChannels; ++c) {
        const std::int32_t kind = kindField(ctx_.settings, c);
        // Settings count kinds from 1 and the list from 0; a kind outside the list selects
        // nothing, shown as -1.
        controls_.channels[static_cast<std::size_t>(c)].kindIndex = kind >= 1 && kind <= kKinds ? kind - 1 : -1;
    }
}

// Clears the request first and then copies the texts the panel works out from its label table, so
// a change of scale shows only after this has run.
void GraphWindowLogic::renewValueLabels()
{
    valueLabelsRequested_ = false;
    const auto labels = PlotPanelLogic::valueLabels(panel_.labelTable());
    for (std::size_t g = 0; g < labels.size(); ++g)
        controls_.valueLabels[g] = labels[g].text;
    ++controls_.valueLabelsRevision;
}

void GraphWindowLogic::openGraphWindow()
{
    // The full set-up runs at the first opening only. Later ones send just the start command below
    // and keep the kinds and scales as they were left.
    if (!created_) {
        created_ = true;
        initialise();
    }
    ctx_.samples.clear();
    panel_.resetRepaintTicks();
    // A fresh opening shows the live plot, never an old frozen one.
    panel_.setPaused(false);
    controls_.paused = false;
    controls_.shown = true;
    ++controls_.shownRevision;
    ctx_.port.sendText(tql::startSamplingUnlocked(ctx_.codes.writeUnlockCode));
    ctx_.sampling.setOn(true);
    // The next tick shows the switch as on; until then this flag keeps wantsTicks true.
    plotOnPending_ = true;
    if (openHook_)
        openHook_();
}

// Brings settings, controls and motor into step once per object. The scales are bounded and the
// kinds reset before setUpAndStart, because that sends the kinds as they stand in the settings.
void GraphWindowLogic::initialise()
{
    ++controls_.timeLabelsRevision;
    // Remembering the scale here keeps the next tick from taking it for a change.
    lastTimeScale_ = ctx_.settings.graphTimeScale;

    setField(controls_.timeScale, ctx_.settings.graphTimeScale);
    for (int c = 0; c < kChannels; ++c) {
        // The plot divides by the scales; the settings file does not bound every one.
        std::int32_t& scale = scaleField(ctx_.settings, c);
        // The reference writes the raised scale back into the settings, so a stored 0 can't reach
        // the plot's division.
        if (scale < kMinScale)
            scale = kMinScale;
        setField(controls_.channels[static_cast<std::size_t>(c)].scale, scale);
    }

    for (int c = 0; c < kChannels; ++c) {
        panel_.setChannelHidden(c, false);
        controls_.channels[static_cast<std::size_t>(c)].buttonColour = kChannelColours[static_cast<std::size_t>(c)];
    }
    panel_.setLabelTable(PlotPanelLogic::kDefaultLabelTable);
    renewValueLabels();
    ctx_.port.flushInput();
    for (int c = 0; c < kChannels; ++c)
        kindField(ctx_.settings, c) = kInitialKinds[static_cast<std::size_t>(c)];
    // Must follow the reset of the kinds above, or the lists would show the earlier ones.
    showKinds();
    setUpAndStart();

    showPlotSwitch(true);
    controls_.captions = loadCaptions(CaptionPage::Graph, ctx_.settings.language, ctx_.data, ctx_.ui);
    ++controls_.captionsRevision;
}

// Sends the kinds of all channels and the sampling setting, waits, then starts the stream. The
// motor learns of a changed kind only through this, which is why such a change asks for a restart.
void GraphWindowLogic::setUpAndStart()
{
    const int code = ctx_.codes.writeUnlockCode;
    ctx_.port.sendText(tql::samplingSetupK85(code, ctx_.settings.graphChannel0Quantity));
    ctx_.port.sendText(
        tql::samplingSetupK86K87(ctx_.settings.graphChannel1Quantity, ctx_.settings.graphChannel2Quantity));
    ctx_.port.sendText(
        tql::samplingSetupK88K89(ctx_.settings.graphChannel3Quantity, ctx_.settings.graphSamplingSetting));
    ctx_.clock.sleepMs(kSetUpWaitMs);
    ctx_.port.sendText(tql::kStartSampling);
    // This flag, and not the look of the switch, tells tick and onPlotSwitch whether the stream
    // runs.
    ctx_.sampling.setOn(true);
}

void GraphWindowLogic::startWithFlush()
{
    // Drops input still waiting from before, so that it is not read as part of the new stream.
    ctx_.port.flushInput();
    setUpAndStart();
}

void GraphWindowLogic::stop()
{
    ctx_.sampling.setOn(false);
    ctx_.port.sendText(tql::stopSamplingAndSave(ctx_.codes.writeUnlockCode));
}

// Each call sets the count back to 0, so several quick changes before the stop lead to one
// restart. The work itself is done in tick.
void GraphWindowLogic::requestRestart()
{
    restartState_ = RestartState::StopPending;
    restartTicks_ = 0;
}

// Holds a condition for each piece of work in tick. Work added there needs its condition here too,
// or a caller relying on this answer may leave it waiting.
bool GraphWindowLogic::wantsTicks() const
{
    return valueLabelsRequested_ || ctx_.settings.graphTimeScale != lastTimeScale_ || !statusShown_ ||
           ctx_.connection.motorStatusWord != lastStatusShown_ || restartState_ != RestartState::Idle ||
           plotOnPending_ || ctx_.sampling.stopAsked();
}

// Only leaves a request; the stream stops when a later tick takes it.
void GraphWindowLogic::beforeTabSwitch(TabSwitch /*change*/) { ctx_.sampling.askToStop(); }

// Does the work the handlers put off. The restart comes before the stop request, so a stream
// restarted in this tick is still stopped by a request waiting at the end.
void GraphWindowLogic::tick()
{
    if (valueLabelsRequested_)
        renewValueLabels();
    if (ctx_.settings.graphTimeScale != lastTimeScale_) {
        lastTimeScale_ = ctx_.settings.graphTimeScale;
        ++controls_.timeLabelsRevision;
    }

    // The extra flag gets the first status shown even if it equals the initial value of
    // lastStatusShown_.
    if (!statusShown_ || ctx_.connection.motorStatusWord != lastStatusShown_) {
        statusShown_ = true;
        lastStatusShown_ = ctx_.connection.motorStatusWord;
        controls_.statusText = hex4(ctx_.connection.motorStatusWord);
        const auto error = decodeStatus(ctx_.connection.motorStatusWord);
        controls_.errorText = std::string(error.text);
        controls_.errorColour = error.colour;
    }

    if (restartState_ == RestartState::StopPending) {
        if (ctx_.sampling.on()) {
            // With two ticks for each half, the first tick after a request counts 1, the second
            // stops the stream, the third counts 1 again and the fourth starts it with the new
            // settings.
            if (++restartTicks_ >= kRestartTicks) {
                restartState_ = RestartState::StartPending;
                restartTicks_ = 0;
                showPlotSwitch(false);
                stop();
            }
        } else {
            // A stream that is off needs no restart: its next start sends the current settings
            // anyway.
            restartState_ = RestartState::Idle;
        }
    } else if (restartState_ == RestartState::StartPending && ++restartTicks_ >= kRestartTicks) {
        restartState_ = RestartState::Idle;
        restartTicks_ = 0;
        showPlotSwitch(true);
        startWithFlush();
    }

    if (plotOnPending_) {
        plotOnPending_ = false;
        showPlotSwitch(true);
    }

    if (ctx_.sampling.takeStopRequest()) {
        // A request to stop never starts the stream: when it is already off
        // (a restart in between), only the pending restart is dropped.
        restartState_ = RestartState::Idle;
        if (ctx_.sampling.on())
            onPlotSwitch();
    }
}

// Switches over by the real state of the stream, so a caller that only wants to stop it must check
// first that it is on.
void GraphWindowLogic::onPlotSwitch()
{
    if (ctx_.sampling.on()) {
        showPlotSwitch(false);
        stop();
        return;
    }
    // The raised setting is stored before the start, as setUpAndStart sends it from there.
    if (ctx_.settings.graphSamplingSetting < kFastestSampling)
        ctx_.settings.graphSamplingSetting = kFastestSampling;
    showPlotSwitch(true);
    startWithFlush();
}

void GraphWindowLogic::onKindChosen(int channel, int index)
{
    // Without this check kindField would take a channel such as 7 for channel 3 and change the
    // wrong setting.
    if (channel < 0 || channel >= kChannels || index < 0 || index >= kKinds)
        return;
    kindField(ctx_.settings, channel) = index + 1;
    controls_.channels[static_cast<std::size_t>(channel)].kindIndex = index;
    requestRestart();
}

void GraphWindowLogic::onChannelButton(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    const bool hidden = !panel_.channelHidden(channel);
    panel_.setChannelHidden(channel, hidden);
    Rgb colour = hidden ? kHiddenColour : kChannelColours[static_cast<std::size_t>(channel)];
    // Channel 3 gets its own colour when shown again, different from the one it has at the first
    // opening.
    if (!hidden && channel == 3)
        colour = kCh3ShownAgain;
    controls_.channels[static_cast<std::size_t>(channel)].buttonColour = colour;
    requestRestart();
}

// Text that is no number changes nothing. A value outside the limits is stored at the limit and
// written back to the field; otherwise the typed text stays, so "+5" stores 5 and still reads
// "+5".
void GraphWindowLogic::onTimeScaleEdited(std::string_view text)
{
    const auto read = readField(text);
    if (!read)
        return;
    std::int32_t value = *read;
    if (value < kMinScale) {
        value = kMinScale;
        setField(controls_.timeScale, value);
    } else if (value > kMaxTimeScale) {
        value = kMaxTimeScale;
        setField(controls_.timeScale, value);
    }
    // The next tick notices the difference from lastTimeScale_ and renews the time labels.
    ctx_.settings.graphTimeScale = value;
    panel_.requestRepaint(); // the picture changes whether the stream runs or not
}

// Works as the time scale does, but with a lower limit only. No restart is needed, because scales
// are not part of what setUpAndStart sends.
void GraphWindowLogic::onScaleEdited(int channel, std::string_view text)
{
    if (channel < 0 || channel >= kChannels)
        return;
    const auto read = readField(text);
    if (!read)
        return;
    std::int32_t value = *read;
    if (value < kMinScale) {
        value = kMinScale;
        setField(controls_.channels[static_cast<std::size_t>(channel)].scale, value);
    }
    scaleField(ctx_.settings, channel) = value;
    // An edit of channel 0's scale also brings the default label table back, before the labels are
    // renewed from it.
    if (channel == 0)
        panel_.setLabelTable(PlotPanelLogic::kDefaultLabelTable);
    valueLabelsRequested_ = true;
    panel_.requestRepaint();
}

// The stop command goes out first on every page; the Motion page's own stop follows only when that
// page is active and has set one. The sampling state is left alone.
void GraphWindowLogic::onStop()
{
    ctx_.port.sendText(tql::kStop);
    if (ctx_.coordination.activePage == Tab::Motion && motionStop_)
        motionStop_();
}

void GraphWindowLogic::onClose()
{
    // Sent whether or not the flag says the stream is on.
    stop();
    // A restart still pending would start the stream behind a hidden window.
    restartState_ = RestartState::Idle;
    ctx_.samples.clear();
    panel_.setPaused(false);
    controls_.paused = false;
    controls_.shown = false;
    ++controls_.shownRevision;
}

// The stream runs on during a pause; only the panel is told to hold its picture.
void GraphWindowLogic::onPause()
{
    controls_.paused = !controls_.paused;
    panel_.setPaused(controls_.paused);
}

// Index 0 is the newest sample, so rows are written from the highest held index down to 0 to read
// in order of time.
std::string GraphWindowLogic::csvText() const
{
    auto held = [&](int index) {
        for (int c = 0; c < kChannels; ++c) {
            if (panel_.heldAt(c, index) != SampleHistory::kEmpty)
                return true;
        }
        return false;
    };
    // Skips the part of the history not filled yet: with samples only at 0 to 2 this ends at 2 and
    // three rows follow.
    int oldest = SampleHistory::kDepth - 1;
    while (oldest >= 0 && !held(oldest))
        --oldest;
    // The empty text tells onSaveCsv that there is nothing to save, so no file with headings alone
    // is made.
    if (oldest < 0)
        return {};

    std::string text;
    for (int c = 0; c < kChannels; ++c) {
        const std::int32_t kind = kindField(ctx_.settings, c);
        std::string_view name = kind >= 1 && kind <= kKinds ? kKindNames[static_cast<std::size_t>(kind - 1)] : "";
        // The blank kind would give a blank heading: the channel names it then.
        if (name.find_first_not_of(' ') == std::string_view::npos)
            name = kChannelNames[static_cast<std::size_t>(c)];
        text += c == 0 ? "" : ",";
        text += name;
    }
    text += "\r\n";
    for (int i = oldest; i >= 0; --i) {
        for (int c = 0; c < kChannels; ++c) {
            const std::int32_t value = panel_.heldAt(c, i);
            text += c == 0 ? "" : ",";
            // An empty sample still keeps its comma, so the columns stay in line: 5, nothing and 7
            // in the first three channels begin the row as "5,,7".
            if (value != SampleHistory::kEmpty)
                text += std::to_string(value);
        }
        text += "\r\n";
    }
    return text;
}

void GraphWindowLogic::onSaveCsv()
{
    // Taken at the press: the history goes on while the file chooser is open.
    const std::string text = csvText();
    if (text.empty()) {
        ctx_.ui.showMessage(kNoSamples);
        return;
    }
    // The answer may come later, so the text is held by copy, while this object must still exist
    // then. No path means the operator gave up, and nothing is written or shown.
    ctx_.ui.askSaveFile(kCsvFilter, ".csv", [this, text](std::optional<std::string> path) {
        if (path && !writeFileAtomically(pathFromUtf8(*path), text).ok())
            ctx_.ui.showMessage(kCsvWriteError);
    });
}

void GraphWindowLogic::onSavePng()
{
    // Taken before the chooser opens, so the file shows the plot as it was at the press.
    const PlotPanelLogic::Picture picture = panel_.picture();
    ctx_.ui.askSaveFile(kPngFilter, ".png", [this, picture](std::optional<std::string> path) {
        if (!path)
            return;
        std::string error;
        // With no writer set the error stays empty and the plain message appears; a writer that
        // fails can add its own reason after it.
        if (!pictureWriter_ || !pictureWriter_(*path, picture, error)) {
            ctx_.ui.showMessage(error.empty() ? std::string(kPngWriteError)
                                              : std::string(kPngWriteError) + " " + error);
        }
    });
}

} // namespace servotrim
