// SPDX-License-Identifier: Apache-2.0
#include "app/DataHome.h"
#include "link/base/Utf8Path.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

// An installation (share/servotrim beside bin/), a working folder and a home.
class DataHomeTest : public ::testing::Test {
protected:
    // The defaults sit under usr/share/servotrim, with usr/bin as an empty folder to look them up
    // from; work and home start empty. The only settings at the start are therefore the installed
    // ones, and the text "shipped" marks any copy of them that turns up elsewhere.
    void SetUp() override
    {
        dir.write("usr/share/servotrim/set/SetFile.set", "shipped\n");
        dir.write("usr/share/servotrim/set/CommandDoc.txt", "Command Line\n");
        dir.write("usr/share/servotrim/Parameter/IoTypePara.txt", "K1.1=1\n");
        fs::create_directories(dir.path() / "usr/bin");
        fs::create_directories(dir.path() / "work");
        fs::create_directories(dir.path() / "home");
    }

    // Goes through installedDefaults itself, so each test that seeds from here also depends on the
    // step from usr/bin to usr/share/servotrim, which the first test checks.
    fs::path defaults() const { return installedDefaults(dir.path() / "usr/bin"); }
    fs::path work() const { return dir.path() / "work"; }
    std::string home() const { return (dir.path() / "home").string(); }

    // GoogleTest builds a new fixture object for each test and each table row, so files written by
    // one never show up in another.
    TempDir dir;
};

TEST_F(DataHomeTest, FindsTheInstalledDefaultsBesideTheProgramOrInIt)
{
    // Paths compare element by element as text, so a result still holding "bin/.." would differ
    // from the expected one; weakly_canonical also resolves links in the temp folder's own path.
    EXPECT_EQ(defaults(), fs::weakly_canonical(dir.path() / "usr/share/servotrim"));
    dir.write("build/set/SetFile.set", "x\n"); // a build tree: the data sits beside the program
    EXPECT_EQ(installedDefaults(dir.path() / "build"), dir.path() / "build");
    dir.write("unzipped/data/set/SetFile.set", "x\n"); // the Windows zip: data\ beside the program
    EXPECT_EQ(installedDefaults(dir.path() / "unzipped"), dir.path() / "unzipped/data");
    // Home has neither a set/SetFile.set of its own nor one in any of the layouts above; the
    // answer is then an empty path, which callers can test for.
    EXPECT_TRUE(installedDefaults(dir.path() / "home").empty());
}

TEST_F(DataHomeTest, GivenFolderOrAWorkingFolderWithSettingsWins)
{
    // The folder does not have to exist: a given one comes back unchanged, before the working
    // folder or home is considered.
    EXPECT_EQ(resolveDataHome(std::string("/some/where"), work(), defaults(), {}, home()).folder, "/some/where");
    // The working folder counts only once it holds set/SetFile.set; without this line the next
    // call would go on to the home folder, as the seeding test below shows.
    dir.write("work/set/SetFile.set", "mine\n");
    const auto r = resolveDataHome({}, work(), defaults(), {}, home());
    EXPECT_EQ(r.folder, work());
    EXPECT_FALSE(fs::exists(dir.path() / "home/.local/share/servotrim")); // nothing seeded
}

// The first call fills an empty home. The second finds one file edited and another deleted, and
// has to treat each on its own: existing files stay, missing ones are copied again.
TEST_F(DataHomeTest, SeedsTheUserFolderOnceAndNeverOverwritesIt)
{
    const auto first = resolveDataHome({}, work(), defaults(), {}, home());
    // With {} for the XDG data folder and no config folder passed, both places are derived from
    // home.
    EXPECT_EQ(first.folder, dir.path() / "home/.local/share/servotrim");
    EXPECT_EQ(first.config, dir.path() / "home/.config/servotrim");
    EXPECT_TRUE(first.problems.empty());
    EXPECT_EQ(dir.read("home/.config/servotrim/SetFile.set"), "shipped\n");
    // SetFile.set is the exception to the copied layout: it goes straight into the config folder,
    // without set/, and must not also appear in the data folder. Other files keep their relative
    // path, such as Parameter/IoTypePara.txt.
    EXPECT_FALSE(fs::exists(dir.path() / "home/.local/share/servotrim/set/SetFile.set"));
    EXPECT_EQ(dir.read("home/.local/share/servotrim/Parameter/IoTypePara.txt"), "K1.1=1\n");

    // The operator's settings survive; a file the user lost comes back.
    dir.write("home/.config/servotrim/SetFile.set", "saved by the tool\n");
    fs::remove(dir.path() / "home/.local/share/servotrim/set/CommandDoc.txt");
    resolveDataHome({}, work(), defaults(), {}, home());
    EXPECT_EQ(dir.read("home/.config/servotrim/SetFile.set"), "saved by the tool\n");
    EXPECT_EQ(dir.read("home/.local/share/servotrim/set/CommandDoc.txt"), "Command Line\n");
}

