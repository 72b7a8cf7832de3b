#include "cli/CliUi.h"

namespace servotrim::cli {

void CliUi::showMessage(std::string_view text)
{
    messages.emplace_back(text);
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    err_ << "servotrim-cli: " << line << '\n';
}

void CliUi::askSaveFile(std::string_view, std::string_view, FileAnswer answer)
{
    std::optional<std::string> path;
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

// No windows here: a question that would need one is closed unanswered.
void CliUi::runModal(std::string_view, std::function<void()> closed)
{
    if (closed)
        closed();
}

} // namespace servotrim::cli
