// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/ParameterList.h"
#include "tests/pages/parameters/ParameterDocs.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <map>
#include <vector>

namespace servotrim::testing {
namespace {

using Catalogue = ParameterCatalogue;
using Kind = ParameterList::ItemKind;
using Events = std::vector<std::string>;

// Exact message text that the refused applies compare against, whether the field or the choice was
// at fault.
const std::string kNotUsed = "Data Error / Not Used Error";

// The full parameter list on the Parameter tab, with the documents of the
// test (titles "E-K<n>") loaded.
class List : public PageFixture {
protected:
    // Documents are only written here. A test that wants the "E-" titles still has to run
    // loadDocuments(), and one that stays without them sees plain names and numbers.
    void SetUp() override
    {
        openPort();
        writeParameterDocs(dir, 0, "E-");
        settings.language = 0;
        // A starting value; open() sets the motor type again from its argument.
        connection.motorType = MotorType::Direct;
    }

    // The 40 ticks before the documents load, on another tab.
    void loadDocuments()
    {
        // With the Parameter tab inactive the list stays closed during these ticks, so counting up
        // to the load neither rebuilds the tree nor sends queries.
        coordination.activePage = Tab::Information;
        ticks(list, ParameterList::kDocumentLoadTicks);
        // A failed ASSERT leaves just this helper, not the calling test, so a failure here is
        // followed by further ones in the test body.
        ASSERT_TRUE(list.docsLoaded());
    }

    // Enters the tab as the host does and lets the list rebuild; the transcript starts after.
    void open(int motorType = 2)
    {
        // The motor type has to be set before the tick, because that tick builds the tree and the
        // type decides which groups and parameters it holds.
        connection.motorType = motorTypeFromNumber(motorType);
        coordination.activePage = Tab::Parameter;
        list.show();
        list.tick();
        // Drops the flush and the waits of the rebuild, so a test can compare the whole transcript
        // with its own traffic.
        transcript.clear();
    }

    // Loading first means the tree is built with the document titles.
    // DocumentsLoadedAfterTheFirstBuildRelabelTheTree covers the opposite order.
    void loadAndOpen(int motorType = 2)
    {
        loadDocuments();
        open(motorType);
    }

    // The operator picks parameter n in the tree (its query goes out on the
    // tick), then moves the focus on to the value field.
    void choose(int n)
    {
        // An index into the flat tree, negative when the current motor type does not show the
        // parameter. A test must therefore pass a type to loadAndOpen() that includes its
        // parameter.
        const int item = list.parameterItem(n);
        ASSERT_GE(item, 0) << "K" << n;
        list.setHighlight(item);
        list.tick();
        // Taking the mark away keeps the parameter chosen but ends the query on each tick. Left in
        // place, it would empty the value field and add "K<n>" to the transcript on every later
        // tick.
        list.setHighlight(-1);
        transcript.clear();
    }

    // The motor's line, taken on the next tick.
    void answer(const std::string& line)
    {
        // The line is queued before the tick, and one tick takes one line, so a single answer() is
        // fully handled on return provided nothing else was waiting.
        reply(line);
        list.tick();
    }

    // Replaces the whole field text, as an edit event would. Nothing is checked or sent until
    // onApply().
    void type(const std::string& text) { list.onValueEdited(text); }

    const ParameterList::Controls& c() const { return list.controls(); }

    // Returns box numbers counted from 1, as onFlagToggled() takes them, while the flags array
    // counts from 0.
    std::vector<int> visibleBoxes() const
    {
        std::vector<int> boxes;
        for (int j = 0; j < ParameterList::kFlagBoxCount; ++j) {
            if (c().flags[static_cast<std::size_t>(j)].visible)
                boxes.push_back(j + 1);
        }
        return boxes;
    }

    // A box counts when it is both visible and checked, so a tick left on a hidden box does not
    // show up in the result.
    std::vector<int> checkedBoxes() const
    {
        std::vector<int> boxes;
        for (int j = 0; j < ParameterList::kFlagBoxCount; ++j) {
            const auto& box = c().flags[static_cast<std::size_t>(j)];
            if (box.visible && box.checked)
                boxes.push_back(j + 1);
        }
        return boxes;
    }

    // Declared in the derived class, so the inherited ctx is complete before the list is built
    // from it.
    ParameterList list{ctx};
};

TEST_F(List, DocumentsLoadOnTheFortiethTickWhateverTheTab)
{
    // One missing file gives the load something to report: the message proves when the reading
    // happens, and docsLoaded() must still turn true despite the failure.
    std::filesystem::remove(dir.path() / Catalogue::group(Catalogue::Motion).files[0]);
    coordination.activePage = Tab::Command;
    // Stops one tick short of the limit, so the single tick() below is the one that loads.
    ticks(list, ParameterList::kDocumentLoadTicks - 1);
    EXPECT_FALSE(list.docsLoaded());
    EXPECT_TRUE(ui.messages.empty());
    list.tick();
    EXPECT_TRUE(list.docsLoaded());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"MotionParameterDoc.txt Read Error"});
    // The load happens once. If it were repeated, the missing file would add further messages
    // during these ticks.
    ticks(list, 100);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(transcript.events().empty());
}

