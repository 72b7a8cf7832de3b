// SPDX-License-Identifier: Apache-2.0
#include "app/MotorType.h"
#include "app/SettingsFile.h"
#include "cli/Console.h"
#include "cli/Station.h"
#include "link/base/NarrowText.h"
#include "link/base/ProcessEnvironment.h"
#include "link/base/Utf8Path.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace servotrim;
using namespace servotrim::cli;
// Keys in the order they were put in: K1, K2 ... K10, not K1, K10, K2.
using json = nlohmann::ordered_json;

namespace {

// The commands named here as saving to flash have to agree with Operation::changesMotor, whose
// answer decides whether the closing exit sequence saves.
const char* const kDescription = R"(Automation for TQ8 servo motors on a serial line, with the same exchanges as
the servotrim tool. FILE may be - for standard input or output.

Saved to the motor's flash: set, restore, points load (and the exit sequence
that follows them). identify, get, backup, diff, restore --dry-run and
points save only read: they leave the echo option as it was without saving.

SIGINT, SIGTERM and SIGHUP stop a transfer at a line boundary, then the motor
is locked and its echo option restored; the exit code is 128 + the signal.)";

// Code 1 has two meanings, and failed() further down tells them apart. The last three codes are
// 128 plus the signal number: 1, 2 and 15.
const char* const kExitCodes = R"(
Exit codes: 0 done (diff: no differences), 1 failed (diff: differences),
2 usage, 3 no port, it cannot be opened or another program has it, 4 no motor
answered, 5 the motor stopped answering, 6 verify failed, 7 file error,
8 the port was lost, 129/130/143 stopped by SIGHUP/SIGINT/SIGTERM.
)";

// The --json and the motor-type names everywhere: stable keys, not captions.
const char* typeKey(std::optional<MotorType> motorType)
{
    // Tested before the dereference below. An absent type and MotorType::Unknown both end as
    // "unknown", so a reader of the JSON finds a string in either case.
    if (!motorType)
        return "unknown";
    switch (*motorType) {
    case MotorType::Pulse: return "pulse";
    case MotorType::Io: return "io";
    case MotorType::Direct: return "direct";
    case MotorType::Plus: return "plus";
    // There is no default label, so a compiler can warn when an enumerator is added and not
    // handled. A value outside the enumeration still reaches the return below the switch.
    case MotorType::Unknown: break;
    }
    return "unknown";
}

// "K20", "k20" or "20" -> 20; 0 when it is not K1..K99.
int parameterNumber(std::string text)
{
    // One leading letter is taken off and no more: "KK2" leaves "K2", which then fails the digit
    // test.
    if (!text.empty() && (text[0] == 'K' || text[0] == 'k'))
        text.erase(0, 1);
    // The length limit does two jobs: "K100" is refused here, and stoi gets at most two digits, so
    // it cannot overflow or throw. A leading zero is accepted, so "K05" gives 5.
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return 0;
    const int n = std::stoi(text);
    // "K0" and "00" pass the digit test and are sorted out here. Zero can serve as the failure
    // value because no valid number equals it.
    return n >= 1 && n <= 99 ? n : 0;
}

// Reads a decimal number that fills the whole text and fits 32 bits. Text that does not gives
// nullopt, and callers use that either to report a problem or to keep the value as a string.
std::optional<int> integer(const std::string& text)
{
    try {
        std::size_t used = 0;
        const long long v = std::stoll(text, &used, 10);
        // The range is tested in 64 bits, before the cast: "2147483648" parses as a long long and
        // is refused here instead of wrapping to a negative int. Comparing `used` with the size
        // refuses trailing text such as "5x".
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        return static_cast<int>(v);
    } catch (const std::exception&) {
        // stoll throws for text with no digits, the empty string included, and for numbers beyond
        // 64 bits. Both are ordinary bad input here, so they become nullopt.
        return std::nullopt;
    }
}

// A listing value as JSON: a number, or an array of numbers for a point line.
json listingValue(const std::string& text)
{
    // Without a comma the value stays a scalar. Text that is no number is passed on as a JSON
    // string, so nothing read from a listing is dropped.
    if (text.find(',') == std::string::npos)
        return integer(text) ? json(*integer(text)) : json(text);
    json values = json::array();
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // For the last field `comma` is npos, and npos - start is a count larger than what is
        // left, so substr stops at the end of the text. "1,,3" becomes [1,"",3], and a trailing
        // comma adds an empty string at the end.
        const auto field = text.substr(start, comma - start);
        values.push_back(integer(field) ? json(*integer(field)) : json(field));
        if (comma == std::string::npos)
            return values;
        start = comma + 1;
    }
}

// A signal handler may do very little, so this one stores the number and returns. The operation
// loop and main look at it later and do the clean-up in normal code.
void handleStopSignal(int signal) { stopSignal().store(signal); }

// One JSON line; text that is no UTF-8 (a file name) is kept with its bad
// bytes replaced instead of ending the program.
// "path<TAB>what is known of it": the path first, for scripts that cut it out.
std::string portLine(const PortEntry& port)
{
    // Details that are empty are left out here, so the joining below needs no test for gaps
    // between separators.
    std::vector<std::string> known;
    if (!port.description.empty())
        known.push_back(port.description);
    if (!port.usbId.empty())
        known.push_back("USB " + port.usbId);
    if (!port.serialNumber.empty())
        known.push_back("serial " + port.serialNumber);
    if (!port.device.empty())
        known.push_back(port.device);
    std::string line = port.path;
    // A tab comes before the first detail and ", " before the later ones. With the path P, the
    // description "Adapter" and the serial number 42 the line is P, a tab, then "Adapter, serial
    // 42". A port with no details is its bare path, without a tab.
    for (std::size_t i = 0; i < known.size(); ++i)
        line += (i == 0 ? "\t" : ", ") + known[i];
    return line;
}

std::string jsonLine(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace) + '\n'; }

// Decides how results and errors reach standard output. With asJson off both methods print
// nothing, and the callers write their own text. `quiet` has no effect in here: the code that
// writes notes to standard error tests it.
struct Output {
    bool asJson = false;
    bool quiet = false;

