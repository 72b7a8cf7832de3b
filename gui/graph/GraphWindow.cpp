// SPDX-License-Identifier: Apache-2.0
#include "gui/graph/GraphWindow.h"

#include "gui/Pictures.h"
#include "gui/QtUi.h"
#include "gui/graph/PlotPanel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace servotrim {

namespace {

// Builds the modeless graph window at fixed pixel places and keeps its widgets in step with the
// controls held by GraphWindowLogic. A click, a typed text, Escape or a heartbeat tick passes
// through act(), which lets the logic work and then calls refresh(). refresh() carries data the
// other way and writes only what differs from the ...Shown_ members, which hold the revisions or
// values last copied. It also opens, places and hides the window, so the logic alone decides
// whether the window is visible. busy_ keeps a second call out while the logic is still inside the
// first.
constexpr int kPanelX = 64;
constexpr int kPanelY = 5;
// The widgets stay inside these bounds: the group boxes end at 690 + 300 = 990 and the Close
// button ends at 620 + 30 = 650.
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 665;
// With its border the panel is 604 pixels wide, so it ends at 64 + 604 = 668 and the column starts
// 22 pixels further right.
constexpr int kRight = 690; // the controls' column right of the panel

// The Plot switch: a rounded track with its knob right and green when on,
// left and grey when off.
QIcon plotSwitchPicture(bool on)
{
    // The same 72 by 32 as the icon size given to the switch in the constructor; change both
    // together, or the picture no longer fits the icon.
    Canvas canvas(72, 32);
    QPainter& p = canvas.painter;
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(on ? QColor(200, 240, 200) : QColor(225, 225, 225));
    p.drawRoundedRect(QRectF(2, 4, 68, 24), 12, 12);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(on ? QColor(0, 180, 0) : QColor(150, 150, 150));
    // The knob is 28 wide: off it covers x 4 to 32, on it covers 42 to 70, where the track ends.
    // It stands 2 pixels above and below the track.
    p.drawEllipse(QRectF(on ? 42 : 4, 2, 28, 28));
    return QIcon(canvas.take());
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A push button inside a QDialog is auto-default unless told otherwise, so Enter in a scale
    // field would click one of the buttons.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* readOnlyBox(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    // Without focus the box is left out of the Tab order and a click does not take the cursor from
    // the field being edited.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The enum value is the index into the captions, unchecked, so the enum and the logic's list must
// keep the same order.
QString caption(const GraphWindowLogic::Controls& c, GraphWindowLogic::Caption which)
{
    return toQt(c.captions[static_cast<std::size_t>(which)]);
}

} // namespace

// Creates the widgets, connects them and ends with the first refresh(). The logic and the panel
// logic are kept by reference and must outlive the window; the widgets belong to it, or to its
// group boxes, through Qt's parent chain.
GraphWindow::GraphWindow(GraphWindowLogic& logic, PlotPanelLogic& panel, QWidget* parent)
    : QDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("graphWindow"));
    setWindowTitle(QStringLiteral("Graph"));
    setModal(false);
    setFixedSize(kWindowWidth, kWindowHeight);
    // The header leaves these arrays zeroed, and zero could be a real revision or list index that
    // would then pass as already shown. The kinds start at -2 because -1 is how a combo box says
    // that nothing is selected.
    scaleShown_.fill(kNever);
    kindShown_.fill(-2);
    colourShown_.fill(Rgb{-1, -1, -1});

    plot_ = new PlotPanel(panel, this);
    plot_->move(kPanelX, kPanelY);

    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    // A size in pixels, not points, keeps the text in proportion to the fixed label places on
    // screens of another resolution.
    mono.setPixelSize(12);
    // Created empty and unplaced; refresh() gives them both place and text when the value label
    // revision differs.
    for (std::size_t g = 0; g < valueLabels_.size(); ++g) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("valueLabel%1").arg(g));
        label->setFont(mono);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valueLabels_[g] = label;
    }
    // These texts are written once, here. refresh() later sets only the places of the labels.
    const auto times = PlotPanelLogic::timeLabels();
    for (std::size_t k = 0; k < timeLabels_.size(); ++k) {
        auto* label = new QLabel(toQt(times[k].text), this);
        label->setObjectName(QStringLiteral("timeLabel%1").arg(k));
        label->setFont(mono);
        timeLabels_[k] = label;
    }
    auto* timeCaption = new QLabel(toQt(PlotPanelLogic::kTimeCaption), this);
    timeCaption->setObjectName(QStringLiteral("timeCaption"));
    // Starts at x = 64 + 240 = 304, below the panel, which ends at 5 + 610 = 615.
    timeCaption->setGeometry(kPanelX + 240, 633, 160, 18);

    const auto& c = logic_.controls();
    plotSwitchLabel_ = new QLabel(caption(c, GraphWindowLogic::PlotSwitchLabel), this);
    plotSwitchLabel_->setGeometry(kRight, 12, 100, 20);
    plotSwitch_ = button(QString(), "plotSwitch", this);
    plotSwitch_->setIconSize(QSize(72, 32));
    // Flat removes the button's own face, so only the drawn track and knob are seen.
    plotSwitch_->setFlat(true);
    plotSwitch_->setGeometry(kRight + 100, 4, 80, 36);

    plotDataGroup_ = new QGroupBox(caption(c, GraphWindowLogic::PlotDataHeading), this);
    plotDataGroup_->setObjectName(QStringLiteral("plotDataGroup"));
    plotDataGroup_->setGeometry(kRight, 48, 300, 186);
    scaleHeading_ = new QLabel(caption(c, GraphWindowLogic::ScaleHeading), plotDataGroup_);
    scaleHeading_->setGeometry(212, 22, 80, 18);
    // One row for each channel, 34 pixels apart: channel 0 sits at y = 44 and channel 3 at 44 +
    // 102 = 146, ending at 172 inside the group's height of 186.
    for (int ch = 0; ch < GraphWindowLogic::kChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        const int y = 44 + 34 * ch;
        channelButtons_[i] = button(toQt(GraphWindowLogic::kChannelNames[i]), "", plotDataGroup_);
        channelButtons_[i]->setObjectName(QStringLiteral("channelButton%1").arg(ch));
        channelButtons_[i]->setGeometry(10, y, 50, 26);
        QFont bold = channelButtons_[i]->font();
        bold.setBold(true);
        channelButtons_[i]->setFont(bold);

        kindLists_[i] = new QComboBox(plotDataGroup_);
        kindLists_[i]->setObjectName(QStringLiteral("kindList%1").arg(ch));
        // The position in this list is the number that onKindChosen() receives and that kindIndex
        // selects in refresh(), so the order of the names matters.
        for (const auto name : GraphWindowLogic::kKindNames)
            kindLists_[i]->addItem(toQt(name));
        kindLists_[i]->setGeometry(66, y, 140, 26);

        scaleFields_[i] = new QLineEdit(plotDataGroup_);
        scaleFields_[i]->setObjectName(QStringLiteral("scaleField%1").arg(ch));
        scaleFields_[i]->setGeometry(212, y, 78, 26);

        connect(channelButtons_[i], &QPushButton::clicked, this,
                [window = this, ch] { window->act([window, ch] { window->logic_.onChannelButton(ch); }); });
        // activated: the operator's choice only, never the logic's own selection.
        connect(kindLists_[i], &QComboBox::activated, this, [window = this, ch](int index) {
            window->act([window, ch, index] { window->logic_.onKindChosen(ch, index); });
        });
        // textEdited only: texts the logic writes are no operator edits.
        connect(scaleFields_[i], &QLineEdit::textEdited, this, [window = this, ch](const QString& text) {
            const std::string typed = text.toStdString();
            // typed may be captured by reference because act() runs the action before it returns;
            // nothing keeps the lambda afterwards.
            window->act([window, ch, &typed] { window->logic_.onScaleEdited(ch, typed); });
        });
    }

    timeGroup_ = new QGroupBox(caption(c, GraphWindowLogic::TimeHeading), this);
    timeGroup_->setObjectName(QStringLiteral("timeGroup"));
    timeGroup_->setGeometry(kRight, 244, 300, 64);
    timeScaleLabel_ = new QLabel(caption(c, GraphWindowLogic::TimeScaleLabel), timeGroup_);
    timeScaleLabel_->setGeometry(10, 28, 60, 22);
    timeScaleField_ = new QLineEdit(timeGroup_);
    timeScaleField_->setObjectName(QStringLiteral("timeScaleField"));
    timeScaleField_->setGeometry(70, 26, 70, 26);
    auto* hint = new QLabel(toQt(GraphWindowLogic::kTimeHint), timeGroup_);
    hint->setObjectName(QStringLiteral("timeHint"));
    hint->setGeometry(150, 28, 140, 22);
    connect(timeScaleField_, &QLineEdit::textEdited, this, [window = this](const QString& text) {
        const std::string typed = text.toStdString();
        window->act([window, &typed] { window->logic_.onTimeScaleEdited(typed); });
    });

    statusGroup_ = new QGroupBox(caption(c, GraphWindowLogic::StatusHeading), this);
    statusGroup_->setObjectName(QStringLiteral("statusGroup"));
    statusGroup_->setGeometry(kRight, 318, 300, 96);
    statusLabel_ = new QLabel(caption(c, GraphWindowLogic::StatusLabel), statusGroup_);
    statusLabel_->setGeometry(10, 28, 60, 22);
    statusBox_ = readOnlyBox("statusBox", statusGroup_);
    statusBox_->setGeometry(70, 26, 120, 26);
    errorLabel_ = new QLabel(caption(c, GraphWindowLogic::ErrorLabel), statusGroup_);
    errorLabel_->setGeometry(10, 60, 60, 22);
    errorBox_ = readOnlyBox("errorBox", statusGroup_);
    errorBox_->setGeometry(70, 58, 220, 26);

    stop_ = button(QString(), "stopButton", this);
    stop_->setIcon(quickPicture(QuickPicture::Stop));
    stop_->setIconSize(QSize(64, 64));
    stop_->setGeometry(kRight, 428, 76, 76);

    // Beyond the described controls, in the free space beside STOP.
    pause_ = button(toQt(GraphWindowLogic::kPauseCaption), "pauseButton", this);
    // Qt flips the checked state by itself on a click; refresh() then sets it to what the logic
    // says.
    pause_->setCheckable(true);
    pause_->setGeometry(kRight + 96, 428, 96, 26);
    saveCsv_ = button(toQt(GraphWindowLogic::kSaveCsvCaption), "saveCsvButton", this);
    saveCsv_->setGeometry(kRight + 96, 458, 96, 26);
    savePng_ = button(toQt(GraphWindowLogic::kSavePngCaption), "savePngButton", this);
    savePng_->setGeometry(kRight + 96, 488, 96, 26);

    close_ = button(toQt(GraphWindowLogic::kCloseCaption), "closeButton", this);
    close_->setGeometry(kRight + 200, 620, 100, 30);

    // The handlers share one signature, without arguments or result, so one loop can connect them.
    // A further plain button needs only its own pair here.
    const std::pair<QPushButton*, void (GraphWindowLogic::*)()> buttons[] = {
        {plotSwitch_, &GraphWindowLogic::onPlotSwitch}, {stop_, &GraphWindowLogic::onStop},
        {pause_, &GraphWindowLogic::onPause},           {saveCsv_, &GraphWindowLogic::onSaveCsv},
        {savePng_, &GraphWindowLogic::onSavePng},       {close_, &GraphWindowLogic::onClose}};
    for (const auto& [b, handler] : buttons) {
        // The logic's address and the handler are copied into the lambda, since the table is gone
        // once the constructor ends.
        connect(b, &QPushButton::clicked, this,
                [window = this, logic = &logic_, h = handler] { window->act([logic, h] { (logic->*h)(); }); });
    }

    // Gives the logic a way to write a PNG without knowing Qt. The picture is drawn afresh into an
    // image, so a covered or hidden window makes no difference, and with nothing captured the
    // function does not depend on this window.
    logic_.setPictureWriter([](const std::string& path, const PlotPanelLogic::Picture& picture, std::string& error) {
        // The format is named, so the ending of the path does not decide it.
        if (renderPlot(picture).save(QString::fromStdString(path), "PNG"))
            return true;
        error = "The file cannot be written: " + path;
        return false;
    });

    // windowShown_ still holds kNever here, so this first call also shows or hides the window as
    // the logic's state demands.
    refresh();
}

