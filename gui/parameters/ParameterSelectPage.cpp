#include "gui/parameters/ParameterSelectPage.h"

#include "gui/parameters/ParameterOtherPage.h"

#include <QVBoxLayout>

namespace servotrim {

ParameterSelectPage::ParameterSelectPage(ParameterSelect& logic, QWidget* parent) : QWidget(parent), logic_(logic)
{
    setObjectName(QStringLiteral("parameterSelectPage"));
    list_ = new ParameterOtherPage(logic_.list(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);

    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(25);
    connect(&timer_, &QTimer::timeout, this, &ParameterSelectPage::onTick);
}

void ParameterSelectPage::startTimers()
{
    timer_.start();
    list_->startTimer();
}

void ParameterSelectPage::onTick()
{
    // The host's tick flushes and opens; it never waits on the operator, but
    // a message box of another window keeps the timer firing all the same.
    if (busy_)
        return;
    busy_ = true;
    logic_.tick();
    busy_ = false;
    refresh();
}

void ParameterSelectPage::closeList()
{
    logic_.closeParameterList();
    refresh();
}

void ParameterSelectPage::refresh() { list_->refresh(); }

} // namespace servotrim
