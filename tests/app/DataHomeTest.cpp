// SPDX-License-Identifier: Apache-2.0
#include "app/DataHome.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

// An installation (share/servotrim beside bin/), a working folder and a home.
class DataHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("usr/share/servotrim/set/SetFile.set", "shipped\n");
        dir.write("usr/share/servotrim/set/CommandDoc.txt", "Command Line\n");
        dir.write("usr/share/servotrim/Parameter/IoTypePara.txt", "K1.1=1\n");
        fs::create_directories(dir.path() / "usr/bin");
        fs::create_directories(dir.path() / "work");
        fs::create_directories(dir.path() / "home");
    }

    fs::path defaults() const { return installedDefaults(dir.path() / "usr/bin"); }
    fs::path work() const { return dir.path() / "work"; }
    std::string home() const { return (dir.path() / "home").string(); }

    TempDir dir;
};

TEST_F(DataHomeTest, FindsTheInstalledDefaultsBesideTheProgramOrInIt)
{
    EXPECT_EQ(defaults(), fs::weakly_canonical(dir.path() / "usr/share/servotrim"));
    dir.write("build/set/SetFile.set", "x\n"); // a build tree: the data sits beside the program
    EXPECT_EQ(installedDefaults(dir.path() / "build"), dir.path() / "build");
    EXPECT_TRUE(installedDefaults(dir.path() / "home").empty());
}

TEST_F(DataHomeTest, GivenFolderOrAWorkingFolderWithSettingsWins)
{
    EXPECT_EQ(resolveDataHome(std::string("/some/where"), work(), defaults(), {}, home()).folder, "/some/where");
    dir.write("work/set/SetFile.set", "mine\n");
    const auto r = resolveDataHome({}, work(), defaults(), {}, home());
    EXPECT_EQ(r.folder, work());
    EXPECT_FALSE(fs::exists(dir.path() / "home/.local/share/servotrim")); // nothing seeded
}

TEST_F(DataHomeTest, SeedsTheUserFolderOnceAndNeverOverwritesIt)
{
    const auto first = resolveDataHome({}, work(), defaults(), {}, home());
    EXPECT_EQ(first.folder, dir.path() / "home/.local/share/servotrim");
    EXPECT_TRUE(first.problems.empty());
    EXPECT_EQ(dir.read("home/.local/share/servotrim/set/SetFile.set"), "shipped\n");
    EXPECT_EQ(dir.read("home/.local/share/servotrim/Parameter/IoTypePara.txt"), "K1.1=1\n");

    // The operator's settings survive; a file the user lost comes back.
    dir.write("home/.local/share/servotrim/set/SetFile.set", "saved by the tool\n");
    fs::remove(dir.path() / "home/.local/share/servotrim/set/CommandDoc.txt");
    resolveDataHome({}, work(), defaults(), {}, home());
    EXPECT_EQ(dir.read("home/.local/share/servotrim/set/SetFile.set"), "saved by the tool\n");
    EXPECT_EQ(dir.read("home/.local/share/servotrim/set/CommandDoc.txt"), "Command Line\n");
}

struct XdgCase {
    const char* name;
    std::optional<std::string> xdg; // relative to the temp folder when set and not "relative"
    bool withHome;
    const char* expected; // relative to the temp folder; "work" for the working folder
};

void PrintTo(const XdgCase& c, std::ostream* os) { *os << c.name; }

class DataHomeXdg : public DataHomeTest, public ::testing::WithParamInterface<XdgCase> {};

TEST_P(DataHomeXdg, PicksTheDataHome)
{
    const auto& c = GetParam();
    std::optional<std::string> xdg;
    if (c.xdg)
        xdg = *c.xdg == "relative" ? std::string("relative/path") : (dir.path() / *c.xdg).string();
    const auto r = resolveDataHome({}, work(), defaults(), xdg, c.withHome ? std::optional(home()) : std::nullopt);
    EXPECT_EQ(r.folder, dir.path() / c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DataHomeXdg,
                         ::testing::Values(XdgCase{"XdgDataHome", std::string("xdg"), true, "xdg/servotrim"},
                                           XdgCase{"RelativeXdgIgnored", std::string("relative"), true,
                                                   "home/.local/share/servotrim"},
                                           XdgCase{"HomeOnly", std::nullopt, true, "home/.local/share/servotrim"},
                                           XdgCase{"NoHomeAtAll", std::nullopt, false, "work"}),
                         rowName);

} // namespace
} // namespace servotrim::testing
