// SPDX-License-Identifier: Apache-2.0
#include "link/base/FileWrite.h"
#include "link/base/Utf8Path.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <thread>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

// Writes files through writeFileAtomically into temporary folders, then reads back the content and
// what else stands in the folder, so that both a wrong result and a leftover temporary file show.
// One table varies the names, from ASCII to Japanese, another the kind of thing standing at the
// target. Failures are compared by stage, opening or writing, and by errno value. The target kinds
// and the private files depend on POSIX permissions, links and devices, so those tests are left
// out on Windows.
struct NameCase {
    const char* name;
    std::string folder; // UTF-8, as a file dialog or the command line hands it over
    std::string file;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FileWriteNames : public ::testing::TestWithParam<NameCase> {
protected:
    // Names come in the order of the directory iterator, which is unspecified. That does for a
    // folder expected to hold one file; a longer expected list would need sorting.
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
    // Folder and file are joined as UTF-8 text and converted once, the form in which a caller
    // hands over a full name.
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

TEST(FileWrite, AFolderIsRefusedAndLeftAlone)
{
    TempDir dir;
    fs::create_directory(dir.path() / "backup.txt");
    const auto outcome = writeFileAtomically(dir.path() / "backup.txt", "1\n");
    EXPECT_EQ(outcome.result, FileWriteResult::OpenFailed);
    EXPECT_EQ(outcome.error, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir.path() / "backup.txt"));
}

#ifndef _WIN32
// Whatever stands at the target: a regular file is replaced whole, a link is
// followed and its target replaced, anything else is written through and
// stays what it is.
enum class Target { Regular, Link, DanglingLink, LinkChain, Fifo, FullDevice };

struct TargetCase {
    const char* name;
    Target target;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class FileWriteTargets : public ::testing::TestWithParam<TargetCase> {
protected:
    TempDir dir;
};

TEST_P(FileWriteTargets, KeepWhatTheTargetIs)
{
    const fs::path real = dir.path() / "real" / "motor.txt";
    fs::create_directories(real.parent_path());
    const fs::path given = dir.path() / "given.txt";
    switch (GetParam().target) {
    case Target::Regular:
        ASSERT_TRUE(writeFileAtomically(given, "old").ok());
        // Set between the two writes: a replacement made as a new file would usually get wider
        // permissions from the umask, so the check below shows that the old ones are carried over.
        fs::permissions(given, fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(writeFileAtomically(given, "new").ok());
        EXPECT_EQ(readFile(given), "new");
        EXPECT_EQ(fs::status(given).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        break;
    case Target::Link:
    case Target::DanglingLink:
    case Target::LinkChain: {
        if (GetParam().target != Target::DanglingLink) {
            ASSERT_TRUE(writeFileAtomically(real, "old").ok());
        }
        if (GetParam().target == Target::LinkChain) {
            // Relative link texts resolve from the folder the link stands in: given.txt leads to
            // middle.txt, and that to real/motor.txt.
            fs::create_symlink("real/motor.txt", dir.path() / "middle.txt");
            fs::create_symlink("middle.txt", given);
        } else {
            // For DanglingLink nothing exists at real yet, just its folder, and the write has to
            // create the file there.
            fs::create_symlink(real, given);
        }
        ASSERT_TRUE(writeFileAtomically(given, "new").ok());
        EXPECT_TRUE(fs::is_symlink(given));
        EXPECT_EQ(readFile(real), "new");
        // Nothing left beside the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
        break;
    }
    case Target::Fifo: {
        ASSERT_EQ(::mkfifo(given.c_str(), 0600), 0);
        std::string got;
        // Opening a FIFO for writing normally waits for a reader, so the reading runs on its own
        // thread. Joining it before got is compared makes the string complete and free to read
        // here.
        std::thread reader([&] { got = readFile(given); });
        // Not an ASSERT: returning here would destroy a thread still joinable, which ends the
        // whole program.
        EXPECT_TRUE(writeFileAtomically(given, "through the pipe").ok());
        reader.join();
        EXPECT_EQ(got, "through the pipe");
        EXPECT_EQ(fs::status(given).type(), fs::file_type::fifo);
        break;
    }
    case Target::FullDevice: {
        // /dev/full can be opened but answers writes with ENOSPC, so the failure has to be
        // reported as one of writing, not of opening.
        const auto outcome = writeFileAtomically("/dev/full", "no room");
        EXPECT_EQ(outcome.result, FileWriteResult::WriteFailed);
        EXPECT_EQ(outcome.error, ENOSPC);
        EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileWriteTargets,
                         ::testing::Values(TargetCase{"Regular", Target::Regular}, TargetCase{"Link", Target::Link},
                                           TargetCase{"DanglingLink", Target::DanglingLink},
                                           TargetCase{"LinkChain", Target::LinkChain}, TargetCase{"Fifo", Target::Fifo},
                                           TargetCase{"FullDevice", Target::FullDevice}),
                         rowName);

TEST(FileWrite, PrivateFilesAreNewUnguessableAndOnlyOurs)
{
    const auto a = createPrivateFile("servotrim-test-");
    const auto b = createPrivateFile("servotrim-test-");
    ASSERT_TRUE(a && b);
    // Same prefix both times, so the rest of the name must differ.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fs::file_size(*a), 0U);
    EXPECT_EQ(fs::status(*a).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // These files stand in no TempDir, so the test removes them itself.
    fs::remove(*a);
    fs::remove(*b);
}
#endif

} // namespace
} // namespace servotrim::testing
