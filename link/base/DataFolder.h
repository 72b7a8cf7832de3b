// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string_view>

namespace servotrim {

// The folder that holds set/ and Parameter/: the working folder, or
// --data-dir. The user's own settings (settings file, access codes) may live
// in a config folder of their own; without one they stay under set/.
class DataFolder {
public:
    explicit DataFolder(std::filesystem::path root = ".", std::filesystem::path config = {})
        : root_(std::move(root)), config_(std::move(config))
    {
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path file(std::string_view relative) const { return root_ / relative; }
    // A settings file named by its place under set/ ("set/SetFile.set").
    std::filesystem::path settingsFile(std::string_view relative) const
    {
        return config_.empty() ? file(relative) : config_ / std::filesystem::path(relative).filename();
    }
    // Empty when the settings stay under set/.
    const std::filesystem::path& config() const { return config_; }

private:
    std::filesystem::path root_;
    std::filesystem::path config_;
};

} // namespace servotrim
