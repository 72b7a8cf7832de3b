// SPDX-License-Identifier: Apache-2.0
#include "gui/parameters/ParameterListView.h"

#include "gui/QtUi.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace servotrim {

namespace {

// Shows the parameter list held by ParameterList and passes the operator's actions back to it.
// Buttons, Escape and ticks go through run(), and flag clicks through onFlagClicked(); both use
// busy_ to refuse an event while another is running, and both end in refresh(). refresh() redraws
// the parts whose revision differs from the one last shown. The tree's highlight takes a separate
// path: focus, mouse and current-item changes lead to updateHighlight(), which reports an index
// into the logic's tree, or -1.
QColor toQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }

// Starts from the widget's present palette, so its other roles are kept. setColor() without a
// group sets the role for the active, inactive and disabled states alike.
void setTextColour(QWidget* widget, QPalette::ColorRole role, Rgb colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, toQColor(colour));
    widget->setPalette(palette);
}

} // namespace

ParameterListView::ParameterListView(ParameterList& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    setObjectName(QStringLiteral("parameterListPage"));

    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("parameterTitle"));
    title_->setReadOnly(true);
    title_->setFocusPolicy(Qt::NoFocus);
    setTextColour(title_, QPalette::Text, ParameterList::kTitleColour);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("parameterTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumWidth(260);
    {
        QPalette palette = tree_->palette();
        palette.setColor(QPalette::Text, toQColor(ParameterList::kTreeText));
        palette.setColor(QPalette::Base, toQColor(ParameterList::kTreeBackground));
        tree_->setPalette(palette);
    }

    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("parameterDescription"));
    description_->setReadOnly(true);
    description_->setFocusPolicy(Qt::NoFocus);
    description_->setFrameShape(QFrame::NoFrame);
    {
        QPalette palette = description_->palette();
        palette.setColor(QPalette::Text, toQColor(ParameterList::kDescriptionColour));
        // A transparent base and a viewport that does not fill itself let the page's background
        // show behind the help text.
        palette.setColor(QPalette::Base, Qt::transparent);
        description_->setPalette(palette);
        description_->viewport()->setAutoFillBackground(false);
    }

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("parameterNote"));
    note_->setFrameShape(QFrame::StyledPanel);
    note_->setMinimumWidth(80);
    setTextColour(note_, QPalette::WindowText, ParameterList::kNoteColour);

    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("parameterValue"));
    value_->setEnabled(false);

    // Boxes count from 1 in their object names and in onFlagClicked(), but from 0 in flags_: j = 0
    // gives "parameterFlag1", stored in flags_[0].
    for (int j = 0; j < ParameterList::kFlagBoxCount; ++j) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("parameterFlag") + QString::number(j + 1));
        box->setFocusPolicy(Qt::StrongFocus); // a click ends the tree's highlight on every style
        box->setVisible(false);
        flags_[static_cast<std::size_t>(j)] = box;
        // clicked, not toggled: refresh() calls setChecked(), which would emit toggled and send
        // the logic's own change back to it.
        connect(box, &QCheckBox::clicked, this,
                [page = this, j](bool checked) { page->onFlagClicked(j + 1, checked); });
    }

    apply_ = new QPushButton(toQt(ParameterList::kApplyCaption), this);
    apply_->setObjectName(QStringLiteral("parameterApplyButton"));
    cancel_ = new QPushButton(toQt(ParameterList::kCancelCaption), this);
    cancel_->setObjectName(QStringLiteral("parameterCancelButton"));
    for (QPushButton* button : {apply_, cancel_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }

    indicator_ = new QLabel(this);
    indicator_->setObjectName(QStringLiteral("parameterIndicator"));
    setTextColour(indicator_, QPalette::WindowText, ParameterList::kIndicatorColour);

    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(note_);
    valueRow->addWidget(value_, 1);

    auto* flagGrid = new QGridLayout;
    // Fills column by column with three boxes in each: j = 4 lands in row 1, column 1.
    for (int j = 0; j < ParameterList::kFlagBoxCount; ++j)
        flagGrid->addWidget(flags_[static_cast<std::size_t>(j)], j % 3, j / 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(indicator_);

    auto* right = new QVBoxLayout;
    right->addWidget(description_, 1);
    right->addLayout(valueRow);
    right->addLayout(flagGrid);
    right->addLayout(buttons);

    auto* columns = new QHBoxLayout;
    columns->addWidget(tree_, 2);
    columns->addLayout(right, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addLayout(columns, 1);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [page = this] { page->updateHighlight(); });
    // Focus events go to the tree itself, but mouse events go to its viewport, so both need the
    // filter.
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);

    // textEdited only: texts the logic writes are no operator edits. Stored at
    // once, even mid-event, so the logic's text always equals the field.
    connect(value_, &QLineEdit::textEdited, this,
            [logic = &logic_](const QString& text) { logic->onValueEdited(text.toStdString()); });
    connect(apply_, &QPushButton::clicked, this, [page = this] { page->run(&ParameterList::onApply); });
    connect(cancel_, &QPushButton::clicked, this, [page = this] { page->run(&ParameterList::onCancel); });

    refresh();
}

// An event that comes while busy_ is set is dropped, not queued. busy_ is cleared before
// refresh(), which calls no action of the logic besides setHighlight().
void ParameterListView::run(void (ParameterList::*action)())
{
    if (busy_)
        return;
    busy_ = true;
    (logic_.*action)();
    busy_ = false;
    refresh();
}

