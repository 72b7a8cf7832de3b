// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "pages/wizard/WizardQuery.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The wizard's origin search page (step 5, every motor but a pulse motor):
// reads K22 (origin code), K25 (direction) and K28 (torque) once, and NEXT
// writes them, saves and restarts the motor. Opened modally by the connection
// page's wizard stepping; tick() every 25 ms.
class OriginSearchPage : public WizardTexts {
public:
    static constexpr WizardStep kStep = WizardStep::OriginSearch;
    // The source radios from the top, by originSourceIndex.
    static constexpr std::array<std::string_view, 5> kSources{"Stopper", "Sensor", "Z-Phase", "Stopper + Z-Phase",
                                                              "Sensor + Z-Phase"};
    // By automaticIndex.
    static constexpr std::array<std::string_view, 2> kAutomatic{"ON", "OFF"};
    // The direction list, by directionIndex (K25).
    static constexpr std::array<std::string_view, 2> kDirections{"   CW", "   CCW"};
    // NEXT refuses a torque that is not a whole number. By language.
    static constexpr std::array<std::string_view, 2> kTorqueError{
        "Torque Data Error !!!!\r\nPlease enter the torque as a whole number.",
        "\u30c8\u30eb\u30af \u30c7\u30fc\u30bf \u30a8\u30e9\u30fc !!!!\r\n\u30c8\u30eb\u30af\u3092\u6574\u6570\u3067"
        "\u5165\u529b\u3057\u3066\u304f\u3060\u3055\u3044\u3002"};

    // K22 combines the source and Automatic: 2 * b + 1 when Automatic is ON.
    static int originCode(int sourceIndex, int automaticIndex);
    // The source a code selects; nullopt for a code beyond 0..9.
    static std::optional<int> sourceOfCode(int code);

    // The caption file's lines, in order.
    enum Caption { SourceLabel, AutomaticLabel, DirectionLabel, TorqueLabel, kCaptionCount };

    // Each part's revision grows when the logic changes it; a click always
    // counts (the view's radios are not exclusive: the logic decides).
    struct Controls {
        std::array<std::string, kCaptionCount> labels;
        std::uint32_t labelsRevision = 0;
        int source = 0;
        int automatic = 0;
        std::uint32_t radiosRevision = 0;
        std::vector<std::string> directionItems;
        int direction = 0;
        std::uint32_t directionRevision = 0;
        std::string torqueText;
        std::uint32_t torqueRevision = 0;
    };

    explicit OriginSearchPage(AppContext& ctx);

    void onOpened();
    void onSourceClicked(int index);
    void onAutomaticClicked(int index);
    void onDirectionSelected(int index);
    // Operator typing (textEdited), UTF-8.
    void onTorqueEdited(std::string text);
    // Writes, saves, restarts and waits about 1.8 s on the calling thread.
    void onNext();
    // Back to the resolution page.
    void onBack();
    // Cancel and Esc end the wizard without writing.
    void onCancel();
    void onEscape() { onCancel(); }
    void tick();

    const Controls& controls() const { return controls_; }
    bool isOpen() const { return open_; }

private:
    void readReplies();
    void showAnswers();
    void clearAnswers();

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    Controls controls_;
    bool open_ = false;
    bool everOpened_ = false;
    int ticksSinceFirstOpening_ = 0;
    bool captionsLoaded_ = false;
    WizardQuery query_;
    int answers_ = 0;
    std::optional<int> codeRead_;
    std::optional<int> directionRead_;
    std::optional<std::int32_t> torqueRead_;
};

} // namespace servotrim