// Settings an earlier version kept under the data folder's set/ move to the
// config folder once; nothing the user saved is lost on the way.
struct MoveCase {
    const char* name;
    // No value means the file does not exist beforehand, which is different from an empty file.
    std::optional<std::string> old;    // set/SetFile.set in the data folder before
    std::optional<std::string> config; // SetFile.set in the config folder before
    std::string after;                 // SetFile.set in the config folder after
    // No value means the old file must be gone afterwards; a value means it must still be there
    // with exactly this text.
    std::optional<std::string> oldAfter;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// DataHomeTest already derives from ::testing::Test, so only WithParamInterface is added; deriving
// from TestWithParam would bring in a second Test base.
class SettingsMove : public DataHomeTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(SettingsMove, MovesTheOldSettingsOnceAndKeepsWhatIsThere)
{
    const auto& c = GetParam();
    const std::string data = "xdg-data/servotrim/";
    if (c.old) {
        dir.write(data + "set/SetFile.set", *c.old);
        // No row puts an AccessCodes.set in the config folder, so this file has to move even in
        // the row where SetFile.set stays behind. Each file is decided separately.
        dir.write(data + "set/AccessCodes.set", "111\n222\n");
    }
    if (c.config)
        dir.write("xdg-config/servotrim/SetFile.set", *c.config);
    const auto r = resolveDataHome({}, work(), defaults(), (dir.path() / "xdg-data").string(), home(),
                                   (dir.path() / "xdg-config").string());
    EXPECT_EQ(r.config, dir.path() / "xdg-config/servotrim");
    // Leaving an old file in place because the config folder already has one is a normal outcome
    // and is not reported as a problem.
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(dir.read("xdg-config/servotrim/SetFile.set"), c.after);
    EXPECT_EQ(fs::exists(dir.path() / data / "set/SetFile.set"), c.oldAfter.has_value());
    if (c.oldAfter) {
        EXPECT_EQ(dir.read(data + "set/SetFile.set"), *c.oldAfter);
    }
    if (c.old) {
        EXPECT_EQ(dir.read("xdg-config/servotrim/AccessCodes.set"), "111\n222\n");
    }

    // A second start changes nothing, and seeds no settings under set/ again.
    resolveDataHome({}, work(), defaults(), (dir.path() / "xdg-data").string(), home(),
                    (dir.path() / "xdg-config").string());
    EXPECT_EQ(dir.read("xdg-config/servotrim/SetFile.set"), c.after);
    // In the row OldOnlyIsMoved the old file is gone after the first call; if the second call
    // seeded set/SetFile.set again, it would exist here while oldAfter has no value.
    EXPECT_EQ(fs::exists(dir.path() / data / "set/SetFile.set"), c.oldAfter.has_value());
}

// With both files present, "new" stays in the config folder and "old" stays in the data folder, so
// neither text is lost. With neither present, the config folder gets the "shipped" text from
// SetUp.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsMove,
    ::testing::Values(MoveCase{"OldOnlyIsMoved", std::string("old\n"), std::nullopt, "old\n", std::nullopt},
                      MoveCase{"ConfigKeptOldLeft", std::string("old\n"), std::string("new\n"), "new\n",
                               std::string("old\n")},
                      MoveCase{"NeitherIsSeeded", std::nullopt, std::nullopt, "shipped\n", std::nullopt}),
    rowName);

// An empty config path tells the caller that there is no separate config folder. Home is passed as
// well, yet nothing may be created below it.
TEST_F(DataHomeTest, AGivenFolderKeepsItsOwnSettings)
{
    const auto r = resolveDataHome(dir.path().string(), work(), defaults(), {}, home());
    EXPECT_TRUE(r.config.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "home/.config"));
}

