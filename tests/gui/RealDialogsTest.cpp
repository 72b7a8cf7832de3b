// SPDX-License-Identifier: Apache-2.0
// Every dialog, chooser, box and window an operator can open, reached through
// the real program with its real Qt Ui by its real button, answered by its
// own buttons; the effect is checked on the traffic to the virtual motor.
#include "gui/MainWindow.h"
#include "gui/graph/GraphWindow.h"
#include "gui/graph/PlotPanel.h"
#include "tests/gui/AppFixture.h"
#include "tests/support/CaseName.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace servotrim::testing {
namespace {

using Lines = std::vector<std::string>;

class RealDialogs : public AppFixture {
protected:
    void TearDown() override { EXPECT_TRUE(dialogs.unexpected.empty()) << dialogs.unexpected.front(); }

    // The program on a virtual motor, every line it sends recorded.
    void start(const std::string& type, const std::string& shownType)
    {
        auto o = options(type);
        o.device = &device;
        device.onWrite = [this](const std::string& text) { writes.push_back(text); };
        app = std::make_unique<Application>(o);
        ASSERT_FALSE(app->start().has_value());
        ASSERT_TRUE(connect(*app, shownType)) << typeText(*app);
    }

    template <class W>
    W* find(const char* name)
    {
        return AppFixture::find<W>(*app, name);
    }
    template <class W>
    W* findIn(QWidget* parent, const QString& name)
    {
        return namedChild<W>(*parent, name);
    }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    void tab(int index) { tabs(*app)->setCurrentIndex(index); }

    // The dialogs scripted so far were shown and answered, and none is up.
    bool settled(int ms = 15000)
    {
        return waitFor([&] { return dialogs.scripted() == 0 && QApplication::activeModalWidget() == nullptr; }, ms);
    }
    std::size_t mark() const { return writes.size(); }

    // A backup through the window's own button and chooser, its line that
    // starts with `from` then replaced by `line`: a restore file changing one thing.
    void backupChanging(const std::filesystem::path& file, const std::string& from, const std::string& line)
    {
        dialogs.thenChoose("saveFileChooser", file.string());
        click("backupButton");
        ASSERT_TRUE(settled());
        ASSERT_TRUE(
            waitFor([&] { return !app->state().coordination.backupRunning && std::filesystem::exists(file); }, 20000));
        std::string text = read(file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, text.find('\r', at) - at, line);
        std::ofstream(file, std::ios::binary) << text;
    }
    bool sentSince(std::size_t from, const std::string& text) const
    {
        return std::find(writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end(), text) != writes.end();
    }
    bool sentStartingSince(std::size_t from, const std::string& prefix) const
    {
        return std::any_of(writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end(),
                           [&](const std::string& w) { return w.rfind(prefix, 0) == 0; });
    }
    bool waitSent(std::size_t from, const std::string& text, int ms = 8000)
    {
        return waitFor([&] { return sentSince(from, text); }, ms);
    }

