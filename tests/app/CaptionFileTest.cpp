// SPDX-License-Identifier: Apache-2.0
#include "app/CaptionFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace servotrim::testing {
namespace {

// Checks loadCaptions on files written to a temporary folder: which file a language selects, what
// comes back when the file is missing, short, too long or oddly ended, and which messages appear.
// The fixture gives each test a fresh folder and a ScriptedUi that collects the messages. PageCase
// rows drive the tests on whole pages, with lines as the number of captions a page has, and
// LineCase rows drive those on cutting the file into lines.
struct PageCase {
    const char* name;
    CaptionPage page;
    const char* englishFile;
    const char* japaneseFile;
    const char* openError;
    const char* readError;
    std::size_t lines;
    const char* firstBuiltIn;
};

// GoogleTest finds this by overload and names the row in failure output; otherwise it would dump
// the struct's bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// MissingFileKeepsTheBuiltInTexts compares lines and firstBuiltIn with builtInCaptions, so a
// change to a page's built-in captions may need a change here. Spaces count too, as in "Repeat :
// ".
const PageCase kPages[] = {
    {"Infomation", CaptionPage::MotorInformation, "set/InfomationDoc.txt", "set/JInfomationDoc.txt",
     "InfomationFile Open Error", "InfomationFile Read Error", 11, "Select Baudrate and COM Port"},
    {"Command", CaptionPage::Command, "set/CommandDoc.txt", "set/JCommandDoc.txt", "CommandFile Open Error",
     "CommandFile Read Error", 5, "Command Line"},
    {"GraphTool", CaptionPage::Graph, "set/GraphToolDoc.txt", "set/JGraphToolDoc.txt", "GraphToolFile Open Error",
     "GraphToolFile Read Error", 8, "Plot OFF/ON"},
    {"OriginSet", CaptionPage::OriginSearch, "set/OriginSetDoc.txt", "set/JOriginSetDoc.txt",
     "OriginSetFile Open Error", "OriginSetFile Read Error", 4, "Origin Source"},
    {"MotionData", CaptionPage::MotionData, "set/MotionDataDoc.txt", "set/JMotionDataDoc.txt",
     "MotionDataFile Open Error", "MotionDataFile Read Error", 8, "Repeat : "},
    {"TypeChange", CaptionPage::TypeChange, "set/TypeChangeDoc.txt", "set/JTypeChangeDoc.txt",
     "TypeChangeFile Open Error", "TypeChangeFile Read Error", 9, "Please Select  Control Type"},
};

// numbered("E", 3) gives E1, E2, E3. No two lines are alike, so a skipped or swapped line shows up
// in the comparison.
std::vector<std::string> numbered(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= count; ++i)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

// Ends the last line with a line feed as well; without it the reader would take off that line's
// last character.
std::string fileOf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

class CaptionFileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so dir has to stay declared above it.
    DataFolder folder{dir.path()};
    ScriptedUi ui;
};

class CaptionLanguage : public CaptionFileTest, public ::testing::WithParamInterface<std::tuple<PageCase, int>> {};

TEST_P(CaptionLanguage, ReadsTheFileOfTheLanguage)
{
    const auto& [page, language] = GetParam();
    dir.write(page.englishFile, fileOf(numbered("E", page.lines)));
    dir.write(page.japaneseFile, fileOf(numbered("J", page.lines)));
    // Both files exist and differ in their letter, so a wrong choice is visible. Language 0
    // expects the English file; 1 and 2 both expect the Japanese one.
    EXPECT_EQ(loadCaptions(page.page, language, folder, ui), numbered(language == 0 ? "E" : "J", page.lines));
    EXPECT_TRUE(ui.messages.empty());
}

// Six pages times three languages make 18 tests, with names such as CommandLanguage2.
INSTANTIATE_TEST_SUITE_P(Pages, CaptionLanguage,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(0, 1, 2)),
                         [](const auto& tc) {
                             return std::string(std::get<0>(tc.param).name) + "Language" +
                                    std::to_string(std::get<1>(tc.param));
                         });

class CaptionPages : public CaptionFileTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(CaptionPages, MissingFileKeepsTheBuiltInTexts)
{
    const auto& page = GetParam();
    const auto captions = loadCaptions(page.page, 0, folder, ui);
    EXPECT_EQ(captions, builtInCaptions(page.page));
    // An assertion that ends the test, because front() on an empty vector is undefined.
    ASSERT_EQ(captions.size(), page.lines);
    EXPECT_EQ(captions.front(), page.firstBuiltIn);
    EXPECT_EQ(ui.messages, std::vector<std::string>{page.openError});
}

