// SPDX-License-Identifier: Apache-2.0
#include "tests/integration/CliFixture.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The shipped data (titles, default parameter files, English settings) in
// the folder --data-dir names.
class CliCompare : public Cli {
protected:
    // The files are copied, not used in place, because some tests overwrite the titles or a
    // default file.
    void SetUp() override { fs::copy(SERVOTRIM_DATA_DIR, dir.path(), fs::copy_options::recursive); }

    // Fills in the folder for text that is not a command line: the messages a test expects and the
    // lines it writes into a batch file.
    std::string inDir(std::string text) const
    {
        // Each turn replaces the five characters of one {dir} and searches again from the start,
        // so a text may name the folder more than once.
        for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
            text.replace(at, 5, dir.path().string());
        return text;
    }
    bool exists(const std::string& name) const { return fs::exists(dir.path() / name); }
};

// A whole backup of 99 parameters (K<n> holding n) and 8 points; `changed`
// gives some items other values ("K6" -> "5", "PN1" -> "0,150,500").
std::string backup(const std::map<std::string, std::string>& changed = {})
{
    std::string text;
    // The prefix stays out of the lookup key: K6 is found as "K6" but written as "@K6.1=5". A key
    // in `changed` that matches no item is ignored without a word, so a misspelt one leaves the
    // backup as it was.
    const auto line = [&](const std::string& prefix, const std::string& key, const std::string& value) {
        const auto it = changed.find(key);
        text += prefix + key + ".1=" + (it == changed.end() ? value : it->second) + "\r\n";
    };
    // With the number as its value, a row shows at once which item it came from: K6 against a
    // changed 5 reads "a 5, b 6". K91 therefore holds 91, which the control type case relies on.
    for (int n = 1; n <= 99; ++n)
        line("@", "K" + std::to_string(n), std::to_string(n));
    for (int p = 0; p < 8; ++p) {
        // The fields are mode, position and speed, and only the position depends on the point: PN1
        // is 0,100,500. A ninth point in the same pattern would be PN8 with 800, which one case
        // appends.
        line("", "PN" + std::to_string(p), "0," + std::to_string(p * 100) + ",500");
        line("", "ZL" + std::to_string(p), "100,100,100,30");
    }
    return text;
}

