// SPDX-License-Identifier: Apache-2.0
#include "app/EchoJournal.h"

#include "link/base/FileWrite.h"
#include "link/base/ParseNumber.h"

#include <fstream>
#include <map>
#include <sstream>

namespace servotrim {

namespace {

using Entries = std::map<std::string, int>;

// A line that is not "<serial> <number>" is dropped: the file is only a hint.
Entries readEntries(const std::filesystem::path& file)
{
    Entries entries;
    std::ifstream in(file);
    std::string line;
    for (int count = 0; count < 1000 && std::getline(in, line); ++count) {
        std::istringstream fields(line);
        std::string serial;
        std::string value;
        if (!(fields >> serial >> value))
            continue;
        if (const auto k66 = parseDecimalLine(value))
            entries[serial] = *k66;
    }
    return entries;
}

void writeEntries(const std::filesystem::path& file, const Entries& entries)
{
    std::string content;
    for (const auto& [serial, k66] : entries)
        content += serial + ' ' + std::to_string(k66) + '\n';
    // Not being able to keep the hint must not stop the work with the motor.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    (void)writeFileAtomically(file, content);
}

// A serial number is one word: the motor's own, never a path or spaces.
std::string key(const std::string& serial) { return serial.empty() ? std::string("-") : serial; }

} // namespace

std::optional<int> FileEchoJournal::pending(const std::string& serial)
{
    const auto entries = readEntries(file_);
    const auto found = entries.find(key(serial));
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

void FileEchoJournal::record(const std::string& serial, int operatorsK66)
{
    auto entries = readEntries(file_);
    const auto found = entries.find(key(serial));
    if (found != entries.end() && found->second == operatorsK66)
        return;
    entries[key(serial)] = operatorsK66;
    writeEntries(file_, entries);
}

void FileEchoJournal::clear(const std::string& serial)
{
    auto entries = readEntries(file_);
    if (entries.erase(key(serial)) > 0)
        writeEntries(file_, entries);
}

} // namespace servotrim
