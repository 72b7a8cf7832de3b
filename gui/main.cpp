// SPDX-License-Identifier: Apache-2.0
#include "gui/Application.h"
#include "sim/VirtualMotor.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kUsage = R"(Usage: servotrim [options]

Configuration and test tool for TQ8 integrated servo motors on a serial line.

Options:
  --port PATH          list this serial port first (repeatable), e.g. /dev/ttyUSB0
  --simulate[=TYPE]    start the virtual TQ8 motor and connect to it;
                       TYPE is pulse, io, direct (default), unknown or plus
  --data-dir DIR       folder holding set/ and Parameter/ (default: the working
                       folder when it holds set/, else ~/.local/share/servotrim,
                       seeded from the installed defaults on first start)
  --trace FILE         write every line sent and received, with a time stamp, to FILE
                       (write-access codes are masked)
  --help               show this text
  --version            show the version
)";

} // namespace

int main(int argc, char** argv)
{
    servotrim::Application::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("servotrim 1.0.0 (SoftVersion :  Ver1.00)");
            return 0;
        }
        if (arg == "--port" && i + 1 < argc) {
            options.ports.emplace_back(argv[++i]);
        } else if (arg.rfind("--port=", 0) == 0) {
            options.ports.push_back(arg.substr(7));
        } else if (arg == "--simulate") {
            options.simulate = "direct";
        } else if (arg.rfind("--simulate=", 0) == 0) {
            options.simulate = arg.substr(11);
            if (!servotrim::VirtualMotor::isKnownType(*options.simulate)) {
                std::fprintf(stderr, "servotrim: unknown motor type '%s'\n%s", options.simulate->c_str(), kUsage);
                return 2;
            }
        } else if (arg == "--trace" && i + 1 < argc) {
            options.traceFile = argv[++i];
        } else if (arg.rfind("--trace=", 0) == 0) {
            options.traceFile = arg.substr(8);
        } else if (arg == "--data-dir" && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (arg.rfind("--data-dir=", 0) == 0) {
            options.dataDir = arg.substr(11);
        } else if (std::strncmp(argv[i], "-", 1) == 0 && arg.rfind("-platform", 0) != 0) {
            std::fprintf(stderr, "servotrim: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("servotrim"));
    servotrim::Application application(options);
    if (const auto code = application.start()) {
        application.showPendingDialogs(); // the reason, before the program ends
        return *code;
    }
    return QApplication::exec();
}