TEST_F(List, RebuildFlushesWaitsAndEmptiesTheTexts)
{
    loadDocuments();
    coordination.activePage = Tab::Parameter;
    coordination.parameterView = ParameterView::List;
    list.requestRebuild();
    // The line is waiting before the rebuild starts, so the flush has input to drop; the value
    // field must come out empty and not show 5.
    reply("K15.1=5\r");
    list.tick();
    // One flush, then three waits of 25 ms, 75 ms in all, and no query, since nothing is chosen
    // after a rebuild.
    EXPECT_EQ(transcript.events(), (Events{"flush", "wait 25", "wait 25", "wait 25"}));
    EXPECT_FALSE(list.rebuildPending());
    EXPECT_EQ(c().title, "");
    EXPECT_EQ(c().description, "");
    EXPECT_EQ(c().value, "");
    EXPECT_EQ(c().note, "");
    EXPECT_FALSE(c().valueEnabled);
    EXPECT_EQ(visibleBoxes(), std::vector<int>{});
    // Guards the tree[0] accesses below, which would be undefined on an empty tree.
    ASSERT_FALSE(c().tree.empty());
    EXPECT_EQ(c().tree[0].text, "Parameter List");
    EXPECT_TRUE(c().tree[0].expanded);
    // The root opens expanded while the groups start collapsed, so the operator first sees the
    // group headings.
    for (const auto& item : c().tree) {
        if (item.kind == Kind::Group) {
            EXPECT_FALSE(item.expanded) << item.text;
        }
    }

    // Only a new request rebuilds.
    transcript.clear();
    ticks(list, 5);
    EXPECT_TRUE(transcript.events().empty());
}

// The parameter is the motor type number that open() converts, not the MotorType value itself.
class TreeOfType : public List, public ::testing::WithParamInterface<int> {};

