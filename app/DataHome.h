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
    // Where the settings file and the access codes live when they have a
    // folder of their own (XDG config home, e.g. ~/.config/servotrim); empty
    // when they stay under the data folder's set/.
    std::filesystem::path config = {};
};

// given: --data-dir; workingFolder: where the tool started; defaults: the
// installed data (holding set/), or empty when none was found; environment:
// XDG_DATA_HOME, HOME and XDG_CONFIG_HOME as the process has them. Texts are
// UTF-8. In the user's folders the settings and access codes live in the
// config folder: those still under the data folder's set/ from before are
// moved there once (one already there is kept, and the old one left), and
// those missing are seeded there. A given or working folder keeps its own.
DataHome resolveDataHome(const std::optional<std::string>& given, const std::filesystem::path& workingFolder,
                         const std::filesystem::path& defaults, const std::optional<std::string>& xdgDataHome,
                         const std::optional<std::string>& home,
                         const std::optional<std::string>& xdgConfigHome = std::nullopt);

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
// never touched, and those named in skip (relative to from) not copied.
// Returns what could not be copied.
std::vector<std::string> seedMissingFiles(const std::filesystem::path& from, const std::filesystem::path& to,
                                          const std::vector<std::filesystem::path>& skip = {});

// The single-instance lock of the window tool, one per user: in
// XDG_RUNTIME_DIR when it is an absolute path, else in the temp folder with
// the user's id in its name.
std::filesystem::path instanceLockFile(const std::optional<std::string>& xdgRuntimeDir,
                                       const std::filesystem::path& tempFolder, unsigned long userId);

} // namespace servotrim
