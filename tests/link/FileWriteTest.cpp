// SPDX-License-Identifier: Apache-2.0
#include "link/base/FileWrite.h"
#include "link/base/Utf8Path.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    std::string folder; // UTF-8, as a file dialog or the command line hands it over
    std::string file;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FileWriteNames : public ::testing::TestWithParam<NameCase> {
protected:
    std::vector<std::string> namesIn(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(utf8FromPath(entry.path().filename()));
        return names;
    }

    TempDir dir;
};

TEST_P(FileWriteNames, ReplacesTheOldContentAndLeavesNothingElse)
{
    const auto& c = GetParam();
    const fs::path folder = dir.path() / pathFromUtf8(c.folder);
    fs::create_directories(folder);
    const fs::path target = pathFromUtf8(utf8FromPath(folder) + "/" + c.file);
    ASSERT_TRUE(writeFileAtomically(target, "old\n").ok());
    ASSERT_TRUE(writeFileAtomically(target, "new\r\nbytes\n").ok());
    EXPECT_EQ(readFile(target), "new\r\nbytes\n"); // no line-end translation
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(Table, FileWriteNames,
                         ::testing::Values(NameCase{"Ascii", "set", "SetFile.set"},
                                           NameCase{"Latin", "M\u00fcller Gr\u00f6\u00dfe", "Sicherung \u00e4.txt"},
                                           NameCase{"Japanese", "\u8a2d\u5b9a",
                                                    "\u30d0\u30c3\u30af\u30a2\u30c3\u30d7.txt"}),
                         rowName);

TEST(FileWrite, AMissingFolderIsAnOpenFailure)
{
    TempDir dir;
    const auto outcome = writeFileAtomically(dir.path() / "missing" / "SetFile.set", "1\n");
    EXPECT_EQ(outcome.result, FileWriteResult::OpenFailed);
    EXPECT_EQ(outcome.error, ENOENT);
}

} // namespace
} // namespace servotrim::testing