TEST_P(TreeOfType, HoldsTheShownParametersUnderTheirGroups)
{
    const int type = GetParam();
    loadAndOpen(type);
    const auto& tree = c().tree;
    for (int g = 0; g < Catalogue::kGroupCount; ++g) {
        SCOPED_TRACE(Catalogue::group(g).name);
        const int groupIndex = list.groupItem(g);
        // Motion and Io are expected for every type, even with no parameter to show. The other
        // groups appear when at least one of their parameters is shown for the type.
        const bool created = g == Catalogue::Motion || g == Catalogue::Io || Catalogue::shownCount(g, type) > 0;
        ASSERT_EQ(groupIndex >= 0, created);
        // A group that was not created has the index -1, which the casts below would turn into a
        // huge subscript.
        if (!created)
            continue;
        EXPECT_EQ(tree[static_cast<std::size_t>(groupIndex)].parent, 0);
        EXPECT_EQ(tree[static_cast<std::size_t>(groupIndex)].text, entryTitle("E-", g, 0));
        // Collected in slot order and compared as a vector, so the test checks the order of the
        // children as well as their presence. Slot 0 is the heading and is left out.
        std::vector<std::string> expected;
        for (int k = 1; k <= Catalogue::group(g).slotCount; ++k) {
            if (Catalogue::shown(g, k, type))
                expected.push_back(entryTitle("E-", g, k));
        }
        // The tree is a flat list whose items name their parent by index, so children are found by
        // scanning all of it.
        std::vector<std::string> children;
        for (const auto& item : tree) {
            if (item.parent == groupIndex)
                children.push_back(item.text);
        }
        EXPECT_EQ(children, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TreeOfType, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& tc) { return "Type" + std::to_string(tc.param); });

TEST_F(List, PulseTypeHasNoInterfaceOrOriginAndFourMotionParameters)
{
    loadAndOpen(0);
    EXPECT_EQ(list.groupItem(Catalogue::Interface), -1);
    EXPECT_EQ(list.groupItem(Catalogue::Origin), -1);
    list.setHighlight(list.groupItem(Catalogue::Motion));
    list.tick();
    // The number counts the parameters shown for this motor type, not the slots of the group.
    EXPECT_EQ(c().description, "[ 4 ] Parameter.");
    EXPECT_EQ(c().title, "E-Motion");
    EXPECT_EQ(list.currentParameter(), 0);
    // Highlighting a group sends nothing; queries belong to parameters.
    EXPECT_TRUE(transcript.events().empty());
}

TEST_F(List, RootAndGroupsResetTheChoice)
{
    loadAndOpen(3);
    // Gives the group highlight a real choice to reset, and fills the note that must be empty
    // afterwards.
    choose(15);
    ASSERT_EQ(list.currentParameter(), 15);
    list.setHighlight(list.groupItem(Catalogue::Other));
    list.tick();
    EXPECT_EQ(c().description, "[ 12 ] Parameter.");
    EXPECT_EQ(c().title, "E-Other");
    EXPECT_EQ(c().note, "");
    EXPECT_EQ(list.currentParameter(), 0);

    // Parameter 0 means that nothing is chosen. The root leads there too, but replaces just the
    // description.
    list.setHighlight(list.rootItem());
    list.tick();
    EXPECT_EQ(c().description, "Parameter");
    EXPECT_EQ(c().title, "E-Other"); // the root leaves the title line alone
    EXPECT_EQ(list.currentParameter(), 0);
    EXPECT_TRUE(transcript.events().empty());
}

TEST_F(List, AHighlightedParameterIsAskedForOnEveryTick)
{
    loadAndOpen();
    // The mark is left on the item here, unlike in choose(), because the repeated query is what
    // this test looks at.
    list.setHighlight(list.parameterItem(15));
    list.tick();
    EXPECT_EQ(transcript.events(), Events{"K15\r\n"});
    EXPECT_EQ(list.currentParameter(), 15);
    // A parameter title taken from the documents is shown with a leading blank; a group title is
    // shown without one.
    EXPECT_EQ(c().title, " E-K15");
    EXPECT_EQ(c().description, entryBody("E-", Catalogue::Motion, 15));
    EXPECT_EQ(c().note, "E-Note 1\nE-Note 2\n");
    EXPECT_TRUE(c().valueEnabled);

    // Each tick repeats the query and empties the field; the answer taken
    // on the same tick shows again.
    answer("K15.1=15\r");
    EXPECT_EQ(c().value, "15");
    list.tick();
    EXPECT_EQ(c().value, "");
    // Three ticks have run with the mark set: the first one, the one inside answer(), and the one
    // that emptied the field. Each sent one query.
    EXPECT_EQ(transcript.writes(), (Events{"K15\r\n", "K15\r\n", "K15\r\n"}));

    // Once the mark is gone, nothing more is asked and the last value stays.
    list.setHighlight(-1);
    // The parameter stays chosen without the mark, so its answers are still accepted. With no new
    // query to empty the field, 16 stays through the following ticks.
    answer("K15.1=16\r");
    ticks(list, 5);
    EXPECT_EQ(c().value, "16");
    EXPECT_EQ(transcript.writes().size(), 3u);
}

// One received line and what it must leave in the controls. The field value is compared as text,
// so leading zeros matter, and checked holds box numbers counted from 1.
struct ReplyCase {
    const char* name;
    int parameter;
    int echoBitWasSet;
    const char* line;
    const char* value;
    FlagEditor editor;
    std::vector<int> checked;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct. The other case types do the same.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Replies : public List, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, ShowTheValueAndTheFlags)
{
    const auto& p = GetParam();
    // Type 4, because choose() needs each parameter of the case table to be in the tree.
    loadAndOpen(4);
    // Set before the answer arrives, since it decides whether bit 3 of a K66 value is shown or
    // hidden.
    connection.k66EchoBitWasSet = p.echoBitWasSet;
    choose(p.parameter);
    answer(p.line);
    EXPECT_EQ(c().value, p.value);
    EXPECT_EQ(list.flagEditor(), p.editor);
    EXPECT_EQ(checkedBoxes(), p.checked);
    EXPECT_TRUE(transcript.events().empty());
}

// K43 and K53 are digit strings read from the right, box 1 being the last digit: 1001 is padded to
// 001001 and ticks boxes 1 and 4. A digit other than 1, as in 007, ticks none. K66 is a bit mask:
// 12 is 8 + 4, boxes 4 and 3, and hiding the echo bit (8) leaves 4. 65548 is 65536 + 12, so its
// low 16 bits give 4 as well. -1 becomes 65535, less 8 is 65527. Bits above the sixth have no box.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replies,
    ::testing::Values(
        ReplyCase{"OneDigit", 5, 0, "K5.1=300\r", "300", FlagEditor::None, {}},
        ReplyCase{"TwoDigitsCutAtBlank", 15, 0, "K15.1=15 x\r", "15", FlagEditor::None, {}},
        ReplyCase{"Negative", 15, 0, "K15.1=-40\r", "-40", FlagEditor::None, {}},
        ReplyCase{"TextAsReceived", 15, 0, "K15.1=0012\r", "0012", FlagEditor::None, {}},
        ReplyCase{"BlankBeyondTwelveKept", 15, 0, "K15.1=123456789012 3\r", "123456789012 3", FlagEditor::None, {}},
        ReplyCase{"K53Boxes1And3", 53, 0, "K53.1=101\r", "101", FlagEditor::ThreeDigits, {1, 3}},
        ReplyCase{"K53PaddedNoBox", 53, 0, "K53.1=7\r", "007", FlagEditor::ThreeDigits, {}},
        ReplyCase{"K43Padded", 43, 0, "K43.1=1001\r", "001001", FlagEditor::SixDigits, {1, 4}},
        ReplyCase{"K43NotANumber", 43, 0, "K43.1=abc\r", "abc", FlagEditor::None, {}},
        ReplyCase{"K66OurEchoBitHidden", 66, 0, "K66.1=12\r", "4", FlagEditor::Bits, {3}},
        ReplyCase{"K66EchoBitTheMotors", 66, 1, "K66.1=12\r", "12", FlagEditor::Bits, {3, 4}},
        ReplyCase{"K66AllSix", 66, 1, "K66.1=63\r", "63", FlagEditor::Bits, {1, 2, 3, 4, 5, 6}},
        // Shown as the low 16 bits without the echo bit.
        ReplyCase{"K66Above16Bits", 66, 0, "K66.1=65548\r", "4", FlagEditor::Bits, {3}},
        ReplyCase{"K66MinusOne", 66, 0, "K66.1=-1\r", "65527", FlagEditor::Bits, {1, 2, 3, 5, 6}}),
    rowName);

