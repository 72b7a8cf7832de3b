// SPDX-License-Identifier: Apache-2.0
#include "app/DataHome.h"

#include <system_error>

namespace servotrim {

namespace fs = std::filesystem;

namespace {

bool holdsSettings(const fs::path& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder / "set", ec);
}

} // namespace

fs::path installedDefaults(const fs::path& programDir)
{
    const fs::path shared = programDir / ".." / "share" / "servotrim";
    if (holdsSettings(shared))
        return fs::weakly_canonical(shared);
    if (holdsSettings(programDir))
        return programDir;
    return {};
}

std::vector<std::string> seedMissingFiles(const fs::path& from, const fs::path& to)
{
    std::vector<std::string> problems;
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        problems.push_back(to.string() + ": " + ec.message());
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
            problems.push_back(target.string() + ": " + ec.message());
        ec.clear();
    }
    if (ec)
        problems.push_back(from.string() + ": " + ec.message());
    return problems;
}

DataHome resolveDataHome(const std::optional<std::string>& given, const fs::path& workingFolder,
                         const fs::path& defaults, const std::optional<std::string>& xdgDataHome,
                         const std::optional<std::string>& home)
{
    if (given)
        return {fs::path(*given), {}};
    if (holdsSettings(workingFolder))
        return {workingFolder, {}};

    fs::path base;
    if (xdgDataHome && !xdgDataHome->empty() && fs::path(*xdgDataHome).is_absolute()) {
        base = *xdgDataHome;
    } else if (home && !home->empty()) {
        base = fs::path(*home) / ".local" / "share";
    }
    if (base.empty()) // no home at all: the working folder is all there is
        return {workingFolder, {}};

    DataHome result{base / "servotrim", {}};
    if (!defaults.empty())
        result.problems = seedMissingFiles(defaults, result.folder);
    return result;
}

} // namespace servotrim
