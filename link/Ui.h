#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

// Everything that needs the operator's answer goes through here, so logic can
// be driven by a script in tests and by real dialogs in the application.
class Ui {
public:
    virtual ~Ui() = default;
    // A modal message box with an OK button.
    virtual void showMessage(std::string_view text) = 0;
    // A modal question with Yes and No; true for Yes.
    virtual bool askYesNo(std::string_view question) = 0;
    // Standard file choosers; nullopt when cancelled. filter is like "Text File (*.txt)".
    virtual std::optional<std::string> askSaveFile(std::string_view filter, std::string_view defaultExt) = 0;
    virtual std::optional<std::string> askOpenFile(std::string_view filter, std::string_view defaultExt) = 0;
    // Shows a named modal window of the application and returns when it closes.
    virtual void runModal(std::string_view window) = 0;
};

} // namespace servotrim