// The boxes are shared by the three flag parameters and get new captions for each: K53 starts at
// caption 1, K43 at caption 7, and the sixth box of K66 has caption 18.
TEST_F(List, K53ShowsOnlyItsThreeBoxesWithTheirCaptions)
{
    loadAndOpen(4);
    choose(53);
    answer("K53.1=111\r");
    EXPECT_EQ(visibleBoxes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c().flags[0].caption, "E-Box1");
    EXPECT_EQ(c().flags[2].caption, "E-Box3");

    choose(43);
    // The boxes return with the answer, not with the choice, because until then there is no value
    // to tick them from.
    EXPECT_EQ(visibleBoxes(), std::vector<int>{}); // a new choice hides them
    answer("K43.1=0\r");
    EXPECT_EQ(visibleBoxes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(c().flags[0].caption, "E-Box7");
    choose(66);
    answer("K66.1=0\r");
    EXPECT_EQ(c().flags[5].caption, "E-Box18");
}

TEST_F(List, LinesThatAreNoValue)
{
    loadAndOpen();
    choose(15);
    answer("K15.1=15\r");
    ASSERT_EQ(c().value, "15");
    // Other first letters, a bare "K", an empty line and a comma list are passed over and leave
    // the field as it was.
    for (const char* line : {"U15.1=77\r", "K\r", "\r", "01,1,2,3,4\r"}) {
        answer(line);
        EXPECT_EQ(c().value, "15") << line;
    }
    // A late answer for another parameter does not land under this one's title.
    answer("K14.1=9\r");
    EXPECT_EQ(c().value, "15");
    // A 'K' line of neither form empties the field.
    answer("K15\r");
    // "K15" does begin like an answer but carries no ".1=" value, so it clears the field where the
    // bare "K" above did not.
    EXPECT_EQ(c().value, "");
    EXPECT_TRUE(transcript.events().empty());
}

TEST_F(List, TakesOneLinePerTick)
{
    loadAndOpen();
    choose(15);
    // Both lines are waiting before the first tick. Taking them together would show 2 at once and
    // lose the step through 1.
    reply("K15.1=1\rK15.1=2\r");
    list.tick();
    EXPECT_EQ(c().value, "1");
    list.tick();
    EXPECT_EQ(c().value, "2");
}

// A starting answer, then toggles applied in order as box number and new state, then the text the
// field must end with.
struct ComposeCase {
    const char* name;
    int parameter;
    int echoBitWasSet;
    const char* line;
    std::vector<std::pair<int, bool>> toggles;
    const char* value;
};

void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class Compose : public List, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(Compose, BoxesWriteTheValueField)
{
    const auto& p = GetParam();
    loadAndOpen(4);
    connection.k66EchoBitWasSet = p.echoBitWasSet;
    choose(p.parameter);
    // The answer has to come before the toggles: it selects the flag editor, and without one a
    // toggle changes nothing.
    answer(p.line);
    for (const auto& [box, checked] : p.toggles)
        list.onFlagToggled(box, checked);
    EXPECT_EQ(c().value, p.value);
    // Toggling edits the field and sends nothing; the motor gets the value through onApply().
    EXPECT_TRUE(transcript.events().empty());
}

// Each toggle recomposes the field from the boxes. 110 shows as 000110 with boxes 2 and 3 ticked,
// and clearing box 2 leaves 000100. For K66, 12 with the echo bit hidden shows as 4, so adding box
// 1 gives 5. Ticking box 4 by hand does put the 8 in. 72 is 64 + 8; the 64 has no box and is lost
// on composing, so box 1 gives 8 + 1 = 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compose,
    ::testing::Values(ComposeCase{"K43Boxes1And6", 43, 0, "K43.1=0\r", {{1, true}, {6, true}}, "100001"},
                      ComposeCase{"K43Untick", 43, 0, "K43.1=110\r", {{2, false}}, "000100"},
                      ComposeCase{"K53Box2", 53, 0, "K53.1=0\r", {{2, true}}, "010"},
                      ComposeCase{"K66AddsBit0", 66, 0, "K66.1=12\r", {{1, true}}, "5"},
                      ComposeCase{"K66EchoBox", 66, 0, "K66.1=0\r", {{4, true}}, "8"},
                      ComposeCase{"K66HighBitsDropped", 66, 1, "K66.1=72\r", {{1, true}}, "9"}),
    rowName);

// No name field here, so the test name is built from parameter and box, a pair that is unique in
// the list.
struct FlagBoxCase {
    int parameter;
    int box;
    std::string value;
};

void PrintTo(const FlagBoxCase& c, std::ostream* os) { *os << "K" << c.parameter << " box " << c.box; }

// Every box of every flag parameter, each ticked alone on a value of 0.
std::vector<FlagBoxCase> eachFlagBox()
{
    // Three cases for K53 and one each for K43 and K66 per box. They are built here because a box
    // yields a decimal digit in one parameter and a power of two in the other.
    std::vector<FlagBoxCase> cases;
    const char* k53[] = {"001", "010", "100"};
    for (int j = 1; j <= 3; ++j)
        cases.push_back({53, j, k53[j - 1]});
    for (int j = 1; j <= ParameterList::kFlagBoxCount; ++j) {
        std::string digits(6, '0');
        // Box 1 is the rightmost digit, so box j sits at index 6 - j: box 1 gives 000001 and box 6
        // gives 100000.
        digits[static_cast<std::size_t>(6 - j)] = '1';
        cases.push_back({43, j, digits});
        // Box j stands for bit j - 1: box 1 gives 1, box 4 gives 8, box 6 gives 32.
        cases.push_back({66, j, std::to_string(1 << (j - 1))});
    }
    return cases;
}

