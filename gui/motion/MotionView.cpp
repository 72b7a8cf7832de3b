// SPDX-License-Identifier: Apache-2.0
#include "gui/motion/MotionView.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"
#include "gui/motion/MotionPictures.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace servotrim {

namespace {

// Object names of the six value cells, followed by the row number.
constexpr std::array<const char*, MotionPage::kValueCount> kCellNames{
    "positionEdit", "speedEdit", "accelEdit", "decelEdit", "maxTorqueEdit", "pushTorqueEdit"};
// In the order of the page's captions: the constructor pairs name and text by index, and
// buildMonitor() looks the labels up by MotionPage::Caption.
constexpr std::array<const char*, MotionPage::kCaptionCount> kLabelNames{"repeatLabel", "testSpeedLabel", "servoLabel",
                                                                         "statusLabel", "positionLabel",  "speedLabel",
                                                                         "torqueLabel", "alarmLabel"};

// Rows still being read from the motor are greyed.
QString cellStyle(Rgb colour, bool pending)
{
    QString style = QStringLiteral("QLineEdit { ") + colourStyle(colour);
    // Added after the colour's own style, because in a style sheet the later of two backgrounds
    // wins.
    if (pending)
        style += QStringLiteral(" background: rgb(215, 215, 215);");
    return style + QStringLiteral(" }");
}

QString name(const char* base, int index) { return QString::fromLatin1(base) + QString::number(index); }

QPushButton* pictureButton(const QIcon& icon, const char* objectName, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setIcon(icon);
    b->setIconSize(QSize(64, 64));
    // Leaves 6 pixels around the 64-pixel icon on each side.
    b->setFixedSize(76, 76);
    b->setAutoDefault(false);
    return b;
}

QString lampStyle(Rgb colour)
{
    // The radius of 8 is half of the 16-pixel lamp built in buildMonitor(), which makes the square
    // label a circle.
    return QStringLiteral(
               "QLabel { border-radius: 8px; border: 1px solid rgb(90, 90, 90); background: rgb(%1, %2, %3); }")
        .arg(colour.red)
        .arg(colour.green)
        .arg(colour.blue);
}

// The ON/OFF switches: their word on a coloured face.
QString switchStyle(const char* kind, Rgb colour)
{
    // kind is the widget class the style applies to: QPushButton for the servo switch, QLabel for
    // the alarm.
    return QString::fromLatin1(kind) +
           QStringLiteral(" { color: white; font-weight: bold; background: rgb(%1, %2, %3); }")
               .arg(colour.red)
               .arg(colour.green)
               .arg(colour.blue);
}

QLineEdit* valueBox(const char* objectName, bool readOnly, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(readOnly);
    box->setFixedWidth(90);
    return box;
}

// Sets a box's text when it changed (or for a full refresh), so an unchanged
// field keeps the operator's cursor and selection.
void copyText(bool all, QLineEdit* box, const std::string& text, std::string& shown)
{
    // The comparison is with the remembered text, not with the box. For the boxes that can be
    // typed into, the edit handlers store the typed text in the same place, so a value the logic
    // takes over unchanged is not written back.
    if (all || shown != text) {
        box->setText(toQt(text));
        shown = text;
    }
}

} // namespace

