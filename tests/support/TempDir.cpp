// SPDX-License-Identifier: Apache-2.0
#include "tests/support/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace servotrim::testing {

// Gives a test its own folder under the system's temporary one and helps it write and read files
// there. The constructor claims a random name, and the destructor removes the folder with all it
// holds.
TempDir::TempDir()
{
    // A name nobody holds yet: create_directory says false for one that exists.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("servotrim-test-" + std::to_string(random() % 1000000000000ULL));
        std::error_code ec;
        // An error also counts as a failed attempt, so 100 failures of either sort lead to the
        // throw below.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have made the folder read-only, which would keep its entries from being removed.
    // The error code keeps the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view content) const
{
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line ends as given, and an existing file is replaced.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

std::string TempDir::read(std::string_view relative) const { return readFile(path_ / relative); }

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace servotrim::testing