    // The motion tab with page 0 read.
    void enterMotionTab()
    {
        tab(2);
        ASSERT_TRUE(waitFor([&] { return !find<QLineEdit>("speedEdit1")->text().isEmpty(); }));
        QTest::qWait(100);
    }
    // Types into a cell as an operator does (textEdited marks the edit).
    void typeInto(const char* cell, const QString& text)
    {
        auto* edit = find<QLineEdit>(cell);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void command(const QString& line)
    {
        auto* edit = find<QLineEdit>("commandLine");
        edit->setFocus();
        QTest::keyClicks(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ObservedDevice device;
    Lines writes;
    std::unique_ptr<Application> app;
};

const std::string kPageZeroQuery = "V0,P0,S0,A0,D0,M0,Q0\r\n";
const std::string kPointNineQuery = "V9,P9,S9,A9,D9,M9,Q9\r\n";

// ---------------------------------------------------------------------------
// "Data Change": from a page button, from the page entry, from PLAY ALL

struct ChangeCase {
    std::string name;
    const char* button;
    bool savesFirst;
    bool switches;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class DataChangeFromPageButton : public RealDialogs, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(DataChangeFromPageButton, OpensAndItsAnswerDecides)
{
    const auto& p = GetParam();
    start("direct", "Direct Type");
    enterMotionTab();
    typeInto("positionEdit1", "777");
    dialogs.thenClick("dataChangeDialog", p.button);
    const auto from = mark();
    click("pageButton1");
    ASSERT_TRUE(settled());
    QTest::qWait(600);
    EXPECT_EQ(dialogs.seen, Lines{"dataChangeDialog"});
    EXPECT_EQ(sentStartingSince(from, "V1.1=0,P1.1=777,"), p.savesFirst);
    EXPECT_EQ(sentSince(from, "$.1\r\n"), p.savesFirst);
    EXPECT_EQ(sentSince(from, kPointNineQuery), p.switches);
    EXPECT_EQ(find<QLineEdit>("positionEdit1")->text() == "777", !p.switches);
}

INSTANTIATE_TEST_SUITE_P(Answers, DataChangeFromPageButton,
                         ::testing::Values(ChangeCase{"Return", "returnButton", false, false},
                                           ChangeCase{"DataSave", "dataSaveButton", true, true},
                                           ChangeCase{"Cancel", "cancelButton", false, true}),
                         rowName);

TEST_F(RealDialogs, DataChangeFromThePageEntryReadsThePageAfterTheAnswer)
{
    start("direct", "Direct Type");
    enterMotionTab();
    typeInto("speedEdit2", "123");
    tab(3);
    dialogs.thenClick("dataChangeDialog", "cancelButton");
    const auto from = mark();
    tab(2);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitSent(from, kPageZeroQuery));
    ASSERT_TRUE(waitFor([&] { return find<QLineEdit>("speedEdit2")->text() == "500"; }));
    EXPECT_FALSE(sentStartingSince(from, "V2.1="));
}

TEST_F(RealDialogs, DataChangeFromPlayAllWaitsAndThenRuns)
{
    start("direct", "Direct Type");
    enterMotionTab();
    typeInto("speedEdit3", "300");
    dialogs.holdMs = 500;
    dialogs.thenClick("dataChangeDialog", "cancelButton");
    const auto from = mark();
    click("playAllButton");
    ASSERT_TRUE(settled());
    EXPECT_EQ(dialogs.seen, Lines{"dataChangeDialog"});
    EXPECT_TRUE(waitSent(from, "^1.1\r\n"));
    click("stopButton");
}

// A window of another program takes the focus while "+" is held: the main
// window tells the motion page, which stops its jog and starts no other.
TEST_F(RealDialogs, FocusGoingToAnotherWindowStopsAHeldJog)
{
    start("direct", "Direct Type");
    enterMotionTab();
    app->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    auto* plus = find<QPushButton>("plusButton");
    plus->setFocus();
    const auto from = mark();
    plus->setDown(true);
    ASSERT_TRUE(waitSent(from, "^.1\r\n"));

    const auto stop = mark();
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QApplication::setActiveWindow(&other);
    field->setFocus();
    // No event loop between the focus change and the held button: a page tick
    // there would see the button up, and the hold after it is a new press.
    plus->setDown(true); // still seen down, as under a mouse that never let go
    QTest::qWait(300);   // the pages beat on
    const Lines since(writes.begin() + static_cast<std::ptrdiff_t>(stop), writes.end());
    EXPECT_EQ(std::count(since.begin(), since.end(), "].1\r\n"), 1);
    EXPECT_EQ(std::count(since.begin(), since.end(), "^.1\r\n"), 0); // no new jog
    plus->setDown(false);
}

// ---------------------------------------------------------------------------
// Files: point files, backup and restore

TEST_F(RealDialogs, PointFileSaveAndOpenGoThroughTheirChoosers)
{
    start("io", "IO Type");
    enterMotionTab();
    const auto file = dir.path() / "points.txt";
    dialogs.thenChoose("saveFileChooser", file.string());
    click("saveFileButton");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file) && read(file).find("ZL7") != std::string::npos; }));
    const std::string saved = read(file);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 16);

    dialogs.thenChoose("openFileChooser", file.string());
    const auto from = mark();
    click("openFileButton");
    ASSERT_TRUE(settled());
    // The file's lines, then, once the motor's listing read back twice alike, the save.
    EXPECT_TRUE(waitSent(from, saved));
    EXPECT_TRUE(waitSent(from, "$.1\r\n"));
    EXPECT_EQ(dialogs.seen, (Lines{"saveFileChooser", "openFileChooser"}));
}

