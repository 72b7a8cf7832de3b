// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "pages/wizard/WizardQuery.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The wizard's resolution page (step 3): reads K1 once, and NEXT writes the
// chosen resolution, saves and restarts the motor. Opened modally by the
// connection page's wizard stepping; tick() every 25 ms.
class ResolutionPage : public WizardTexts {
public:
    static constexpr WizardStep kStep = WizardStep::Resolution;
    // By language: 0 English, else Japanese.
    static constexpr std::array<std::string_view, 2> kGroupTitle{"Resoultion", "\u5206\u89e3\u80fd"};
    // Pulses per revolution by resolution index (K1).
    static constexpr std::array<int, 10> kPulsesPerRevolution{300,  600,  1000, 1200,  2000,
                                                              3000, 5000, 6000, 10000, 12000};
    // "       %d Pulse"
    static std::string itemText(int index);

    // revision grows whenever the logic changes any part.
    struct Controls {
        std::string groupTitle;
        std::vector<std::string> items;
        int selected = 0;
        std::uint32_t revision = 0;
    };

    explicit ResolutionPage(AppContext& ctx);

    void onOpened();
    void onSelected(int index);
    // Writes, saves, restarts and waits about 1.6 s on the calling thread.
    void onNext();
    // Cancel and Esc: the step counts as done, nothing is written.
    void onCancel();
    void onEscape() { onCancel(); }
    void tick();

    const Controls& controls() const { return controls_; }
    bool isOpen() const { return open_; }
    int resolutionIndex() const { return resolutionIndex_; }

private:
    void select(int index);

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    Controls controls_;
    bool open_ = false;
    int resolutionIndex_ = 0;
    WizardQuery query_;
};

} // namespace servotrim
