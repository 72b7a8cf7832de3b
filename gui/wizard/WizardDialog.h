// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "gui/QtUi.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <string_view>

namespace servotrim {

// What the four wizard pages' views share: a modal dialog that opens its page
// logic when shown, ticks it on a precise timer and closes when the logic
// says so. Esc and the close box go to the logic, which decides whether the
// page may close. The application runs each page with exec() from the
// connection page's wizard runner. What the logic asks of the Ui while the
// page is up (its error boxes) shows on top of the page at once.
class WizardDialog : public QDialog {
    Q_OBJECT
public:
    WizardDialog(int tickMs, QWidget* parent);

    // Boxes the page's logic asks for show over the page, not behind it.
    void setUi(QtUi* ui) { ui_ = ui; }

public slots:
    void reject() override;
    void done(int result) override;

protected:
    virtual void openLogic() = 0;
    virtual void tickLogic() = 0;
    virtual void escapeLogic() = 0;
    virtual bool logicOpen() const = 0;
    // Copies the controls into the widgets: all of them, or what changed.
    virtual void refresh(bool all) = 0;

    // Runs an operator event or a tick; never enters the logic twice.
    template <typename Action>
    void act(Action action)
    {
        if (busy_)
            return;
        busy_ = true;
        {
            std::optional<QtUi::OnTopOf> onTop;
            if (ui_ != nullptr)
                onTop.emplace(*ui_, this);
            action();
        }
        busy_ = false;
        afterAction();
    }

    void showEvent(QShowEvent* event) override;

    // Enter presses no button: NEXT may start a change in the motor.
    QPushButton* pageButton(std::string_view caption, const char* name);

private:
    void afterAction();

    QTimer timer_;
    QtUi* ui_ = nullptr;
    bool busy_ = false;
};

// A page view bound to its page logic.
template <class Logic>
class WizardPage : public WizardDialog {
public:
    WizardPage(Logic& logic, int tickMs, QWidget* parent) : WizardDialog(tickMs, parent), logic_(logic) {}

    Logic& logic() { return logic_; }

protected:
    void openLogic() override { logic_.onOpened(); }
    void tickLogic() override { logic_.tick(); }
    void escapeLogic() override { logic_.onEscape(); }
    bool logicOpen() const override { return logic_.isOpen(); }

    // A button that hands its click to one of the logic's events.
    template <void (Logic::*Event)()>
    QPushButton* eventButton(std::string_view caption, const char* name)
    {
        QPushButton* b = pageButton(caption, name);
        connect(b, &QPushButton::clicked, this, [page = this] { page->act([page] { (page->logic_.*Event)(); }); });
        return b;
    }

    // Back (on the pages that have one), NEXT and Cancel, to the right.
    QHBoxLayout* stepButtons()
    {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        if constexpr (requires(Logic & l) { l.onBack(); })
            row->addWidget(eventButton<&Logic::onBack>(Logic::kBackCaption, "backButton"));
        row->addWidget(eventButton<&Logic::onNext>(Logic::kNextCaption, "nextButton"));
        row->addWidget(eventButton<&Logic::onCancel>(Logic::kCancelCaption, "cancelButton"));
        return row;
    }

    Logic& logic_;
};

} // namespace servotrim
