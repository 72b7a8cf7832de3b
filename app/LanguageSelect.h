// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/PageCoordination.h"
#include "app/Rgb.h"
#include "app/SettingsValues.h"

#include <string>
#include <string_view>

namespace servotrim {

// Logic of the "LanguageSelect" dialog. A choice applies to the settings at once;
// it takes effect after a restart, which takeLanguageChange() tells of.
class LanguageSelect {
public:
    using Colour = Rgb;

    static constexpr std::string_view kTitle = "LanguageSelect";
    static constexpr std::string_view kGroupTitle = "Select Language";
    static constexpr std::string_view kEnglishCaption = "English";
    static constexpr std::string_view kJapaneseCaption = "Japanese";
    static constexpr std::string_view kHint = "Please select the language and restart the program.";
    static constexpr std::string_view kOkCaption = "OK";
    static constexpr Colour kHintColour{200, 0, 255};

    LanguageSelect(SettingsValues& settings, PageCoordination& coordination)
        : settings_(settings), coordination_(coordination)
    {
    }

    void onOpened();
    void onEnglishChosen();
    void onJapaneseChosen();

    bool englishOn() const { return englishOn_; }
    bool japaneseOn() const { return japaneseOn_; }
    const std::string& groupTitle() const { return groupTitle_; }
    const std::string& hintText() const { return hintText_; }

private:
    void choose(int language);

    SettingsValues& settings_;
    PageCoordination& coordination_;
    bool englishOn_ = false;
    bool japaneseOn_ = false;
    std::string groupTitle_;
    std::string hintText_;
};

// Called by the main window once the dialog has closed (OK or Escape alike):
// true when the language changed, and the run must end so the next start
// shows it.
bool takeLanguageChange(PageCoordination& coordination);

// A text the program carries in both languages rather than in a caption file.
struct TextPair {
    std::string_view english;
    std::string_view japanese;
};

inline constexpr TextPair kInputPulseTypePair{"Input Pulse Type", "入力パルス　タイプ"};
inline constexpr TextPair kResolutionPair{"Resoultion", "分解能"};

// The half of pair to show: English for language 0, Japanese for any other value.
std::string_view pairedText(const TextPair& pair, int language);

} // namespace servotrim
