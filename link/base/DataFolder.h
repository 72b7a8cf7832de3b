// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string_view>

namespace servotrim {

// The folder that holds set/ and Parameter/: the working folder, or --data-dir.
class DataFolder {
public:
    explicit DataFolder(std::filesystem::path root = ".") : root_(std::move(root)) {}
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path file(std::string_view relative) const { return root_ / relative; }

private:
    std::filesystem::path root_;
};

} // namespace servotrim