// Builds the page from top to bottom and connects it to MotionPage, which is kept by reference and
// must outlive the view. Operator input goes through act() or runAction() into the logic, and
// refresh() then copies the logic's controls to the widgets. shown_ remembers what the widgets
// show, so only differences are written. The order counts: the labels and boxes must exist before
// buildMonitor() lays them out, and everything before the closing refresh().
MotionView::MotionView(MotionPage& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(4);
    table->setVerticalSpacing(3);
    // Headers start in column 1, since column 0 holds the run buttons and has no heading.
    for (int f = 0; f < MotionPage::kFieldCount; ++f) {
        auto* header = new QLabel(toQt(MotionPage::kColumnHeaders[static_cast<std::size_t>(f)]), this);
        header->setAlignment(Qt::AlignCenter);
        table->addWidget(header, 0, f + 1);
    }
    // Point row r stands in grid row r + 1, below the headers, with the run button in column 0,
    // the mode in 1 and the values from 2 on.
    for (int r = 0; r < MotionPage::kRows; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        auto* run = new QPushButton(this);
        run->setObjectName(name("runButton", r));
        run->setFixedWidth(44);
        run->setAutoDefault(false);
        runButtons_[ur] = run;
        table->addWidget(run, r + 1, 0);
        connect(run, &QPushButton::clicked, this,
                [page = this, r] { page->act([page, r] { page->logic_.onRunButton(r); }); });

        auto* mode = new QComboBox(this);
        mode->setObjectName(name("modeBox", r));
        // Row 0 offers only the first kRowZeroModes entries. The list is shortened at its end, so
        // an index means the same mode in each row.
        const int entries = r == 0 ? MotionPage::kRowZeroModes : static_cast<int>(MotionPage::kModeTexts.size());
        for (int m = 0; m < entries; ++m)
            mode->addItem(toQt(MotionPage::kModeTexts[static_cast<std::size_t>(m)]));
        modeBoxes_[ur] = mode;
        table->addWidget(mode, r + 1, 1);
        // activated: only the operator's choice, never the page's own setting.
        connect(mode, &QComboBox::activated, this, [page = this, r](int index) {
            page->act([page, r, index] {
                // Notes what the box now shows before the logic answers. If the operator picks
                // entry 3 and the logic stays at 1, refresh() finds 3 against 1 and sets the box
                // back.
                page->shown_.rows[static_cast<std::size_t>(r)].modeSelection = index;
                page->logic_.onModeChanged(r, index);
            });
        });

        for (int v = 0; v < MotionPage::kValueCount; ++v) {
            auto* cell = new QLineEdit(this);
            cell->setObjectName(name(kCellNames[static_cast<std::size_t>(v)], r));
            cell->setAlignment(Qt::AlignRight);
            cell->setMinimumWidth(80);
            cells_[ur][static_cast<std::size_t>(v)] = cell;
            table->addWidget(cell, r + 1, v + 2);
            connect(cell, &QLineEdit::textEdited, this, [page = this, r, v](const QString& text) {
                page->act([page, r, v, typed = text.toStdString()] {
                    // The widget already shows what was typed.
                    page->shown_.rows[static_cast<std::size_t>(r)].values[static_cast<std::size_t>(v)] = typed;
                    // Value v belongs to field v + 1, because field 0 is the mode: the position
                    // cell has v = 0 and is field 1. The same shift puts its header, field 1, in
                    // column 2 above it.
                    page->logic_.onValueEdited(r, static_cast<MotionPage::Field>(v + 1), typed);
                });
            });
        }
    }

    auto* pages = new QHBoxLayout;
    // The buttons get neither caption nor colour here; refresh() supplies both, and whether they
    // are enabled.
    for (int p = 0; p < MotionPage::kPages; ++p) {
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
    // Drawn in its idle form; refresh() exchanges the icon when the logic reports a save in
    // progress.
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

    auto* quick = new QHBoxLayout;
    quick->addWidget(quickButton(playPicture(false), "playButton", &MotionPage::onPlay));
    quick->addWidget(quickButton(playPicture(true), "playAllButton", &MotionPage::onPlayAllPages));
    quick->addWidget(quickButton(quickPicture(QuickPicture::Stop), "stopButton", &MotionPage::stopRun));
    // Kept in a member, unlike its neighbours, because showMonitor() changes its icon while homing
    // runs.
    home_ = quickButton(quickPicture(QuickPicture::Home), "homeButton", &MotionPage::onHome);
    quick->addWidget(home_);
    quick->addWidget(quickButton(quickPicture(QuickPicture::Zero), "zeroButton", &MotionPage::onZero));
    quick->addWidget(quickButton(quickPicture(QuickPicture::Gain), "gainButton", &MotionPage::onGain));
    quick->addWidget(quickButton(quickPicture(QuickPicture::Graph), "graphButton", &MotionPage::onGraph));
    quick->addStretch(1);

    // The live monitor and the run settings; their boxes come alive with the run control.
    const auto& captions = logic_.controls().captions;
    // The labels have no place yet; buildMonitor() takes them from labels_ and puts each beside
    // its box.
    for (int i = 0; i < MotionPage::kCaptionCount; ++i) {
        auto* label = new QLabel(toQt(captions[static_cast<std::size_t>(i)]), this);
        label->setObjectName(QString::fromLatin1(kLabelNames[static_cast<std::size_t>(i)]));
        labels_[static_cast<std::size_t>(i)] = label;
    }
    // The texts just written are current, so the first refresh() need not write them again.
    captionsShown_ = logic_.controls().captionsRevision;
    // These three can be edited and are created before buildMonitor(), which only places them.
    repeat_ = valueBox("repeatEdit", false, this);
    testSpeed_ = valueBox("testSpeedEdit", false, this);
    inchingStep_ = valueBox("inchingStepEdit", false, this);
    connect(repeat_, &QLineEdit::textEdited, this, [page = this](const QString& text) {
        page->act([page, typed = text.toStdString()] {
            // As with the table cells, the typed text is noted as shown first. If the logic
            // accepts it as it is, the box is left alone and the cursor stays; if the logic holds
            // another text, that one is written.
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

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("messageLine"));
    message_->setStyleSheet(colourStyle(MotionPage::kMessageColour));
    // Keeps the height of the line while there is no message, so the page does not move when one
    // appears.
    message_->setMinimumHeight(20);

    auto* lower = new QHBoxLayout;
    lower->addLayout(files);
    // The stretch of 1 gives the monitor the width that the file buttons leave over.
    lower->addLayout(buildMonitor(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(table);
    layout->addLayout(pages);
    layout->addLayout(quick);
    layout->addLayout(lower);
    layout->addLayout(buildManual());
    layout->addStretch(1);
    layout->addWidget(message_);

    // Disconnected in the destructor: QWidget's own destructor moves the focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [page = this](QWidget*, QWidget* now) { page->onFocusChanged(now); });
    // everShown_ is still false, so this call writes the widgets regardless of what shown_
    // contains.
    refresh();
}

// Without this, a focus change during QWidget's destructor would reach onFocusChanged() after this
// class's own members are gone.
MotionView::~MotionView() { disconnect(focusWatch_); }

// For buttons that call a MotionPage method without arguments. The caller needs to keep the
// returned pointer only if the button changes later.
QPushButton* MotionView::quickButton(const QIcon& icon, const char* objectName, void (MotionPage::*action)())
{
    auto* b = pictureButton(icon, objectName, this);
    // A member pointer captured by a lambda inside another trips GCC's address
    // sanitizer: the button calls a plain member instead.
    connect(b, &QPushButton::clicked, this, [page = this, action] { page->runAction(action); });
    return b;
}

// Creates the read-only displays, the servo switch and the lamps, and arranges them with the boxes
// made by the constructor. The layout comes back without a parent; adding it to another layout
// gives it one.
QLayout* MotionView::buildMonitor()
{
    statusWord_ = valueBox("statusBox", true, this);
    position_ = valueBox("positionBox", true, this);
    speed_ = valueBox("speedBox", true, this);
    torque_ = valueBox("torqueBox", true, this);
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setMinimumWidth(140);
    servo_ = new QPushButton(this);
    servo_->setObjectName(QStringLiteral("servoSwitch"));
    servo_->setFixedWidth(50);
    servo_->setAutoDefault(false);
    // The click only tells the logic. The word and colour on the switch follow the logic's
    // controls in showMonitor(), not the click itself.
    connect(servo_, &QPushButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onServoSwitch(); }); });
    // A label, not a button: it looks like the servo switch but only displays.
    alarm_ = new QLabel(this);
    alarm_->setObjectName(QStringLiteral("alarmSwitch"));
    alarm_->setFixedWidth(50);
    alarm_->setAlignment(Qt::AlignCenter);
    auto lamp = [this](const char* objectName) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(objectName));
        l->setFixedSize(16, 16);
        return l;
    };
    busyLamp_ = lamp("busyLamp");
    warningLamp_ = lamp("warningLamp");

    auto* monitor = new QGridLayout;
    // Puts the caption in the given column and its box in the next, so a pair placed at column 4
    // fills columns 4 and 5.
    auto place = [this, monitor](MotionPage::Caption caption, QWidget* box, int row, int column) {
        monitor->addWidget(labels_[caption], row, column);
        monitor->addWidget(box, row, column + 1);
    };
    place(MotionPage::RepeatLabel, repeat_, 0, 0);
    place(MotionPage::TestSpeedLabel, testSpeed_, 1, 0);
    monitor->addWidget(new QLabel(QStringLiteral("[pulse]"), this), 2, 0);
    monitor->addWidget(inchingStep_, 2, 1);
    place(MotionPage::StatusLabel, statusWord_, 0, 2);
    // Has no caption of its own and spans columns 4 and 5, above the servo and alarm pairs.
    monitor->addWidget(statusText_, 0, 4, 1, 2);
    place(MotionPage::PositionLabel, position_, 1, 2);
    place(MotionPage::SpeedLabel, speed_, 2, 2);
    place(MotionPage::TorqueLabel, torque_, 3, 2);
    place(MotionPage::ServoLabel, servo_, 1, 4);
    place(MotionPage::AlarmLabel, alarm_, 2, 4);
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(busyLamp_);
    lamps->addWidget(new QLabel(QStringLiteral("BUSY"), this));
    lamps->addWidget(warningLamp_);
    lamps->addWidget(new QLabel(QStringLiteral("WARNING"), this));
    monitor->addLayout(lamps, 3, 4, 1, 2);
    // Column 6 is empty and takes the spare width, which keeps the others together on the left.
    monitor->setColumnStretch(6, 1);
    return monitor;
}

// Creates the row for moving by hand: speed sliders, JOG or inching, the two direction buttons and
// the capture of a position. Like buildMonitor(), it returns a layout that the caller must add.
QLayout* MotionView::buildManual()
{
    testSpeedSlider_ = new QSlider(Qt::Horizontal, this);
    testSpeedSlider_->setObjectName(QStringLiteral("testSpeedSlider"));
    // The range is constant and set once. The jog slider gets its range from showManual(), because
    // its maximum can change.
    testSpeedSlider_->setRange(MotionPage::kTestSpeedMin, MotionPage::kTestSpeedMax);
    testSpeedSlider_->setPageStep(MotionPage::kTestSpeedPage);
    testSpeedSlider_->setMinimumWidth(120);
    // actionTriggered: only the operator moves it; sliderPosition is already the new place.
    connect(testSpeedSlider_, &QSlider::actionTriggered, this, [page = this](int) {
        const int position = page->testSpeedSlider_->sliderPosition();
        page->act([page, position] { page->logic_.onTestSpeedSlider(position); });
    });
    jogSpeedSlider_ = new QSlider(Qt::Horizontal, this);
    jogSpeedSlider_->setObjectName(QStringLiteral("jogSpeedSlider"));
    jogSpeedSlider_->setMinimumWidth(160);
    connect(jogSpeedSlider_, &QSlider::actionTriggered, this, [page = this](int) {
        const int position = page->jogSpeedSlider_->sliderPosition();
        page->act([page, position] { page->logic_.onJogSpeedSlider(position); });
    });
    jogRadio_ = new QRadioButton(QStringLiteral("JOG"), this);
    jogRadio_->setObjectName(QStringLiteral("jogRadio"));
    inchingRadio_ = new QRadioButton(QStringLiteral("Inching"), this);
    inchingRadio_->setObjectName(QStringLiteral("inchingRadio"));
    // clicked comes from the operator only; the setChecked() in showManual() does not send it. The
    // two radio buttons share a parent, so Qt lets just one of them be on.
    connect(jogRadio_, &QRadioButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onJogMode(MotionPage::Jog); }); });
    connect(inchingRadio_, &QRadioButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onJogMode(MotionPage::Inching); }); });
    // Held or not is looked at by the tick.
    plus_ = new QPushButton(QStringLiteral("+"), this);
    plus_->setObjectName(QStringLiteral("plusButton"));
    plus_->setAutoDefault(false);
    // Neither direction button has a clicked handler: a jog lasts as long as the button is held,
    // and a click would report only the end.
    minus_ = new QPushButton(QStringLiteral("-"), this);
    minus_->setObjectName(QStringLiteral("minusButton"));
    minus_->setAutoDefault(false);
    capturePoint_ = new QComboBox(this);
    capturePoint_->setObjectName(QStringLiteral("capturePointBox"));
    connect(capturePoint_, &QComboBox::activated, this, [page = this](int index) {
        page->act([page, index] {
            // Noted as shown before the logic answers, so a different answer is seen in
            // showManual() and put into the box.
            page->shown_.captureIndex = index;
            page->logic_.onCapturePointChosen(index);
        });
    });
    auto* capture = new QPushButton(QStringLiteral("Capture\nPosition"), this);
    capture->setObjectName(QStringLiteral("captureButton"));
    capture->setAutoDefault(false);
    connect(capture, &QPushButton::clicked, this,
            [page = this] { page->act([page] { page->logic_.onCapturePosition(); }); });

    auto* manual = new QHBoxLayout;
    manual->addWidget(testSpeedSlider_);
    manual->addWidget(new QLabel(QStringLiteral("[rpm]"), this));
    manual->addWidget(jogSpeedSlider_);
    manual->addWidget(jogRadio_);
    manual->addWidget(inchingRadio_);
    manual->addWidget(minus_);
    manual->addWidget(plus_);
    manual->addWidget(capturePoint_);
    manual->addWidget(capture);
    manual->addStretch(1);
    return manual;
}

