// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace servotrim {

// The value of an environment variable as UTF-8; nullopt when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// The folder that holds the running program; the working folder when the
// system cannot tell.
std::filesystem::path programFolder();

// The program's arguments as UTF-8, argv[0] included (Windows hands main()
// them in its ANSI code page, which cannot hold every name).
std::vector<std::string> programArguments(int argc, char** argv);

// This process's id, to keep names of scratch files apart.
unsigned long processId();

// This user's id, to keep per-user names apart in shared folders (0 on
// Windows, whose temp folder is the user's own).
unsigned long currentUserId();

// Whether this user may create files in folder.
bool folderWritable(const std::filesystem::path& folder);

} // namespace servotrim
