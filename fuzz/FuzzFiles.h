// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// One scratch folder per fuzzing process: the readers under test take files,
// so each input is written to one before it is read.
inline const std::filesystem::path& fuzzFolder()
{
    // Never destroyed, so the clean-up at exit can still name it.
    static const std::filesystem::path* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "servotrim-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        const auto* path = new std::filesystem::path(pattern);
        std::filesystem::create_directories(*path / "set");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzzFolder(), ec);
        });
        return path;
    }();
    return *folder;
}

inline std::filesystem::path writeFuzzFile(std::string_view relative, std::string_view bytes)
{
    const auto path = fuzzFolder() / relative;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}
