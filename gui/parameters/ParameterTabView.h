// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/parameters/ParameterTab.h"

#include <QWidget>

namespace servotrim {

class ParameterListView;

// The widget of the "  Parameter " tab, bound to ParameterTab. It shows
// nothing of its own: the full parameter list covers it while it is open.
class ParameterTabView : public QWidget {
    Q_OBJECT
public:
    explicit ParameterTabView(ParameterTab& logic, QWidget* parent = nullptr);

    // The host's tick, and the list page's; the page heartbeat calls both
    // every 25 ms for the life of the program.
    void tick();
    void tickList();
    void refresh();

    ParameterListView* listPage() const { return list_; }

private:
    ParameterTab& logic_;
    ParameterListView* list_;
    bool busy_ = false;
};

} // namespace servotrim
