// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The answers of the "Data Change " question: back to the edits, save them
// first, or discard them. None when the question could not be shown.
enum class DataChangeChoice { None, Return, DataSave, Cancel };

// What the Compare window shows: a row per differing item, and what its
// buttons do. The logic owns it and changes it while the window is up (a
// restore's progress and result); the window shows each new revision.
class ComparisonSession {
public:
    struct View {
        std::string caption;                 // the window's title
        std::array<std::string, 4> headings; // item, title, and the two sides
        std::vector<std::array<std::string, 4>> rows;
        std::string count;       // "7 parameters and 2 points differ"
        std::string status;      // what the last action did, or does now
        bool restorable = false; // the other side is a file a restore can send
        bool busy = false;       // a restore runs: nothing else can start
        std::uint32_t revision = 0;
    };
    virtual ~ComparisonSession() = default;
    virtual const View& view() const = 0;
    // "Save as Text": the differing lines of the motor into a file it asks for.
    virtual void onSaveAsText() = 0;
    // "Restore this File...": the ordinary restore of the file, once confirmed.
    virtual void onRestore() = 0;
    // The window was closed.
    virtual void onClosed() = 0;
};

// Everything that needs the operator's answer goes through here, so logic can
// be driven by a script in tests and by real dialogs in the application.
// Each dialog is asked for by a typed call, so a view that is missing is a
// compile error, not a question answered by nobody.
//
// A tick never waits for the operator: a real Ui shows its box or chooser
// after the caller has returned and hands the answer over later, so every
// page's timer keeps running while a dialog is up and no tick nests. Callers
// must not assume the answer has come when the call returns.
class Ui {
public:
    using FileAnswer = std::function<void(std::optional<std::string>)>;

    virtual ~Ui() = default;
    // A message box with an OK button; closed runs once the operator closed it.
    virtual void showMessage(std::string_view text, std::function<void()> closed) = 0;
    void showMessage(std::string_view text) { showMessage(text, {}); }
    // A question with Yes and No; answer gets true for Yes.
    virtual void askYesNo(std::string_view question, std::function<void(bool)> answer) = 0;
    // Standard file choosers; the answer is nullopt when cancelled. filter is
    // like "Text File (*.txt)".
    virtual void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) = 0;
    virtual void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) = 0;
    // The "Data Change " window with the caller's message.
    virtual void askDataChange(std::string_view message, std::function<void(DataChangeChoice)> answer) = 0;
    // The Compare window over session; it stays up until the operator closes it.
    virtual void showComparison(std::shared_ptr<ComparisonSession> session) = 0;
    // Boxes, choosers and windows asked for and not closed yet (showing or
    // waiting to show).
    virtual std::size_t dialogsUp() const = 0;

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