// Drops every carriage return, so the text keeps its lines but ends them with LF alone.
std::string withLf(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// A motor as it left the factory is its type's default file, item for item;
// a TQ8Plus has no such file.
struct DefaultsCase {
    const char* name;
    const char* type;
    // 0 when nothing differs, 7 when there is no file to compare with.
    int code;
    const char* out;
    const char* says;
};

void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one CliCompare already has.
class DiffDefaultsOfAFactoryMotor : public CliCompare, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(DiffDefaultsOfAFactoryMotor, FindsNoDifferenceOrSaysWhyNot)
{
    const auto& c = GetParam();
    // The type goes to the tool's own simulated motor, so the test starts no motor process and
    // passes no port.
    const CliRun r = run(std::string("--simulate=") + c.type + " diff --defaults");
    EXPECT_EQ(r.code, c.code) << errors();
    EXPECT_EQ(r.out, c.out);
    // The note on what was left out goes to the error stream, so the rows on standard output stay
    // exact. Only a part of it is looked for, as other messages may stand beside it.
    EXPECT_NE(errors().find(c.says), std::string::npos) << errors();
}

// The counts follow from the listing. Of 99 parameters 76 are not in the defaults, so 23 are
// compared. A point has three values in its PN line and four in its ZL line, seven together: 8
// points give 56 and 32 points give 224.
INSTANTIATE_TEST_SUITE_P(
    Types, DiffDefaultsOfAFactoryMotor,
    ::testing::Values(
        DefaultsCase{"Pulse", "pulse", 0, "no differences\n",
                     "not compared: 76 parameters and 56 point values of the motor (not in the defaults)\n"},
        DefaultsCase{"Io", "io", 0, "no differences\n",
                     "not compared: 76 parameters and 56 point values of the motor (not in the defaults)\n"},
        DefaultsCase{"Direct", "direct", 0, "no differences\n",
                     "not compared: 76 parameters and 224 point values of the motor (not in the defaults)\n"},
        DefaultsCase{"Unknown", "unknown", 0, "no differences\n",
                     "not compared: 76 parameters and 224 point values of the motor (not in the defaults)\n"},
        DefaultsCase{"Plus", "plus", 7, "", "a TQ8Plus has no default parameter file"}),
    rowName);

// Shared by the tests that expect the same three changes, whether they were set directly or
// restored from a file. Rows stand in order of parameter number, whatever order the changes came
// in.
const char* const kThreeRows = "K1 Resolution: motor 2, defaults 1\n"
                               "K6 Test speed: motor 55, defaults 100\n"
                               "K22 Origin search: motor 0, defaults 1\n";

// The parameters a set changed are the rows, and nothing else is.
TEST_F(CliCompare, ThreeChangedParametersAreTheOnlyRows)
{
    Motor motor({"--type", "direct"});
    ASSERT_EQ(run(motor.port() + "set K1=2 K6=55 K22=0").code, 0) << errors();

    const CliRun named = run(motor.port() + "diff --defaults --names");
    // Exit code 1 means the comparison worked and found differences; a failure has another code,
    // such as 7 for a bad file.
    EXPECT_EQ(named.code, 1) << errors();
    EXPECT_EQ(named.out, kThreeRows);
    EXPECT_NE(errors().find("servotrim-cli: 3 parameters differ\n"), std::string::npos) << errors();

    // Without --names the rows lose their titles, and --quiet takes away the closing count but not
    // the rows.
    const CliRun plain = run(motor.port() + "--quiet diff --defaults");
    EXPECT_EQ(plain.out, "K1: motor 2, defaults 1\nK6: motor 55, defaults 100\nK22: motor 0, defaults 1\n");
    EXPECT_EQ(errors(), "");

    const CliRun r = run(motor.port() + "--json diff --defaults");
    EXPECT_EQ(r.code, 1) << errors();
    const auto result = json::parse(r.out);
    // Titles are present here although --names was not given, and the values are strings.
    // Comparing parsed documents leaves spacing and key order free, but the order of the rows
    // still counts.
    EXPECT_EQ(result["rows"], json::parse(R"([
        {"item": "K1", "title": "K1 Resolution", "a": "2", "b": "1", "kind": "differs"},
        {"item": "K6", "title": "K6 Test speed", "a": "55", "b": "100", "kind": "differs"},
        {"item": "K22", "title": "K22 Origin search", "a": "0", "b": "1", "kind": "differs"}])"));
    EXPECT_EQ(result["labels"], json::parse(R"({"a": "motor", "b": "defaults"})"));
    EXPECT_EQ(result["count"], "3 parameters differ");
    EXPECT_FALSE(result.contains("differences")) << "only diff FILE tells what a restore would change";
}

// The saved differences are a file restore takes, and they bring a fresh
// motor to the same rows.
TEST_F(CliCompare, SavedDifferencesRestoreIntoAFreshMotor)
{
    Motor motor({"--type", "direct"});
    ASSERT_EQ(run(motor.port() + "set K1=2 K6=55 K22=0").code, 0) << errors();
    const CliRun saved = run(motor.port() + "diff --defaults --names --save {dir}/changed.txt");
    EXPECT_EQ(saved.code, 1) << errors();
    EXPECT_EQ(saved.out, kThreeRows);
    // The file takes the motor's side of each row, so K1 is saved as 2 and not as the default 1.
    // The lines have the backup's leading @, which the default files lack, and that makes them fit
    // for restore.
    EXPECT_EQ(dir.read("changed.txt"), "@K1.1=2\r\n@K6.1=55\r\n@K22.1=0\r\n");

    Motor fresh({"--type", "direct"});
    // Shows that the second motor starts without differences, so the rows found afterwards can
    // come only from the restored file.
    ASSERT_EQ(run(fresh.port() + "diff --defaults").code, 0) << errors();
    ASSERT_EQ(run(fresh.port() + "restore {dir}/changed.txt").code, 0) << errors();
    const CliRun after = run(fresh.port() + "diff --defaults --names");
    EXPECT_EQ(after.code, 1) << errors();
    EXPECT_EQ(after.out, kThreeRows);
}

// Two files are compared without a motor: a port that does not exist is
// never opened. Backups and default files alike, each side partial or not.
struct FilesCase {
    const char* name;
    std::string a;
    std::string b;
    // 0 when the files agree, 1 when at least one row is printed.
    int code;
    const char* out;
    const char* saved; // A's differing lines
};

void PrintTo(const FilesCase& c, std::ostream* os) { *os << c.name; }

class DiffOfTwoFiles : public CliCompare, public ::testing::WithParamInterface<FilesCase> {};

TEST_P(DiffOfTwoFiles, OpensNoPort)
{
    const auto& c = GetParam();
    dir.write("a.txt", c.a);
    dir.write("b.txt", c.b);
    // Opening this port would fail, so a result of 0 or 1 shows that the tool never needed it.
    const CliRun r = run("--port /nonexistent/ttyUSB9 diff {dir}/a.txt {dir}/b.txt --save {dir}/saved.txt");
    EXPECT_EQ(r.code, c.code) << errors();
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.read("saved.txt"), c.saved);
}

