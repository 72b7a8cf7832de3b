/*
 * Builds the widgets for a paged table of motion points, with file buttons, run settings and a
 * message line, and keeps them in step with a PointRun logic object. Operator signals go through
 * act and timer ticks through onTick; both call the logic first and then refresh. The refresh
 * compares the logic's controls with shown_, the record of what the widgets hold, and writes only
 * the differences. The busy_ count, raised around both kinds of logic call, keeps a tick from
 * starting inside another call.
 */
#include "gui/motion/PointRunPage.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"
#include "gui/motion/MotionPictures.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace servotrim {

namespace {

// Object names of the six value cells, followed by the row number.
constexpr std::array<const char*, PointRun::kValueCount> kCellNames{"positionEdit", "speedEdit",     "accelEdit",
                                                                    "decelEdit",    "maxTorqueEdit", "pushTorqueEdit"};
// The entries must follow the order of PointRun::Caption: names are given by index in the
// constructor, while the layout picks the same labels by enum value.
constexpr std::array<const char*, PointRun::kCaptionCount> kLabelNames{"repeatLabel", "testSpeedLabel", "servoLabel",
                                                                       "statusLabel", "positionLabel",  "speedLabel",
                                                                       "torqueLabel", "alarmLabel"};

// Rows still being read from the motor are greyed.
QString cellStyle(Rgb colour, bool pending)
{
    // The grey background has to be added before the closing brace, so that it lands in the same
    // QLineEdit rule as the colour.
    QString style = QStringLiteral("QLineEdit { ") + colourStyle(colour);
    if (pending)
        style += QStringLiteral(" background: rgb(215, 215, 215);");
    return style + QStringLiteral(" }");
}

// Joins a base and a zero-based index, so the fourth run button becomes "runButton3".
QString name(const char* base, int index) { return QString::fromLatin1(base) + QString::number(index); }

// The 64 pixel icon in a 76 pixel square leaves 6 pixels on each side. With autoDefault off, Enter
// in a surrounding dialog does not press the button.
QPushButton* pictureButton(const QIcon& icon, const char* objectName, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setIcon(icon);
    b->setIconSize(QSize(64, 64));
    b->setFixedSize(76, 76);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* valueBox(const char* objectName, bool readOnly, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(readOnly);
    box->setFixedWidth(90);
    return box;
}

} // namespace

// Creates the widgets row by row, connects them, nests the layouts and fills everything with a
// first refresh. The logic is held by reference, so it must outlive the page.
PointRunPage::PointRunPage(PointRun& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(4);
    table->setVerticalSpacing(3);
    // Row 0 of the grid holds the headers and column 0 the run buttons, so field f sits in column
    // f + 1 and table row r in grid row r + 1.
    for (int f = 0; f < PointRun::kFieldCount; ++f) {
        auto* header = new QLabel(toQt(PointRun::kColumnHeaders[static_cast<std::size_t>(f)]), this);
        header->setAlignment(Qt::AlignCenter);
        table->addWidget(header, 0, f + 1);
    }
    for (int r = 0; r < PointRun::kRows; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        auto* run = new QPushButton(this);
        run->setObjectName(name("runButton", r));
        run->setFixedWidth(44);
        run->setAutoDefault(false);
        runButtons_[ur] = run;
        table->addWidget(run, r + 1, 0);

        auto* mode = new QComboBox(this);
        mode->setObjectName(name("modeBox", r));
        // The first row offers only the leading kRowZeroModes entries of the mode list. Item
        // indexes still match kModeTexts, because the list is cut at its end and not filtered.
        const int entries = r == 0 ? PointRun::kRowZeroModes : static_cast<int>(PointRun::kModeTexts.size());
        for (int m = 0; m < entries; ++m)
            mode->addItem(toQt(PointRun::kModeTexts[static_cast<std::size_t>(m)]));
        modeBoxes_[ur] = mode;
        table->addWidget(mode, r + 1, 1);
        // activated: only the operator's choice, never the page's own setting.
        connect(mode, &QComboBox::activated, this, [page = this, r](int index) {
            page->act([page, r, index] {
                // Recording the choice first tells refresh what the box shows now. If the logic
                // settles on another mode, the comparison in showRow differs and the box is set
                // back.
                page->shown_.rows[static_cast<std::size_t>(r)].modeSelection = index;
                page->logic_.onModeChanged(r, index);
            });
        });

        for (int v = 0; v < PointRun::kValueCount; ++v) {
            auto* cell = new QLineEdit(this);
            cell->setObjectName(name(kCellNames[static_cast<std::size_t>(v)], r));
            cell->setAlignment(Qt::AlignRight);
            cell->setMinimumWidth(80);
            cells_[ur][static_cast<std::size_t>(v)] = cell;
            table->addWidget(cell, r + 1, v + 2);
            // textEdited fires for typing but not for setText, so the texts written by refresh do
            // not come back as operator edits.
            connect(cell, &QLineEdit::textEdited, this, [page = this, r, v](const QString& text) {
                page->act([page, r, v, typed = text.toStdString()] {
                    // The widget already shows what was typed.
                    page->shown_.rows[static_cast<std::size_t>(r)].values[static_cast<std::size_t>(v)] = typed;
                    // Field 0 is the mode, so value v is field v + 1: the first cell, v = 0, is
                    // field 1 and stands in grid column 2.
                    page->logic_.onValueEdited(r, static_cast<PointRun::Field>(v + 1), typed);
                });
            });
        }
    }

    auto* pages = new QHBoxLayout;
    for (int p = 0; p < PointRun::kPages; ++p) {
        auto* button = new QPushButton(this);
        button->setObjectName(name("pageButton", p));
        button->setAutoDefault(false);
        button->setMinimumWidth(100);
        pageButtons_[static_cast<std::size_t>(p)] = button;
        pages->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [page = this, p] { page->act([page, p] { page->logic_.onPageButton(p); }); });
    }
    pages->addStretch(1);

