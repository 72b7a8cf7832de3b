// SPDX-License-Identifier: Apache-2.0
#include "app/EchoJournal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

// The file outlives the program that wrote it: a second journal on the same
// file reads what the first kept, motor by motor.
TEST(EchoJournalFile, KeepsEachMotorsK66UntilCleared)
{
    TempDir dir;
    const auto file = dir.path() / "set/EchoPending.set";
    {
        FileEchoJournal first(file);
        EXPECT_EQ(first.pending("10002345"), std::nullopt);
        first.record("10002345", 1);
        first.record("40007781", 0);
        first.record("10002345", 5); // the newest value of a motor counts
    }
    FileEchoJournal second(file);
    EXPECT_EQ(second.pending("10002345"), 5);
    EXPECT_EQ(second.pending("40007781"), 0);
    second.clear("10002345");
    EXPECT_EQ(second.pending("10002345"), std::nullopt);
    EXPECT_EQ(second.pending("40007781"), 0);
    EXPECT_EQ(readFile(file), "40007781 0\n");
}

// Only a hint: a damaged file costs the hint, never the run.
TEST(EchoJournalFile, ADamagedFileKeepsWhatItCanRead)
{
    TempDir dir;
    const auto file = dir.write("EchoPending.set", "10002345 1\ngarbage\n\n40007781 x\n  555 -3 \n");
    FileEchoJournal journal(file);
    EXPECT_EQ(journal.pending("10002345"), 1);
    EXPECT_EQ(journal.pending("40007781"), std::nullopt);
    EXPECT_EQ(journal.pending("555"), -3);
    EXPECT_EQ(journal.pending("garbage"), std::nullopt);

    FileEchoJournal nowhere(dir.write("a-file", "") / "file"); // cannot be written
    nowhere.record("1", 1);
    EXPECT_EQ(nowhere.pending("1"), std::nullopt);
}

} // namespace
} // namespace servotrim::testing
