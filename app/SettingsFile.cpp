#include "app/SettingsFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace servotrim {

namespace {

constexpr const char* kReadOpenError = "SetFile Read Error";
constexpr const char* kHeadLineMissing = "File read Error";
constexpr const char* kLineMissing = "File read  Error";
constexpr const char* kWriteOpenError = "File Write Open Error";

// The file's lines in order.
constexpr std::array<std::int32_t AppState::*, 15> kLines = {
    &AppState::settingsLine1,   &AppState::settingsLine2,    &AppState::comPortNumber,
    &AppState::baudIndex,       &AppState::graphTimeScale,   &AppState::graphPositionScale,
    &AppState::graphSpeedScale, &AppState::graphTorqueScale, &AppState::graphVoltageScale,
    &AppState::graphK89,        &AppState::graphK85,         &AppState::graphK86,
    &AppState::graphK87,        &AppState::graphK88,         &AppState::language,
};
constexpr std::size_t kSecondLine = 1;
constexpr std::size_t kSamplingLine = 9;
constexpr std::size_t kHeadLines = 3;

// A line fits the old 90-byte buffer with its line feed; longer lines are
// taken as one bad line instead of spilling into the next value.
constexpr std::size_t kLineCapacity = 89;
constexpr std::size_t kSecondLineCapacity = 80;
constexpr std::int32_t kMinSampling = 5;

struct Line {
    std::string text;
    bool overLong = false;
};

std::optional<Line> readLine(std::istream& in)
{
    Line line;
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n')
            return line;
        if (line.text.size() < kLineCapacity)
            line.text.push_back(static_cast<char>(c));
        else
            line.overLong = true;
    }
    if (!any)
        return std::nullopt;
    return line;
}

std::optional<std::int32_t> parseDecimal(std::string_view text)
{
    constexpr std::string_view kBlank = " \t\r";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isReadableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return !std::filesystem::is_directory(path, ec);
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const auto n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a fresh temporary file beside target; -1 when the folder refuses.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        temporary += "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void syncFolder(const std::filesystem::path& folder)
{
    // Best effort: makes the rename itself survive a power loss.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void readSettings(AppState& state, const DataFolder& folder, Ui& ui)
{
    const auto path = folder.file(kSettingsFileName);
    std::ifstream in(path, std::ios::binary);
    if (!in || !isReadableFile(path)) {
        ui.showMessage(kReadOpenError);
        return;
    }
    const AppState defaults{};
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        const auto line = readLine(in);
        if (!line) {
            ui.showMessage(i < kHeadLines ? kHeadLineMissing : kLineMissing);
            return;
        }
        std::optional<std::int32_t> value;
        if (i == kSecondLine) {
            const std::string_view text(line->text);
            value = parseDecimal(text.substr(0, std::min(text.find_first_of("\r\n"), kSecondLineCapacity)));
        } else if (!line->overLong) {
            value = parseDecimal(line->text);
        }
        state.*kLines[i] = value.value_or(defaults.*kLines[i]);
        if (i == kSamplingLine && state.graphK89 < kMinSampling)
            state.graphK89 = kMinSampling;
    }
}

void limitGraphSettings(AppState& state)
{
    constexpr std::int32_t kMaxTimeScale = 600;
    constexpr std::int32_t kMaxChannelScale = 2000000;
    state.graphTimeScale = std::clamp(state.graphTimeScale, 1, kMaxTimeScale);
    for (auto field : {&AppState::graphPositionScale, &AppState::graphSpeedScale, &AppState::graphTorqueScale})
        state.*field = std::clamp(state.*field, 1, kMaxChannelScale);
}

bool writeSettings(const AppState& state, const DataFolder& folder, Ui& ui)
{
    std::string content;
    for (auto field : kLines)
        content += std::to_string(state.*field) + "\n";

    const auto target = folder.file(kSettingsFileName);
    std::filesystem::path temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        ui.showMessage(kWriteOpenError);
        return false;
    }
    bool ok = writeAll(fd, content);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        ui.showMessage(kWriteOpenError);
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

} // namespace servotrim