    saveToMotor_ = pictureButton(quickPicture(QuickPicture::SaveToMotor), "saveToMotorButton", this);
    openFile_ = pictureButton(pointFilePicture(false, false), "openFileButton", this);
    saveFile_ = pictureButton(pointFilePicture(true, false), "saveFileButton", this);
    connect(saveToMotor_, &QPushButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onSaveToMotor(); }); });
    connect(openFile_, &QPushButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onOpenFromFile(); }); });
    connect(saveFile_, &QPushButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onSaveToFile(); }); });
    auto* files = new QHBoxLayout;
    files->addWidget(saveToMotor_);
    files->addWidget(openFile_);
    files->addWidget(saveFile_);
    files->addStretch(1);

    // The live monitor and the run settings; their boxes come alive with the run control.
    const auto& captions = logic_.controls().captions;
    for (int i = 0; i < PointRun::kCaptionCount; ++i) {
        auto* label = new QLabel(toQt(captions[static_cast<std::size_t>(i)]), this);
        label->setObjectName(QString::fromLatin1(kLabelNames[static_cast<std::size_t>(i)]));
        labels_[static_cast<std::size_t>(i)] = label;
    }
    // The labels were just created with the current captions, so their revision is noted here and
    // the first refresh need not write them again.
    captionsShown_ = logic_.controls().captionsRevision;
    repeat_ = valueBox("repeatEdit", false, this);
    testSpeed_ = valueBox("testSpeedEdit", false, this);
    inchingStep_ = valueBox("inchingStepEdit", false, this);
    connect(repeat_, &QLineEdit::textEdited, this, [page = this](const QString& text) {
        page->act([page, typed = text.toStdString()] {
            page->shown_.repeatText = typed;
            page->logic_.onRepeatEdited(typed);
        });
    });
    connect(testSpeed_, &QLineEdit::textEdited, this, [page = this](const QString& text) {
        page->act([page, typed = text.toStdString()] {
            page->shown_.testSpeedText = typed;
            page->logic_.onTestSpeedEdited(typed);
        });
    });
    connect(inchingStep_, &QLineEdit::textEdited, this, [page = this](const QString& text) {
        page->act([page, typed = text.toStdString()] {
            page->shown_.inchingStepText = typed;
            page->logic_.onInchingStepEdited(typed);
        });
    });

    auto* monitor = new QGridLayout;
    // Puts a caption label and its box side by side. Each pair takes two columns, so pairs start
    // at columns 0, 2 and 4, and the stretch goes to column 6.
    auto place = [&](PointRun::Caption caption, QWidget* box, int row, int column) {
        monitor->addWidget(labels_[caption], row, column);
        monitor->addWidget(box, row, column + 1);
    };
    place(PointRun::RepeatLabel, repeat_, 0, 0);
    place(PointRun::TestSpeedLabel, testSpeed_, 1, 0);
    // This label is not in labels_, so a change of captions leaves its text alone.
    monitor->addWidget(new QLabel(QStringLiteral("[pulse]"), this), 2, 0);
    monitor->addWidget(inchingStep_, 2, 1);
    place(PointRun::StatusLabel, valueBox("statusBox", true, this), 0, 2);
    place(PointRun::PositionLabel, valueBox("positionBox", true, this), 1, 2);
    place(PointRun::SpeedLabel, valueBox("speedBox", true, this), 2, 2);
    place(PointRun::TorqueLabel, valueBox("torqueBox", true, this), 3, 2);
    auto* servo = new QLabel(this);
    servo->setObjectName(QStringLiteral("servoSwitch"));
    servo->setMinimumWidth(40);
    auto* alarm = new QLabel(this);
    alarm->setObjectName(QStringLiteral("alarmSwitch"));
    alarm->setMinimumWidth(40);
    place(PointRun::ServoLabel, servo, 0, 4);
    place(PointRun::AlarmLabel, alarm, 1, 4);
    monitor->setColumnStretch(6, 1);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("messageLine"));
    message_->setStyleSheet(colourStyle(PointRun::kMessageColour));
    // Keeps the height of the line when the message is empty, so the layout does not jump as
    // messages come and go.
    message_->setMinimumHeight(20);

    auto* lower = new QHBoxLayout;
    lower->addLayout(files);
    lower->addLayout(monitor, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(table);
    layout->addLayout(pages);
    layout->addLayout(lower);
    layout->addStretch(1);
    layout->addWidget(message_);

    // A precise timer keeps to the millisecond where Qt's default coarse type may drift by about 5
    // percent; 25 ms gives 40 ticks a second.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(25);
    connect(&timer_, &QTimer::timeout, this, &PointRunPage::onTick);
    // Has to come after all widgets are created, since refresh uses their pointers without
    // checking them.
    refresh();
}

