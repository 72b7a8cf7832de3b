// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "pages/wizard/WizardQuery.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace servotrim {

// The wizard's input pulse type page (step 4, pulse motors only): reads K41
// once, and NEXT writes the chosen type, saves and restarts the motor. Opened
// modally by the connection page's wizard stepping; tick() every 25 ms.
class InputPulseTypePage : public WizardTexts {
public:
    static constexpr WizardStep kStep = WizardStep::InputPulseType;
    // By language: 0 English, else Japanese (the gap is an ideographic space).
    static constexpr std::array<std::string_view, 2> kGroupTitle{
        "Input Pulse Type", "\u5165\u529b\u30d1\u30eb\u30b9\u3000\u30bf\u30a4\u30d7"};
    // The radio buttons from the top, by pulse type index (K41).
    static constexpr std::array<std::string_view, 3> kTypes{"CW / CCW", "PULSE / DIR", "A-Phase / B-Phase"};

    // revision grows whenever the logic changes any part, a click included
    // (the view's radios are not exclusive: the logic decides which is on).
    struct Controls {
        std::string groupTitle;
        int checked = 0;
        std::uint32_t revision = 0;
    };

    explicit InputPulseTypePage(AppContext& ctx) : ctx_(ctx) {}

    void onOpened();
    void onTypeClicked(int index);
    // Writes, saves, restarts and waits about 1.7 s on the calling thread.
    void onNext();
    // Back to the resolution page.
    void onBack();
    // Cancel and Esc skip this step: the wizard moves to step 5, which ends
    // it for a pulse motor.
    void onCancel();
    void onEscape() { onCancel(); }
    void tick();

    const Controls& controls() const { return controls_; }
    bool isOpen() const { return open_; }
    int pulseTypeIndex() const { return pulseTypeIndex_; }

private:
    void select(int index);

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    Controls controls_;
    bool open_ = false;
    int pulseTypeIndex_ = 0;
    WizardQuery query_;
};

} // namespace servotrim
