// SPDX-License-Identifier: Apache-2.0
#include "app/DataHome.h"

#include "link/base/ProcessEnvironment.h"
#include "link/base/Utf8Path.h"

#include <system_error>

namespace servotrim {

namespace fs = std::filesystem;

namespace {

bool holdsSettings(const fs::path& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder / "set", ec);
}

bool isAbsoluteFolder(const std::optional<std::string>& text)
{
    return text && !text->empty() && pathFromUtf8(*text).is_absolute();
}

// The given folder, or the working folder holding set/; nullopt when the
// user's data folder decides.
std::optional<DataHome> givenOrWorking(const std::optional<std::string>& given, const fs::path& workingFolder)
{
    if (given)
        return DataHome{pathFromUtf8(*given), {}};
    if (holdsSettings(workingFolder))
        return DataHome{workingFolder, {}};
    return std::nullopt;
}

DataHome seeded(const fs::path& base, const fs::path& workingFolder, const fs::path& defaults)
{
    if (base.empty()) // no home at all: the working folder is all there is
        return {workingFolder, {}};
    DataHome result{base / "servotrim", {}};
    if (!defaults.empty())
        result.problems = seedMissingFiles(defaults, result.folder);
    return result;
}

} // namespace

fs::path installedDefaults(const fs::path& programDir)
{
    const fs::path shared = programDir / ".." / "share" / "servotrim";
    if (holdsSettings(shared))
        return fs::weakly_canonical(shared);
    if (holdsSettings(programDir))
        return programDir;
    if (holdsSettings(programDir / "data"))
        return programDir / "data";
    return {};
}

std::vector<std::string> seedMissingFiles(const fs::path& from, const fs::path& to)
{
    std::vector<std::string> problems;
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        problems.push_back(utf8FromPath(to) + ": " + ec.message());
        return problems;
    }
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (fs::exists(target, ec))
            continue; // the user's file stays as it is
        fs::create_directories(target.parent_path(), ec);
        if (!fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec) && ec)
            problems.push_back(utf8FromPath(target) + ": " + ec.message());
        ec.clear();
    }
    if (ec)
        problems.push_back(utf8FromPath(from) + ": " + ec.message());
    return problems;
}

DataHome resolveDataHome(const std::optional<std::string>& given, const fs::path& workingFolder,
                         const fs::path& defaults, const std::optional<std::string>& xdgDataHome,
                         const std::optional<std::string>& home)
{
    if (auto chosen = givenOrWorking(given, workingFolder))
        return *chosen;
    fs::path base;
    if (isAbsoluteFolder(xdgDataHome)) {
        base = pathFromUtf8(*xdgDataHome);
    } else if (home && !home->empty()) {
        base = pathFromUtf8(*home) / ".local" / "share";
    }
    return seeded(base, workingFolder, defaults);
}

DataHome resolveAppDataHome(const std::optional<std::string>& given, const fs::path& workingFolder,
                            const fs::path& defaults, const std::optional<std::string>& appData)
{
    if (auto chosen = givenOrWorking(given, workingFolder))
        return *chosen;
    return seeded(isAbsoluteFolder(appData) ? pathFromUtf8(*appData) : fs::path(), workingFolder, defaults);
}

DataHome resolveDataHomeFromEnvironment(const std::optional<std::string>& given, const fs::path& workingFolder,
                                        const fs::path& defaults)
{
#ifdef _WIN32
    return resolveAppDataHome(given, workingFolder, defaults, environmentVariable("APPDATA"));
#else
    return resolveDataHome(given, workingFolder, defaults, environmentVariable("XDG_DATA_HOME"),
                           environmentVariable("HOME"));
#endif
}

} // namespace servotrim
