// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace servotrim {

// Where the tool keeps set/ and Parameter/ when no --data-dir is given: the
// working folder when it holds set/, otherwise the user's own data folder
// (XDG data home, e.g. ~/.local/share/servotrim; on Windows
// %APPDATA%\servotrim), seeded from the installed defaults on first start and
// never overwritten afterwards, so an installed tool never writes into the
// installation.
struct DataHome {
    std::filesystem::path folder;
    // What seeding could not copy (the folder is used all the same).
    std::vector<std::string> problems;
};

// given: --data-dir; workingFolder: where the tool started; defaults: the
// installed data (holding set/), or empty when none was found; environment:
// XDG_DATA_HOME and HOME as the process has them. Texts are UTF-8.
DataHome resolveDataHome(const std::optional<std::string>& given, const std::filesystem::path& workingFolder,
                         const std::filesystem::path& defaults, const std::optional<std::string>& xdgDataHome,
                         const std::optional<std::string>& home);

// The same rule on Windows, with APPDATA as the process has it.
DataHome resolveAppDataHome(const std::optional<std::string>& given, const std::filesystem::path& workingFolder,
                            const std::filesystem::path& defaults, const std::optional<std::string>& appData);

// The rule of the system the program runs on, with the process's environment.
DataHome resolveDataHomeFromEnvironment(const std::optional<std::string>& given,
                                        const std::filesystem::path& workingFolder,
                                        const std::filesystem::path& defaults);

// The installed defaults for a program at programDir: <programDir>/../share/servotrim
// when it holds set/, else programDir itself when it does (a build tree), else
// <programDir>/data when it does (an unpacked zip); empty otherwise.
std::filesystem::path installedDefaults(const std::filesystem::path& programDir);

// Copies every file below from that is missing below to; existing files are
// never touched. Returns what could not be copied.
std::vector<std::string> seedMissingFiles(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace servotrim