// Does the same as act() for a method pointer. The two share busy_, so an action started by one
// also blocks the other; a change to the guard or the refresh belongs in both.
void MotionView::runAction(void (MotionPage::*action)())
{
    if (busy_)
        return;
    busy_ = true;
    (logic_.*action)();
    busy_ = false;
    refresh();
}

template <typename Action>
void MotionView::act(Action action)
{
    // If an action opens a dialog, the dialog's event loop goes on delivering ticks and clicks.
    // They end here, without a refresh, until the first action has returned.
    if (busy_)
        return;
    busy_ = true;
    action();
    busy_ = false;
    // Shows the result at once instead of at the next tick, and puts back an input the logic did
    // not take over.
    refresh();
}

void MotionView::tick()
{
    // Both buttons are reported on each tick, pressed or not, which is how the logic learns of a
    // release. They come before logic_.tick(), so the tick works with their present state; true
    // stands for plus, false for minus. One act() around all three gives one refresh.
    act([this] {
        logic_.onJogButton(true, plus_->isDown());
        logic_.onJogButton(false, minus_->isDown());
        logic_.tick();
    });
}

void MotionView::onFocusChanged(QWidget* now)
{
    // Focus gone to another window (a dialog, another program) or nowhere:
    // the buttons come up (the main window tells the page the hand is off).
    if (now != nullptr && now->window() == window())
        return;
    // setDown(false) sends no signal; the next tick reads isDown() and reports the release. A
    // button whose mouse release went to another window could otherwise stay down and count as
    // held.
    plus_->setDown(false);
    minus_->setDown(false);
}

