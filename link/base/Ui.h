// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

// Everything that needs the operator's answer goes through here, so logic can
// be driven by a script in tests and by real dialogs in the application.
//
// A tick never waits for the operator: a real Ui shows its box or chooser
// after the caller has returned and hands the answer over later, so every
// page's timer keeps running while a dialog is up and no tick nests. Callers
// must not assume the answer has come when the call returns.
class Ui {
public:
    using FileAnswer = std::function<void(std::optional<std::string>)>;

    virtual ~Ui() = default;
    // A message box with an OK button.
    virtual void showMessage(std::string_view text) = 0;
    // A question with Yes and No; answer gets true for Yes.
    virtual void askYesNo(std::string_view question, std::function<void(bool)> answer) = 0;
    // Standard file choosers; the answer is nullopt when cancelled. filter is
    // like "Text File (*.txt)".
    virtual void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) = 0;
    virtual void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) = 0;
    // Shows a named modal window of the application; closed runs once it has closed.
    virtual void runModal(std::string_view window, std::function<void()> closed) = 0;

    // Runs just before any box, chooser or window takes the operator's hand
    // off the page (so a held jog button can be let go).
    void setBeforeDialog(std::function<void()> hook) { beforeDialog_ = std::move(hook); }
    // Runs after a box, chooser or window has closed and its answer was
    // handed over (so pages that sleep at rest tick again).
    void setAfterDialog(std::function<void()> hook) { afterDialog_ = std::move(hook); }

protected:
    void beforeDialog()
    {
        if (beforeDialog_)
            beforeDialog_();
    }
    void afterDialog()
    {
        if (afterDialog_)
            afterDialog_();
    }

private:
    std::function<void()> beforeDialog_;
    std::function<void()> afterDialog_;
};

} // namespace servotrim
