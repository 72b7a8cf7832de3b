// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/TickGuard.h"
#include "pages/terminal/CommandPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace servotrim {

// The view of the "  Command   " page: widgets bound to Command.
class CommandView : public QWidget {
    Q_OBJECT
public:
    explicit CommandView(CommandPage& logic, QWidget* parent = nullptr);

    // One tick of the page: its logic, then what changed into the widgets.
    // The page heartbeat calls it every 25 ms.
    void tick();
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows a log, appending only what is new when the log merely grew.
    static void showLog(QPlainTextEdit* box, const std::string& log, std::string& shown);

    CommandPage& logic_;
    TickGuard tickGuard_;
    bool settingEditor_ = false;

    std::uint64_t commandLineShown_ = 0;
    std::uint64_t editorShown_ = 0;
    std::uint64_t sentShown_ = 0;
    std::uint64_t receivedShown_ = 0;
    std::uint64_t captionsShown_ = ~std::uint64_t{0};
    std::string sentShownText_;
    std::string receivedShownText_;
    std::string markerShown_;
    int homeShown_ = -1;

    QLabel* commandLabel_;
    QLineEdit* commandLine_;
    QLabel* editorLabel_;
    QPlainTextEdit* editor_;
    QPushButton* send_;
    QPushButton* clear_;
    QLabel* sentLabel_;
    QPlainTextEdit* sent_;
    QLabel* receivedLabel_;
    QPlainTextEdit* received_;
    QLabel* marker_;
    QPushButton* graph_;
    QPushButton* gain_;
    QPushButton* home_;
    QPushButton* zero_;
    QPushButton* save_;
    QPushButton* stop_;
};

} // namespace servotrim