struct LockCase {
    const char* name;
    std::optional<std::string> runtimeDir; // "ABSOLUTE" stands for a folder of the test's own
    bool inRuntimeDir;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class InstanceLock : public DataHomeTest, public ::testing::WithParamInterface<LockCase> {};

// Two users on one machine each get a lock of their own.
TEST_P(InstanceLock, IsPerUser)
{
    const auto& c = GetParam();
    const fs::path runtime = dir.path() / "run";
    const fs::path temp = dir.path() / "tmp";
    // A copy, because the row is const and the table is built before the fixture has a temp
    // folder; the marker can only be replaced by a real absolute path here. An optional without a
    // value never equals the marker.
    std::optional<std::string> given = c.runtimeDir;
    if (given == "ABSOLUTE")
        given = utf8FromPath(runtime);
    // The name in the runtime folder carries no user id, while the one in the shared temp folder
    // does: id 1000 gives Tool_TQ8-1000.lock. Neither folder is created in this test.
    const fs::path expected = c.inRuntimeDir ? runtime / "Tool_TQ8.lock" : temp / "Tool_TQ8-1000.lock";
    EXPECT_EQ(instanceLockFile(given, temp, 1000), expected);
}

// A missing, an empty and a relative runtime folder all lead to the temp folder; only an absolute
// one is used.
INSTANTIATE_TEST_SUITE_P(Table, InstanceLock,
                         ::testing::Values(LockCase{"RuntimeDir", std::string("ABSOLUTE"), true},
                                           LockCase{"NoRuntimeDir", std::nullopt, false},
                                           LockCase{"EmptyRuntimeDir", std::string(""), false},
                                           LockCase{"RelativeRuntimeDir", std::string("run"), false}),
                         rowName);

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
    // The marker becomes a path that really is relative; any other value is placed below the temp
    // folder and so is absolute.
    if (c.xdg)
        xdg = *c.xdg == "relative" ? std::string("relative/path") : (dir.path() / *c.xdg).string();
    const auto r = resolveDataHome({}, work(), defaults(), xdg, c.withHome ? std::optional(home()) : std::nullopt);
    EXPECT_EQ(r.folder, dir.path() / c.expected);
}

// A relative XDG folder is treated as if it were not set, so home decides. Without home too, the
// working folder is the last resort, even though it holds no settings here.
INSTANTIATE_TEST_SUITE_P(Table, DataHomeXdg,
                         ::testing::Values(XdgCase{"XdgDataHome", std::string("xdg"), true, "xdg/servotrim"},
                                           XdgCase{"RelativeXdgIgnored", std::string("relative"), true,
                                                   "home/.local/share/servotrim"},
                                           XdgCase{"HomeOnly", std::nullopt, true, "home/.local/share/servotrim"},
                                           XdgCase{"NoHomeAtAll", std::nullopt, false, "work"}),
                         rowName);

struct AppDataCase {
    const char* name;
    std::optional<std::string> appData; // UTF-8, below the temp folder unless "relative"
    const char* expected;               // below the temp folder
};

void PrintTo(const AppDataCase& c, std::ostream* os) { *os << c.name; }

class DataHomeAppData : public DataHomeTest, public ::testing::WithParamInterface<AppDataCase> {};

// Windows keeps the user's data in %APPDATA%\servotrim, seeded as on Linux;
// a user name beyond ASCII must not lose the way there.
TEST_P(DataHomeAppData, PicksAndSeedsTheDataHome)
{
    const auto& c = GetParam();
    std::optional<std::string> appData;
    // Joined as UTF-8 text, because on Windows a path built from a narrow string is read in the
    // active code page, which could garble the name before the call under test sees it.
    if (c.appData)
        appData = *c.appData == "relative" ? std::string("relative/path") : utf8FromPath(dir.path()) + "/" + *c.appData;
    const auto r = resolveAppDataHome({}, work(), defaults(), appData);
    const fs::path expected = pathFromUtf8(utf8FromPath(dir.path()) + "/" + c.expected);
    EXPECT_EQ(r.folder, expected);
    EXPECT_TRUE(r.problems.empty());
    // The fallback to the working folder is not checked for seeding. In the user's own folder
    // SetFile.set stays under set/, unlike with resolveDataHome, which puts it in the config
    // folder.
    if (r.folder != work()) {
        EXPECT_EQ(readFile(expected / "set/SetFile.set"), "shipped\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DataHomeAppData,
                         ::testing::Values(AppDataCase{"AppData", std::string("Roaming"), "Roaming/servotrim"},
                                           AppDataCase{"UserNameBeyondAscii",
                                                       std::string("J\u00fcrgen \u5c71\u7530/Roaming"),
                                                       "J\u00fcrgen \u5c71\u7530/Roaming/servotrim"},
                                           AppDataCase{"RelativeIgnored", std::string("relative"), "work"},
                                           AppDataCase{"NoAppData", std::nullopt, "work"}),
                         rowName);

// Both resolvers must read the given text as UTF-8; this test does not create the folder, so the
// name alone has to survive.
TEST_F(DataHomeTest, AGivenFolderBeyondAsciiIsTakenAsItIs)
{
    const std::string given = utf8FromPath(dir.path()) + "/D\u00e9p\u00f4t";
    EXPECT_EQ(resolveAppDataHome(given, work(), defaults(), {}).folder, pathFromUtf8(given));
    EXPECT_EQ(resolveDataHome(given, work(), defaults(), {}, home()).folder, pathFromUtf8(given));
}

} // namespace
} // namespace servotrim::testing
