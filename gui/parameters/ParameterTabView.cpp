// SPDX-License-Identifier: Apache-2.0
#include "gui/parameters/ParameterTabView.h"

#include "gui/parameters/ParameterListView.h"

#include <QVBoxLayout>

namespace servotrim {

ParameterTabView::ParameterTabView(ParameterTab& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    setObjectName(QStringLiteral("parameterSelectPage"));
    list_ = new ParameterListView(logic_.list(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

void ParameterTabView::tickList() { list_->tick(); }

void ParameterTabView::tick()
{
    // The host's tick flushes and opens; it never waits on the operator, but
    // a message box of another window keeps the heartbeat going all the same.
    if (busy_)
        return;
    busy_ = true;
    logic_.tick();
    busy_ = false;
    refresh();
}

void ParameterTabView::refresh() { list_->refresh(); }

} // namespace servotrim