    // Returns the code it was given, so a caller can report and leave in one statement. The JSON
    // error goes to standard output, the same stream as the results, so a script has one stream to
    // read.
    int error(int code, const std::string& text, const json& details = json::object()) const
    {
        if (asJson) {
            json e{{"error", text}, {"code", code}};
            // update() overwrites keys that exist already, so `details` must not use the names
            // "error" or "code" unless it means to replace them.
            e.update(details);
            std::cout << jsonLine(e);
        }
        return code;
    }
    void result(const json& value) const
    {
        if (asJson)
            std::cout << jsonLine(value);
    }
};

// Each entry has the line's key and both values. "motor" is null when the difference carries no
// motor value, which keeps it apart from an empty string.
json differencesJson(const std::vector<listing::Difference>& changes)
{
    json list = json::array();
    for (const auto& d : changes) {
        list.push_back({{"line", d.key},
                        {"motor", d.motor ? listingValue(*d.motor) : json(nullptr)},
                        {"file", listingValue(d.file)}});
    }
    return list;
}

// CLI11 says a subcommand is required; name the word it did not know.
std::string parseProblem(const CLI::ParseError& e, const CLI::App& app, int argc, char** argv)
{
    // CLI11's own text is replaced in one case: no subcommand was recognised and the message is
    // exactly this one. `points` without a second word has a recognised subcommand, so the
    // library's message is kept there.
    if (!app.get_subcommands().empty() || std::string(e.what()) != "A subcommand is required")
        return e.what();
    // The top-level options whose value may be the next word. The loop skips that word, so that in
    // "--port X foo" the unknown command is foo and not X. A new top-level option that takes a
    // value belongs in this list too. The form --port=X is one word with a leading dash and needs
    // no skip.
    const std::vector<std::string> valued = {"--port", "--baud", "--data-dir", "--trace", "--timeout"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
            ++i;
        } else if (!arg.empty() && arg[0] != '-') {
            return "unknown command '" + arg + "'";
        }
    }
    return "no command given";
}

// One operation: a command of the command line, or a line of a batch.
struct Operation {
    enum class Kind { Identify, Backup, Restore, Diff, Get, Set, PointsSave, PointsLoad, PointsDiff };
    Kind kind = Kind::Identify;
    // What the file is for depends on `kind`: backup and points save write it, while restore,
    // points load and the comparisons read it. It stays empty for identify, get, set and diff
    // --defaults.
    std::string file;
    bool dryRun = false;
    bool force = false;
    std::vector<int> numbers;                // get
    std::vector<std::pair<int, int>> values; // set
    bool all = false;                        // get --all
    bool csv = false;                        // get --all --csv
    std::string fileB;                       // diff FILE_A FILE_B: no motor
    bool defaults = false;                   // diff --defaults
    bool names = false;                      // diff --names
    std::string save;                        // diff --save
    // Tells the operation loop whether finish() may have to save. A dry run counts as no change. A
    // new kind that writes to the motor has to be added here, or the run would end as if it had
    // only read.
    bool changesMotor() const
    {
        return (kind == Kind::Restore || kind == Kind::PointsLoad) ? !dryRun : kind == Kind::Set;
    }
    // For these kinds kFailed means that differences were found. failed() relies on this to keep
    // such a result from being reported as an error, and execute() uses it to send dry runs down
    // the comparison branch.
    bool comparesOnly() const
    {
        return kind == Kind::Diff || kind == Kind::PointsDiff ||
               ((kind == Kind::Restore || kind == Kind::PointsLoad) && dryRun);
    }
    // A second file is the mark of the comparison without a motor. runCommandLine then skips
    // connect() and finish() altogether.
    bool opensNoPort() const { return kind == Kind::Diff && !fileB.empty(); }
};

// get's words as parameter numbers; a problem otherwise.
std::optional<std::string> readNumbers(const std::vector<std::string>& words, std::vector<int>& numbers)
{
    if (words.empty())
        return "get needs K<n>";
    // Numbers are appended in the order given and repeats are kept. After a problem `numbers`
    // still holds the words accepted before it, so the caller has to give up the operation.
    for (const auto& w : words) {
        const int n = parameterNumber(w);
        if (n == 0)
            return "'" + w + "' is not a parameter (K1 to K99)";
        numbers.push_back(n);
    }
    return std::nullopt;
}

// diff's forms: FILE, FILE_A FILE_B, or --defaults; a problem otherwise.
std::optional<std::string> readDiff(const std::vector<std::string>& files, Operation& op)
{
    // Reads op.defaults and op.save, so both callers must fill them in before the call. op.file
    // and op.fileB are set after every check has passed.
    if (op.defaults && !files.empty())
        return "diff --defaults takes no FILE";
    if (!op.defaults && files.empty())
        return "diff needs FILE, FILE_A FILE_B or --defaults";
    if (files.size() > 2)
        return "diff takes at most two files";
    // Standard input can be read to its end once, so it cannot supply both sides.
    if (files.size() == 2 && files[0] == "-" && files[1] == "-")
        return "only one of the two files can be standard input";
    if (op.save == "-")
        return "--save needs a file: the rows go to standard output";
    // With --defaults both names end up empty. An empty fileB is also what opensNoPort() takes as
    // a sign that the motor is needed.
    op.file = files.empty() ? "" : files[0];
    op.fileB = files.size() == 2 ? files[1] : "";
    return std::nullopt;
}

// get's words, or --all alone; a problem otherwise.
std::optional<std::string> readGet(const std::vector<std::string>& words, Operation& op)
{
    // op.all and op.csv must be set before this call, as both callers do. With --all the number
    // list stays empty and execute() goes to runGetAll instead.
    if (op.csv && !op.all)
        return "only get --all takes --csv";
    if (op.all)
        return words.empty() ? std::nullopt : std::optional<std::string>("get --all takes no K<n>");
    return readNumbers(words, op.numbers);
}

