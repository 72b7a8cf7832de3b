// SPDX-License-Identifier: Apache-2.0
#include "app/DataHome.h"

#include "app/SettingsFile.h"
#include "link/AccessCodes.h"
#include "link/base/ProcessEnvironment.h"
#include "link/base/Utf8Path.h"

#include <algorithm>

#include <system_error>

namespace servotrim {

namespace fs = std::filesystem;

namespace {

// A folder counts as a data folder only when it has a subfolder named set. The empty path is ruled
// out first, because joining it with "set" gives a relative path that would be looked up in the
// process's current folder. With the error_code overload, a folder that cannot be examined answers
// false instead of throwing.
bool holdsSettings(const fs::path& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder / "set", ec);
}

// A relative value is treated like an unset variable, so the callers fall through to their next
// choice.
bool isAbsoluteFolder(const std::optional<std::string>& text)
{
    return text && !text->empty() && pathFromUtf8(*text).is_absolute();
}

// The given folder, or the working folder holding set/; nullopt when the
// user's data folder decides.
std::optional<DataHome> givenOrWorking(const std::optional<std::string>& given, const fs::path& workingFolder)
{
    // A given folder wins without a look for set/ in it. Config stays empty in both results here,
    // which keeps the settings under the folder's own set/.
    if (given)
        return DataHome{pathFromUtf8(*given), {}};
    if (holdsSettings(workingFolder))
        return DataHome{workingFolder, {}};
    return std::nullopt;
}

// The user's own settings, by their place under set/.
const std::vector<fs::path>& userSettingFiles()
{
    // These paths are relative to the data folder's root, because they are joined to the data
    // folder and the defaults, and compared with the relative paths in seedMissingFiles.
    static const std::vector<fs::path> files{kSettingsFileName, AccessCodes::kFileName};
    return files;
}

// Moves a file, across file systems too; the old one stays when the copy fails.
void moveFile(const fs::path& from, const fs::path& to, std::vector<std::string>& problems)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return;
    // A rename cannot cross file systems, so the file is copied and the old one removed only once
    // the copy has succeeded.
    if (fs::copy_file(from, to, fs::copy_options::none, ec) && !ec) {
        fs::remove(from, ec);
        return;
    }
    // A partial copy left here would pass the exists check in settleUserSettings on the next
    // start, and the old file would never be moved.
    fs::remove(to, ec);
    problems.push_back(utf8FromPath(to) + ": could not be moved from " + utf8FromPath(from));
}

// The settings found under set/ from before move to the config folder;
// those still missing there come from the defaults.
void settleUserSettings(const DataHome& home, const fs::path& defaults, std::vector<std::string>& problems)
{
    std::error_code ec;
    fs::create_directories(home.config, ec);
    if (ec) {
        problems.push_back(utf8FromPath(home.config) + ": " + ec.message());
        return;
    }
    for (const auto& relative : userSettingFiles()) {
        const fs::path target = home.config / relative.filename();
        if (fs::exists(target, ec))
            continue;
        const fs::path old = home.folder / relative;
        // The user's old file is tried before the default: once a default sat at the target, the
        // check above would skip the old file on every later start.
        if (fs::is_regular_file(old, ec)) {
            moveFile(old, target, problems);
        } else if (!defaults.empty() && fs::is_regular_file(defaults / relative, ec)) {
            // With skip_existing, copy_file also returns false when the target is already there,
            // so only false together with an error is a problem.
            if (!fs::copy_file(defaults / relative, target, fs::copy_options::skip_existing, ec) && ec)
                problems.push_back(utf8FromPath(target) + ": " + ec.message());
        }
    }
}

DataHome seeded(const fs::path& base, const fs::path& workingFolder, const fs::path& defaults,
                const fs::path& configBase = {})
{
    if (base.empty()) // no home at all: the working folder is all there is
        return {workingFolder, {}};
    DataHome result{base / "servotrim", {}, configBase.empty() ? fs::path() : configBase / "servotrim"};
    // For a base of /home/u/.local/share and a config base of /home/u/.config, the folders are
    // /home/u/.local/share/servotrim and /home/u/.config/servotrim.
    if (!result.config.empty())
        settleUserSettings(result, defaults, result.problems);
    if (!defaults.empty()) {
        // With a config folder, the settings files are left out here, so no second copy lands
        // under the data folder's set/. Without one, nothing is skipped and they are seeded there
        // with the rest.
        auto problems = seedMissingFiles(defaults, result.folder,
                                         result.config.empty() ? std::vector<fs::path>{} : userSettingFiles());
        result.problems.insert(result.problems.end(), problems.begin(), problems.end());
    }
    return result;
}

} // namespace