TEST_P(CaptionPages, ShortFileSetsTheLinesItHasAndReports)
{
    const auto& page = GetParam();
    dir.write(page.japaneseFile, fileOf(numbered("J", page.lines - 1)));
    auto expected = numbered("J", page.lines - 1);
    // For Command, with 5 captions, J1 to J4 come from the file and the fifth stays built in: the
    // read error does not throw away the lines already read.
    expected.push_back(builtInCaptions(page.page).back());
    EXPECT_EQ(loadCaptions(page.page, 1, folder, ui), expected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{page.readError});
}

TEST_P(CaptionPages, ExtraLinesAreIgnored)
{
    const auto& page = GetParam();
    dir.write(page.englishFile, fileOf(numbered("E", page.lines + 3)));
    EXPECT_EQ(loadCaptions(page.page, 0, folder, ui), numbered("E", page.lines));
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, CaptionPages, ::testing::ValuesIn(kPages), rowName);

std::string repeat(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> captions; // the four origin page captions
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CaptionLines : public CaptionFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CaptionLines, ReadsLinesLikeTheOldLineBuffer)
{
    dir.write("set/OriginSetDoc.txt", GetParam().content);
    EXPECT_EQ(loadCaptions(CaptionPage::OriginSearch, 0, folder, ui), GetParam().captions);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

const std::string kA = "\xE3\x81\x82"; // あ, three bytes in UTF-8

// The expected texts follow one rule: a piece takes whole characters up to 99 bytes, line feed
// counted, and then loses its last character, whatever that is. 150 letters give 99 less one, so
// 98, then the other 51 with their line feed. With "a" and 40 three-byte characters, 1 + 32 * 3 =
// 97 bytes fit, one character goes and 31 stay; the remaining 8 fill the next caption. A split
// uses up a caption, so those files have only three lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionLines,
    ::testing::Values(
        LineCase{"LastLineWithoutLineEndLosesItsLastCharacter", "a\nb\nc\nTorque", {"a", "b", "c", "Torqu"}},
        LineCase{"CrLfLines", "a\r\nb\r\nc\r\nd\r\n", {"a", "b", "c", "d"}},
        LineCase{"LoneCrStays", "a\rb\nb\nc\nd\r", {"a\rb", "b", "c", "d"}},
        LineCase{"EmptyLineIsAnEmptyCaption", "a\n\nc\nd\n", {"a", "", "c", "d"}},
        LineCase{
            "NinetyEightCharactersFit", std::string(98, 'x') + "\nb\nc\nd\n", {std::string(98, 'x'), "b", "c", "d"}},
        LineCase{"CrDoesNotCountTowardsTheBuffer",
                 std::string(98, 'x') + "\r\nb\r\nc\r\nd\r\n",
                 {std::string(98, 'x'), "b", "c", "d"}},
        LineCase{"OverLongLineSplitIntoTheNextCaption",
                 std::string(150, 'a') + "\nb\nc\n",
                 {std::string(98, 'a'), std::string(51, 'a'), "b", "c"}},
        LineCase{"NinetyNineCharactersLeaveAnEmptyRest",
                 std::string(99, 'x') + "\nb\nc\n",
                 {std::string(98, 'x'), "", "b", "c"}},
        LineCase{"SplitOnACharacterBoundary", repeat(kA, 40) + "\nb\nc\n", {repeat(kA, 32), repeat(kA, 7), "b", "c"}},
        LineCase{"SplitNeverCutsACharacter",
                 "a" + repeat(kA, 40) + "\nb\nc\n",
                 {"a" + repeat(kA, 31), repeat(kA, 8), "b", "c"}},
        LineCase{"LastCharacterRemovedWhole", "a\nb\nc\n" + repeat(kA, 2), {"a", "b", "c", kA}},
        LineCase{"JapaneseLines", "原点\n自動\n方向\nトルク\n", {"原点", "自動", "方向", "トルク"}}),
    rowName);

TEST_F(CaptionFileTest, FolderInPlaceOfTheFileIsAnOpenError)
{
    // On Linux a directory can be opened for reading and fails only at the first read. The test
    // still wants the open message, not the read one.
    std::filesystem::create_directories(dir.path() / "set/CommandDoc.txt");
    EXPECT_EQ(loadCaptions(CaptionPage::Command, 0, folder, ui), builtInCaptions(CaptionPage::Command));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"CommandFile Open Error"});
}

} // namespace
} // namespace servotrim::testing
