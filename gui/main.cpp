// SPDX-License-Identifier: Apache-2.0
#include "gui/Application.h"
#include "gui/VersionDialog.h"
#include "link/base/ProcessEnvironment.h"
#include "sim/VirtualMotor.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads the command line, then starts the Qt application and runs it until its exit code comes.
// Options are read before QApplication exists, so help, version and wrong options end the program
// without a display. Exit code 0 follows help and version, and 2 a wrong option or motor type.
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
    const std::vector<std::string> args = servotrim::programArguments(argc, argv);
    const auto count = static_cast<int>(args.size());
    for (int i = 1; i < count; ++i) {
        const std::string& arg = args[static_cast<std::size_t>(i)];
        // Moves i on to the value, so the test i + 1 < count has to come first. With --port at 1,
        // it returns argument 2 and the loop goes on at 3. An option that ends the line without
        // its value falls through to the unknown option branch.
        const auto next = [&] { return args[static_cast<std::size_t>(++i)]; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("servotrim %s (%s)\n", SERVOTRIM_VERSION, servotrim::VersionDialog::kSoftVersion);
            return 0;
        }
        if (arg == "--port" && i + 1 < count) {
            options.ports.push_back(next());
        } else if (arg.rfind("--port=", 0) == 0) {
            // 7 is the length of "--port="; the other substr() calls skip their own prefixes
            // likewise.
            options.ports.push_back(arg.substr(7));
        } else if (arg == "--simulate") {
            options.simulate = "direct";
        } else if (arg.rfind("--simulate=", 0) == 0) {
            options.simulate = arg.substr(11);
            if (!servotrim::VirtualMotor::isKnownType(*options.simulate)) {
                std::fprintf(stderr, "servotrim: unknown motor type '%s'\n%s", options.simulate->c_str(), kUsage);
                return 2;
            }
        } else if (arg == "--trace" && i + 1 < count) {
            options.traceFile = next();
        } else if (arg.rfind("--trace=", 0) == 0) {
            options.traceFile = arg.substr(8);
        } else if (arg == "--data-dir" && i + 1 < count) {
            options.dataDir = next();
        } else if (arg.rfind("--data-dir=", 0) == 0) {
            // -platform is let through below for QApplication. Its value, which has no leading
            // dash, matches no branch and is passed over.
            options.dataDir = arg.substr(11);
        } else if (arg.rfind('-', 0) == 0 && arg.rfind("-platform", 0) != 0) {
            std::fprintf(stderr, "servotrim: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("servotrim"));
    servotrim::Application application(options);
    application.setOnEnd([](int code) { QCoreApplication::exit(code); });
    // QCoreApplication::exit() has no effect before exec() runs, so a start that must end the
    // program hands its code back here.
    if (const auto code = application.start()) {
        application.showPendingDialogs(); // the reason, before the program ends
        return *code;
    }
    return QApplication::exec();
}