// The way in for clicks, edits, closing and ticks. A call that arrives while another is running is
// dropped, not queued, and does not refresh either, so the widgets wait until the outer action has
// ended.
template <typename Action>
void GraphWindow::act(Action action)
{
    // A message box or file chooser opened by the logic keeps the timers and
    // the event loop running: never enter the logic twice.
    if (busy_)
        return;
    busy_ = true;
    action();
    busy_ = false;
    refresh();
}

// Each tick that gets through ends in refresh(), whether or not the logic changed something; the
// comparisons there keep that cheap.
void GraphWindow::tick()
{
    act([this] { logic_.tick(); });
}

// QDialog::reject() is not called: the window disappears only when onClose() has changed the shown
// state and refresh() acts on it.
void GraphWindow::reject()
{
    act([this] { logic_.onClose(); });
}

void GraphWindow::closeEvent(QCloseEvent* event)
{
    // act() would drop the close while the logic is busy, yet Qt would hide the window and the two
    // would disagree. Ignoring the event keeps it open.
    if (busy_) {
        event->ignore();
        return;
    }
    act([this] { logic_.onClose(); });
    // Accepting lets Qt hide the window. The object stays for the next opening, as it is not set
    // to be deleted on close.
    event->accept();
}

// Each block compares, notes the new state and then writes the widget. The widget calls used here
// do not send the signals connected above (clicked, activated, textEdited), so copying does not
// come back as an operator's action. A new control needs its own ...Shown_ member with a start
// value that forces the first copy.
void GraphWindow::refresh()
{
    const auto& c = logic_.controls();
    // Hiding a channel, a scale or the pause change the picture also while
    // the panel's timer sleeps.
    plotPanel()->showChanges();

    if (captionsShown_ != c.captionsRevision) {
        captionsShown_ = c.captionsRevision;
        plotSwitchLabel_->setText(caption(c, GraphWindowLogic::PlotSwitchLabel));
        plotDataGroup_->setTitle(caption(c, GraphWindowLogic::PlotDataHeading));
        scaleHeading_->setText(caption(c, GraphWindowLogic::ScaleHeading));
        timeGroup_->setTitle(caption(c, GraphWindowLogic::TimeHeading));
        timeScaleLabel_->setText(caption(c, GraphWindowLogic::TimeScaleLabel));
        statusGroup_->setTitle(caption(c, GraphWindowLogic::StatusHeading));
        statusLabel_->setText(caption(c, GraphWindowLogic::StatusLabel));
        errorLabel_->setText(caption(c, GraphWindowLogic::ErrorLabel));
    }

    if (valueLabelsShown_ != c.valueLabelsRevision) {
        valueLabelsShown_ = c.valueLabelsRevision;
        // Entry g of this list is the place of label g and of text g, so the three must stay in
        // the same order.
        const auto places = PlotPanelLogic::valueLabels(PlotPanelLogic::kDefaultLabelTable);
        for (std::size_t g = 0; g < valueLabels_.size(); ++g) {
            const auto& p = places[g];
            valueLabels_[g]->setGeometry(p.x, p.y, p.width, p.height);
            valueLabels_[g]->setText(toQt(c.valueLabels[g]));
        }
    }
    if (timeLabelsShown_ != c.timeLabelsRevision) {
        timeLabelsShown_ = c.timeLabelsRevision;
        const auto places = PlotPanelLogic::timeLabels();
        for (std::size_t k = 0; k < timeLabels_.size(); ++k)
            timeLabels_[k]->setGeometry(places[k].x, places[k].y, places[k].width, places[k].height);
    }

    // Held as an int so that -1 can mean not drawn yet, which a bool could not express.
    if (plotOnShown_ != static_cast<int>(c.plotOn)) {
        plotOnShown_ = static_cast<int>(c.plotOn);
        plotSwitch_->setIcon(plotSwitchPicture(c.plotOn));
    }
    // A click on the checkable button checks it before the logic speaks, so
    // the widget itself is compared.
    if (pause_->isChecked() != c.paused)
        pause_->setChecked(c.paused);

    for (std::size_t i = 0; i < channelButtons_.size(); ++i) {
        const auto& ch = c.channels[i];
        if (colourShown_[i] != ch.buttonColour) {
            colourShown_[i] = ch.buttonColour;
            channelButtons_[i]->setStyleSheet(colourStyle(ch.buttonColour));
        }
        if (kindShown_[i] != ch.kindIndex) {
            kindShown_[i] = ch.kindIndex;
            kindLists_[i]->setCurrentIndex(ch.kindIndex);
        }
        // The revision decides, not the text. While the logic leaves it alone, what the operator
        // types stays with its cursor; a new revision rewrites the field even with the same text
        // as before.
        if (scaleShown_[i] != ch.scale.revision) {
            scaleShown_[i] = ch.scale.revision;
            scaleFields_[i]->setText(toQt(ch.scale.text));
        }
    }
    if (timeScaleShown_ != c.timeScale.revision) {
        timeScaleShown_ = c.timeScale.revision;
        timeScaleField_->setText(toQt(c.timeScale.text));
    }

    if (statusShown_ != c.statusText) {
        statusShown_ = c.statusText;
        statusBox_->setText(toQt(c.statusText));
    }
    // Text and colour are written together, so a change of either one, such as the same text in a
    // new colour, updates both.
    if (errorShown_ != c.errorText || errorColourShown_ != c.errorColour) {
        errorShown_ = c.errorText;
        errorColourShown_ = c.errorColour;
        errorBox_->setText(toQt(c.errorText));
        errorBox_->setStyleSheet(colourStyle(c.errorColour));
    }

    // A new revision with shown still true places the open window again and brings it to the
    // front.
    if (windowShown_ != c.shownRevision) {
        windowShown_ = c.shownRevision;
        if (c.shown) {
            // The screen that shows the main window.
            const QWidget* owner = parentWidget() != nullptr ? parentWidget() : this;
            const QScreen* where = owner->screen();
            // Without a screen, a square of 1048576 pixels stands for the free area, with a screen
            // width of 0.
            const QRect area = where != nullptr ? where->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
            const int screenWidth = where != nullptr ? where->geometry().width() : 0;
            // Before the first showing, frameGeometry() may lack the title bar and borders.
            // expandedTo() keeps the size from falling below the window's own 1000 by 665.
            const QSize outer = frameGeometry().size().expandedTo(size());
            const auto place = GraphWindowLogic::windowPositionOn(
                screenWidth, {area.x(), area.y(), area.width(), area.height()}, outer.width(), outer.height());
            // Moved before it is shown, so that it does not first appear elsewhere; raise() is for
            // a window already open behind others.
            move(place.x, place.y);
            show();
            raise();
            activateWindow();
        } else {
            hide();
        }
    }
}

} // namespace servotrim