// Copies the live values, lamps and switches. It is called on each refresh, so each part is
// compared first: setting a style sheet or drawing an icon costs far more than a comparison.
void MotionView::showMonitor()
{
    const auto& c = logic_.controls();
    const bool all = !everShown_;
    copyText(all, statusWord_, c.statusWord, shown_.statusWord);
    copyText(all, position_, c.positionText, shown_.positionText);
    copyText(all, speed_, c.speedText, shown_.speedText);
    copyText(all, torque_, c.torqueText, shown_.torqueText);
    // Text and colour are one unit here: if either differs, both are written and both are noted.
    if (all || shown_.statusText != c.statusText || shown_.statusColour != c.statusColour) {
        statusText_->setText(toQt(c.statusText));
        statusText_->setStyleSheet(colourStyle(c.statusColour));
        shown_.statusText = c.statusText;
        shown_.statusColour = c.statusColour;
    }
    if (all || shown_.servoShownOn != c.servoShownOn) {
        servo_->setText(c.servoShownOn ? QStringLiteral("ON") : QStringLiteral("OFF"));
        servo_->setStyleSheet(
            switchStyle("QPushButton", c.servoShownOn ? MotionPage::kLampGreen : MotionPage::kLampGrey));
        shown_.servoShownOn = c.servoShownOn;
    }
    if (all || shown_.alarmShownOn != c.alarmShownOn) {
        alarm_->setText(c.alarmShownOn ? QStringLiteral("ON") : QStringLiteral("OFF"));
        alarm_->setStyleSheet(switchStyle("QLabel", c.alarmShownOn ? MotionPage::kLampRed : MotionPage::kLampGrey));
        shown_.alarmShownOn = c.alarmShownOn;
    }
    if (all || shown_.busyLamp != c.busyLamp) {
        busyLamp_->setStyleSheet(lampStyle(c.busyLamp));
        shown_.busyLamp = c.busyLamp;
    }
    if (all || shown_.warningLamp != c.warningLamp) {
        warningLamp_->setStyleSheet(lampStyle(c.warningLamp));
        shown_.warningLamp = c.warningLamp;
    }
    if (all || shown_.homeImage != c.homeImage) {
        // The icon is painted anew for each change, which is why the homing state is remembered
        // rather than the picture.
        home_->setIcon(quickPicture(c.homeImage == MotionPage::HomeImage::Homing ? QuickPicture::HomeRunning
                                                                                 : QuickPicture::Home));
        shown_.homeImage = c.homeImage;
    }
}