class FlagBox : public List, public ::testing::WithParamInterface<FlagBoxCase> {};

TEST_P(FlagBox, AloneComposesItsOwnBit)
{
    const auto& p = GetParam();
    loadAndOpen(4);
    choose(p.parameter);
    answer("K" + std::to_string(p.parameter) + ".1=0\r");
    // Starts from no ticked box, so the one found at the end can come just from the toggle.
    ASSERT_EQ(checkedBoxes(), std::vector<int>{});
    list.onFlagToggled(p.box, true);
    EXPECT_EQ(c().value, p.value);
    EXPECT_EQ(checkedBoxes(), std::vector<int>{p.box});
}

// GoogleTest needs unique names made of letters and digits, such as K43Box2.
INSTANTIATE_TEST_SUITE_P(Each, FlagBox, ::testing::ValuesIn(eachFlagBox()), [](const auto& tc) {
    return "K" + std::to_string(tc.param.parameter) + "Box" + std::to_string(tc.param.box);
});

TEST_F(List, BoxesWithoutAFlagParameterChangeNothing)
{
    loadAndOpen();
    choose(15);
    answer("K15.1=15\r");
    // K15 has no flag editor, so there is nothing to compose from and the typed or received value
    // must survive.
    list.onFlagToggled(1, true);
    EXPECT_EQ(c().value, "15");
}

// chooseParameter false leaves the current parameter at 0, so a well-formed text is refused for
// want of a target.
struct RefusedCase {
    const char* name;
    bool chooseParameter;
    const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ApplyRefused : public List, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ApplyRefused, ShowsTheMessageAndSendsNothing)
{
    const auto& p = GetParam();
    loadAndOpen();
    if (p.chooseParameter)
        choose(15);
    type(p.text);
    list.onApply();
    EXPECT_EQ(ui.messages, std::vector<std::string>{kNotUsed});
    EXPECT_TRUE(transcript.events().empty());
    // A refused apply must not start a read-back either, or it would later end with a warning
    // about a value that was not sent.
    EXPECT_FALSE(list.verifyPending());
}

// The whole text has to be one number: "12abc" and "5 5" are refused, not cut down to 12 or 5.
// 2147483648 is one more than a 32-bit int can hold.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyRefused,
                         ::testing::Values(RefusedCase{"EmptyField", true, ""},
                                           RefusedCase{"NothingChosen", false, "50"},
                                           RefusedCase{"TrailingLetters", true, "12abc"},
                                           RefusedCase{"TwoNumbers", true, "5 5"}, RefusedCase{"Letters", true, "abc"},
                                           RefusedCase{"FullWidthDigits", true, "\xEF\xBC\x95\xEF\xBC\x90"},
                                           RefusedCase{"BeyondInt", true, "2147483648"}),
                         rowName);

TEST_F(List, ApplyAfterAGroupWasHighlightedIsRefused)
{
    loadAndOpen();
    choose(15);
    // The group highlight resets the choice to parameter 0, and removing the mark does not bring
    // K15 back. A value typed now has no parameter to go to.
    list.setHighlight(list.groupItem(Catalogue::Motion));
    list.tick();
    list.setHighlight(-1);
    transcript.clear();
    type("50");
    list.onApply();
    EXPECT_EQ(ui.messages, std::vector<std::string>{kNotUsed});
    EXPECT_TRUE(transcript.events().empty());
}

// The flush runs inside the 50 ms before the read-back query.
const Events kApplyK15 = {"K15.1=50\r\n", "wait 20", "$.1\r\n", "wait 100",
                          "W.1=358\r\n",  "flush",   "wait 50", "K15\r\n"};

// One answer to the read-back query, with the traffic and the messages it must cause.
struct ReadBackCase {
    const char* name;
    const char* reply;
    Events after;
    std::vector<std::string> messages;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ApplyReadBack : public List, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ApplyReadBack, RestartsOnlyWhenTheMotorHoldsTheValue)
{
    const auto& p = GetParam();
    loadAndOpen();
    choose(15);
    answer("K15.1=15\r");
    // The leading blank is accepted and does not reach the motor: the write in kApplyK15 is
    // "K15.1=50".
    type(" 50");
    list.onApply();
    EXPECT_EQ(transcript.events(), kApplyK15);
    // The field is emptied with the read-back query, so what appears next is the motor's value and
    // not the typed one.
    EXPECT_EQ(c().value, "");
    EXPECT_TRUE(list.verifyPending());
    EXPECT_EQ(c().indicator, "Read back K15 ...");

    transcript.clear();
    answer(p.reply);
    // The restart command goes out when the value read equals the value written. Otherwise there
    // is no traffic, just the warning.
    EXPECT_EQ(transcript.events(), p.after);
    EXPECT_EQ(ui.messages, p.messages);
    EXPECT_FALSE(list.verifyPending());
    EXPECT_EQ(c().indicator, "");

    // Settled once: a later answer does nothing more.
    transcript.clear();
    // The same line again, now with no read-back waiting. Acting on it would restart the motor, or
    // repeat the warning, each time the value is read.
    answer(p.reply);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(ui.messages.size(), p.messages.size());
}