TEST_F(RealDialogs, RestoreOfAnotherControlTypeAsksFirst)
{
    start("direct", "Direct Type");
    const auto file = dir.path() / "backup.txt";
    ASSERT_NO_FATAL_FAILURE(backupChanging(file, "@K91.1=2", "@K91.1=1"));

    // No: nothing of the file goes out.
    dialogs.thenChoose("openFileChooser", file.string());
    dialogs.thenYes(false);
    auto from = mark();
    click("restoreButton");
    ASSERT_TRUE(settled());
    QTest::qWait(300);
    EXPECT_FALSE(sentStartingSince(from, "@K"));
    EXPECT_FALSE(app->state().coordination.restoreRunning);

    // Yes: the restore runs.
    dialogs.thenChoose("openFileChooser", file.string());
    dialogs.thenYes(true);
    from = mark();
    click("restoreButton");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(waitFor([&] { return sentStartingSince(from, "@K1.1="); }));
    ASSERT_EQ(dialogs.seen.size(), 5u);
    EXPECT_NE(dialogs.seen[2].find("questionBox: "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Compare: the motor against its defaults or a file, in the Compare window

// Three parameters away from the defaults, then "with Defaults" lists just
// those, and "Save as Text" writes the motor's three lines.
TEST_F(RealDialogs, CompareWithDefaultsListsWhatDiffersAndSavesIt)
{
    start("direct", "Direct Type");
    const auto three = dir.path() / "three.txt";
    std::ofstream(three, std::ios::binary) << "@K5.1=50\r\n@K20.1=80\r\n@K33.1=400\r\n";
    dialogs.thenChoose("openFileChooser", three.string());
    const auto restored = mark();
    click("restoreButton");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitSent(restored, "$.1\r\n", 20000)); // read back alike, then saved

    const auto saved = dir.path() / "differs.txt";
    Lines items;
    std::string title;
    dialogs.then("compareDialog", [&](QWidget* window) {
        auto* table = findIn<QTableWidget>(window, QStringLiteral("compareTable"));
        for (int r = 0; r < table->rowCount(); ++r) {
            items.push_back(table->item(r, 0)->text().toStdString() + "=" + table->item(r, 2)->text().toStdString() +
                            "/" + table->item(r, 3)->text().toStdString());
        }
        title = table->item(2, 1)->text().toStdString();
        EXPECT_EQ(findIn<QLabel>(window, QStringLiteral("compareCount"))->text(), "3 parameters differ");
        EXPECT_FALSE(findIn<QPushButton>(window, QStringLiteral("compareRestoreButton"))->isVisible());
        QTest::mouseClick(findIn<QPushButton>(window, QStringLiteral("compareSaveButton")), Qt::LeftButton);
    });
    dialogs.thenChoose("saveFileChooser", saved.string());
    dialogs.then("compareDialog", [&](QWidget* window) {
        EXPECT_EQ(findIn<QLabel>(window, QStringLiteral("compareStatus"))->text().toStdString(),
                  "Saved 3 lines to " + saved.string());
        QTest::mouseClick(findIn<QPushButton>(window, QStringLiteral("compareCloseButton")), Qt::LeftButton);
    });
    const auto from = mark();
    click("compareDefaultsButton");
    ASSERT_TRUE(settled(30000));
    EXPECT_EQ(items, (Lines{"K5=50/300", "K20=80/100", "K33=400/300"}));
    EXPECT_EQ(title, "K33 Position P gain");
    EXPECT_EQ(read(saved), "@K5.1=50\r\n@K20.1=80\r\n@K33.1=400\r\n");
    // Reading the motor wrote nothing to it.
    EXPECT_FALSE(sentStartingSince(from, "@K"));
    EXPECT_FALSE(sentSince(from, "$.1\r\n"));
}

struct DefaultsCase {
    const char* name;
    const char* type;
    const char* shownType;
    const char* answer; // the count line, or the box that says there are no defaults
};

void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

class CompareDefaults : public RealDialogs, public ::testing::WithParamInterface<DefaultsCase> {};

// A motor as it leaves the factory holds its type's defaults.
TEST_P(CompareDefaults, AFactoryMotorHoldsItsDefaults)
{
    const auto& c = GetParam();
    start(c.type, c.shownType);
    std::string count;
    if (std::string(c.type) == "plus") {
        dialogs.thenOk();
    } else {
        dialogs.then("compareDialog", [&](QWidget* window) {
            count = findIn<QLabel>(window, QStringLiteral("compareCount"))->text().toStdString();
            QTest::mouseClick(findIn<QPushButton>(window, QStringLiteral("compareCloseButton")), Qt::LeftButton);
        });
    }
    click("compareDefaultsButton");
    ASSERT_TRUE(settled(30000));
    if (std::string(c.type) == "plus") {
        EXPECT_EQ(dialogs.seen, Lines{std::string("messageBox: ") + c.answer});
    } else {
        EXPECT_EQ(count, c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, CompareDefaults,
                         ::testing::Values(DefaultsCase{"Pulse", "pulse", "Pulse Type", "No differences"},
                                           DefaultsCase{"Io", "io", "IO Type", "No differences"},
                                           DefaultsCase{"Unknown", "unknown", "? Type", "No differences"},
                                           DefaultsCase{"Plus", "plus", "TQ8Plus",
                                                        "There is no default parameter file for this control type, "
                                                        "so there is nothing to compare with."}),
                         rowName);

// "Restore this File..." is the ordinary restore, and its result shows in the window.
TEST_F(RealDialogs, CompareWithAFileThenRestoreItFromTheWindow)
{
    start("io", "IO Type");
    const auto file = dir.path() / "backup.txt";
    ASSERT_NO_FATAL_FAILURE(backupChanging(file, "@K6.1=", "@K6.1=77"));

    Lines rows;
    dialogs.thenChoose("openFileChooser", file.string());
    dialogs.then("compareDialog", [&](QWidget* shown) {
        auto* table = findIn<QTableWidget>(shown, QStringLiteral("compareTable"));
        for (int r = 0; r < table->rowCount(); ++r)
            rows.push_back(table->item(r, 0)->text().toStdString() + "=" + table->item(r, 3)->text().toStdString());
        QTest::mouseClick(findIn<QPushButton>(shown, QStringLiteral("compareRestoreButton")), Qt::LeftButton);
    });
    dialogs.thenYes(true);
    // Up again while the restore runs: the driver waits in it, as the window
    // runs its own event loop, until the restore told its result there.
    std::string status;
    std::string count;
    dialogs.then("compareDialog", [&](QWidget* shown) {
        auto* label = findIn<QLabel>(shown, QStringLiteral("compareStatus"));
        waitFor([&] { return label->text().startsWith(QStringLiteral("Restored")); }, 40000);
        status = label->text().toStdString();
        count = findIn<QLabel>(shown, QStringLiteral("compareCount"))->text().toStdString();
        QTest::mouseClick(findIn<QPushButton>(shown, QStringLiteral("compareCloseButton")), Qt::LeftButton);
    });
    const auto from = mark();
    click("compareFileButton");
    ASSERT_TRUE(settled(60000));
    EXPECT_EQ(rows, Lines{"K6=77"});
    EXPECT_EQ(status, "Restored and saved: the motor holds the file.");
    EXPECT_EQ(count, "No differences");
    EXPECT_TRUE(sentSince(from, "@K6.1=77\r\n"));
    EXPECT_TRUE(sentSince(from, "$.1\r\n"));
}

// A restore the motor does not take (its K6 line never arrives) is sent
// again three times and then saves nothing: the box names what differs.
TEST_F(RealDialogs, ARestoreTheMotorDoesNotTakeIsNotSavedAndSaysWhy)
{
    start("io", "IO Type");
    const auto file = dir.path() / "backup.txt";
    ASSERT_NO_FATAL_FAILURE(backupChanging(file, "@K6.1=", "@K6.1=4321"));

    device.loses = [](const std::string& line) { return line.rfind("@K6.1=", 0) == 0; };
    dialogs.thenChoose("openFileChooser", file.string());
    dialogs.thenOk();
    const auto from = mark();
    click("restoreButton");
    ASSERT_TRUE(settled(40000));
    ASSERT_EQ(dialogs.seen.size(), 3u);
    EXPECT_EQ(dialogs.seen[2].rfind("messageBox: The motor differs from the restored file after three tries, so "
                                    "nothing was saved:",
                                    0),
              0u)
        << dialogs.seen[2];
    EXPECT_NE(dialogs.seen[2].find("K6: motor "), std::string::npos) << dialogs.seen[2];
    EXPECT_EQ(std::count(writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end(), "@K6.1=4321\r\n"), 4);
    EXPECT_FALSE(sentSince(from, "$.1\r\n"));
    EXPECT_TRUE(app->state().connection.unconfirmedWriteInMemory);
}

// ---------------------------------------------------------------------------
// Windows: graph (with its choosers), gain, language, version

TEST_F(RealDialogs, GraphWindowSavesCsvAndPngThroughItsChoosers)
{
    start("direct", "Direct Type");
    enterMotionTab();
    click("graphButton");
    auto* graph = app->window()->findChild<GraphWindow*>(QStringLiteral("graphWindow"));
    ASSERT_TRUE(waitFor([&] {
        graph = app->window()->findChild<GraphWindow*>(QStringLiteral("graphWindow"));
        return graph != nullptr && graph->isVisible();
    }));
    QTest::qWait(800); // samples come in
    const auto csv = dir.path() / "plot.csv";
    const auto png = dir.path() / "plot.png";
    dialogs.thenChoose("saveFileChooser", csv.string());
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("saveCsvButton")), Qt::LeftButton);
    ASSERT_TRUE(settled());
    dialogs.thenChoose("saveFileChooser", png.string());
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("savePngButton")), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(csv) && std::filesystem::exists(png); }));
    EXPECT_NE(read(csv).find("\r\n"), std::string::npos);
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("closeButton")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !graph->isVisible(); }));
}

