// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/SettingsFile.h"
#include "app/SettingsValues.h"
#include "link/base/DataFolder.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace servotrim::testing {

inline std::string join(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string out;
    for (const auto& line : lines)
        out += line + end;
    return out;
}

inline const std::vector<std::string> kFull = {"11", "12", "3", "4", "500", "3000", "30", "2",
                                               "3",  "40", "1", "3", "5",   "7",    "0"};

// A data folder of its own, and what the settings file code shows.
class SettingsFileTest : public ::testing::Test {
protected:
    TempDir dir;
    DataFolder folder{dir.path()};
    ScriptedUi ui;
    SettingsValues settings;

    // Everything in the settings folder, to spot temporary files left behind.
    std::vector<std::string> setFolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "set"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

} // namespace servotrim::testing
