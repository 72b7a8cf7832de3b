// SPDX-License-Identifier: Apache-2.0
#include "app/CaptionFile.h"
#include "app/SettingsFile.h"
#include "link/base/NarrowText.h"
#include "link/base/ParseNumber.h"
#include "pages/parameters/ParameterCatalogue.h"
#include "pages/wizard/ControlTypePage.h"
#include "tests/support/CaseName.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace servotrim::testing {
namespace {

// The files installed beside the program, checked in the source tree.
const DataFolder kData{SERVOTRIM_DATA_DIR};

// Runs once for each caption page against the delivered files in kData. The English file has to
// repeat the captions built into the program, so changing one means changing the other.
class DeliveredCaptions : public ::testing::TestWithParam<CaptionPage> {};

TEST_P(DeliveredCaptions, EnglishFileRepeatsTheBuiltInTexts)
{
    ScriptedUi ui;
    EXPECT_EQ(loadCaptions(GetParam(), 0, kData, ui), builtInCaptions(GetParam()));
    // loadCaptions falls back to the built-in texts, so the comparison above would pass even with
    // no file at all. The empty message list shows that the file was really read.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_P(DeliveredCaptions, JapaneseFileIsCompleteUtf8)
{
    ScriptedUi ui;
    const auto captions = loadCaptions(GetParam(), 1, kData, ui);
    EXPECT_TRUE(ui.messages.empty());
    const auto english = builtInCaptions(GetParam());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_FALSE(captions[i].empty());
        // A caption equal to the English one is a line left untranslated or a built-in text used
        // as a fallback.
        EXPECT_NE(captions[i], english[i]);
        // Relies on utf8ToU32 putting U+FFFD where the bytes are not valid UTF-8.
        EXPECT_EQ(utf8ToU32(captions[i]).find(U'\uFFFD'), std::u32string::npos);
    }
}

TEST_P(DeliveredCaptions, EveryLineFitsTheLineBufferAndIsEnded)
{
    for (const auto& file : captionTable(GetParam()).files) {
        SCOPED_TRACE(file);
        const auto content = readFile(kData.file(file));
        // Ends the test for an empty file, because back() on an empty string is undefined.
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.back(), '\n');
        EXPECT_EQ(content.find('\r'), std::string::npos);
        std::size_t start = 0;
        std::size_t lines = 0;
        // Measures from start to the next line feed, then moves start past it: "ab\nc\n" gives
        // lengths 2 and 1 and a count of 2. Text after the last line feed would go unmeasured,
        // which is why the file has to end with one.
        for (auto end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
            // 98 bytes and the line feed fill one piece of the caption reader. A longer line would
            // run on into the next caption and shift all that follow.
            EXPECT_LE(end - start, 98U) << content.substr(start, end - start);
            start = end + 1;
            ++lines;
        }
        // An exact count, because loadCaptions ignores extra lines without a message.
        EXPECT_EQ(lines, captionTable(GetParam()).builtIn.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, DeliveredCaptions,
                         ::testing::Values(CaptionPage::MotorInformation, CaptionPage::Command, CaptionPage::Graph,
                                           CaptionPage::OriginSearch, CaptionPage::MotionData, CaptionPage::TypeChange),
                         [](const auto& tc) { return caseName(captionTable(tc.param).files[0]); });

// The seven parameter description documents, in both languages.
class DeliveredParameterDocs : public ::testing::TestWithParam<int> {
protected:
    // One document for each group, then the one shared by the rest, which makes kGroupCount + 1
    // names. Language 0 takes the first file of each pair, any other value the second.
    static std::vector<std::string> files(int language)
    {
        const auto index = static_cast<std::size_t>(language == 0 ? 0 : 1);
        std::vector<std::string> names;
        names.reserve(ParameterCatalogue::kGroupCount + 1);
        for (int g = 0; g < ParameterCatalogue::kGroupCount; ++g)
            names.emplace_back(ParameterCatalogue::group(g).files[index]);
        names.emplace_back(ParameterCatalogue::kOtherDocFiles[index]);
        return names;
    }

    // A text that itself contains U+FFFD counts as invalid too.
    static bool validUtf8(const std::string& text) { return utf8ToU32(text).find(U'\uFFFD') == std::u32string::npos; }
};

TEST_P(DeliveredParameterDocs, LoadWithoutMessagesAndTitleEachSlotWithItsParameter)
{
    ScriptedUi ui;
    ParameterCatalogue catalogue;
    catalogue.loadDocuments(GetParam(), kData, ui);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(catalogue.loaded());
    for (int g = 0; g < ParameterCatalogue::kGroupCount; ++g) {
        // The upper bound is inclusive: a group has slotCount parameter slots and also slot 0,
        // which has a title and a body but no parameter number to check.
        for (int k = 0; k <= ParameterCatalogue::group(g).slotCount; ++k) {
            const auto& entry = catalogue.entry(g, k);
            SCOPED_TRACE(entry.title);
            EXPECT_FALSE(entry.title.empty());
            EXPECT_FALSE(entry.body.empty());
            EXPECT_TRUE(validUtf8(entry.title) && validUtf8(entry.body));
            if (k == 0)
                continue;
            const std::string number = "K" + std::to_string(ParameterCatalogue::parameterNumber(g, k));
            // The title is the bare number or the number, a space and more text. The space
            // matters: without it a slot for K5 would accept a title that starts with K50.
            EXPECT_TRUE(entry.title == number || entry.title.rfind(number + " ", 0) == 0);
        }
    }
    for (int i = 0; i < ParameterCatalogue::kCaptionCount; ++i) {
        // The flat index becomes two numbers that start at 1, six captions to each first number: i
        // = 7 asks for caption(2, 2) and is compared with built-in caption 7.
        const std::string& caption = catalogue.caption(i / 6 + 1, i % 6 + 1);
        if (GetParam() == 0) {
            EXPECT_EQ(caption, ParameterCatalogue::builtInCaptions()[static_cast<std::size_t>(i)]);
        } else {
            // In Japanese the caption must be present and differ from the built-in text, so a
            // fallback to the built-in one fails here.
            EXPECT_FALSE(caption.empty());
            EXPECT_NE(caption, ParameterCatalogue::builtInCaptions()[static_cast<std::size_t>(i)]);
            EXPECT_TRUE(validUtf8(caption)) << caption;
        }
    }
    EXPECT_FALSE(catalogue.note().empty());
}

TEST_P(DeliveredParameterDocs, EveryLineFitsTheLineBufferAndIsEnded)
{
    for (const auto& file : files(GetParam())) {
        SCOPED_TRACE(file);
        const auto content = readFile(kData.file(file));
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.back(), '\n');
        EXPECT_EQ(content.find('\r'), std::string::npos);
        std::size_t start = 0;
        for (auto end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
            // The limit is in bytes and leaves out the line feed. A kana or common kanji takes
            // three bytes in UTF-8, so a Japanese line reaches it with about 340 characters.
            EXPECT_LE(end - start, 1022U) << content.substr(start, end - start);
            start = end + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DeliveredParameterDocs, ::testing::Values(0, 1), [](const auto& tc) {
    return tc.param == 0 ? std::string("English") : std::string("Japanese");
});

TEST(DeliveredParameterHelp, JapaneseHelpIsATranslation)
{
    ScriptedUi ui;
    ParameterCatalogue english;
    ParameterCatalogue japanese;
    english.loadDocuments(0, kData, ui);
    japanese.loadDocuments(1, kData, ui);
    // Both loads report to the same ui, so one check covers both languages. It ends the test,
    // since comparing documents that did not load would say nothing.
    ASSERT_TRUE(ui.messages.empty());
    for (int g = 0; g < ParameterCatalogue::kGroupCount; ++g) {
        for (int k = 0; k <= ParameterCatalogue::group(g).slotCount; ++k) {
            SCOPED_TRACE(english.entry(g, k).title);
            EXPECT_NE(english.entry(g, k).body, japanese.entry(g, k).body);
            // Real help in one language is real help in the other.
            if (k > 0) {
                // A title without a space is the bare parameter number, with no help behind it.
                // Both languages have to agree on which slots those are.
                EXPECT_EQ(english.entry(g, k).title.find(' ') == std::string::npos,
                          japanese.entry(g, k).title.find(' ') == std::string::npos);
            }
        }
    }
}

class DeliveredParameterFiles : public ::testing::TestWithParam<std::string_view> {};

// The type change sends each line as it is, after the new K91 and before the
// save: a line must be one whole parameter write that leaves the new type and
// the program's own link options alone.
TEST_P(DeliveredParameterFiles, EveryLineIsOneParameterWriteOtherThanTypeAndLink)
{
    const auto content = readFile(kData.file(GetParam()));
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
    EXPECT_EQ(content.find('\r'), std::string::npos);
    // Parameter numbers seen so far in this file; insert reports false for a repeat, so a file
    // that writes one parameter twice fails.
    std::set<int> written;
    std::size_t start = 0;
    for (auto end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        SCOPED_TRACE(line);
        // Sent whole: shorter than one piece of the file reader, line feed counted.
        EXPECT_LT(line.size() + 1, ControlTypePage::kPieceChars);
        // In "K35.1=100" dot is 3, so the number is the 2 characters from position 1, and the
        // value starts at dot + 3 = 6, just after ".1=".
        const auto dot = line.find(".1=");
        ASSERT_TRUE(line.size() > 1 && line[0] == 'K' && dot != std::string::npos);
        const auto number = parseDecimalLine(line.substr(1, dot - 1));
        // number is tested before it is read, and the assertion ends the test because the checks
        // below read it again.
        ASSERT_TRUE(number && *number >= 1 && *number <= 99);
        EXPECT_TRUE(parseDecimalLine(line.substr(dot + 3)));
        EXPECT_NE(*number, 91);
        EXPECT_NE(*number, 66);
        EXPECT_TRUE(written.insert(*number).second);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, DeliveredParameterFiles, ::testing::ValuesIn(ControlTypePage::kParameterFiles),
                         [](const auto& tc) { return caseName(tc.param); });

TEST(DeliveredSettings, FreshInstallStartsInEnglishWithDefaults)
{
    ScriptedUi ui;
    AppState state;
    readSettings(state.settings, kData, ui);
    EXPECT_TRUE(ui.messages.empty());
    // The checks on messages and language would not notice another changed default, so the whole
    // file is compared byte for byte.
    EXPECT_EQ(readFile(kData.file(kSettingsFileName)), "0\n0\n0\n0\n400\n2000\n20\n1\n1\n25\n2\n4\n6\n8\n0\n");
    EXPECT_EQ(state.settings.language, 0);
}

TEST(DeliveredSettings, AccessCodesFileHoldsBothCodes)
{
    // One code on each line, in the order in which tq8sim's help names the same two values as
    // defaults: unlock code, then second code.
    EXPECT_EQ(readFile(kData.file("set/AccessCodes.set")), "6049\n358\n");
}

} // namespace
} // namespace servotrim::testing