TEST_F(RealDialogs, GainWindowOpensReadsTheGainsAndCloses)
{
    start("direct", "Direct Type");
    enterMotionTab();
    const auto from = mark();
    click("gainButton");
    QWidget* gain = nullptr;
    ASSERT_TRUE(waitFor([&] {
        gain = app->window()->findChild<QWidget*>(QStringLiteral("gainWindow"));
        return gain != nullptr && gain->isVisible();
    }));
    EXPECT_TRUE(waitSent(from, "K31.1,K32.1,K33.1,K34.1,K35.1\r\n"));
    QTest::mouseClick(findIn<QPushButton>(gain, QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !gain->isVisible(); }));
}

// The gain window opening over a held "+" stops the jog before its own lines.
TEST_F(RealDialogs, GainWindowOpeningStopsAHeldJogFirst)
{
    start("direct", "Direct Type");
    enterMotionTab();
    auto* plus = find<QPushButton>("plusButton");
    const auto from = mark();
    plus->setDown(true);
    ASSERT_TRUE(waitSent(from, "^.1\r\n"));

    const auto opened = mark();
    find<QPushButton>("gainButton")->click(); // no mouse: the button stays down
    ASSERT_TRUE(waitSent(opened, "K31.1,K32.1,K33.1,K34.1,K35.1\r\n"));
    const Lines since(writes.begin() + static_cast<std::ptrdiff_t>(opened), writes.end());
    const auto stop = std::find(since.begin(), since.end(), "].1\r\n");
    ASSERT_NE(stop, since.end());
    EXPECT_LT(stop, std::find(since.begin(), since.end(), "K31.1,K32.1,K33.1,K34.1,K35.1\r\n"));
    EXPECT_EQ(std::count(since.begin(), since.end(), "^.1\r\n"), 0); // no new jog
    plus->setDown(false);
}

