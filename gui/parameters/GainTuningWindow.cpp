// SPDX-License-Identifier: Apache-2.0
#include "gui/parameters/GainTuningWindow.h"

#include "gui/QtUi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace servotrim {

namespace {

// Builds the gain window's widgets from GainTuning's tables and keeps both sides in step. Clicks,
// ticks and the close box go through act(), which hands them to the logic and then calls
// refresh(). refresh() compares the revisions in logic_.controls() with those last shown and
// rewrites the parts that differ. Typed text goes to the logic directly, after an event filter has
// dropped the keys that GainTuning::keyPasses() refuses. The widgets must all exist before that
// filter is installed and before the first refresh(), so both come last in the constructor.
QColor toQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }

// A key whose text is not exactly one UTF-16 unit, such as an arrow key with its empty text, is
// passed on as character 0. Backspace is told by its key code, not by its text.
GainTuning::KeyPress keyPressOf(const QKeyEvent* event)
{
    const QString text = event->text();
    return {event->key() == Qt::Key_Backspace, text.size() == 1 ? char32_t{text.at(0).unicode()} : char32_t{0}};
}

} // namespace

GainTuningWindow::GainTuningWindow(GainTuning& logic, QWidget* parent) : QDialog(parent), logic_(logic)
{
    // The array has no initialiser in the class, unlike the other shown revisions. Without the
    // fill, the first refresh() would compare against indeterminate values.
    editShown_.fill(kNever);
    setObjectName(QStringLiteral("gainWindow"));
    setWindowTitle(toQt(GainTuning::kTitle));
    setModal(false);

    auto* methodGroup = new QGroupBox(this);
    ppi_ = new QRadioButton(toQt(GainTuning::kPpiCaption), methodGroup);
    tuningless_ = new QRadioButton(toQt(GainTuning::kTuninglessCaption), methodGroup);
    ppi_->setObjectName(QStringLiteral("ppiRadio"));
    tuningless_->setObjectName(QStringLiteral("tuninglessRadio"));
    // The logic checks the radios, and an unknown method checks neither.
    ppi_->setAutoExclusive(false);
    tuningless_->setAutoExclusive(false);
    auto* methodRow = new QHBoxLayout(methodGroup);
    methodRow->addWidget(ppi_);
    methodRow->addWidget(tuningless_);

    auto* fields = new QGridLayout;
    for (int i = 0; i < GainTuning::kFieldCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const auto& info = GainTuning::kFields[index];
        // Object names carry the parameter number, not the row, so they stay the same if the rows
        // are reordered.
        const QString number = QString::number(info.parameter);
        labels_[index] = new QLabel(toQt(info.label), this);
        labels_[index]->setObjectName(QStringLiteral("gainLabel") + number);
        edits_[index] = new QLineEdit(this);
        edits_[index]->setObjectName(QStringLiteral("gainEdit") + number);
        auto* range = new QLabel(toQt(info.rangeText), this);
        range->setObjectName(QStringLiteral("gainRange") + number);
        fields->addWidget(labels_[index], i, 0);
        fields->addWidget(edits_[index], i, 1);
        fields->addWidget(range, i, 2);
        // textEdited only: texts the logic writes are no operator edits. Stored
        // at once, even mid-tick, so the logic's text always equals the widget's.
        connect(edits_[index], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            logic_.onEdited(static_cast<GainTuning::Field>(i), text.toStdString());
        });
    }

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusText"));
    status_->setMinimumWidth(220);

    apply_ = new QPushButton(toQt(GainTuning::kApplyCaption), this);
    cancel_ = new QPushButton(toQt(GainTuning::kCancelCaption), this);
    ok_ = new QPushButton(toQt(GainTuning::kOkCaption), this);
    apply_->setObjectName(QStringLiteral("applyButton"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    ok_->setObjectName(QStringLiteral("okButton"));
    // Buttons in a QDialog are auto-default, so Enter in an edit would otherwise click one of
    // them.
    for (QPushButton* button : {apply_, cancel_, ok_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(methodGroup);
    layout->addLayout(fields);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ppi_, &QRadioButton::clicked, this, [this] { act([this] { logic_.onPpiClicked(); }); });
    connect(tuningless_, &QRadioButton::clicked, this, [this] { act([this] { logic_.onTuninglessClicked(); }); });
    connect(apply_, &QPushButton::clicked, this, [this] { act([this] { logic_.onApply(); }); });
    connect(ok_, &QPushButton::clicked, this, [this] { act([this] { logic_.onOk(); }); });
    connect(cancel_, &QPushButton::clicked, this, [this] { act([this] { logic_.onCancel(); }); });

    // Keys are filtered before any widget, the window included, sees them.
    installEventFilter(this);
    // findChildren() searches recursively, so the radios inside the group box are covered too. A
    // widget created after this loop would not be filtered.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    refresh();
}

template <typename Action>
void GainTuningWindow::act(Action action)
{
    // A message box opened by the logic keeps the timer and the event loop
    // running: never enter the logic twice.
    if (guard_.run(action))
        refresh();
}

void GainTuningWindow::tick()
{
    act([this] { logic_.tick(); });
}

void GainTuningWindow::closeEvent(QCloseEvent* event)
{
    // While a logic call is still running, act() would refuse the close event and the logic would
    // never hear of it. Ignoring the event keeps the window open, so the operator can close it
    // again later.
    if (guard_.busy()) {
        event->ignore();
        return;
    }
    // The close box: the logic writes its commands and asks for the hide.
    act([this] { logic_.onCloseBox(); });
    event->accept();
}

bool GainTuningWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        // Both event types arrive as QKeyEvent, so one cast serves for the two.
        if (!GainTuning::keyPasses(keyPressOf(static_cast<QKeyEvent*>(event)))) {
            // Claiming the override keeps shortcuts from firing; the press is then dropped.
            if (type == QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void GainTuningWindow::refresh()
{
    const auto& c = logic_.controls();

    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const auto& e = c.edits[i];
        // Tested for inequality, not for order: a revision of 5 after a shown 4 updates, and so
        // does any other change. kNever (0xFFFFFFFF) makes the first pass copy a field whose
        // revision is, say, 0.
        if (editShown_[i] == e.revision)
            continue;
        editShown_[i] = e.revision;
        QLineEdit* edit = edits_[i];
        const QString text = toQt(e.text);
        // setText() moves the cursor to the end. Skipping it for equal text lets the operator go
        // on typing in mid-text when just the colour or the enabled state changed.
        if (edit->text() != text)
            edit->setText(text);
        // The palette, not a style sheet: a disabled edit keeps its grey.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Active, QPalette::Text, toQColor(e.colour));
        palette.setColor(QPalette::Inactive, QPalette::Text, toQColor(e.colour));
        edit->setPalette(palette);
        edit->setEnabled(e.enabled);
        labels_[i]->setEnabled(e.enabled);
    }

    // setChecked() does not emit clicked, so this write does not come back to the logic as an
    // operator's choice.
    if (methodShown_ != c.methodRevision) {
        methodShown_ = c.methodRevision;
        ppi_->setChecked(c.ppiChecked);
        tuningless_->setChecked(c.tuninglessChecked);
    }

    if (statusShown_ != c.statusRevision) {
        statusShown_ = c.statusRevision;
        status_->setText(toQt(c.status));
    }

    // The revision decides, not the flag: a new revision with shown still true raises and
    // activates a window that is already open.
    if (windowShown_ != c.shownRevision) {
        windowShown_ = c.shownRevision;
        if (c.shown) {
            show();
            raise();
            activateWindow();
        } else {
            hide();
        }
    }
}

} // namespace servotrim