// A partial file limits the comparison to what it holds: with K6=5 and K7=7 in B, K7 agrees and
// only K6 makes a row. In DefaultFiles, K2 is missing from A and makes none either, while a point
// missing from a whole backup does, field by field. Saving writes whole lines, so one changed
// position saves all of PN1, and an item only B has saves nothing. The K91 row is printed first,
// yet its saved line keeps its place after K6.
INSTANTIATE_TEST_SUITE_P(
    Table, DiffOfTwoFiles,
    ::testing::Values(FilesCase{"SameBackups", backup(), backup(), 0, "no differences\n", ""},
                      FilesCase{"LfAndCrLf", backup(), withLf(backup()), 0, "no differences\n", ""},
                      FilesCase{"NumbersNotText", "@K6.1=06\r\n", "@K6.1=6\n", 0, "no differences\n", ""},
                      FilesCase{"ValueAndControlType", backup({{"K6", "5"}, {"K91", "2"}}), backup(), 1,
                                "K91: a 2, b 91 (the control type differs)\nK6: a 5, b 6\n", "@K6.1=5\r\n@K91.1=2\r\n"},
                      FilesCase{"PointField", backup({{"PN1", "0,150,500"}}), backup(), 1, "1.position: a 150, b 100\n",
                                "PN1.1=0,150,500\r\n"},
                      FilesCase{"PartialFileNamesOnlyItsItems", backup(), "@K6.1=5\r\n@K7.1=7\r\n", 1, "K6: a 6, b 5\n",
                                "@K6.1=6\r\n"},
                      FilesCase{"OnlyInBWholeFiles", backup(), backup() + "PN8.1=0,800,500\r\n", 1,
                                "8.mode: a none, b 0\n8.position: a none, b 800\n8.speed: a none, b 500\n", ""},
                      FilesCase{"DefaultFiles", "K1.1=4\r\nK6.1=100\r\n", "K1.1=1\nK2.1=1\n", 1, "K1: a 4, b 1\n",
                                "@K1.1=4\r\n"}),
    rowName);

TEST_F(CliCompare, TwoFilesInJsonNameTheirSidesAAndB)
{
    // One parameter and one point field are changed, so both kinds of row and both parts of the
    // count are covered.
    dir.write("a.txt", backup({{"K6", "5"}, {"PN1", "0,150,500"}}));
    dir.write("b.txt", backup());
    const CliRun r = run("--port /nonexistent/ttyUSB9 --json diff {dir}/a.txt {dir}/b.txt");
    EXPECT_EQ(r.code, 1) << errors();
    const auto result = json::parse(r.out);
    // A point field has no title, which JSON gives as null rather than leaving the key out.
    EXPECT_EQ(result["rows"], json::parse(R"([
        {"item": "K6", "title": "K6 Test speed", "a": "5", "b": "6", "kind": "differs"},
        {"item": "1.position", "title": null, "a": "150", "b": "100", "kind": "differs"}])"));
    EXPECT_EQ(result["labels"], json::parse(R"({"a": "a", "b": "b"})"));
    EXPECT_EQ(result["count"], "1 parameter and 1 point differ");
}

// A file is read whole before anything is compared or saved: one bad line
// and there is no row and no saved file. The target's folder is checked
// before the port opens.
struct BadFileCase {
    const char* name;
    const char* args;
    // May contain {dir}, which is filled in before the search.
    const char* says;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class DiffRefusesABadFile : public CliCompare, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(DiffRefusesABadFile, WithNoRowsAndNoSavedFile)
{
    const auto& c = GetParam();
    dir.write("good.txt", backup());
    // The first line differs from K6=6 in good.txt, so a tool that compared while reading would
    // print a row before it met the bad second line.
    dir.write("bad.txt", "@K6.1=5\r\nK7.1=1\r\n"); // a default file's line in a backup
    // Replaces the copied default file of the Direct type with one whose second value is no
    // number. It is written for every case but matters only to the one that compares a simulated
    // Direct motor with its defaults.
    dir.write("Parameter/DirectTypePara.txt", "K1.1=1\r\nK2.1=one\r\n");
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, 7) << errors();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(errors().find(inDir(c.says)), std::string::npos) << errors();
    EXPECT_FALSE(exists("saved.txt"));
}