void MotionView::showManual()
{
    const auto& c = logic_.controls();
    const bool all = !everShown_;
    // The widget's own value is compared too. Qt moves the slider's value after the
    // actionTriggered handlers have run, so a move the logic refused may show only after that
    // refresh; the next one finds the difference and sets the slider back.
    if (all || shown_.testSpeedSlider != c.testSpeedSlider || testSpeedSlider_->value() != c.testSpeedSlider) {
        testSpeedSlider_->setValue(c.testSpeedSlider);
        shown_.testSpeedSlider = c.testSpeedSlider;
    }
    // The range comes before the value, because setValue() cuts to the range in force. If the
    // maximum grows from 100 to 300 and the value becomes 250, setting the value first would leave
    // the slider at 100.
    if (all || shown_.jogSliderMax != c.jogSliderMax || shown_.jogSliderPage != c.jogSliderPage) {
        jogSpeedSlider_->setRange(0, c.jogSliderMax);
        jogSpeedSlider_->setPageStep(c.jogSliderPage);
        shown_.jogSliderMax = c.jogSliderMax;
        shown_.jogSliderPage = c.jogSliderPage;
    }
    if (all || shown_.jogSlider != c.jogSlider || jogSpeedSlider_->value() != c.jogSlider) {
        jogSpeedSlider_->setValue(c.jogSlider);
        shown_.jogSlider = c.jogSlider;
    }
    if (all || shown_.jogMode != c.jogMode) {
        (c.jogMode == MotionPage::Inching ? inchingRadio_ : jogRadio_)->setChecked(true);
        shown_.jogMode = c.jogMode;
    }
    // Any change to the list rebuilds it whole. A combo box selects its first entry by itself when
    // filled from empty, so the index is marked unknown with -1 and the step below selects the
    // logic's entry again, even if its number is the same as before.
    if (all || shown_.capturePoints != c.capturePoints) {
        capturePoint_->clear();
        for (const auto& entry : c.capturePoints)
            capturePoint_->addItem(toQt(entry));
        shown_.capturePoints = c.capturePoints;
        shown_.captureIndex = -1;
    }
    if (shown_.captureIndex != c.captureIndex) {
        capturePoint_->setCurrentIndex(c.captureIndex);
        shown_.captureIndex = c.captureIndex;
    }
}

