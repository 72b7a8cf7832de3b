// SPDX-License-Identifier: Apache-2.0
#include "gui/parameters/ParameterTabView.h"
#include "gui/parameters/ParameterListView.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/PageFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

namespace servotrim::testing {
namespace {

using Events = std::vector<std::string>;

// The Parameter tab's widgets on the fake link, with the delivered documents:
// the wiring only, the behaviour is tested on ParameterList.
class ParameterTabFixture : public PageFixture {
protected:
    // The order matters. The documents are in place before the page exists, and they load while
    // another tab is active, so the list is still hidden at that point. Only then does the tab
    // change, and the entry ticks open the list. The transcript is emptied at the end so that
    // tests start from no writes.
    void SetUp() override
    {
        openPort();
        std::filesystem::copy(std::filesystem::path(SERVOTRIM_SOURCE_DIR) / "data", dir.path(),
                              std::filesystem::copy_options::recursive);
        settings.language = 0;
        connection.motorType = MotorType::Direct;
        coordination.activePage = Tab::Information;
        page = std::make_unique<ParameterTabView>(host);
        page->resize(820, 560);
        page->show();
        page->activateWindow();
        // A widget reports focus only inside the active window, and the tests on reading depend on
        // whether the tree or the value field has it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        // Loading is spread over several ticks, so the page needs all of them before the tab is
        // entered.
        for (int i = 0; i < ParameterList::kDocumentLoadTicks; ++i)
            tick();
        ASSERT_TRUE(ui.messages.empty());
        EXPECT_FALSE(list()->isVisible());

        coordination.activePage = Tab::Parameter; // the main window's switch to the tab
        for (int i = 0; i < ParameterTab::kEntryTicks; ++i)
            tick();
        transcript.clear();
    }

    // One tick of the host and the list, as their timers run them.
    void tick()
    {
        // The host runs before its list and the widgets are refreshed last, so a test may check
        // them straight after one tick.
        host.tick();
        host.list().tick();
        page->refresh();
    }

    template <typename T>
    T* child(const char* name) const
    {
        return namedChild<T>(*page, name);
    }

    ParameterListView* list() const { return page->listPage(); }
    QTreeWidget* tree() const { return child<QTreeWidget>("parameterTree"); }
    QLineEdit* value() const { return child<QLineEdit>("parameterValue"); }

    // Goes from a parameter number to its widget item by way of the text: the logic gives the
    // index, the index gives the text, and the text is searched for at all depths of the tree. The
    // result is null unless exactly one item carries that text.
    QTreeWidgetItem* treeItem(int parameter) const
    {
        // Ask only for parameters in the loaded tree, since the index goes straight into the
        // subscript below.
        const int index = host.list().parameterItem(parameter);
        // This local hides the member function of the same name, hence the this-> in the search.
        const auto& tree = host.list().controls().tree;
        const QString text = QString::fromStdString(tree[static_cast<std::size_t>(index)].text);
        const auto found = this->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }

    // The operator clicks the parameter's item (its group opened first).
    void clickItem(int parameter)
    {
        QTreeWidgetItem* item = treeItem(parameter);
        ASSERT_NE(item, nullptr) << parameter;
        // An item in a collapsed group has no visible rectangle to click, and one outside the
        // viewport has to be scrolled in first.
        item->parent()->setExpanded(true);
        tree()->scrollToItem(item);
        // The rectangle is in viewport coordinates, and the viewport is the widget that receives
        // the mouse events.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
    }

    // Asks for the active colour group by name, so the answer does not change when a widget is
    // disabled or its window loses activation.
    static QColor colourOf(QWidget* widget, QPalette::ColorRole role)
    {
        return widget->palette().color(QPalette::Active, role);
    }

