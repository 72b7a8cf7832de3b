// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/WizardDialog.h"

#include <QShowEvent>

namespace servotrim {

WizardDialog::WizardDialog(int tickMs, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // Qt's default coarse timer may drift by about 5 percent.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, [page = this] { page->act([page] { page->tickLogic(); }); });
}

void WizardDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window system show (a restore) is no new opening.
    if (event->spontaneous())
        return;
    // The logic opens first, so the full refresh shows its fresh state.
    act([this] { openLogic(); });
    refresh(true);
    timer_.start();
}

// Escape arrives here; the dialog closes only once the logic has closed.
void WizardDialog::reject()
{
    act([this] { escapeLogic(); });
}

// Stops the ticks before the dialog closes.
void WizardDialog::done(int result)
{
    timer_.stop();
    QDialog::done(result);
}

QPushButton* WizardDialog::pageButton(std::string_view caption, const char* name)
{
    auto* b = new QPushButton(toQt(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The visibility check avoids finishing a dialog that is already hidden.
void WizardDialog::afterAction()
{
    if (logicOpen()) {
        refresh(false);
    } else if (isVisible()) {
        done(QDialog::Accepted);
    }
}

} // namespace servotrim