TEST_F(RealDialogs, VersionAndLanguageDialogsOpenFromTheMenu)
{
    start("direct", "Direct Type");
    dialogs.thenClick("versionDialog", "okButton");
    app->window()->findChild<QAction*>(QStringLiteral("versionAction"))->trigger();
    ASSERT_TRUE(settled());
    // The language in use chosen again: the program goes on.
    dialogs.then("languageDialog", [](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("englishRadio")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    app->window()->findChild<QAction*>(QStringLiteral("languageAction"))->trigger();
    ASSERT_TRUE(settled());
    QTest::qWait(300);
    EXPECT_TRUE(app->window()->isVisible());
    EXPECT_FALSE(app->state().coordination.exitRequested);
    EXPECT_EQ(dialogs.seen, (Lines{"versionDialog", "languageDialog"}));
}

// ---------------------------------------------------------------------------
// The wizard: each page, and each page's boxes over the page itself

TEST_F(RealDialogs, WizardBoxesShowOverTheirPageWhileItIsUp)
{
    std::filesystem::remove(dir.path() / "Parameter/DirectTypePara.txt");
    start("direct", "Direct Type");
    bool pageUnderBox = false;
    dialogs.thenClick("tool1Dialog", "nextButton");
    dialogs.then("messageBox", [&](QWidget* box) {
        auto* page = app->window()->findChild<QWidget*>(QStringLiteral("tool1Dialog"));
        pageUnderBox = page != nullptr && page->isVisible();
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
    });
    dialogs.thenClick("tool1Dialog", "exitButton");
    click("startWizardButton");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pageUnderBox);
    EXPECT_EQ(dialogs.seen, (Lines{"tool1Dialog", "messageBox: DefaultParaFile Open Error", "tool1Dialog"}));
}

TEST_F(RealDialogs, WizardOnADirectMotorChangesTheTypeAndWalksItsPages)
{
    start("direct", "Direct Type");
    dialogs.holdMs = 150;
    // NEXT, then Cancel while the type change runs: its box shows over the page.
    dialogs.then("tool1Dialog", [](QWidget* page) {
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTimer::singleShot(400, page, [page] {
            QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        });
    });
    dialogs.thenOk();
    dialogs.then("tool1Dialog", [](QWidget*) {}); // back on top; it closes when the change is done
    dialogs.thenClick("initResoultionDialog", "nextButton");
    dialogs.then("originSetDialog", [](QWidget* page) {
        auto* torque = page->findChild<QLineEdit*>(QStringLiteral("torqueEdit"));
        torque->selectAll();
        QTest::keyClicks(torque, QStringLiteral("abc"));
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("nextButton")), Qt::LeftButton);
    });
    dialogs.thenOk();
    dialogs.thenClick("originSetDialog", "cancelButton");
    const auto from = mark();
    click("startWizardButton");
    ASSERT_TRUE(settled(40000));
    ASSERT_EQ(dialogs.seen.size(), 7u) << ::testing::PrintToString(dialogs.seen);
    EXPECT_EQ(dialogs.seen[1], "messageBox: Type Save! , Waits ...");
    EXPECT_EQ(dialogs.seen[5].rfind("messageBox: Torque Data Error !!!!", 0), 0u) << dialogs.seen[5];
    EXPECT_TRUE(sentSince(from, "W.1=6049\r\nK91.1=2\r\n"));
    EXPECT_TRUE(sentSince(from, "K1=4\r\n") || sentStartingSince(from, "K1="));
    EXPECT_FALSE(sentStartingSince(from, "K28="));
}