// 50 written and 50 read leads to the restart; 50 written and 49 read leads to a warning that
// names both numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyReadBack,
    ::testing::Values(ReadBackCase{"Same", "K15.1=50\r", {"|4.1\r\n", "wait 200"}, {}},
                      ReadBackCase{"Other",
                                   "K15.1=49\r",
                                   {},
                                   {"Warning :: No data change!\r\n\r\nSet Data = 50  <---> Read Data = 49 \r\n"}}),
    rowName);

TEST_F(List, ApplyOnALostPortSendsNothingAndKeepsTheValue)
{
    settings.language = 0;
    loadAndOpen();
    choose(15);
    answer("K15.1=15\r");
    device.hangUp();
    // Lets the port notice the hang-up; the assertion below makes sure it is closed before the
    // apply.
    drain();
    ASSERT_FALSE(port.isOpen());
    type(" 50");
    transcript.clear();
    list.onApply();
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_EQ(ui.messages, Events{"COM Port lost: nothing was sent"});
    // The text stays exactly as typed, blank included, so the operator can apply it again once the
    // port is back.
    EXPECT_EQ(c().value, " 50");
    EXPECT_FALSE(list.verifyPending());
}

// queryAfter is the time in ms from the "W.1=358" write to the read-back query.
struct FlushTimeCase {
    const char* name;
    int flushMs; // how long the flush after "W.1=358" takes
    Events tail; // what follows "W.1=358"
    int queryAfter;
};

void PrintTo(const FlushTimeCase& c, std::ostream* os) { *os << c.name; }

class ReadBackQueryTime : public List, public ::testing::WithParamInterface<FlushTimeCase> {};

TEST_P(ReadBackQueryTime, LeavesFiftyMillisecondsAfterTheSecondAccess)
{
    const auto& p = GetParam();
    loadAndOpen();
    choose(15);
    // This observer takes the place of the one the port had, so it has to record "flush" itself.
    // Advancing the clock makes the flush appear to take flushMs.
    port.flushObserver = [&] {
        transcript.add("flush");
        clock.advance(p.flushMs);
    };
    std::map<std::string, std::int64_t> sentAt;
    // Stamps each write with the simulated time. It is set after choose(), whose own "K15" query
    // would otherwise be stamped too.
    device.onWrite = [&](const std::string& text) { sentAt[text] = clock.nowMs(); };
    type("50");
    list.onApply();
    const auto events = transcript.events();
    const auto second = std::find(events.begin(), events.end(), "W.1=358\r\n");
    // Must hold before second + 1 is formed; one past the end iterator would be undefined.
    ASSERT_NE(second, events.end());
    EXPECT_EQ(Events(second + 1, events.end()), p.tail);
    EXPECT_EQ(sentAt["K15\r\n"] - sentAt["W.1=358\r\n"], p.queryAfter);
}

// The wait is what remains of 50 ms once the flush is done: 50 - 7 leaves 43. At 50 or more
// nothing remains and no wait is made at all, so a flush of 60 ms puts the query at 60.
INSTANTIATE_TEST_SUITE_P(Cases, ReadBackQueryTime,
                         ::testing::Values(FlushTimeCase{"InstantFlush", 0, {"flush", "wait 50", "K15\r\n"}, 50},
                                           FlushTimeCase{"SlowFlush", 7, {"flush", "wait 43", "K15\r\n"}, 50},
                                           FlushTimeCase{"FlushTakesItAll", 50, {"flush", "K15\r\n"}, 50},
                                           FlushTimeCase{"FlushOverruns", 60, {"flush", "K15\r\n"}, 60}),
                         rowName);

TEST_F(List, OnlyTheWrittenParametersAnswerSettlesTheReadBack)
{
    loadAndOpen();
    choose(15);
    type("50");
    list.onApply();
    transcript.clear();
    // The motor's echo of the query, a value that is no number, and an answer
    // for the parameter the operator has moved on to.
    for (const char* line : {"K15\r", "K15.1=x\r", "K14.1=50\r", "K14.1=49\r"}) {
        // "K14.1=50" carries the right value for the wrong parameter and must not restart the
        // motor; "K14.1=49" must not raise the warning.
        answer(line);
        EXPECT_TRUE(list.verifyPending()) << line;
    }
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_TRUE(ui.messages.empty());
    answer("K15.1=50\r");
    EXPECT_EQ(transcript.events(), (Events{"|4.1\r\n", "wait 200"}));
}

// Describes when, if at all, the answer arrives and on which tab the list then is.
struct SilentReadBackCase {
    const char* name;
    int language;
    Tab activePage;   // while the read-back waits
    int answerOnTick; // 0: no answer at all
    bool restarts;
};

void PrintTo(const SilentReadBackCase& c, std::ostream* os) { *os << c.name; }

class ReadBackBound : public List, public ::testing::WithParamInterface<SilentReadBackCase> {};