// In SaveFolderMissing the port does not exist either, so getting the folder's message shows which
// check comes first. A single FILE is compared with the motor and must be a backup, hence the
// shorter "is no backup file"; with two files a default parameter file would do as well.
INSTANTIATE_TEST_SUITE_P(
    Table, DiffRefusesABadFile,
    ::testing::Values(
        BadFileCase{"FirstOfTwo",
                    "--port /nonexistent/ttyUSB9 diff {dir}/bad.txt {dir}/good.txt --save {dir}/saved.txt",
                    "'{dir}/bad.txt' is no backup or default parameter file: line 2: not a parameter or point "
                    "line of a backup"},
        BadFileCase{"SecondOfTwo",
                    "--port /nonexistent/ttyUSB9 diff {dir}/good.txt {dir}/bad.txt --save {dir}/saved.txt",
                    "'{dir}/bad.txt' is no backup or default parameter file: line 2"},
        BadFileCase{"MissingSecond",
                    "--port /nonexistent/ttyUSB9 diff {dir}/good.txt {dir}/none.txt --save {dir}/saved.txt",
                    "cannot read '{dir}/none.txt': no such file"},
        BadFileCase{"AgainstTheMotor", "--simulate diff {dir}/bad.txt --save {dir}/saved.txt",
                    "'{dir}/bad.txt' is no backup file: line 2"},
        BadFileCase{"DefaultFile", "--simulate=direct diff --defaults --save {dir}/saved.txt",
                    "'{dir}/Parameter/DirectTypePara.txt' is no default parameter file: line 2: not a parameter "
                    "line (K<n>.1=<value>)"},
        BadFileCase{"SaveFolderMissing", "--port /nonexistent/ttyUSB9 diff --defaults --save {dir}/none/x.txt",
                    "cannot write '{dir}/none/x.txt': no such folder"}),
    rowName);

// Every parameter with its title from one listing read, in each format; K66
// as the operator had it, not with the echo bit the tool sets meanwhile.
struct AllCase {
    const char* name;
    const char* args;
    const char* start;    // the output's first bytes: a header, then K1
    const char* k3;       // K3, which has no title of its own
    const char* k66[2];   // around K66's value
    // Counted over the whole output, so the text must occur once per row and nowhere else.
    const char* per;      // what each row adds once
    std::size_t perCount; // and how often
};

void PrintTo(const AllCase& c, std::ostream* os) { *os << c.name; }

class GetAll : public CliCompare, public ::testing::WithParamInterface<AllCase> {};

TEST_P(GetAll, ListsEveryParameterFromOneListingRead)
{
    const auto& c = GetParam();
    // A title a CSV must quote.
    std::string doc = dir.read("set/MotionParameterDoc.txt");
    // 13 is the length of "K1 Resolution". The new title has a comma and quotes, so CSV must quote
    // the field and double the quotes, JSON must escape them, and plain text leaves them as they
    // are.
    doc.replace(doc.find("K1 Resolution"), 13, "K1 Resolution, \"fine\"");
    dir.write("set/MotionParameterDoc.txt", doc);
    LiveMotor motor;
    ASSERT_TRUE(motor.started());
    // Read before the tool runs, because the tool changes K66 while it is connected and the output
    // must show the value from before.
    const int k66 = motor.engine([](sim::MotorEngine& m) { return m.param(66); });
    // Empties the record of received lines, so the checks below see this run alone.
    motor.clear();

    const CliRun r = run(motor.port() + c.args);
    ASSERT_EQ(r.code, 0) << errors();
    EXPECT_EQ(r.out.rfind(c.start, 0), 0U) << r.out;
    EXPECT_NE(r.out.find(c.k3), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.k66[0] + std::to_string(k66) + c.k66[1]), std::string::npos) << k66 << "\n" << r.out;
    std::size_t rows = 0;
    // Going on one character after each match finds the next one; none of the searched texts can
    // overlap itself.
    for (auto at = r.out.find(c.per); at != std::string::npos; at = r.out.find(c.per, at + 1))
        ++rows;
    EXPECT_EQ(rows, c.perCount);
    // No parameter asked for on its own, past the identification's K66 and K91.
    std::set<std::string> asked;
    // The whole line must match, so a question such as "K66.1" counts, while a write such as
    // "K66.1=2" or the listing request "?90.1" does not.
    const std::regex single("K[0-9]+\\.1\r?");
    for (const auto& line : motor.received()) {
        if (std::regex_match(line, single))
            asked.insert(line.substr(0, line.find('.')));
    }
    EXPECT_EQ(asked, (std::set<std::string>{"K66", "K91"}));
    // The listing request itself; at least one is required, so a repeated request would still
    // pass.
    EXPECT_GE(motor.count("?90.1"), 1);
}

