// SPDX-License-Identifier: Apache-2.0
#include "cli/CliUi.h"

namespace servotrim::cli {

// Answers the requests of the Ui seam inside the call itself, so logic written for dialogs runs on
// without waiting. Messages and refusals are flattened to one line, kept in messages and written
// to err_. File choosers take the next path queued in files, and a yes-or-no question gets the
// value of force.
std::string oneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

void CliUi::showMessage(std::string_view text, std::function<void()> closed)
{
    messages.emplace_back(oneLine(text));
    err_ << "servotrim-cli: " << messages.back() << '\n';
    if (closed)
        closed();
}

void CliUi::askYesNo(std::string_view question, std::function<void(bool)> answer)
{
    std::string line = oneLine(question);
    if (!force) {
        ++refused;
        // The command line cannot ask: without --force the answer is No.
        if (const auto end = line.rfind(". "); end != std::string::npos)
            line.erase(end + 1);
        // The last sentence, the question itself, has been cut: "It differs. Restore it?" becomes
        // "It differs. Refused: give --force ...".
        messages.push_back(line + " Refused: give --force to restore it all the same.");
        err_ << "servotrim-cli: " << messages.back() << '\n';
    }
    answer(force);
}

void CliUi::askSaveFile(std::string_view, std::string_view, FileAnswer answer)
{
    std::optional<std::string> path;
    // An empty queue answers with no path.
    if (!files.empty()) {
        path = files.front();
        files.pop_front();
    }
    answer(std::move(path));
}

void CliUi::askOpenFile(std::string_view filter, std::string_view defaultExt, FileAnswer answer)
{
    askSaveFile(filter, defaultExt, std::move(answer));
}

// No windows here: the question is not shown, and nobody chose anything.
void CliUi::askDataChange(std::string_view, std::function<void(DataChangeChoice)> answer)
{
    answer(DataChangeChoice::None);
}

} // namespace servotrim::cli