// Runs one operator event on the logic and then shows the result. busy_ is a count, not a flag: if
// an event arrives while another is still inside a dialog, it goes from 1 to 2 and back to 1, so
// ticks stay blocked until the outer event ends.
template <typename Action>
void PointRunPage::act(Action action)
{
    ++busy_;
    action();
    --busy_;
    refresh();
}

// Advances the logic by one step and shows the outcome. A tick that arrives during another call is
// dropped, not queued; the next timeout simply tries again.
void PointRunPage::onTick()
{
    // A message box or the "Data Change" dialog keeps the timer firing: never nest.
    if (busy_ != 0)
        return;
    ++busy_;
    logic_.tick();
    --busy_;
    refresh();
}

// Brings one table row up to date by comparing each part with what was last shown. Untouched
// widgets are left alone, which keeps the cursor and selection in a cell the operator is typing
// in.
void PointRunPage::showRow(int r, const PointRun::RowControls& row)
{
    const auto ur = static_cast<std::size_t>(r);
    auto& shown = shown_.rows[ur];
    // On the first pass everything is written, because a fresh shown_ says nothing about the
    // widgets: a row that should be hidden would stay visible if its default happened to match.
    const bool all = !everShown_;
    QPushButton* run = runButtons_[ur];
    QComboBox* mode = modeBoxes_[ur];
    if (all || shown.runCaption != row.runCaption)
        run->setText(toQt(row.runCaption));
    // The run button depends on two flags, so a change in either one means working out its
    // visibility again.
    if (all || shown.visible != row.visible || shown.runShown != row.runShown)
        run->setVisible(row.visible && row.runShown);
    if (all || shown.visible != row.visible) {
        mode->setVisible(row.visible);
        for (QLineEdit* cell : cells_[ur])
            cell->setVisible(row.visible);
    }
    if (all || shown.editable != row.editable) {
        mode->setEnabled(row.editable);
        for (QLineEdit* cell : cells_[ur])
            cell->setReadOnly(!row.editable);
    }
    // The box itself is checked as well as the record, so a selection that has slipped from the
    // logic's value is corrected even when shown_ agrees. setCurrentIndex does not emit activated,
    // so this causes no new event.
    if (all || shown.modeSelection != row.modeSelection || mode->currentIndex() != row.modeSelection)
        mode->setCurrentIndex(row.modeSelection);
    for (std::size_t v = 0; v < PointRun::kValueCount; ++v) {
        QLineEdit* cell = cells_[ur][v];
        // After the operator types "12", shown_ already holds "12". If the logic keeps it, the
        // cell is not touched; if the logic changes it to "10", the texts differ and the cell is
        // rewritten.
        if (all || shown.values[v] != row.values[v])
            cell->setText(toQt(row.values[v]));
        // setStyleSheet replaces the whole sheet, so a change of either colour or pending state
        // rebuilds both parts.
        if (all || shown.colours[v] != row.colours[v] || shown.pending != row.pending)
            cell->setStyleSheet(cellStyle(row.colours[v], row.pending));
    }
    // Must follow the comparisons above, as shown refers to the stored record itself and would
    // otherwise equal row too early.
    shown = row;
}