void ParameterListView::onFlagClicked(int box, bool checked)
{
    // The check box has already changed its own state when clicked arrives, so refusing the event
    // is not enough: the tick must be set back by hand.
    if (busy_) {
        // Not taken: the box goes back to what the logic holds.
        flags_[static_cast<std::size_t>(box - 1)]->setChecked(
            logic_.controls().flags[static_cast<std::size_t>(box - 1)].checked);
        return;
    }
    // The same guard as in run(), repeated because run() takes handlers without arguments.
    busy_ = true;
    logic_.onFlagToggled(box, checked);
    busy_ = false;
    refresh();
}

void ParameterListView::keyPressEvent(QKeyEvent* event)
{
    // Reached by keys that the focused child widget left unhandled. Returning without ignore()
    // leaves the event accepted, so Escape and Enter do not travel on to the parent widget.
    switch (event->key()) {
    case Qt::Key_Escape: run(&ParameterList::onEscape); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return; // Enter does nothing here
    default: QWidget::keyPressEvent(event);
    }
}

// Only observes: the base class gets the event whatever happened here, so the tree still does its
// own focus, selection and expansion work.
bool ParameterListView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == tree_)
            updateHighlight();
        break;
    case QEvent::MouseButtonPress:
        if (watched == tree_->viewport()) {
            // The position is relative to the viewport, which is what itemAt() expects. A press on
            // empty space finds no item and gives -1.
            pressedItem_ = itemIndex(tree_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            updateHighlight();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == tree_->viewport()) {
            // With the press over, updateHighlight() falls back to the current item, or to none if
            // the tree lacks the focus.
            pressedItem_ = -1;
            updateHighlight();
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// Reads back the index that rebuildTree() stored in the item. Index 0 is a valid entry, so a
// missing item or unusable data must give -1, not 0.
int ParameterListView::itemIndex(const QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return -1;
    bool ok = false;
    const int index = item->data(0, Qt::UserRole).toInt(&ok);
    return ok ? index : -1;
}

// A pressed item wins over the current one: with entry 2 current and the button down on entry 4,
// the logic gets 4. With no press and no focus it gets -1.
void ParameterListView::updateHighlight()
{
    int item = pressedItem_;
    if (item < 0 && tree_->hasFocus())
        item = itemIndex(tree_->currentItem());
    logic_.setHighlight(item);
}

void ParameterListView::rebuildTree()
{
    const auto& tree = logic_.controls().tree;
    // The pointers are dropped before clear() deletes the items they point to.
    items_.clear();
    tree_->clear(); // the highlight goes with the items
    items_.reserve(tree.size());
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto& entry = tree[i];
        QTreeWidgetItem* item = nullptr;
        // A parent must stand before its children in the list, since only items already made can
        // be looked up. With three items made, a parent of 2 is found, while -1 or 5 puts the
        // entry at the top level.
        if (entry.parent >= 0 && static_cast<std::size_t>(entry.parent) < items_.size()) {
            item = new QTreeWidgetItem(items_[static_cast<std::size_t>(entry.parent)]);
        } else {
            item = new QTreeWidgetItem(tree_);
        }
        item->setText(0, toQt(entry.text));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        items_.push_back(item);
    }
    // Expanded in a second pass, when the items have all their children. The loop above pushed one
    // item per entry, so both lists have the same length.
    for (std::size_t i = 0; i < tree.size(); ++i)
        items_[i]->setExpanded(tree[i].expanded);
    updateHighlight();
}

void ParameterListView::refresh()
{
    const auto& c = logic_.controls();

    // A rebuild writes the texts as well, so the labels' revision is marked as shown here and the
    // next block does not write them again.
    if (treeShown_ != c.treeRevision) {
        treeShown_ = c.treeRevision;
        labelsShown_ = c.labelsRevision;
        rebuildTree();
    }
    // Changing texts in place keeps the current item and whatever the operator has expanded or
    // collapsed; a rebuild would lose both.
    if (labelsShown_ != c.labelsRevision) {
        labelsShown_ = c.labelsRevision;
        for (std::size_t i = 0; i < items_.size() && i < c.tree.size(); ++i)
            items_[i]->setText(0, toQt(c.tree[i].text));
    }
    if (titleShown_ != c.titleRevision) {
        titleShown_ = c.titleRevision;
        title_->setText(toQt(c.title));
    }
    if (descriptionShown_ != c.descriptionRevision) {
        descriptionShown_ = c.descriptionRevision;
        description_->setPlainText(toQt(c.description));
    }
    if (valueShown_ != c.valueRevision) {
        valueShown_ = c.valueRevision;
        const QString text = toQt(c.value);
        // Equal text is left alone, because setText() would move the cursor to the end while the
        // operator is typing.
        if (value_->text() != text)
            value_->setText(text);
        value_->setEnabled(c.valueEnabled);
    }
    if (noteShown_ != c.noteRevision) {
        noteShown_ = c.noteRevision;
        note_->setText(toQt(c.note).trimmed());
    }
    if (flagsShown_ != c.flagsRevision) {
        flagsShown_ = c.flagsRevision;
        // Caption, tick and visibility share one revision, so a change to one box rewrites them
        // all.
        for (std::size_t j = 0; j < flags_.size(); ++j) {
            const auto& flag = c.flags[j];
            flags_[j]->setText(toQt(flag.caption));
            flags_[j]->setChecked(flag.checked);
            flags_[j]->setVisible(flag.visible);
        }
    }
    if (indicatorShown_ != c.indicatorRevision) {
        indicatorShown_ = c.indicatorRevision;
        indicator_->setText(toQt(c.indicator));
    }
    if (visibleShown_ != c.shownRevision) {
        visibleShown_ = c.shownRevision;
        setVisible(c.shown);
        // Worked out after the hide, so that hasFocus() is asked in the new state and the logic
        // does not keep an outdated highlight.
        if (!c.shown)
            updateHighlight();
    }
}

} // namespace servotrim
