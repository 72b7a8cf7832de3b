#pragma once

#include "pages/parameters/ParameterSelect.h"

#include <QTimer>
#include <QWidget>

namespace servotrim {

class ParameterOtherPage;

// The widget of the "  Parameter " tab, bound to ParameterSelect. It shows
// nothing of its own: the full parameter list covers it while it is open.
class ParameterSelectPage : public QWidget {
    Q_OBJECT
public:
    explicit ParameterSelectPage(ParameterSelect& logic, QWidget* parent = nullptr);

    // Starts the host's and the list's 25 ms timers; both run for the life of the program.
    void startTimers();
    // The main window's close of the list on a tab change.
    void closeList();
    void refresh();

    ParameterOtherPage* listPage() const { return list_; }

private:
    void onTick();

    ParameterSelect& logic_;
    ParameterOtherPage* list_;
    QTimer timer_;
    bool busy_ = false;
};

} // namespace servotrim