TEST_F(RealDialogs, WizardOnAPulseMotorReachesTheInputPulsePage)
{
    start("pulse", "Pulse Type");
    dialogs.thenClick("tool1Dialog", "cancelButton");
    dialogs.thenClick("initResoultionDialog", "cancelButton");
    dialogs.thenClick("configPulseDialog", "cancelButton");
    const auto from = mark();
    click("startWizardButton");
    ASSERT_TRUE(settled());
    EXPECT_EQ(dialogs.seen, (Lines{"tool1Dialog", "initResoultionDialog", "configPulseDialog"}));
    EXPECT_TRUE(sentSince(from, "K41.1\r\n"));
    EXPECT_FALSE(sentStartingSince(from, "K41.1="));
}

// ---------------------------------------------------------------------------
// Runs

// Left between two pages of PLAY ALL and entered again, the tab starts nothing.
TEST_F(RealDialogs, PlayAllLeftBetweenPagesStaysStopped)
{
    start("direct", "Direct Type");
    tab(3);
    command(QStringLiteral("V9.1=0,P9.1=3000,S9.1=500,A9.1=100,D9.1=100,M9.1=100,Q9.1=30"));
    enterMotionTab();
    const auto from = mark();
    click("playAllButton");
    ASSERT_TRUE(waitSent(from, "^4.1\r\n"));
    const auto started = mark();
    ASSERT_TRUE(waitSent(started, "].1\r\n")); // page 0 is done
    tab(3);
    const auto left = mark();
    tab(2);
    QTest::qWait(3000);
    EXPECT_FALSE(sentStartingSince(left, "^"));
    EXPECT_TRUE(sentSince(left, kPageZeroQuery)); // the entry reads page 0 afresh
}