// Rewrites all caption labels at once. The revision number stands in for comparing the texts one
// by one.
void PointRunPage::showCaptions()
{
    const auto& c = logic_.controls();
    captionsShown_ = c.captionsRevision;
    for (std::size_t i = 0; i < labels_.size() && i < c.captions.size(); ++i)
        labels_[i]->setText(toQt(c.captions[i]));
}

// Copies the logic's controls into the widgets and updates shown_ along the way. It never calls an
// event or tick of the logic, and runs after each of them and once at construction.
void PointRunPage::refresh()
{
    const auto& c = logic_.controls();
    const bool all = !everShown_;
    for (int r = 0; r < PointRun::kRows; ++r)
        showRow(r, c.rows[static_cast<std::size_t>(r)]);
    for (std::size_t p = 0; p < PointRun::kPages; ++p) {
        const auto& button = c.pageButtons[p];
        auto& shown = shown_.pageButtons[p];
        // Caption, colour and enabled state are compared as one value, so a difference in any of
        // them rewrites the whole button.
        if (!all && shown == button)
            continue;
        pageButtons_[p]->setText(toQt(button.caption));
        pageButtons_[p]->setStyleSheet(colourStyle(button.colour));
        pageButtons_[p]->setEnabled(button.enabled);
        shown = button;
    }
    if (all || shown_.message != c.message) {
        message_->setText(toQt(c.message));
        shown_.message = c.message;
    }
    if (all || shown_.saveFileImage != c.saveFileImage) {
        // The second argument selects the busy picture, so the icon changes only when the logic's
        // image state does.
        saveFile_->setIcon(pointFilePicture(true, c.saveFileImage == PointRun::FileImage::Busy));
        shown_.saveFileImage = c.saveFileImage;
    }
    // Writes a text box and its record together, so that the two cannot drift apart.
    auto copyText = [all](QLineEdit* box, const std::string& text, std::string& shown) {
        if (all || shown != text) {
            box->setText(toQt(text));
            shown = text;
        }
    };
    copyText(repeat_, c.repeatText, shown_.repeatText);
    copyText(testSpeed_, c.testSpeedText, shown_.testSpeedText);
    copyText(inchingStep_, c.inchingStepText, shown_.inchingStepText);
    // The first-pass flag is not needed here, because the constructor has already set the captions
    // and their revision.
    if (captionsShown_ != c.captionsRevision)
        showCaptions();
    // Set only at the end, since showRow reads the flag for itself and every row needs its full
    // first write.
    everShown_ = true;
}

} // namespace servotrim