fs::path installedDefaults(const fs::path& programDir)
{
    const fs::path shared = programDir / ".." / "share" / "servotrim";
    // The canonical form drops the "..": /opt/bin/../share/servotrim becomes /opt/share/servotrim.
    if (holdsSettings(shared))
        return fs::weakly_canonical(shared);
    if (holdsSettings(programDir))
        return programDir;
    if (holdsSettings(programDir / "data"))
        return programDir / "data";
    return {};
}

std::vector<std::string> seedMissingFiles(const fs::path& from, const fs::path& to, const std::vector<fs::path>& skip)
{
    std::vector<std::string> problems;
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        problems.push_back(utf8FromPath(to) + ": " + ec.message());
        return problems;
    }
    // A listing error ends the loop and is reported after it; a failed copy is noted and the walk
    // goes on.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        // Folders are passed over and made only when a file needs them, so an empty default folder
        // is not recreated.
        if (!it->is_regular_file(ec))
            continue;
        const fs::path relative = fs::relative(it->path(), from, ec);
        if (std::find(skip.begin(), skip.end(), relative) != skip.end())
            continue;
        const fs::path target = to / relative;
        if (fs::exists(target, ec))
            continue; // the user's file stays as it is
        // The result is not checked here, since a missing parent folder makes the copy below fail
        // and be reported.
        fs::create_directories(target.parent_path(), ec);
        if (!fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec) && ec)
            problems.push_back(utf8FromPath(target) + ": " + ec.message());
        // The copy's error is already noted; clearing it keeps it apart from the listing errors
        // that the loop and the final check look for.
        ec.clear();
    }
    if (ec)
        problems.push_back(utf8FromPath(from) + ": " + ec.message());
    return problems;
}

DataHome resolveDataHome(const std::optional<std::string>& given, const fs::path& workingFolder,
                         const fs::path& defaults, const std::optional<std::string>& xdgDataHome,
                         const std::optional<std::string>& home, const std::optional<std::string>& xdgConfigHome)
{
    if (auto chosen = givenOrWorking(given, workingFolder))
        return *chosen;
    // The data and config bases are chosen separately, so one may come from its XDG variable and
    // the other from HOME.
    const bool hasHome = home && !home->empty();
    fs::path base;
    if (isAbsoluteFolder(xdgDataHome)) {
        base = pathFromUtf8(*xdgDataHome);
    } else if (hasHome) {
        base = pathFromUtf8(*home) / ".local" / "share";
    }
    fs::path configBase;
    if (isAbsoluteFolder(xdgConfigHome)) {
        configBase = pathFromUtf8(*xdgConfigHome);
    } else if (hasHome) {
        configBase = pathFromUtf8(*home) / ".config";
    }
    // If no data base was found, seeded falls back to the working folder and ignores configBase,
    // even when that one is set.
    return seeded(base, workingFolder, defaults, configBase);
}

DataHome resolveAppDataHome(const std::optional<std::string>& given, const fs::path& workingFolder,
                            const fs::path& defaults, const std::optional<std::string>& appData)
{
    if (auto chosen = givenOrWorking(given, workingFolder))
        return *chosen;
    // No config base is passed, so the settings stay under set/. An unset or relative APPDATA
    // gives an empty base, which means the working folder with nothing seeded.
    return seeded(isAbsoluteFolder(appData) ? pathFromUtf8(*appData) : fs::path(), workingFolder, defaults);
}

DataHome resolveDataHomeFromEnvironment(const std::optional<std::string>& given, const fs::path& workingFolder,
                                        const fs::path& defaults)
{
#ifdef _WIN32
    return resolveAppDataHome(given, workingFolder, defaults, environmentVariable("APPDATA"));
#else
    return resolveDataHome(given, workingFolder, defaults, environmentVariable("XDG_DATA_HOME"),
                           environmentVariable("HOME"), environmentVariable("XDG_CONFIG_HOME"));
#endif
}

fs::path instanceLockFile(const std::optional<std::string>& xdgRuntimeDir, const fs::path& tempFolder,
                          unsigned long userId)
{
    // The temp folder may be shared between users, so the id keeps their locks apart: user 1000
    // gets Tool_TQ8-1000.lock.
    if (isAbsoluteFolder(xdgRuntimeDir))
        return pathFromUtf8(*xdgRuntimeDir) / "Tool_TQ8.lock";
    return tempFolder / ("Tool_TQ8-" + std::to_string(userId) + ".lock");
}

} // namespace servotrim
