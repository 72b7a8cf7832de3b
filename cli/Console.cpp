// SPDX-License-Identifier: Apache-2.0
#include "cli/Console.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace servotrim::cli {

// Wraps the POSIX calls for terminal detection, stop signals and a null stream.
// catchStopRequests() installs one handler for the three signals; endBySignal() puts the default
// action back and raises the signal again.
bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void catchStopRequests(void (*onStop)(int signal))
{
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void endBySignal(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // A signal is blocked while its own handler runs; raise() would then only leave it pending.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
}

void useUntranslatedStandardStreams() {}

std::FILE* openNullStream() { return std::fopen("/dev/null", "w"); }

} // namespace servotrim::cli
