// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Rgb.h"
#include "link/base/Ui.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace servotrim {

// The Ui seam with real modal Qt dialogs. Each box, chooser or window is
// shown from the event loop after the caller (a tick or an event handler)
// has returned, one at a time in the order asked; the answer is handed over
// when it closes. So every timer keeps running and no tick nests.
class QtUi final : public Ui {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(std::string_view text) override;
    void askYesNo(std::string_view question, std::function<void(bool)> answer) override;
    void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void runModal(std::string_view window, std::function<void()> closed) override;

    // Modal windows by name; the application registers them as they exist.
    void registerModal(const std::string& name, std::function<void()> run) { modals_[name] = std::move(run); }
    // Shows a dialog of the application itself (menus) through the same queue.
    void showLater(std::function<void()> show);
    // Shows what waits now, one after another; for the start-up's messages
    // when the program ends before its event loop runs.
    void showPending();

private:
    QPointer<QWidget> parent_;
    std::map<std::string, std::function<void()>> modals_;
    std::deque<std::function<void()>> pending_;
    QObject lifetime_;
    bool scheduled_ = false;
    bool showing_ = false;
};

QString toQt(std::string_view text);
// Style sheet text that colours a widget's text.
QString colourStyle(Rgb colour);

} // namespace servotrim
