// SPDX-License-Identifier: Apache-2.0
#include "app/CaptionFile.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>

namespace servotrim {

namespace {

constexpr std::string_view kMotorInformation[] = {
    "Select Baudrate and COM Port",
    "Buadrate",
    "COM Port",
    "Motor Infomation",
    "ID Information:",
    "Serial Number:",
    "Control Type :",
    "Firmware Version:",
    "Initial Settings",
    "SAVE Current  Settings",
    "OPEN Settings from File",
};

constexpr std::string_view kCommand[] = {
    "Command Line", "TQL Editor", "Sent Data", "Received Data", "CLEAR",
};

constexpr std::string_view kGraphCaptions[] = {
    "Plot OFF/ON", "Plot Data (Y- Axis)", "Scale",     "Time (X-Axis g)",
    "Scale : ",    "Motor Status",        "Status : ", "Error : ",
};

constexpr std::string_view kOriginSearchCaptions[] = {
    "Origin Source",
    "Automatic",
    "Direction",
    "Torque",
};

constexpr std::string_view kMotionData[] = {
    "Repeat : ", "Test Speed :", "Servo Off/ON", "Status", "Position:", "Speed:", "Torque:", "Alarm",
};

constexpr std::string_view kTypeChange[] = {
    "Please Select  Control Type",
    // Beside the radios from the top: Direct, I/O, Pulse.
    "Control by Serial communication",
    "Control by Input / Output signal",
    "Control by Pulse signal",
    "Initial Setting Status",
    "Changing the control type overwrites all parameters",
    "with the default parameter values.",
    "Save the current settings first if you need them.",
    "Remove the motor from the machine and disconnect the I/O cable before NEXT.",
};

const CaptionTable kTables[] = {
    {"InfomationFile", {"set/InfomationDoc.txt", "set/JInfomationDoc.txt"}, kMotorInformation},
    {"CommandFile", {"set/CommandDoc.txt", "set/JCommandDoc.txt"}, kCommand},
    {"GraphToolFile", {"set/GraphToolDoc.txt", "set/JGraphToolDoc.txt"}, kGraphCaptions},
    {"OriginSetFile", {"set/OriginSetDoc.txt", "set/JOriginSetDoc.txt"}, kOriginSearchCaptions},
    {"MotionDataFile", {"set/MotionDataDoc.txt", "set/JMotionDataDoc.txt"}, kMotionData},
    {"TypeChangeFile", {"set/TypeChangeDoc.txt", "set/JTypeChangeDoc.txt"}, kTypeChange},
};

// Caption files are read in pieces of at most 99 bytes with the line feed:
// a longer line gives several captions, as the shipped files expect.
constexpr std::size_t kPieceBytes = 99;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence that lead starts; 1 for anything that is not a
// lead byte, so broken text is handled a byte at a time.
std::size_t sequenceLength(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Start of the last character of text (whole UTF-8 sequence when valid).
std::size_t lastCharacterStart(std::string_view text)
{
    const std::size_t last = text.size() - 1;
    std::size_t start = last;
    while (start > 0 && last - start < 3 && isContinuation(static_cast<unsigned char>(text[start])))
        --start;
    if (start != last && sequenceLength(static_cast<unsigned char>(text[start])) == text.size() - start)
        return start;
    return last;
}

// Every piece takes at most 100 bytes of the file (a CR before its LF being
// the extra one), so this much covers all the lines a page reads.
std::optional<std::string> readHead(const std::filesystem::path& path, std::size_t lines)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data(lines * (kPieceBytes + 1) + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

} // namespace

TextPieceReader::TextPieceReader(std::string data, std::size_t pieceBytes)
    : data_(std::move(data)), pieceBytes_(pieceBytes == 0 ? 1 : pieceBytes)
{
}

std::optional<std::string> TextPieceReader::next()
{
    std::string piece;
    while (piece.size() < pieceBytes_ && pos_ < data_.size()) {
        char c = data_[pos_++];
        if (c == '\r' && pos_ < data_.size() && data_[pos_] == '\n')
            c = data_[pos_++];
        piece.push_back(c);
        if (c == '\n')
            return piece;
    }
    if (piece.empty())
        return std::nullopt;
    keepCharactersWhole(piece);
    return piece;
}

// A piece cut inside a UTF-8 character ends before it instead, so the
// character is read whole with the next piece.
void TextPieceReader::keepCharactersWhole(std::string& piece)
{
    std::size_t start = piece.size() - 1;
    while (start > 0 && piece.size() - start < 4 && isContinuation(static_cast<unsigned char>(piece[start])))
        --start;
    const std::size_t have = piece.size() - start;
    const std::size_t need = sequenceLength(static_cast<unsigned char>(piece[start]));
    if (need > have && start > 0 && pos_ < data_.size() && isContinuation(static_cast<unsigned char>(data_[pos_]))) {
        pos_ -= have;
        piece.resize(start);
    }
}

const CaptionTable& captionTable(CaptionPage page) { return kTables[static_cast<std::size_t>(page)]; }

std::vector<std::string> builtInCaptions(CaptionPage page)
{
    const auto& builtIn = captionTable(page).builtIn;
    return {builtIn.begin(), builtIn.end()};
}

std::vector<std::string> loadCaptions(CaptionPage page, int language, const DataFolder& folder, Ui& ui)
{
    const auto& table = captionTable(page);
    auto captions = builtInCaptions(page);
    const auto data = readHead(folder.file(table.files[language == 0 ? 0 : 1]), captions.size());
    if (!data) {
        ui.showMessage(std::string(table.messageName) + " Open Error");
        return captions;
    }
    TextPieceReader reader(*data, kPieceBytes);
    for (auto& caption : captions) {
        auto piece = reader.next();
        if (!piece) {
            ui.showMessage(std::string(table.messageName) + " Read Error");
            break;
        }
        // The last character is the line feed, except at the end of a file
        // without one or in the first piece of an over-long line.
        piece->resize(lastCharacterStart(*piece));
        caption = std::move(*piece);
    }
    return captions;
}

} // namespace servotrim
