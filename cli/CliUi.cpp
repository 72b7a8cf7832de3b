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

std::optional<std::string> CliUi::askSaveFile(std::string_view, std::string_view)
{
    if (files.empty())
        return std::nullopt;
    std::string path = files.front();
    files.pop_front();
    return path;
}

std::optional<std::string> CliUi::askOpenFile(std::string_view filter, std::string_view defaultExt)
{
    return askSaveFile(filter, defaultExt);
}

// No windows here: a question that would need one is left as it is.
void CliUi::runModal(std::string_view) {}

} // namespace servotrim::cli
