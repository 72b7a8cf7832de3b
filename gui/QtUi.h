// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Rgb.h"
#include "link/base/Ui.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <list>
#include <string>

namespace servotrim {

// The Ui seam with real modal Qt dialogs. Each box, chooser or window is
// shown from the event loop after the caller (a tick or an event handler)
// has returned, one at a time in the order asked; the answer is handed over
// when it closes. So every timer keeps running and no tick nests.
//
// A dialog that is up may ask for its own boxes (a wizard page's errors):
// what it asks for inside an OnTopOf scope shows on top of it as soon as the
// caller returns, instead of waiting behind it.
class QtUi final : public Ui {
public:
    QtUi();
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    void setParent(QWidget* parent) { parent_ = parent; }
    using Ui::showMessage;
    void showMessage(std::string_view text, std::function<void()> closed) override;
    void askYesNo(std::string_view question, std::function<void(bool)> answer) override;
    void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askDataChange(std::string_view message, std::function<void(DataChangeChoice)> answer) override;
    void showComparison(std::shared_ptr<ComparisonSession> session) override;
    std::size_t dialogsUp() const override;

    // Shows a dialog of the application itself (menus, wizard pages) through
    // the same queue; show gets the widget to open it over.
    void showLater(std::function<void(QWidget* over)> show);
    // Shows what waits now, one after another; for the start-up's messages
    // when the program ends before its event loop runs.
    void showPending();

    // While alive, what is asked for comes from dialog, which is up.
    class OnTopOf {
    public:
        OnTopOf(QtUi& ui, QWidget* dialog) : ui_(ui), outer_(ui.askingDialog_) { ui_.askingDialog_ = dialog; }
        ~OnTopOf() { ui_.askingDialog_ = outer_; }
        OnTopOf(const OnTopOf&) = delete;
        OnTopOf& operator=(const OnTopOf&) = delete;

    private:
        QtUi& ui_;
        QWidget* outer_;
    };

private:
    // Dialogs waiting to show over one window, one at a time.
    struct Queue {
        QPointer<QWidget> over; // null: the program's own queue
        std::deque<std::function<void(QWidget*)>> pending;
        bool scheduled = false;
        bool showing = false;
    };

    Queue& queueFor(QWidget* dialog);
    void schedule(Queue& queue);
    void showQueued(Queue& queue);
    QWidget* ownerOf(const Queue& queue) const;

    QPointer<QWidget> parent_;
    Queue main_;
    std::list<Queue> onTop_;
    QWidget* askingDialog_ = nullptr;
    QObject lifetime_;
};

QString toQt(std::string_view text);
// Style sheet text that colours a widget's text.
QString colourStyle(Rgb colour);

} // namespace servotrim
