// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/parameters/ParameterList.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace servotrim {

// The view of the full parameter list, bound to ParameterList: the tree,
// the title line, the help, the value field with its note, the six flag
// check boxes, "Apply", "Cancel" and the indicator. The tree's highlight is
// its current item while it has the keyboard focus, or the item under a
// pressed mouse button; it ends when the focus leaves the tree.
class ParameterListView : public QWidget {
    Q_OBJECT
public:
    explicit ParameterListView(ParameterList& logic, QWidget* parent = nullptr);

    // The page's tick, every 25 ms for the life of the program (the documents
    // load one second after the start, whatever the tab).
    void tick() { run(&ParameterList::tick); }
    // Copies the controls that changed into the widgets.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one logic event unless one is still running (a message box keeps
    // the event loop and the heartbeat going), then refreshes.
    void run(void (ParameterList::*action)());
    void onFlagClicked(int box, bool checked);
    int itemIndex(const QTreeWidgetItem* item) const;
    void updateHighlight();
    void rebuildTree();

    ParameterList& logic_;
    bool busy_ = false;
    int pressedItem_ = -1;

    static constexpr std::uint32_t kNever = ~std::uint32_t{0};
    std::uint32_t treeShown_ = kNever;
    std::uint32_t labelsShown_ = kNever;
    std::uint32_t titleShown_ = kNever;
    std::uint32_t descriptionShown_ = kNever;
    std::uint32_t valueShown_ = kNever;
    std::uint32_t noteShown_ = kNever;
    std::uint32_t flagsShown_ = kNever;
    std::uint32_t indicatorShown_ = kNever;
    std::uint32_t visibleShown_ = kNever;

    QLineEdit* title_;
    QTreeWidget* tree_;
    std::vector<QTreeWidgetItem*> items_; // by index in the logic's tree
    QPlainTextEdit* description_;
    QLabel* note_;
    QLineEdit* value_;
    std::array<QCheckBox*, ParameterList::kFlagBoxCount> flags_{};
    QPushButton* apply_;
    QPushButton* cancel_;
    QLabel* indicator_;
};

} // namespace servotrim
