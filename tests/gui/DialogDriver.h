// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace servotrim::testing {

// Answers the real program's dialogs as an operator would: it watches for
// the active modal widget, notes it by its object name (and a box's text),
// leaves it up for a while (the program's timers keep running under it) and
// then presses its own buttons as the next scripted answer says. Only the
// answers are scripted; every box, chooser and window is the program's own.
class DialogDriver : public QObject {
public:
    using Act = std::function<void(QWidget* dialog)>;

    DialogDriver();

    // The next dialog to show is `name`; act answers it.
    void then(std::string name, Act act);
    // Shorthands for the usual answers.
    void thenOk(); // a message box: OK
    void thenClick(std::string dialog, std::string button);
    void thenChoose(std::string chooser, std::string path); // a file chooser: this file
    void thenCancel(std::string chooser);                   // a file chooser: Cancel
    void thenYes(bool yes);                                 // a question box

    // Every dialog seen, in order: its object name, and for a box ": " and its text.
    std::vector<std::string> seen;
    // A dialog came that the script did not expect (its entry in seen).
    std::vector<std::string> unexpected;
    // How long a dialog stays up before it is answered.
    int holdMs = 60;
    // How long a dialog the script does not expect stays up before it is closed.
    int closeUnexpectedMs = 1000;
    // How long an answered dialog may stay up before it counts as stuck.
    int stuckMs = 30000;
    // Answers still waiting for their dialog.
    std::size_t scripted() const { return answers_.size(); }

private:
    struct Answer {
        std::string name;
        Act act;
    };
    void look();

    QTimer timer_;
    std::deque<Answer> answers_;
    QPointer<QWidget> current_;
    qint64 seenAt_ = 0;
    bool answered_ = false;
};

// Runs the event loop until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 15000);

} // namespace servotrim::testing
