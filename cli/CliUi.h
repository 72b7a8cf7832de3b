// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/base/Ui.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace servotrim::cli {

// The Ui seam without windows: messages go to standard error (and are kept),
// the file choosers answer at once with the paths the command line named, and
// a question is answered at once by --force.
class CliUi final : public Ui {
public:
    explicit CliUi(std::ostream& err) : err_(err) {}

    using Ui::showMessage;
    void showMessage(std::string_view text, std::function<void()> closed) override;
    void askYesNo(std::string_view question, std::function<void(bool)> answer) override;
    void askSaveFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer) override;
    void askDataChange(std::string_view message, std::function<void(DataChangeChoice)> answer) override;
    // No windows here: the command line prints its comparisons itself.
    void showComparison(std::shared_ptr<ComparisonSession> session) override { session->onClosed(); }
    // Everything is answered inside the call.
    std::size_t dialogsUp() const override { return 0; }

    std::deque<std::string> files; // answers for the next file choosers
    std::vector<std::string> messages;
    bool force = false; // the answer to every question
    int refused = 0;    // questions answered No

private:
    std::ostream& err_;
};

// A message as one line: its line ends become blanks.
std::string oneLine(std::string_view text);

} // namespace servotrim::cli
