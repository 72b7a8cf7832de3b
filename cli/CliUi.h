#pragma once

#include "link/Ui.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace servotrim::cli {

// The Ui seam without windows: messages go to standard error (and are kept),
// the file choosers answer at once with the paths the command line named.
class CliUi final : public Ui {
public:
    explicit CliUi(std::ostream& err) : err_(err) {}

    void showMessage(std::string_view text) override;
    void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void runModal(std::string_view window, std::function<void()> closed) override;

    std::deque<std::string> files; // answers for the next file choosers
    std::vector<std::string> messages;

private:
    std::ostream& err_;
};

} // namespace servotrim::cli
