#include "cli/Station.h"
#include "link/NarrowText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace servotrim;
using namespace servotrim::cli;

namespace {

const char* const kHelp = R"(Usage: servotrim-cli [options] COMMAND [ARGS]

Automation for TQ8 servo motors on a serial line, with the same exchanges as
the servotrim tool.

Commands:
  ports                 list the serial ports
  identify              find the motor and show its identity and control type
  backup FILE           save all motor data (parameters and points) to FILE
  restore FILE          send a backup FILE to the motor and save it there
  get K<n>              read parameter n
  set K<n> VALUE        write parameter n, save, read it back and restart the
                        motor, as the Parameter tab's Apply does
  points save FILE      save the motor's point listing to FILE
  points load FILE      send a point FILE to the motor and read page 0 back

Options:
  --port PATH           the serial port (default: the machine's first port)
  --baud N              38400 (default), 9600, 19200, 57600, 115200 or 230400
  --simulate[=TYPE]     use the virtual TQ8 motor: pulse, io, direct (default),
                        unknown or plus
  --data-dir DIR        folder holding set/ (access codes); default as for servotrim
  --trace FILE          write every line sent and received to FILE (codes masked)
  --json                machine-readable output for ports, identify and get
  --help                show this text

Exit codes: 0 done, 1 failed, 2 usage, 3 no port or it cannot be opened,
4 no motor answered, 5 the motor stopped answering, 6 verify failed,
7 file error, 8 the port was lost.
)";

std::string json(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

int usage(const std::string& problem)
{
    std::cerr << "servotrim-cli: " << problem << "\n" << kHelp;
    return kUsage;
}

int listPorts(Station& station, bool asJson)
{
    const auto ports = station.ports();
    if (!ports) {
        std::cerr << "servotrim-cli: the serial ports cannot be listed\n";
        return kFailed;
    }
    if (asJson) {
        std::cout << '[';
        for (std::size_t i = 0; i < ports->size(); ++i) {
            const auto& p = (*ports)[i];
            std::cout << (i ? "," : "") << "{\"path\":" << json(p.path) << ",\"description\":" << json(p.description)
                      << '}';
        }
        std::cout << "]\n";
    } else {
        for (const auto& p : *ports)
            std::cout << p.path << (p.description.empty() ? "" : "\t" + p.description) << '\n';
    }
    return ports->empty() ? kNoPort : kOk;
}

void showIdentity(Station& station, bool asJson)
{
    const auto& c = station.identity();
    const int type = station.context().state.motorType;
    if (asJson) {
        std::cout << "{\"id\":" << json(c.idText) << ",\"serial\":" << json(c.serialText)
                  << ",\"firmware\":" << json(c.firmwareText) << ",\"type\":" << json(c.typeText)
                  << ",\"motorType\":" << type << "}\n";
    } else {
        std::cout << "ID:       " << c.idText << "\nSerial:   " << c.serialText << "\nFirmware: " << c.firmwareText
                  << "\nType:     " << c.typeText << '\n';
    }
}

// "K20" or "20" -> 20; 0 when it is not a parameter number.
int parameterNumber(std::string text)
{
    if (!text.empty() && (text[0] == 'K' || text[0] == 'k'))
        text.erase(0, 1);
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return 0;
    const int n = std::stoi(text);
    return n >= 1 && n <= 99 ? n : 0;
}

int run(Station& station, const std::string& command, const std::vector<std::string>& words, int parameter, bool asJson)
{
    if (command == "identify") {
        showIdentity(station, asJson);
        return kOk;
    }
    if (command == "backup")
        return station.backup(words[1]);
    if (command == "restore")
        return station.restore(words[1]);
    if (command == "get") {
        std::string value;
        const int code = station.getParameter(parameter, value);
        if (code == kOk) {
            if (asJson) {
                std::cout << "{\"parameter\":" << parameter << ",\"value\":" << json(value) << "}\n";
            } else {
                std::cout << value << '\n';
            }
        }
        return code;
    }
    if (command == "set") {
        const int code = station.setParameter(parameter, words[2]);
        if (code == kVerifyFailed)
            std::cerr << "servotrim-cli: K" << parameter << " reads back differently; the motor was not restarted\n";
        return code;
    }
    return words[1] == "save" ? station.savePoints(words[2]) : station.loadPoints(words[2]);
}

} // namespace

int main(int argc, char** argv)
{
    setNarrowTextDiagnostics(stderr);
    StationOptions options;
    options.progress = ::isatty(STDERR_FILENO) == 1;
    bool asJson = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            if (arg == name && i + 1 < argc)
                return std::string(argv[++i]);
            if (arg.rfind(name + "=", 0) == 0)
                return arg.substr(name.size() + 1);
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return kOk;
        }
        if (arg == "--json") {
            asJson = true;
        } else if (arg == "--simulate") {
            options.simulate = "direct";
        } else if (arg.rfind("--simulate=", 0) == 0) {
            options.simulate = arg.substr(11);
            if (!VirtualMotor::isKnownType(*options.simulate))
                return usage("unknown motor type '" + *options.simulate + "'");
        } else if (auto port = value("--port")) {
            options.port = *port;
        } else if (auto baud = value("--baud")) {
            try {
                options.baud = std::stoi(*baud);
            } catch (const std::exception&) {
                options.baud = 0;
            }
            if (std::find(kBaudTable.begin(), kBaudTable.end(), options.baud) == kBaudTable.end())
                return usage("unsupported baud rate '" + *baud + "'");
        } else if (auto dir = value("--data-dir")) {
            options.dataDir = *dir;
        } else if (auto trace = value("--trace")) {
            options.traceFile = *trace;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage("unknown option '" + arg + "'");
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty())
        return usage("no command given");

    const std::string command = words[0];
    const auto wantArgs = [&](std::size_t n) { return words.size() == n + 1; };
    if ((command == "ports" || command == "identify") && !wantArgs(0))
        return usage(command + " takes no arguments");
    if ((command == "backup" || command == "restore") && !wantArgs(1))
        return usage(command + " needs a FILE");
    int parameter = 0;
    if (command == "get" || command == "set") {
        if (!wantArgs(command == "get" ? 1 : 2))
            return usage(command == "get" ? "get needs K<n>" : "set needs K<n> and a VALUE");
        parameter = parameterNumber(words[1]);
        if (parameter == 0)
            return usage("'" + words[1] + "' is not a parameter (K1 to K99)");
    }
    if (command == "points" && (!wantArgs(2) || (words[1] != "save" && words[1] != "load")))
        return usage("points needs save FILE or load FILE");
    if (command != "ports" && command != "identify" && command != "backup" && command != "restore" &&
        command != "get" && command != "set" && command != "points")
        return usage("unknown command '" + command + "'");

    Station station(options, std::cerr);
    if (const int code = station.prepare(); code != kOk)
        return code;
    if (command == "ports")
        return listPorts(station, asJson);

    if (const int code = station.connect(); code != kOk) {
        std::cerr << "servotrim-cli: " << (code == kNoMotor ? "no TQ8 motor answered" : "no serial port to open")
                  << '\n';
        return code;
    }
    const int code = run(station, command, words, parameter, asJson);
    station.finish();
    return code;
}
