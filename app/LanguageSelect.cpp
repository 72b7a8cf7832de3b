// SPDX-License-Identifier: Apache-2.0
#include "app/LanguageSelect.h"

#include <utility>

namespace servotrim {

namespace {

constexpr int kEnglish = 0;
constexpr int kJapanese = 1;

} // namespace

void LanguageSelect::onOpened()
{
    // Any nonzero language runs in Japanese, so its button is the one shown on.
    englishOn_ = settings_.language == kEnglish;
    japaneseOn_ = !englishOn_;
    groupTitle_ = kGroupTitle;
    hintText_ = kHint;
}

void LanguageSelect::onEnglishChosen() { choose(kEnglish); }

void LanguageSelect::onJapaneseChosen() { choose(kJapanese); }

void LanguageSelect::choose(int language)
{
    // languageChanged is never cleared here: going back to the language in use
    // still restarts, and the settings file then holds that language.
    if (settings_.language != language)
        coordination_.languageChanged = true;
    settings_.language = language;
    englishOn_ = language == kEnglish;
    japaneseOn_ = !englishOn_;
}

bool takeLanguageChange(PageCoordination& coordination) { return std::exchange(coordination.languageChanged, false); }

std::string_view pairedText(const TextPair& pair, int language)
{
    return language == kEnglish ? pair.english : pair.japanese;
}

} // namespace servotrim