// K3 shows how a missing title looks: nothing after the tab in text, an empty field in CSV, null
// in JSON. CSV counts 100 line ends because the header adds one to the 99 rows.
INSTANTIATE_TEST_SUITE_P(
    Formats, GetAll,
    ::testing::Values(AllCase{"Text",
                              "get --all",
                              "K1=1\tK1 Resolution, \"fine\"\nK2=1\tK2 Speed unit\n",
                              "\nK3=10\t\n",
                              {"\nK66=", "\tK66 Options\n"},
                              "\n",
                              99},
                      AllCase{"Csv",
                              "get --all --csv",
                              "item,title,value\r\nK1,\"K1 Resolution, \"\"fine\"\"\",1\r\nK2,K2 Speed unit,1\r\n",
                              "\nK3,,10\r\n",
                              {"\nK66,K66 Options,", "\r\n"},
                              "\r\n",
                              100},
                      AllCase{"Json",
                              "--json get --all",
                              R"([{"item":"K1","title":"K1 Resolution, \"fine\"","value":1},)",
                              R"({"item":"K3","title":null,"value":10})",
                              {R"({"item":"K66","title":"K66 Options","value":)", "}"},
                              R"({"item":)",
                              99}),
    rowName);

// A batch runs the new forms on its one connection.
TEST_F(CliCompare, BatchComparesAndListsOnOneConnection)
{
    LiveMotor motor;
    // The save path stands inside the batch file, so the folder is filled in here.
    dir.write("ops.txt", inDir("get --all\n"
                               "set K6=55\n"
                               "diff --defaults --names --save {dir}/changed.txt\n"));
    const CliRun r = run(motor.port() + "--json batch {dir}/ops.txt");
    EXPECT_EQ(r.code, 1) << errors(); // a comparison found a difference
    std::vector<json> results;
    std::istringstream lines(r.out);
    // With --json a batch prints one document per line, so each output line is parsed on its own
    // and three operations must give three.
    for (std::string line; std::getline(lines, line);)
        results.push_back(json::parse(line));
    ASSERT_EQ(results.size(), 3U) << r.out;
    EXPECT_EQ(results[0].size(), 99U);
    // The value 55 comes from the set on the line before, so the comparison saw the motor as the
    // batch had left it.
    EXPECT_EQ(results[2]["rows"], json::parse(R"([
        {"item": "K6", "title": "K6 Test speed", "a": "55", "b": "100", "kind": "differs"}])"));
    EXPECT_EQ(dir.read("changed.txt"), "@K6.1=55\r\n");
    EXPECT_EQ(motor.count("?85.1"), 2); // one identification
}

struct BatchLineCase {
    const char* name;
    // Placed second in the batch file, after a valid line.
    const char* line;
    const char* says;
};

void PrintTo(const BatchLineCase& c, std::ostream* os) { *os << c.name; }

class BatchRefusesALine : public CliCompare, public ::testing::WithParamInterface<BatchLineCase> {};

TEST_P(BatchRefusesALine, BeforeThePortOpens)
{
    const auto& c = GetParam();
    dir.write("ops.txt", std::string("get K6\n") + c.line + "\n");
    const CliRun r = run("--port /nonexistent/ttyUSB9 batch {dir}/ops.txt");
    EXPECT_EQ(r.code, 2) << errors();
    EXPECT_NE(errors().find(std::string("batch line 2: ") + c.says), std::string::npos) << errors();
}

// These lines break rules on how options combine, except TwoFiles: the same comparison works as a
// command of its own but is refused in a batch, which is there to use a motor's connection.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchRefusesALine,
    ::testing::Values(BatchLineCase{"TwoFiles", "diff a.txt b.txt", "diff FILE_A FILE_B needs no motor"},
                      BatchLineCase{"DefaultsAndAFile", "diff --defaults a.txt", "diff --defaults takes no FILE"},
                      BatchLineCase{"SaveWithoutFile", "diff --defaults --save", "--save needs a file"},
                      BatchLineCase{"AllWithANumber", "get --all K6", "get --all takes no K<n>"},
                      BatchLineCase{"NamesOnGet", "get K6 --names", "only diff takes --defaults, --names and --save"}),
    rowName);

} // namespace
} // namespace servotrim::testing