    // Declared before the page that shows it, so the page is destroyed first.
    ParameterTab host{ctx};
    std::unique_ptr<ParameterTabView> page;
};

TEST_F(ParameterTabFixture, TheListOpensWithTheTreeOfTheMotorType)
{
    EXPECT_TRUE(list()->isVisible());
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Parameter List"));
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 6); // a Direct Type motor has all six groups
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("Motion Parameter"));
    // Groups start collapsed, which is why clickItem opens the parent before it clicks.
    EXPECT_FALSE(root->child(0)->isExpanded());
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("K1 Resolution"));

    // The role depends on the widget: Text and Base for the tree, Text for the edits, WindowText
    // for the labels.
    EXPECT_EQ(colourOf(tree(), QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(colourOf(tree(), QPalette::Base), QColor(255, 251, 255));
    EXPECT_EQ(colourOf(child<QLineEdit>("parameterTitle"), QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(colourOf(child<QLabel>("parameterNote"), QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(colourOf(child<QLabel>("parameterIndicator"), QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(colourOf(child<QPlainTextEdit>("parameterDescription"), QPalette::Text), QColor(30, 0, 0));
    EXPECT_EQ(child<QPushButton>("parameterApplyButton")->text(), QStringLiteral("Apply"));
    EXPECT_EQ(child<QPushButton>("parameterCancelButton")->text(), QStringLiteral("Cancel"));
}

TEST_F(ParameterTabFixture, ClickedItemIsReadUntilTheFocusLeavesAndApplyWritesTheTypedValue)
{
    clickItem(6);
    EXPECT_TRUE(tree()->hasFocus());
    tick();
    tick();
    // While the tree has the focus each tick asks for the parameter again, even with no answer
    // yet, so two ticks give two queries.
    EXPECT_EQ(transcript.writes(), (Events{"K6\r\n", "K6\r\n"}));
    EXPECT_EQ(child<QLineEdit>("parameterTitle")->text(), QStringLiteral(" K6 Test speed"));
    EXPECT_TRUE(child<QPlainTextEdit>("parameterDescription")->toPlainText().startsWith(QStringLiteral("The test")));
    EXPECT_EQ(child<QLabel>("parameterNote")->text(), QStringLiteral("Value :"));
    EXPECT_TRUE(value()->isEnabled());

    // Into the value field: the highlight ends, the answer stays.
    QTest::mouseClick(value(), Qt::LeftButton);
    EXPECT_TRUE(value()->hasFocus());
    reply("K6.1=100\r");
    tick();
    EXPECT_EQ(value()->text(), QStringLiteral("100"));
    transcript.clear();
    // With the focus outside the tree the polling has stopped, and five more ticks of the list
    // send nothing that could overwrite what the operator types.
    ticks(host.list(), 5);
    EXPECT_TRUE(transcript.events().empty());

    // Selecting first makes the typed 50 replace the 100 instead of being added to it.
    value()->selectAll();
    QTest::keyClicks(value(), QStringLiteral("50"));
    QTest::mouseClick(child<QPushButton>("parameterApplyButton"), Qt::LeftButton);
    // Apply sends the new value, then two further commands, and finally queries K6 again. The
    // field stays empty until the answer to that query arrives.
    EXPECT_EQ(transcript.writes(), (Events{"K6.1=50\r\n", "$.1\r\n", "W.1=358\r\n", "K6\r\n"}));
    EXPECT_EQ(value()->text(), QStringLiteral(""));
    EXPECT_EQ(child<QLabel>("parameterIndicator")->text(), QStringLiteral("Read back K6 ..."));

    transcript.clear();
    reply("K6.1=50\r");
    tick();
    // The answer ends the read-back, which clears the indicator and sends one closing command.
    EXPECT_EQ(transcript.writes(), Events{"|4.1\r\n"});
    EXPECT_EQ(child<QLabel>("parameterIndicator")->text(), QStringLiteral(""));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ParameterTabFixture, FlagBoxesShowTheValueAndComposeIt)
{
    clickItem(43);
    tick();
    // Moving the focus before the next tick keeps the number of queries at one, which the last
    // check relies on.
    QTest::mouseClick(value(), Qt::LeftButton);
    reply("K43.1=100001\r");
    tick();
    EXPECT_EQ(value()->text(), QStringLiteral("100001"));
    for (int j = 1; j <= 6; ++j) {
        auto* box = child<QCheckBox>(("parameterFlag" + std::to_string(j)).c_str());
        EXPECT_TRUE(box->isVisible()) << j;
        // Box j stands for the j-th digit from the right, so 100001 ticks boxes 1 and 6.
        EXPECT_EQ(box->isChecked(), j == 1 || j == 6) << j;
        EXPECT_EQ(box->text(), QStringLiteral("INPUT%1 Negative logic").arg(j));
    }
    // Ticking box 2 sets the second digit from the right and turns 100001 into 100011. Only the
    // field changes until Apply is pressed.
    QTest::mouseClick(child<QCheckBox>("parameterFlag2"), Qt::LeftButton);
    EXPECT_EQ(value()->text(), QStringLiteral("100011"));
    EXPECT_TRUE(transcript.writes().size() == 1u); // the one query; ticking a box sends nothing
}

TEST_F(ParameterTabFixture, EscapeClosesTheListAndEnterDoesNothing)
{
    QTest::mouseClick(value(), Qt::LeftButton);
    QTest::keyClick(value(), Qt::Key_Return);
    EXPECT_TRUE(list()->isVisible());
    // The key is sent to the value field, so Escape has to work from inside an edit too. The list
    // goes at once, without a tick.
    QTest::keyClick(value(), Qt::Key_Escape);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(coordination.parameterView, ParameterView::Closed);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ParameterTabFixture, ATabChangeHidesTheListAtTheNextBeat)
{
    ASSERT_TRUE(list()->isVisible());
    // Stands in for the main window, which is not part of this test: the page is told of the
    // switch before the active tab changes, and the next tick hides the list.
    host.beforeTabSwitch({Tab::Parameter, Tab::Information});
    coordination.activePage = Tab::Information;
    tick();
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(coordination.parameterView, ParameterView::Closed);
}

} // namespace
} // namespace servotrim::testing
