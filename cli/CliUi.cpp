#include "cli/CliUi.h"

namespace servotrim::cli {

std::string oneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

void CliUi::showMessage(std::string_view text)
{
    messages.emplace_back(oneLine(text));
    err_ << "servotrim-cli: " << messages.back() << '\n';
}

bool CliUi::askYesNo(std::string_view question)
{
    std::string line = oneLine(question);
    if (!force) {
        ++refused;
        // The command line cannot ask: without --force the answer is No.
        if (const auto end = line.rfind(". "); end != std::string::npos)
            line.erase(end + 1);
        messages.push_back(line + " Refused: give --force to restore it all the same.");
        err_ << "servotrim-cli: " << messages.back() << '\n';
    }
    return force;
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