// Brings one table row up to date. The comparisons use the copy of the row made at the last
// refresh, changed since then only by the edit handlers.
void MotionView::showRow(int r, const MotionPage::RowControls& row)
{
    const auto ur = static_cast<std::size_t>(r);
    auto& shown = shown_.rows[ur];
    const bool all = !everShown_;
    QPushButton* run = runButtons_[ur];
    QComboBox* mode = modeBoxes_[ur];
    if (all || shown.runCaption != row.runCaption)
        run->setText(toQt(row.runCaption));
    // The run button needs both conditions: a visible row can still be without it, while a hidden
    // row hides it too.
    if (all || shown.visible != row.visible || shown.runShown != row.runShown)
        run->setVisible(row.visible && row.runShown);
    if (all || shown.visible != row.visible) {
        mode->setVisible(row.visible);
        for (QLineEdit* cell : cells_[ur])
            cell->setVisible(row.visible);
    }
    // A combo box has no read-only state and is disabled instead. The cells become read-only, so
    // their text can still be selected and copied.
    if (all || shown.editable != row.editable) {
        mode->setEnabled(row.editable);
        for (QLineEdit* cell : cells_[ur])
            cell->setReadOnly(!row.editable);
    }
    // The box itself is asked as well, which catches a selection that differs from the logic even
    // when the remembered one agrees.
    if (all || shown.modeSelection != row.modeSelection || mode->currentIndex() != row.modeSelection)
        mode->setCurrentIndex(row.modeSelection);
    for (std::size_t v = 0; v < MotionPage::kValueCount; ++v) {
        QLineEdit* cell = cells_[ur][v];
        // A cell the operator is typing in keeps its cursor as long as the logic holds exactly the
        // typed text.
        if (all || shown.values[v] != row.values[v])
            cell->setText(toQt(row.values[v]));
        // The grey of a pending row is part of the style sheet, so a change of pending restyles
        // its cells even if their colours stay the same.
        if (all || shown.colours[v] != row.colours[v] || shown.pending != row.pending)
            cell->setStyleSheet(cellStyle(row.colours[v], row.pending));
    }
    // Stored last and as a whole: the comparisons above need the old row, and a field added to
    // RowControls is then remembered without further code.
    shown = row;
}

