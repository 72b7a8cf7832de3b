// SPDX-License-Identifier: Apache-2.0
#include "link/base/ProcessEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace servotrim {

// Answers questions about the running process through POSIX calls and /proc, with no state kept
// between calls. An unset variable gives nullopt, while one set to nothing gives an empty string.
std::optional<std::string> environmentVariable(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

std::filesystem::path programFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

std::vector<std::string> programArguments(int argc, char** argv) { return {argv, argv + argc}; }

unsigned long processId() { return static_cast<unsigned long>(::getpid()); }

unsigned long currentUserId() { return static_cast<unsigned long>(::getuid()); }

// Creating a file in a folder takes write and search permission, hence both bits.
bool folderWritable(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

} // namespace servotrim