TEST_P(ReadBackBound, SettlesWithinFortyTicksOrEndsWithAWarning)
{
    const auto& p = GetParam();
    loadAndOpen();
    // Changed after the documents were loaded, so the titles remain the English ones and the case
    // affects just the message language.
    settings.language = p.language;
    choose(15);
    type("50");
    list.onApply();
    // Switched after the apply, so the read-back is already waiting when the tab is left.
    coordination.activePage = p.activePage;
    transcript.clear();
    // Runs one tick past the limit so that an answer on tick 41 can arrive and be found too late.
    // An answerOnTick of 0 matches no tick.
    for (int tick = 1; tick <= ParameterList::kReadBackTicks + 1; ++tick) {
        if (tick == p.answerOnTick)
            reply("K15.1=50\r");
        list.tick();
        if (tick < ParameterList::kReadBackTicks) {
            // Checked below the limit: the read-back waits until the tick that brings the answer,
            // and on the last tick it ends either way.
            ASSERT_EQ(list.verifyPending(), p.answerOnTick == 0 || tick < p.answerOnTick) << "tick " << tick;
        }
    }
    EXPECT_FALSE(list.verifyPending());
    EXPECT_EQ(c().indicator, "");
    if (p.restarts) {
        EXPECT_EQ(transcript.events(), (Events{"|4.1\r\n", "wait 200"}));
        EXPECT_TRUE(ui.messages.empty());
    } else {
        EXPECT_TRUE(transcript.events().empty());
        const std::string warning =
            p.language == 0
                ? "Warning :: No data change!\r\n\r\nK15: the motor did not answer the read-back.\r\n"
                  "It was not restarted; read the value again to check it.\r\n"
                : std::string(ParameterList::kNoChange) + "K15: " + std::string(ParameterList::kNoReadBack[1]);
        // One warning, even for the late answer: neither the extra tick nor the line it brings
        // adds a second.
        EXPECT_EQ(ui.messages, std::vector<std::string>{warning});
    }

    // Much later the operator picks the parameter again: its value shows, and
    // the motor is not restarted by an answer nobody waits for.
    coordination.activePage = Tab::Parameter;
    ticks(list, 100);
    transcript.clear();
    choose(15);
    // The same text that would have confirmed the write now just fills the field, because the wait
    // was ended and not left open.
    answer("K15.1=50\r");
    EXPECT_EQ(c().value, "50");
    EXPECT_EQ(transcript.events(), Events{});
    EXPECT_EQ(ui.messages.size(), p.restarts ? 0u : 1u);
}

// An answer on tick 40 still counts and one on tick 41 does not. The tick count also runs down on
// another tab, so leaving the list ends in the warning and not in an open wait.
INSTANTIATE_TEST_SUITE_P(Cases, ReadBackBound,
                         ::testing::Values(SilentReadBackCase{"AnswerOnTheLastTick", 0, Tab::Parameter, 40, true},
                                           SilentReadBackCase{"AnswerOneTickLate", 0, Tab::Parameter, 41, false},
                                           SilentReadBackCase{"NoAnswerEnglish", 0, Tab::Parameter, 0, false},
                                           SilentReadBackCase{"NoAnswerJapanese", 1, Tab::Parameter, 0, false},
                                           SilentReadBackCase{"TabLeftMeanwhile", 0, Tab::Command, 0, false}),
                         rowName);

TEST_F(List, ARebuildEndsAReadBackWhoseAnswerWasFlushedWithTheWarning)
{
    loadAndOpen();
    choose(15);
    type("50");
    list.onApply();
    // The rebuild flushes the input and with it any answer on its way, so the read-back is ended
    // on that tick instead of running out its 40 ticks.
    list.requestRebuild();
    list.tick();
    EXPECT_FALSE(list.verifyPending());
    EXPECT_EQ(c().indicator, "");
    const std::vector<std::string> warning{std::string(ParameterList::kNoChange) +
                                           "K15: " + std::string(ParameterList::kNoReadBack[0])};
    EXPECT_EQ(ui.messages, warning);
    transcript.clear();
    // An answer that turns up after all must neither restart the motor nor add a second message.
    answer("K15.1=50\r");
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(ui.messages, warning);
}

// atConnect and echoBit are the bookkeeping values expected after the apply.
struct K66Case {
    const char* name;
    const char* text;
    int atConnect;
    int echoBit;
};

void PrintTo(const K66Case& c, std::ostream* os) { *os << c.name; }

class ApplyK66 : public List, public ::testing::WithParamInterface<K66Case> {};

TEST_P(ApplyK66, KeepsTheOperatorsValueForTheExit)
{
    const auto& p = GetParam();
    connection.k66AtConnect = 77;
    // The opposite of the expected bit, as 77 differs from both expected values: the checks pass
    // only if the apply really stores them.
    connection.k66EchoBitWasSet = 1 - p.echoBit;
    connection.k66Read = false;
    loadAndOpen();
    choose(66);
    type(p.text);
    list.onApply();
    // The value goes out as entered, echo bit included or not.
    EXPECT_EQ(transcript.writes().front(), "K66.1=" + std::string(p.text) + "\r\n");
    EXPECT_EQ(connection.k66AtConnect, p.atConnect);
    EXPECT_EQ(connection.k66EchoBitWasSet, p.echoBit);
    EXPECT_TRUE(connection.k66Read);
}

// 12 is 8 + 4 and has the echo bit, so the flag becomes 1; 4 lacks it and the flag becomes 0.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyK66,
                         ::testing::Values(K66Case{"WithoutEchoBit", "4", 4, 0}, K66Case{"WithEchoBit", "12", 12, 1}),
                         rowName);