void MotionView::showCaptions()
{
    const auto& c = logic_.controls();
    captionsShown_ = c.captionsRevision;
    // Stops at the shorter of the two lists, so a difference in length does not read past either
    // end.
    for (std::size_t i = 0; i < labels_.size() && i < c.captions.size(); ++i)
        labels_[i]->setText(toQt(c.captions[i]));
}

// Copies the logic's controls to the widgets, after each action and each tick. The first call
// writes regardless of shown_; later calls write only differences, which keeps cursors and
// selections alive between ticks.
void MotionView::refresh()
{
    const auto& c = logic_.controls();
    const bool all = !everShown_;
    for (int r = 0; r < MotionPage::kRows; ++r)
        showRow(r, c.rows[static_cast<std::size_t>(r)]);
    for (std::size_t p = 0; p < MotionPage::kPages; ++p) {
        const auto& button = c.pageButtons[p];
        auto& shown = shown_.pageButtons[p];
        // Caption, colour and enabled state are compared as one value; a button that differs in
        // any of them is written completely.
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
        saveFile_->setIcon(pointFilePicture(true, c.saveFileImage == MotionPage::FileImage::Busy));
        shown_.saveFileImage = c.saveFileImage;
    }
    copyText(all, repeat_, c.repeatText, shown_.repeatText);
    copyText(all, testSpeed_, c.testSpeedText, shown_.testSpeedText);
    copyText(all, inchingStep_, c.inchingStepText, shown_.inchingStepText);
    if (captionsShown_ != c.captionsRevision)
        showCaptions();
    showMonitor();
    showManual();
    // Set at the very end, because showRow(), showMonitor() and showManual() each read it to know
    // whether this is the first, full copy.
    everShown_ = true;
}

} // namespace servotrim
