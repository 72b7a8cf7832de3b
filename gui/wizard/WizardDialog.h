#pragma once

#include <QDialog>
#include <QTimer>

namespace servotrim {

// What the four wizard pages' views share: a modal dialog that opens its page
// logic when shown, ticks it on a precise timer, never enters the logic twice
// (a message box from the logic keeps the timer and the events going), and
// closes when the logic says so. Esc and the close box go to the logic, which
// decides whether the page may close. The application runs each page with
// exec() from the connection page's wizard runner.
class WizardDialog : public QDialog {
    Q_OBJECT
public:
    WizardDialog(int tickMs, QWidget* parent);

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

    // Runs an operator event; ignored while the logic is busy.
    template <typename Action>
    void act(Action action)
    {
        if (busy_)
            return;
        busy_ = true;
        action();
        busy_ = false;
        afterAction();
    }

    void showEvent(QShowEvent* event) override;

private:
    void afterAction();

    QTimer timer_;
    bool busy_ = false;
};

} // namespace servotrim
