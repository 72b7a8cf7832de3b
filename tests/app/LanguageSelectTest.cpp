// SPDX-License-Identifier: Apache-2.0
#include "app/LanguageSelect.h"
#include "app/AppState.h"
#include "app/SettingsFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace servotrim::testing {
namespace {

// Only 0 selects English; 2 stands for any other stored value and shows as Japanese. Opening must
// leave languageChanged unset, or closing the dialog without a choice would end the program.
TEST(LanguageSelect, OpeningShowsTheLanguageInUseAndTheTexts)
{
    struct Case {
        int language;
        bool english;
    };
    for (const auto c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.language);
        AppState state;
        state.settings.language = c.language;
        LanguageSelect dialog(state.settings, state.coordination);
        dialog.onOpened();
        EXPECT_EQ(dialog.englishOn(), c.english);
        EXPECT_EQ(dialog.japaneseOn(), !c.english);
        EXPECT_EQ(dialog.groupTitle(), "Select Language");
        EXPECT_EQ(dialog.hintText(), "Please select the language and restart the program.");
        EXPECT_FALSE(state.coordination.languageChanged);
    }
}

struct ChoiceCase {
    const char* name;
    int startLanguage;
    std::string choices; // E English, J Japanese, in the order clicked
    int language;
    // What takeLanguageChange must return once the dialog has closed.
    bool exits;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The dialog closes by OK or Escape alike (neither undoes a choice); then the
// main window applies the rule and, on exit, saves the settings.
TEST_P(LanguageChoice, RestartsOnlyAfterAChangeAndSavesTheChoice)
{
    const auto& c = GetParam();
    TempDir dir;
    // Brings the set/ folder into being before writeSettings runs on this data folder.
    dir.write("set/.keep", "");
    ScriptedUi ui;
    AppState state;
    state.settings.language = c.startLanguage;
    LanguageSelect dialog(state.settings, state.coordination);
    dialog.onOpened();
    for (const char choice : c.choices) {
        if (choice == 'E') {
            dialog.onEnglishChosen();
        } else {
            dialog.onJapaneseChosen();
        }
    }
    EXPECT_EQ(dialog.englishOn(), c.language == 0);
    EXPECT_EQ(dialog.japaneseOn(), c.language != 0);

    // Returns the flag and clears it in one step, so a change is acted on once; the next line
    // checks the clearing.
    EXPECT_EQ(takeLanguageChange(state.coordination), c.exits);
    EXPECT_FALSE(state.coordination.languageChanged);
    EXPECT_EQ(state.settings.language, c.language);

    ASSERT_TRUE(writeSettings(state.settings, DataFolder(dir.path()), ui));
    const auto saved = dir.read(kSettingsFileName);
    // The language is the last line of the file. The search starts before the final newline and
    // finds the one that ends the previous line: in "5\n1\n" it starts at index 2, finds index 1,
    // and the text from index 2 is "1\n".
    EXPECT_EQ(saved.substr(saved.rfind('\n', saved.size() - 2) + 1), std::to_string(c.language) + "\n");
}

// The flag records that a change happened, not a difference from the start: "JE" from 0 ends at 0
// and still exits. Choosing the language already stored sets nothing, but J on a stored 2 writes 1
// and counts as a change.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageChoice,
                         ::testing::Values(ChoiceCase{"EnglishKept", 0, "E", 0, false},
                                           ChoiceCase{"JapaneseKept", 1, "J", 1, false},
                                           ChoiceCase{"NothingChosen", 1, "", 1, false},
                                           ChoiceCase{"ToJapanese", 0, "J", 1, true},
                                           ChoiceCase{"ToEnglish", 1, "E", 0, true},
                                           ChoiceCase{"JapaneseThenBackToEnglish", 0, "JE", 0, true},
                                           ChoiceCase{"OtherJapaneseValueNormalised", 2, "J", 1, true}),
                         rowName);

// The values 2 and -1 show that the choice is a comparison with 0 and not an index into the pair,
// which would go out of range for them.
TEST(PairedText, EnglishOnlyForLanguageZero)
{
    struct Case {
        int language;
        std::string_view pulse;
        std::string_view resolution;
    };
    for (const auto& c : {Case{0, "Input Pulse Type", "Resoultion"}, Case{1, "入力パルス　タイプ", "分解能"},
                          Case{2, "入力パルス　タイプ", "分解能"}, Case{-1, "入力パルス　タイプ", "分解能"}}) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(pairedText(kInputPulseTypePair, c.language), c.pulse);
        EXPECT_EQ(pairedText(kResolutionPair, c.language), c.resolution);
    }
}

} // namespace
} // namespace servotrim::testing
