// SPDX-License-Identifier: Apache-2.0
#include "gui/connection/CompareDialog.h"

#include "gui/QtUi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace servotrim {

namespace {

// How often the window looks for a new revision of what it shows.
constexpr int kWatchMs = 100;

// Sorts "K2" before "K10" and "3.speed" before "12.mode".
class ItemCell final : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // The table sorts a column through its items' operator<, so the special order holds only where
    // cells are made as ItemCell. Both sides go through the same key, which also lets a cell be
    // compared with a plain item.
    bool operator<(const QTableWidgetItem& other) const override { return collator(text()) < collator(other.text()); }

private:
    // Parameters first by number, then points by number and field order.
    static std::pair<int, QString> collator(const QString& item)
    {
        // "K10" gives {10, ""}, so it follows "K2" with {2, ""}; comparing the texts would put
        // "K10" first.
        if (item.startsWith('K'))
            return {item.mid(1).toInt(), QString()};
        const auto dot = item.indexOf('.');
        // The 1000 keeps points behind parameters numbered below it: "3.speed" gives {1003,
        // "speed"} and "12.mode" gives {1012, "mode"}. Fields of one point are ordered by their
        // text. Text without a dot is used whole for both parts, and toInt() gives 0 when that is
        // no number.
        return {1000 + item.left(dot).toInt(), item.mid(dot + 1)};
    }
};

} // namespace

// The shared pointer keeps the session alive as long as the window, while ui is only a reference
// and must outlive it.
CompareDialog::CompareDialog(std::shared_ptr<ComparisonSession> session, QtUi& ui, QWidget* parent)
    : QDialog(parent), session_(std::move(session)), ui_(ui)
{
    setObjectName(QStringLiteral("compareDialog"));
    resize(720, 480);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("compareCount"));
    QFont bold = font();
    bold.setBold(true);
    count_->setFont(bold);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("compareFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filter"));
    filter_->setClearButtonEnabled(true);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    // Column 1 takes the spare width; refresh() fits the other three to their contents.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("compareStatus"));
    status_->setWordWrap(true);
    save_ = new QPushButton(QStringLiteral("Save as Text"), this);
    save_->setObjectName(QStringLiteral("compareSaveButton"));
    restore_ = new QPushButton(QStringLiteral("Restore this File..."), this);
    restore_->setObjectName(QStringLiteral("compareRestoreButton"));
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("compareCloseButton"));
    // Push buttons in a dialog are auto-default, so without this Enter in the filter field would
    // press one of them.
    for (auto* b : {save_, restore_, close_})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(count_, 1);
    top->addWidget(filter_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons);

    // What the buttons ask for (a chooser, a question) shows over this window.
    connect(save_, &QPushButton::clicked, this, [this] {
        // The scope must cover the session call, because that is when requests are queued. Its
        // destructor puts the previous asking dialog back when the handler ends.
        const QtUi::OnTopOf over(ui_, this);
        session_->onSaveAsText();
        refresh();
    });
    connect(restore_, &QPushButton::clicked, this, [this] {
        const QtUi::OnTopOf over(ui_, this);
        session_->onRestore();
        refresh();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(filter_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    watch_.setInterval(kWatchMs);
    // The session is polled for changes. A tick without a new revision ends at the first test in
    // refresh().
    connect(&watch_, &QTimer::timeout, this, [this] { refresh(); });
    watch_.start();
    refresh();
}

void CompareDialog::refresh()
{
    const auto& view = session_->view();
    // shownRevision_ starts at 0, so the window is filled from the first revision that is not 0.
    if (view.revision == shownRevision_)
        return;
    // Must be read before the next statement overwrites the 0 that marks a window not yet filled.
    const bool firstShow = shownRevision_ == 0;
    shownRevision_ = view.revision;

    setWindowTitle(toQt(view.caption));
    count_->setText(toQt(view.count));
    status_->setText(toQt(view.status));
    status_->setVisible(!view.status.empty());
    restore_->setVisible(view.restorable);
    restore_->setEnabled(!view.busy);
    save_->setEnabled(!view.busy);

    QStringList headings;
    for (const auto& h : view.headings)
        headings << toQt(h);
    // With sorting on, a cell set in the sort column moves its row at once, and the row's
    // remaining cells would land in another row.
    table_->setSortingEnabled(false);
    // Unsorted at first: the engine's order, the control type first.
    if (firstShow)
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setHorizontalHeaderLabels(headings);
    table_->setRowCount(static_cast<int>(view.rows.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const auto& row = view.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < 4; ++c) {
            const QString text = toQt(row[static_cast<std::size_t>(c)]);
            // setItem() hands the cell to the table, which deletes the one it replaces. Only
            // column 0 holds item names and needs their number order.
            table_->setItem(r, c, c == 0 ? new ItemCell(text) : new QTableWidgetItem(text));
        }
    }
    // Switching sorting back on sorts at once by the header's current column, so the operator's
    // choice survives a new revision.
    table_->setSortingEnabled(true);
    table_->resizeColumnToContents(0);
    table_->resizeColumnToContents(2);
    table_->resizeColumnToContents(3);
    // The new rows may match differently, so the filter is applied to them again.
    applyFilter();
}

void CompareDialog::applyFilter()
{
    // A filter of spaces alone counts as empty and shows every row.
    const QString wanted = filter_->text().trimmed();
    for (int r = 0; r < table_->rowCount(); ++r) {
        bool match = wanted.isEmpty();
        // The first matching cell ends the search, so "k1" keeps the rows of K1 and K10 as well as
        // a row with "k1" in another column. An empty filter skips the loop.
        for (int c = 0; c < 4 && !match; ++c)
            match = table_->item(r, c) != nullptr && table_->item(r, c)->text().contains(wanted, Qt::CaseInsensitive);
        table_->setRowHidden(r, !match);
    }
}

} // namespace servotrim
