// SPDX-License-Identifier: Apache-2.0
#include "app/SettingsFile.h"

#include "link/base/FileWrite.h"
#include "link/base/ParseNumber.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

namespace {

// Loads and stores the settings as decimal lines whose meaning comes solely from their position in
// kLines. The reader and the writer walk that one table, so reordering it or inserting in the
// middle shifts the values of files already on disk. Reading replaces a bad line with its default,
// but stops at the first missing line and keeps what it had set before. The reader bounds just the
// sampling value; the graph scales stay as read until limitGraphSettings runs.
constexpr const char* kReadOpenError = "SetFile Read Error";
constexpr const char* kHeadLineMissing = "File read Error";
constexpr const char* kLineMissing = "File read  Error";
constexpr const char* kWriteOpenError = "File Write Open Error";

// The file's lines in order.
constexpr std::array<std::int32_t SettingsValues::*, 15> kLines = {
    &SettingsValues::firstCarriedValue,
    &SettingsValues::secondCarriedValue,
    &SettingsValues::comPortNumber,
    &SettingsValues::baudIndex,
    &SettingsValues::graphTimeScale,
    &SettingsValues::graphPositionScale,
    &SettingsValues::graphSpeedScale,
    &SettingsValues::graphTorqueScale,
    &SettingsValues::graphVoltageScale,
    &SettingsValues::graphSamplingSetting,
    &SettingsValues::graphChannel0Quantity,
    &SettingsValues::graphChannel1Quantity,
    &SettingsValues::graphChannel2Quantity,
    &SettingsValues::graphChannel3Quantity,
    &SettingsValues::language,
};
// These positions must move with kLines: index 9 is graphSamplingSetting, and the head is indexes
// 0 to 2.
constexpr std::size_t kSecondLine = 1;
constexpr std::size_t kSamplingLine = 9;
constexpr std::size_t kHeadLines = 3;

// A value line is at most 89 bytes before its line feed, so files written
// by earlier versions read the same; a longer line is one bad line instead
// of spilling into the next value.
constexpr std::size_t kLineCapacity = 89;
constexpr std::size_t kSecondLineCapacity = 80;
constexpr std::int32_t kMinSampling = 5;

struct Line {
    std::string text;
    bool overLong = false;
};

// Gives nullopt only when no byte was left, so an empty line still counts, as does a last line
// without a line feed. Bytes past the capacity are consumed but dropped, which keeps the next call
// at the start of a line.
std::optional<Line> readLine(std::istream& in)
{
    Line line;
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n')
            return line;
        if (line.text.size() < kLineCapacity) {
            line.text.push_back(static_cast<char>(c));
        } else {
            line.overLong = true;
        }
    }
    if (!any)
        return std::nullopt;
    return line;
}

bool isReadableFile(const std::filesystem::path& path)
{
    // A stream can open on a directory without failing, so this is asked separately; an error in
    // the query counts as not a directory.
    std::error_code ec;
    return !std::filesystem::is_directory(path, ec);
}

} // namespace

void readSettings(SettingsValues& settings, const DataFolder& folder, Ui& ui)
{
    const auto path = folder.settingsFile(kSettingsFileName);
    std::ifstream in(path, std::ios::binary);
    if (!in || !isReadableFile(path)) {
        ui.showMessage(kReadOpenError);
        return;
    }
    const SettingsValues defaults{};
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        const auto line = readLine(in);
        if (!line) {
            ui.showMessage(i < kHeadLines ? kHeadLineMissing : kLineMissing);
            return;
        }
        std::optional<std::int32_t> value;
        if (i == kSecondLine) {
            const std::string_view text(line->text);
            // Without a line break find_first_of gives npos, and min then picks 80. A second line
            // of 95 characters is thus parsed from its first 80, while any other line that long
            // gets its default.
            value = parseDecimalLine(text.substr(0, std::min(text.find_first_of("\r\n"), kSecondLineCapacity)));
        } else if (!line->overLong) {
            value = parseDecimalLine(line->text);
        }
        settings.*kLines[i] = value.value_or(defaults.*kLines[i]);
        // Runs once the value is stored, so a 3 in the file becomes 5.
        if (i == kSamplingLine && settings.graphSamplingSetting < kMinSampling)
            settings.graphSamplingSetting = kMinSampling;
    }
}

void limitGraphSettings(SettingsValues& settings)
{
    constexpr std::int32_t kMaxTimeScale = 600;
    constexpr std::int32_t kMaxChannelScale = 2000000;
    // Zero and negative scales become 1, and a time scale of 700 becomes 600.
    settings.graphTimeScale = std::clamp(settings.graphTimeScale, 1, kMaxTimeScale);
    for (auto field :
         {&SettingsValues::graphPositionScale, &SettingsValues::graphSpeedScale, &SettingsValues::graphTorqueScale})
        settings.*field = std::clamp(settings.*field, 1, kMaxChannelScale);
}

bool writeSettings(const SettingsValues& settings, const DataFolder& folder, Ui& ui)
{
    std::string content;
    for (auto field : kLines)
        content += std::to_string(settings.*field) + "\n";

    if (!writeFileAtomically(folder.settingsFile(kSettingsFileName), content).ok()) {
        ui.showMessage(kWriteOpenError);
        return false;
    }
    return true;
}

} // namespace servotrim