// PLAY with Repeat 4 and one bad row: one box, and nothing moves while it is up.
TEST_F(RealDialogs, PlayHoldsUnderItsErrorBoxInsteadOfPilingThemUp)
{
    start("direct", "Direct Type");
    enterMotionTab();
    typeInto("repeatEdit", "4");
    typeInto("decelEdit2", "x");
    for (const char* row : {"modeBox3", "modeBox4"}) { // "......." : the passes stay short
        auto* mode = find<QComboBox>(row);
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_End);
    }
    const auto from = mark();
    auto startsSince = [&](std::size_t first) {
        return std::count_if(writes.begin() + static_cast<std::ptrdiff_t>(first), writes.end(),
                             [](const std::string& w) { return w.rfind("^", 0) == 0; });
    };
    std::ptrdiff_t startsUnderBox = -1;
    dialogs.holdMs = 1500; // sixty ticks of the page
    dialogs.then("messageBox", [&](QWidget* box) {
        startsUnderBox = startsSince(from);
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
    });
    click("playButton");
    ASSERT_TRUE(settled());
    EXPECT_EQ(startsUnderBox, 1); // row 1, then nothing while the box was up
    ASSERT_TRUE(waitFor([&] { return app->state().coordination.runRow == 0; }, 20000))
        << ::testing::PrintToString(Lines(writes.end() - 30, writes.end()));
    QTest::qWait(300);
    EXPECT_EQ(dialogs.seen, Lines{"messageBox: Data Error 1 !!!!"});
    EXPECT_EQ(startsSince(from), 4); // row 1, four times
}

// ---------------------------------------------------------------------------
// The graph: a frozen picture is redrawn when what it shows changes

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(RealDialogs, PausedGraphWithPlotOffRepaintsWhatChanges)
{
    start("direct", "Direct Type");
    enterMotionTab();
    click("graphButton");
    GraphWindow* graph = nullptr;
    ASSERT_TRUE(waitFor([&] {
        graph = app->window()->findChild<GraphWindow*>(QStringLiteral("graphWindow"));
        return graph != nullptr && graph->isVisible();
    }));
    QTest::qWait(800);
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("pauseButton")), Qt::LeftButton);
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("plotSwitch")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !app->state().sampling.on(); }));
    QTest::qWait(300);
    PaintCounter counter;
    graph->plotPanel()->installEventFilter(&counter);
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("channelButton0")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }, 2000)) << "hiding a channel";
    counter.paints = 0;
    QTest::mouseClick(findIn<QPushButton>(graph, QStringLiteral("pauseButton")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }, 2000)) << "un-pausing";
    graph->plotPanel()->removeEventFilter(&counter);
}

} // namespace
} // namespace servotrim::testing