// set's words (K1=2, or K1 2) as numbers and values; a problem otherwise.
std::optional<std::string> readValues(const std::vector<std::string>& words, std::vector<std::pair<int, int>>& values)
{
    if (words.empty())
        return "set needs K<n>=VALUE";
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Both spellings may be mixed in one command. {"K1=2", "K3", "-5"} gives (1,2) from the
        // first word, then (3,-5) from the next two.
        std::string name = words[i];
        std::string value;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        } else if (i + 1 < words.size()) {
            // Moving `i` on consumes the value word; without that the loop would take it for the
            // next parameter name.
            value = words[++i];
        } else {
            return "set needs K<n>=VALUE";
        }
        const int n = parameterNumber(name);
        if (n == 0)
            return "'" + name + "' is not a parameter (K1 to K99)";
        // "K1=" arrives here with an empty value, which integer() refuses, so a forgotten value is
        // reported and not taken as 0.
        const auto v = integer(value);
        if (!v)
            return "K" + std::to_string(n) + ": '" + value + "' is not a whole number";
        // Pairs keep the order given, repeats included. execute() depends on that order when the
        // same parameter is set twice.
        values.emplace_back(n, *v);
    }
    return std::nullopt;
}

// The words of a line of a batch: blanks apart, '...' and "..." kept whole.
std::optional<std::vector<std::string>> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(), so that a quoted empty string '' counts as a word while a run
    // of blanks does not.
    bool inWord = false;
    char quote = 0;
    for (const char c : line) {
        if (quote != 0) {
            if (c == quote) {
                // The closing quote ends the quoting but not the word: a'b c'd is the single word
                // "ab cd". Inside quotes the other quote character is plain text, and so is a
                // backslash, which lets Windows paths through unchanged.
                quote = 0;
            } else {
                word.push_back(c);
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            // A carriage return outside quotes is treated as a blank below, so a line with a
            // Windows ending does not get it stuck to its last word.
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // starts.
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    // A quote still open at the end of the line returns nullopt, which the caller reports as an
    // unclosed quote together with the line number.
    if (quote != 0)
        return std::nullopt;
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// A line of a batch as an operation; a problem otherwise.
std::optional<std::string> parseOperation(std::vector<std::string> words, Operation& op)
{
    using Kind = Operation::Kind;
    // Takes the first match out of `words`, so what is left after all the flags is the positional
    // part. A repeated flag leaves its second copy behind, where the later count of words refuses
    // it.
    auto flag = [&words](const char* name) {
        const auto it = std::find(words.begin(), words.end(), name);
        if (it == words.end())
            return false;
        words.erase(it);
        return true;
    };
    // The command word comes off first and the second word of `points` after it. The flags may
    // then stand anywhere in the rest of the line.
    const std::string command = words.empty() ? "" : words.front();
    if (!words.empty())
        words.erase(words.begin());
    std::string sub;
    if (command == "points") {
        sub = words.empty() ? "" : words.front();
        if (!words.empty())
            words.erase(words.begin());
    }
    op.dryRun = flag("--dry-run");
    op.force = flag("--force");
    if (op.force && command != "restore")
        return "only restore takes --force";
    // `sub` is filled for `points` alone, so comparing it with "load" is enough to recognise
    // points load.
    if (op.dryRun && command != "restore" && sub != "load")
        return "only restore and points load take --dry-run";
    op.all = flag("--all");
    op.csv = flag("--csv");
    if ((op.all || op.csv) && command != "get")
        return "only get takes --all and --csv";
    op.defaults = flag("--defaults");
    op.names = flag("--names");
    bool save = false;
    // Accepts --save=FILE and --save FILE, and a later one replaces an earlier one, as TakeLast
    // does on the command line. erase() returns the next element, so the iterator advances only in
    // the branch that removes nothing. The 7 is the length of "--save=".
    for (auto it = words.begin(); it != words.end();) {
        if (it->starts_with("--save=")) {
            op.save = it->substr(7);
            it = words.erase(it);
        } else if (*it == "--save" && it + 1 != words.end()) {
            op.save = *(it + 1);
            it = words.erase(it, it + 2);
        } else if (*it == "--save") {
            return "--save needs a file";
        } else {
            ++it;
            continue;
        }
        // Remembers that the option was there even with an empty name, so that "--save=" gets its
        // own message below instead of passing as not given.
        save = true;
    }
    if ((op.defaults || op.names || save) && command != "diff")
        return "only diff takes --defaults, --names and --save";
    if (save && op.save.empty())
        return "--save needs a file";
    // Shared by every command that takes exactly one file. "-" is let through for the two kinds
    // that write, where it means standard output, and refused for those that read.
    auto oneFile = [&](Kind kind) -> std::optional<std::string> {
        if (words.size() != 1)
            return command + (sub.empty() ? "" : " " + sub) + " needs one FILE";
        if (words[0] == "-" && kind != Kind::Backup && kind != Kind::PointsSave)
            return "standard input holds the batch itself";
        op.kind = kind;
        op.file = words[0];
        return std::nullopt;
    };
    if (command == "identify" && words.empty()) {
        op.kind = Kind::Identify;
        return std::nullopt;
    }
    if (command == "get") {
        op.kind = Kind::Get;
        return readGet(words, op);
    }
    if (command == "set") {
        op.kind = Kind::Set;
        return readValues(words, op.values);
    }
    if (command == "backup")
        return oneFile(Kind::Backup);
    if (command == "restore")
        return oneFile(Kind::Restore);
    if (command == "diff") {
        op.kind = Kind::Diff;
        // The flags and the save name are already in `op` at this point, as readDiff needs them.
        // What remains in `words` is the file names.
        if (auto problem = readDiff(words, op))
            return problem;
        // Every operation of a batch runs on a connected motor, while the two-file form has its
        // own path without a port in runCommandLine.
        if (op.opensNoPort())
            return "diff FILE_A FILE_B needs no motor: run it on its own, not in a batch";
        if (op.file == "-")
            return "standard input holds the batch itself";
        return std::nullopt;
    }
    if (command == "points" && sub == "save")
        return oneFile(Kind::PointsSave);
    if (command == "points" && sub == "load")
        return oneFile(Kind::PointsLoad);
    if (command == "points" && sub == "diff")
        return oneFile(Kind::PointsDiff);
    return "unknown operation '" + command + (sub.empty() ? "" : " " + sub) + "'";
}

// Checks what an operation reads or writes, before the port opens.
int checkFiles(Station& station, Operation& op)
{
    using Kind = Operation::Kind;
    switch (op.kind) {
    case Kind::Diff:
        // The default file is known once the motor's type is; two files are
        // read whole before any row is shown.
        if (!op.defaults && !op.opensNoPort()) {
            if (const int code = station.checkInput(op.file, Station::Input::Backup); code != kOk)
                return code;
        }
        // Reached with --defaults too: although no input file is known yet, the save target can
        // already be tried.
        return op.save.empty() ? kOk : station.checkTarget(op.save);
    case Kind::Restore: return station.checkInput(op.file, Station::Input::Backup);
    case Kind::PointsLoad:
    case Kind::PointsDiff: return station.checkInput(op.file, Station::Input::Points);
    case Kind::Backup:
    case Kind::PointsSave: return station.checkTarget(op.file);
    // These kinds name no file, so there is nothing to check. They are listed so that a compiler
    // can point out a kind missing from the switch.
    case Kind::Identify:
    case Kind::Get:
    case Kind::Set: break;
    }
    return kOk;
}

// The two overloads differ on an empty string: in a plain string it means not known and becomes
// null, while in an optional it is a real value and stays "". Only an optional without a value
// becomes null.
json orNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }
json orNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json rowsJson(const comparison::Result& result)
{
    json rows = json::array();
    for (const auto& row : result.rows) {
        rows.push_back({{"item", row.item},
                        {"title", orNull(row.title)},
                        {"a", orNull(row.a)},
                        {"b", orNull(row.b)},
                        {"kind", std::string(comparison::kindName(row.kind))}});
    }
    return rows;
}

// Zero takes the plural form, like every number but 1.
std::string counted(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "12 parameters and 224 point values": count items of `from` that `other`
// does not name, its parameters told apart from the points' fields.
std::string notNamed(const comparison::Side& from, const comparison::Side& other, int count)
{
    // The parameters are counted here and the point values are what remains of `count`. With count
    // 236 and 12 parameters missing from `other`, 236 - 12 leaves 224 point values. Sets are used
    // so that a parameter listed twice counts once, and `count` must not be smaller than the
    // number of missing parameters.
    std::set<int> named;
    for (const auto& line : other.entries) {
        if (line.kind == listing::Line::Kind::Parameter)
            named.insert(line.number);
    }
    std::set<int> missing;
    for (const auto& line : from.entries) {
        if (line.kind == listing::Line::Kind::Parameter && named.count(line.number) == 0)
            missing.insert(line.number);
    }
    const int parameters = static_cast<int>(missing.size());
    const int fields = count - parameters;
    if (fields == 0)
        return counted(parameters, "parameter", "parameters");
    if (parameters == 0)
        return counted(fields, "point value", "point values");
    return counted(parameters, "parameter", "parameters") + " and " + counted(fields, "point value", "point values");
}

// What a partial side left out, and the count, on standard error: standard
// output holds the rows alone.
void noteComparison(const Compared& compared, bool quiet)
{
    if (quiet)
        return;
    // A label of one character, such as a, is used as a name by itself; a longer one gets an
    // article in front.
    const auto side = [](const std::string& label) { return label.size() == 1 ? label : "the " + label; };
    const auto& r = compared.result;
    // Both directions are looked at separately, because either side may lack items of the other.
    // notInB counts items of side a, so a is the side searched here; the block below swaps them.
    if (r.notInB > 0) {
        std::cerr << "servotrim-cli: not compared: " << notNamed(compared.a, compared.b, r.notInB) << " of "
                  << side(compared.labels.a) << " (not in " << side(compared.labels.b) << ")\n";
    }
    if (r.notInA > 0) {
        std::cerr << "servotrim-cli: not compared: " << notNamed(compared.b, compared.a, r.notInA) << " of "
                  << side(compared.labels.b) << " (not in " << side(compared.labels.a) << ")\n";
    }
    // With no rows there is no count to show, and standard output already says "no differences".
    if (!r.empty())
        std::cerr << "servotrim-cli: " << comparison::countLine(r) << '\n';
}

// diff in any of its forms: the rows, and the motor's (or A's) differing
// lines saved when asked.
int runDiff(Station& station, const Operation& op, const Output& out)
{
    Compared compared;
    comparison::Titles titles;
    // `titles` stays empty when the output has no use for names. JSON rows carry a title whether
    // or not --names was given.
    if (op.names || out.asJson)
        titles = [&station](int n) { return station.title(n); };
    int code = kOk;
    if (op.defaults) {
        code = station.diffDefaults(compared, titles);
    } else if (op.opensNoPort()) {
        code = station.diffFiles(op.file, op.fileB, compared, titles);
    } else {
        code = station.diff(op.file, compared, titles);
    }
    // kFailed means that differences exist, so the work goes on and shows them. Any other code
    // leaves no comparison to show.
    if (code != kOk && code != kFailed)
        return code;
    // Saving comes before any output, so when the file cannot be written the command ends with
    // that error and prints no rows.
    if (!op.save.empty()) {
        if (const int saved = station.saveDifferences(op.save, compared); saved != kOk)
            return saved;
    }
    noteComparison(compared, out.quiet);
    const auto& result = compared.result;
    if (out.asJson) {
        json value = json::object();
        // This key is left out for --defaults and for two files; the rows below are present in
        // every form.
        if (!op.defaults && !op.opensNoPort())
            value["differences"] = differencesJson(compared.changes);
        value["rows"] = rowsJson(result);
        value["count"] = comparison::countLine(result);
        value["labels"] = {{"a", compared.labels.a}, {"b", compared.labels.b}};
        value["notInA"] = result.notInA;
        value["notInB"] = result.notInB;
        if (!op.save.empty())
            value["saved"] = op.save;
        out.result(value);
        return code;
    }
    std::string text;
    for (const auto& row : result.rows)
        text += comparison::describe(row, compared.labels, op.names) + '\n';
    // The code goes back unchanged after the rows are shown, so a script can rely on the exit code
    // without reading the text.
    std::cout << (result.empty() ? "no differences\n" : text);
    return code;
}

// A field of RFC 4180: quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is written twice: 5" arm becomes "5"" arm" with the outer
        // quotes added.
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// get --all: K1..K99 with their titles, as text, JSON or CSV.
int runGetAll(Station& station, const Operation& op, const Output& out)
{
    std::vector<Listed> listed;
    // All parameters come from one call, and the lambda supplies a title for each number. On
    // failure nothing has been printed yet, so no partial table can appear.
    const int code = station.listParameters(listed, [&station](int n) { return station.title(n); });
    if (code != kOk)
        return code;
    if (out.asJson) {
        json list = json::array();
        for (const auto& p : listed) {
            const auto value = integer(p.value);
            list.push_back({{"item", "K" + std::to_string(p.number)},
                            {"title", orNull(p.title)},
                            {"value", value ? json(*value) : json(p.value)}});
        }
        out.result(list);
        return kOk;
    }
    // CSV lines end in a carriage return and a line feed, as RFC 4180 has it; the plain text lines
    // end in a line feed alone. The item column needs no quoting, since it is just K and digits.
    std::string text = op.csv ? "item,title,value\r\n" : "";
    for (const auto& p : listed) {
        const std::string item = "K" + std::to_string(p.number);
        if (op.csv) {
            text += item + "," + csvField(p.title) + "," + csvField(p.value) + "\r\n";
        } else {
            text += item + "=" + p.value + "\t" + p.title + "\n";
        }
    }
    std::cout << text;
    return kOk;
}

// Runs one operation on a connected motor and shows its result.
int execute(Station& station, const Operation& op, const Output& out)
{
    using Kind = Operation::Kind;
    // The diff of two files comes through here without connect() having run, so what stands before
    // the switch has to work without a motor.
    const auto& id = station.identity();
    const auto type = station.context().connection.motorType;
    // Set anew for every operation, so that --force on one line of a batch does not carry over to
    // the next restore.
    station.setForce(op.force);
    int code = kOk;
    switch (op.kind) {
    case Kind::Identify: {
        const DataFolder& data = station.context().data;
        const std::string folder = utf8FromPath(data.root());
        const std::string settings = utf8FromPath(data.settingsFile(kSettingsFileName));
        const std::string codes = accessCodesSource(data); // opens the file: once
        std::string idText = id.idText;
        // rfind with position 0 tests the prefix only and does not search the rest. The five
        // characters of "ID.1=" are removed for the JSON "id", while the text output below shows
        // the identity as it came.
        if (idText.rfind("ID.1=", 0) == 0)
            idText.erase(0, 5);
        out.result({{"id", idText},
                    {"serial", id.serialText},
                    {"firmware", id.firmwareText},
                    {"type", typeKey(type)},
                    {"typeName", id.typeText},
                    {"motorType", motorTypeNumber(type)},
                    {"baud", station.baud()},
                    {"dataFolder", folder},
                    {"settingsFile", settings},
                    {"accessCodes", codes}});
        if (!out.asJson) {
            std::cout << "ID:       " << id.idText << "\nSerial:   " << id.serialText
                      << "\nFirmware: " << id.firmwareText << "\nType:     " << id.typeText
                      << "\nBaud:     " << station.baud() << "\nData:     " << folder << "\nSettings: " << settings
                      << "\nCodes:    " << codes << '\n';
        }
        break;
    }
    case Kind::Backup:
        code = station.backup(op.file);
        // With "-" the backup itself goes to standard output, and a JSON line after it would end
        // up inside the saved data.
        if (code == kOk && op.file != "-")
            out.result({{"file", op.file}, {"type", typeKey(type)}});
        break;
    case Kind::Get: {
        if (op.all) {
            code = runGetAll(station, op, out);
            break;
        }
        std::vector<int> read;
        code = station.getParameters(op.numbers, read);
        if (code != kOk)
            break;
        // The JSON type keeps insertion order, so the pairs are sorted by number first: K2 comes
        // before K10, which sorting the key strings would reverse. A parameter asked for twice
        // gives one key.
        std::vector<std::pair<int, int>> sorted;
        for (std::size_t i = 0; i < op.numbers.size(); ++i)
            sorted.emplace_back(op.numbers[i], read[i]);
        std::sort(sorted.begin(), sorted.end());
        json result = json::object();
        for (const auto& [n, v] : sorted)
            result["K" + std::to_string(n)] = v;
        // Text output keeps the order asked for, repeats included, unlike the JSON. A single
        // parameter is printed as its bare value, so a script can use it without cutting off a
        // name.
        for (std::size_t i = 0; i < op.numbers.size() && !out.asJson; ++i) {
            if (op.numbers.size() == 1) {
                std::cout << read[i] << '\n';
            } else {
                std::cout << 'K' << op.numbers[i] << '=' << read[i] << '\n';
            }
        }
        out.result(result);
        break;
    }
    case Kind::Set: {
        code = station.setParameters(op.values);
        if (code != kOk)
            break;
        auto sorted = op.values;
        // Compares the numbers alone and keeps equal ones in the order given, so the later value
        // is stored last under the key. For K1=5 K1=2 the JSON says 2; sorting whole pairs would
        // put 5 last and report that.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        json result = json::object();
        for (const auto& [n, v] : sorted)
            result["K" + std::to_string(n)] = v;
        out.result(result);
        break;
    }
    case Kind::PointsSave:
        code = station.savePoints(op.file);
        if (code == kOk && op.file != "-")
            out.result({{"file", op.file}});
        break;
    case Kind::Diff: code = runDiff(station, op, out); break;
    case Kind::Restore:
    case Kind::PointsLoad:
    case Kind::PointsDiff:
        // The dry runs share this branch with points diff, so a dry run never reaches the restore
        // or load calls below.
        if (op.comparesOnly()) {
            std::vector<listing::Difference> changes;
            const bool pointFile = op.kind == Kind::PointsLoad || op.kind == Kind::PointsDiff;
            code = pointFile ? station.pointsDiff(op.file, changes) : station.diff(op.file, changes);
            // As in runDiff, kFailed goes on to show what was found; other codes leave without a
            // result.
            if (code != kOk && code != kFailed)
                break;
            if (!out.asJson) {
                for (const auto& d : changes)
                    std::cout << listing::describe(d) << '\n';
                if (changes.empty())
                    std::cout << "no differences\n";
            }
            out.result({{"differences", differencesJson(changes)}});
        } else if (op.kind == Kind::Restore) {
            code = station.restore(op.file);
            if (code == kOk)
                out.result({{"file", op.file}, {"lines", station.restoredLines()}});
        } else {
            code = station.loadPoints(op.file);
            if (code == kOk)
                out.result({{"file", op.file}});
        }
        break;
    }
    return code;
}

// An operation's failure as told to the caller; differences found by a
// comparison are its result, not a failure.
bool failed(const Operation& op, int code) { return code != kOk && !(code == kFailed && op.comparesOnly()); }

int reportFailure(Station& station, const Output& out, int code)
{
    // A failed verification adds the lines that did not match, so a script learns which values are
    // wrong. The code is returned unchanged, as Output::error does.
    json details = json::object();
    if (code == kVerifyFailed && !station.verifyDifferences().empty())
        details["differences"] = differencesJson(station.verifyDifferences());
    return out.error(code, station.lastError(), details);
}

int usage(const Output& out, const std::string& problem)
{
    // The message goes to standard error with --json as well, and the JSON error is written to
    // standard output besides.
    std::cerr << "servotrim-cli: " << problem << "\nRun with --help for more information.\n";
    return out.error(kUsage, problem);
}

} // namespace

namespace {

// Runs the whole program and returns its exit code. The command line, or each line of a batch,
// becomes an Operation, and all of them are checked before the port opens. Then come prepare(),
// connect(), one execute() per operation and finish(). `ports` and the two-file diff leave before
// connect(). Flushing the output and ending by a signal are left to main.
int runCommandLine(int argc, char** argv)
{
    // The text conversions' diagnostic lines are the window tool's; here they would be noise.
    if (std::FILE* nowhere = openNullStream())
        setNarrowTextDiagnostics(nowhere);
    // Done before anything is read or written, since a batch may come in on std::cin and backup
    // data may go out on standard output.
    useUntranslatedStandardStreams();

    StationOptions options;
    // Progress is for a person watching; when standard error goes to a file or a pipe it is turned
    // off.
    options.progress = standardErrorIsTerminal();
    Output out;
    // Held as text because "auto" is accepted next to the numbers; it is converted and checked
    // after parsing.
    std::string baud = "38400";
    std::string simulate;
    std::string dataDir;
    double timeoutSeconds = 10;

    CLI::App app{kDescription, "servotrim-cli"};
    app.footer(kExitCodes);
    app.set_version_flag("--version", std::string("servotrim-cli ") + SERVOTRIM_VERSION);
    app.require_subcommand(1);
    // CLI11 copies these defaults into options and subcommands as they are created, so this has to
    // come before the first add_option. TakeLast lets a repeated option override an earlier one
    // instead of being an error, which helps when a script appends to a fixed command.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--port", options.port, "the serial port (default: the machine's first port)");
    app.add_option("--baud", baud, "38400 (default), 9600, 19200, 57600, 115200, 230400, or auto: each, fastest first");
    // The braces give the value for a bare --simulate, while --simulate=pulse replaces it. The
    // name is checked after parsing, and an empty string means that the option was not given.
    app.add_flag("--simulate{direct}", simulate,
                 "use the virtual TQ8 motor (--simulate=TYPE): pulse, io, direct (default), unknown or plus");
    app.add_option("--data-dir", dataDir,
                   "folder holding set/ (access codes); default: beside the program, else the "
                   "user's data folder");
    app.add_option("--trace", options.traceFile, "write every line sent and received to FILE (codes masked)");
    app.add_option("--timeout", timeoutSeconds, "the longest wait for the motor's answer, in seconds (default 10)")
        ->check(CLI::Range(0.1, 3600.0));
    app.add_flag("--json", out.asJson, "machine-readable output, errors as {\"error\":...,\"code\":N}");
    app.add_flag("--quiet,-q", out.quiet, "no progress and no notes on standard error, errors only");
    app.add_flag("--verbose,-v", options.verbose, "say which data folder, settings and access codes are used");

    app.add_subcommand("ports", "list the serial ports");
    app.add_subcommand("identify", "find the motor and show its identity, control type and rate");
    // One variable serves the FILE of several subcommands. That works because a single command
    // runs per call; `dryRun` and `words` are shared in the same way.
    std::string file;
    auto* backup = app.add_subcommand("backup", "save all motor data (parameters and points) to FILE");
    backup->add_option("FILE", file, "backup file, or - for standard output")->required();
    auto* restore = app.add_subcommand("restore", "send a backup FILE to the motor, save it there and compare "
                                                  "the motor with it (at most 198 lines, 398 for a TQ8Plus)");
    restore->add_option("FILE", file, "backup file, or - for standard input")->required();
    bool dryRun = false;
    restore->add_flag("--dry-run", dryRun, "show what the restore would change and send nothing");
    restore->add_flag("--force", options.force, "restore a file of another control type (K91)");
    auto* diff = app.add_subcommand("diff", "show what a restore of FILE would change in the motor; diff FILE_A "
                                            "FILE_B: two files, no port opened; diff --defaults: the motor against "
                                            "its type's default parameters");
    std::string diffFileA;
    std::string diffFileB;
    diff->add_option("FILE", diffFileA, "backup file, or - for standard input; with FILE_B: file a");
    diff->add_option("FILE_B", diffFileB, "a second file (b), compared with the first: no port is opened");
    // Receives the diff flags while parsing, because CLI11 needs variables to bind to before the
    // real Operation exists. They are copied over below.
    Operation diffOp;
    diff->add_flag("--defaults", diffOp.defaults, "compare the motor with its type's default parameter file");
    diff->add_flag("--names", diffOp.names, "name each parameter by its title, in the settings' language");
    diff->add_option("--save", diffOp.save, "write the motor's (or FILE_A's) differing lines to FILE for restore")
        ->type_name("FILE");
    std::vector<std::string> words;
    auto* get = app.add_subcommand("get", "read parameters: get K1 K22 ...; get --all: K1 to K99 with their titles");
    get->add_option("K", words, "K<n>, n from 1 to 99");
    bool getAll = false;
    bool getCsv = false;
    get->add_flag("--all", getAll, "every parameter, from one listing read: K1=4<TAB>title lines");
    get->add_flag("--csv", getCsv, "with --all: CSV with a header row item,title,value");
    auto* set = app.add_subcommand("set", "write parameters with one unlock, one save and one restart, each "
                                          "read back: set K1=2 K22=1 (or K1 2); -- before a value like -5");
    set->add_option("K=VALUE", words, "K<n>=VALUE");
    auto* points = app.add_subcommand("points", "the motor's point listing");
    points->require_subcommand(1);
    auto* pointsSave = points->add_subcommand("save", "save the point listing to FILE");
    pointsSave->add_option("FILE", file, "point file, or - for standard output")->required();
    auto* pointsLoad = points->add_subcommand("load", "send a point FILE to the motor and read page 0 back");
    pointsLoad->add_option("FILE", file, "point file, or - for standard input")->required();
    pointsLoad->add_flag("--dry-run", dryRun, "show what the load would change and send nothing");
    auto* pointsDiff = points->add_subcommand("diff", "show what loading a point FILE would change in the motor");
    pointsDiff->add_option("FILE", file, "point file, or - for standard input")->required();
    std::string batchFile = "-";
    bool keepGoing = false;
    auto* batch = app.add_subcommand("batch", "run the operations of FILE (one a line, as the commands above: "
                                              "get K3, backup a.txt, points save p.txt ...) on one connection");
    batch->add_option("FILE", batchFile, "the operations, or - (the default) for standard input");
    batch->add_flag("--keep-going", keepGoing, "run the operations after a failed one too");

    // After "--" every word is a value (K3 -5), whatever it looks like; CLI11
    // would hand such words to the top level, not to get or set.
    std::vector<std::string> trailing;
    // Parsing stops in front of "--". For "set K3 -- -5" argc is 5 and "--" is at index 3, so
    // CLI11 sees three arguments and `trailing` holds "-5". Joined again below, the words are K3
    // and -5, which readValues takes as one pair.
    int parsedArgs = argc;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            trailing.assign(argv + i + 1, argv + argc);
            parsedArgs = i;
            break;
        }
    }
    // Help and version requests are exceptions derived from ParseError, so their handlers must
    // stand before the general one, or asking for help would be reported as a usage error.
    try {
        app.parse(parsedArgs, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Parsing broke off, so the flag may not have been stored yet. The raw arguments are
        // searched instead, so that a script asking for JSON gets this error as JSON too.
        out.asJson = std::find_if(argv + 1, argv + argc, [](const char* a) { return std::string(a) == "--json"; }) !=
                     argv + argc;
        return usage(out, parseProblem(e, app, argc, argv));
    }
    options.quiet = out.quiet;
    // The range check on the option keeps this between 100 and 3600000 milliseconds, well inside
    // an int.
    options.timeoutMs = static_cast<int>(timeoutSeconds * 1000);
    if (!simulate.empty()) {
        if (!VirtualMotor::isKnownType(simulate))
            return usage(out, "unknown motor type '" + simulate + "'");
        options.simulate = simulate;
    }
    if (!dataDir.empty())
        options.dataDir = dataDir;
    if (baud == "auto") {
        // Zero stands for trying the rates in turn. It is tested again after connecting, to tell
        // the user which rate was found.
        options.baud = 0;
    } else {
        const auto rate = integer(baud);
        if (!rate || std::find(kBaudTable.begin(), kBaudTable.end(), *rate) == kBaudTable.end())
            return usage(out, "unsupported baud rate '" + baud + "'");
        options.baud = *rate;
    }

    // Other commands would ignore these words, so they are refused instead of silently dropped.
    if (!trailing.empty() && !get->parsed() && !set->parsed())
        return usage(out, "only get and set take words after --");
    // Added at the end, so a name given before "--" is followed directly by its value.
    words.insert(words.end(), trailing.begin(), trailing.end());

    // The operations to run on one connection: the command, or a batch's lines.
    using Kind = Operation::Kind;
    std::vector<Operation> operations;
    if (batch->parsed()) {
        std::string text;
        if (batchFile == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), {});
        } else {
            std::ifstream in(pathFromUtf8(batchFile), std::ios::binary);
            if (!in) {
                // Written here because Output::error prints nothing in text mode.
                std::cerr << "servotrim-cli: cannot read '" << batchFile << "'\n";
                return out.error(kFileError, "cannot read '" + batchFile + "'");
            }
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const auto lines = listing::fileLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto lineWords = splitWords(lines[i]);
            if (lineWords && (lineWords->empty() || lineWords->front().starts_with("#")))
                continue; // a blank line or a comment
            Operation op;
            // The whole batch is parsed before the first operation runs. A mistake in the last
            // line therefore stops the run before the motor is touched, and the message counts
            // lines from 1.
            const auto problem =
                lineWords ? parseOperation(*lineWords, op) : std::optional<std::string>("unclosed quote");
            if (problem)
                return usage(out, "batch line " + std::to_string(i + 1) + ": " + *problem);
            operations.push_back(std::move(op));
        }
        if (operations.empty())
            return usage(out, "the batch holds no operation");
    } else {
        Operation op;
        op.file = file;
        op.dryRun = dryRun;
        op.force = options.force;
        std::optional<std::string> problem;
        if (app.got_subcommand("identify")) {
            op.kind = Kind::Identify;
        } else if (backup->parsed()) {
            op.kind = Kind::Backup;
        } else if (restore->parsed()) {
            op.kind = Kind::Restore;
        } else if (diff->parsed()) {
            op.kind = Kind::Diff;
            op.defaults = diffOp.defaults;
            op.names = diffOp.names;
            op.save = diffOp.save;
            std::vector<std::string> files;
            // The parser leaves a file that was not given as an empty string. Dropping those gives
            // readDiff the true number of files, the same input it gets from a batch line.
            for (const auto* given : {&diffFileA, &diffFileB}) {
                if (!given->empty())
                    files.push_back(*given);
            }
            problem = readDiff(files, op);
        } else if (get->parsed()) {
            op.kind = Kind::Get;
            op.all = getAll;
            op.csv = getCsv;
            problem = readGet(words, op);
        } else if (set->parsed()) {
            op.kind = Kind::Set;
            problem = readValues(words, op.values);
        } else if (pointsSave->parsed()) {
            op.kind = Kind::PointsSave;
        } else if (pointsLoad->parsed()) {
            op.kind = Kind::PointsLoad;
        } else if (pointsDiff->parsed()) {
            op.kind = Kind::PointsDiff;
        }
        if (problem)
            return usage(out, *problem);
        // `ports` leaves the list empty. Code that uses operations.front() must therefore come
        // after the branch for ports has returned.
        if (!app.got_subcommand("ports"))
            operations.push_back(std::move(op));
    }
    // Checked on the finished list, so it also covers a `get --all --csv` inside a batch run with
    // --json.
    if (out.asJson && std::any_of(operations.begin(), operations.end(), [](const Operation& op) { return op.csv; }))
        return usage(out, "--csv and --json: choose one");
    // Two files are compared without the motor: no port, no virtual motor.
    const bool noPort = operations.size() == 1 && operations.front().opensNoPort();
    if (noPort)
        options.simulate.reset();

    // Installed before the Station exists, so a signal during the set-up or the search for the
    // motor is recorded and handled in order instead of ending the process at once.
    catchStopRequests(handleStopSignal);
    Station station(options, std::cerr);
    if (const int code = station.prepare(); code != kOk)
        return out.error(code, station.lastError());

    if (app.got_subcommand("ports")) {
        const auto ports = station.ports();
        // No value means that the listing itself failed, which is code 1. An empty list is a valid
        // answer: the JSON is still written as [], and the exit code says that there is no port.
        if (!ports) {
            std::cerr << "servotrim-cli: the serial ports cannot be listed\n";
            return out.error(kFailed, "the serial ports cannot be listed");
        }
        json list = json::array();
        for (const auto& p : *ports) {
            list.push_back({{"path", p.path},
                            {"device", p.device.empty() ? p.path : p.device},
                            {"description", p.description},
                            {"usbId", orNull(p.usbId)},
                            {"serialNumber", orNull(p.serialNumber)},
                            {"manufacturer", orNull(p.manufacturer)}});
            if (!out.asJson)
                std::cout << portLine(p) << '\n';
        }
        out.result(list);
        return ports->empty() ? kNoPort : kOk;
    }

    // What the operations read or write is checked before the port opens;
    // a file an earlier operation of the batch writes is checked when read.
    std::vector<std::string> written;
    for (auto& op : operations) {
        const bool writes = op.kind == Kind::Backup || op.kind == Kind::PointsSave;
        int code = kOk;
        // In a batch "backup a.txt" then "diff a.txt" the file need not exist yet, so its input
        // check is skipped. The names are compared as text: another spelling of the same path is
        // not recognised and is checked at once.
        if (writes || std::find(written.begin(), written.end(), op.file) == written.end()) {
            code = checkFiles(station, op);
        } else if (!op.save.empty()) {
            // The input is left for later, but the file the differences go to can be tried now.
            code = station.checkTarget(op.save);
        }
        if (code != kOk)
            return out.error(code, station.lastError());
        if (writes)
            written.push_back(op.file);
        if (!op.save.empty())
            written.push_back(op.save);
    }

    if (noPort) {
        // This path has no connection, so there is nothing to finish. A result of differences
        // returns its code without an error report.
        const Operation& op = operations.front();
        const int code = execute(station, op, out);
        return failed(op, code) ? reportFailure(station, out, code) : code;
    }

    if (const int code = station.connect(); code != kOk) {
        // A time-out or a signal may come after the unlock: undo it.
        station.finish(false);
        // The stop request comes first: a connect() cut short by a signal ends with the signal's
        // code and not as a motor that did not answer.
        if (stopSignal().load() != 0)
            return Station::signalExitCode();
        return out.error(code, station.lastError());
    }
    // Said when the rate was searched for. identify is left out because its own result shows the
    // rate.
    if (options.baud == 0 && !out.quiet && operations.front().kind != Kind::Identify)
        std::cerr << "servotrim-cli: motor found at " << station.baud() << " baud\n";

    int firstFailure = kOk;
    bool differences = false;
    bool changedMotor = false;
    bool interruptedRestore = false;
    for (const auto& op : operations) {
        // Noted before the operation runs, so one that fails halfway still counts as having
        // changed the motor when finish() decides about saving.
        changedMotor = changedMotor || op.changesMotor();
        const int code = execute(station, op, out);
        // Looked at before the result, so an operation stopped on request is not also reported as
        // a failure. The rest of the batch is dropped, even with --keep-going.
        if (stopSignal().load() != 0) {
            interruptedRestore = op.kind == Kind::Restore;
            break;
        }
        if (!failed(op, code)) {
            // failed() was false, so kFailed can mean only that a comparison found differences.
            // The batch goes on, and the fact is kept for the exit code.
            differences = differences || code == kFailed;
            continue;
        }
        const int reported = reportFailure(station, out, code);
        // Every failure is reported, but the first one sets the exit code, since later ones may be
        // its consequences.
        if (firstFailure == kOk)
            firstFailure = reported;
        if (!keepGoing)
            break;
    }

    // An interrupted restore saves nothing, so its exit saves nothing either;
    // a set saved already, so its exit saves the echo option back.
    station.finish(changedMotor && !interruptedRestore);
    // The exit code is chosen by rank: a signal, then the first failure, then differences, then
    // success. A batch with both a failure and differences therefore returns the failure's code.
    if (stopSignal().load() != 0)
        return Station::signalExitCode();
    if (firstFailure != kOk)
        return firstFailure;
    return differences ? kFailed : kOk;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // The strings own the text that `pointers` refers to, so this vector must stay alive and
        // unchanged until runCommandLine returns.
        std::vector<std::string> arguments = programArguments(argc, argv);
        std::vector<char*> pointers;
        pointers.reserve(arguments.size() + 1);
        for (auto& argument : arguments)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr); // as argv ends
        int code = runCommandLine(static_cast<int>(arguments.size()), pointers.data());
        // A result that never reached standard output is no success.
        std::cout.flush();
        // The three tests run in order, because an error may show up only when buffered data is
        // written or the stream is closed, on a full disk for example. Standard output is closed
        // after this, so nothing may be printed to it any more.
        if (!std::cout.good() || std::fflush(stdout) != 0 || std::fclose(stdout) != 0) {
            std::cerr << "servotrim-cli: standard output cannot be written: " << std::strerror(errno) << '\n';
            // Only success and the general code 1 are replaced. A more precise code, such as no
            // port or a failed verification, says more about what went wrong and is kept.
            if (code == kOk || code == kFailed)
                code = kFileError;
        }
        // Stopped by a signal: end by it, so a shell loop over motors stops too.
        if (const int signal = stopSignal().load(); signal != 0)
            endBySignal(signal);
        return code;
    } catch (const std::exception& e) {
        // Last stop for exceptions from any step, so the user gets a message and exit code 1
        // instead of an abort.
        std::cerr << "servotrim-cli: " << e.what() << '\n';
        return kFailed;
    }
}
