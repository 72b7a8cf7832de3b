#pragma once

#include "link/Ui.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace servotrim::cli {

// The Ui seam without windows: messages go to standard error (and are kept),
// the file choosers answer with the paths the command line named.
class CliUi final : public Ui {
public:
    explicit CliUi(std::ostream& err) : err_(err) {}

    void showMessage(std::string_view text) override;
    std::optional<std::string> askSaveFile(std::string_view filter, std::string_view defaultExt) override;
    std::optional<std::string> askOpenFile(std::string_view filter, std::string_view defaultExt) override;
    void runModal(std::string_view window) override;

    std::deque<std::string> files; // answers for the next file choosers
    std::vector<std::string> messages;

private:
    std::ostream& err_;
};

} // namespace servotrim::cli