TEST_F(List, OtherParametersLeaveTheK66BookkeepingAlone)
{
    connection.k66AtConnect = 77;
    connection.k66EchoBitWasSet = false;
    connection.k66Read = true;
    loadAndOpen();
    choose(15);
    // 8 is the echo bit's own value, so an apply that failed to check the parameter number would
    // change both fields tested below.
    type("8");
    list.onApply();
    EXPECT_EQ(connection.k66AtConnect, 77);
    EXPECT_FALSE(connection.k66EchoBitWasSet);
}

TEST_F(List, CancelAsksForTheMotorsValueAgain)
{
    loadAndOpen();
    choose(15);
    type("50");
    // Cancel restores nothing from memory. It empties the field and sends one query, and the
    // motor's answer fills it again.
    list.onCancel();
    EXPECT_EQ(c().value, "");
    EXPECT_EQ(transcript.events(), Events{"K15\r\n"});

    transcript.clear();
    // Resets the choice to 0, after which cancel has nothing to query.
    list.setHighlight(list.rootItem());
    list.tick();
    list.setHighlight(-1);
    list.onCancel();
    EXPECT_TRUE(transcript.events().empty()); // no parameter 0 to ask for
}

TEST_F(List, EscapeClosesTheListUntilTheNextEntry)
{
    loadAndOpen();
    list.onEscape();
    EXPECT_EQ(coordination.parameterView, ParameterView::Closed);
    EXPECT_FALSE(c().shown);
    // With a parameter marked and an answer waiting, an open list would both send and receive on
    // the next tick.
    list.setHighlight(list.parameterItem(15));
    reply("K15.1=5\r");
    ticks(list, 3);
    EXPECT_TRUE(transcript.events().empty());
    // The line is still there to be taken, so a closed list leaves the input to other readers.
    EXPECT_EQ(takeAll(), Events{"K15.1=5\r"});
}

struct ClosedCase {
    const char* name;
    Tab activePage;
    ParameterView parameterView;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ListClosed : public List, public ::testing::WithParamInterface<ClosedCase> {};

// Everything that makes an open list act is set up at once: a rebuild request, running sampling, a
// marked parameter and a waiting line. None of it may have an effect while the list is closed.
TEST_P(ListClosed, NeitherAsksNorTakesLines)
{
    loadAndOpen();
    coordination.activePage = GetParam().activePage;
    coordination.parameterView = GetParam().parameterView;
    list.requestRebuild();
    sampling.setOn(true);
    list.setHighlight(list.parameterItem(15));
    reply("K15.1=5\r");
    ticks(list, 3);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_EQ(takeAll(), Events{"K15.1=5\r"});
    // The request is kept, not dropped, so it is still there when the list is next open.
    EXPECT_TRUE(list.rebuildPending());
    EXPECT_FALSE(sampling.stopAsked());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListClosed,
                         ::testing::Values(ClosedCase{"OtherTab", Tab::Command, ParameterView::List},
                                           ClosedCase{"ViewClosed", Tab::Parameter, ParameterView::Closed},
                                           ClosedCase{"AtStart", Tab::Parameter, ParameterView::NotYetShown},
                                           ClosedCase{"Exiting", Tab::Exiting, ParameterView::List}),
                         rowName);

TEST_F(List, AskTheGraphToStopWhileShown)
{
    loadAndOpen();
    sampling.setOn(true);
    list.tick();
    EXPECT_TRUE(sampling.stopAsked());
    // Consumes the request, since otherwise stopAsked() would still report the old one after the
    // next tick.
    sampling.takeStopRequest();
    sampling.setOn(false);
    list.tick();
    EXPECT_FALSE(sampling.stopAsked());
}

TEST_F(List, WithoutDocumentsTheTreeFallsBackToNamesAndNumbers)
{
    // The documents lie in the "set" folder of the temporary directory, so this makes all of them
    // unreadable.
    std::filesystem::remove_all(dir.path() / "set");
    loadDocuments();
    // Removes the read errors, which are expected here and not the subject of the test.
    ui.messages.clear();
    open();
    EXPECT_EQ(c().tree[static_cast<std::size_t>(list.groupItem(Catalogue::Motion))].text, "Motion");
    EXPECT_EQ(c().tree[static_cast<std::size_t>(list.parameterItem(15))].text, "K15");
    choose(15);
    // The fallback title has no leading blank, unlike the " E-K15" taken from a document.
    EXPECT_EQ(c().title, "K15");
    EXPECT_EQ(c().description, "");
    EXPECT_EQ(c().flags[0].caption, "OUTPUT1 Negative logic");
}

TEST_F(List, DocumentsLoadedAfterTheFirstBuildRelabelTheTree)
{
    // Opened before any load, so this first tree is built with the fallback texts.
    open();
    ASSERT_EQ(c().tree[static_cast<std::size_t>(list.parameterItem(15))].text, "K15");
    const auto treeRevision = c().treeRevision;
    const auto labelsRevision = c().labelsRevision;
    ticks(list, ParameterList::kDocumentLoadTicks);
    EXPECT_EQ(c().tree[static_cast<std::size_t>(list.parameterItem(15))].text, "E-K15");
    // The tree revision stays because the items and their indices are the same; the changed labels
    // revision tells a view to refresh the texts without rebuilding its tree.
    EXPECT_EQ(c().treeRevision, treeRevision);
    EXPECT_NE(c().labelsRevision, labelsRevision);
}

} // namespace
} // namespace servotrim::testing
