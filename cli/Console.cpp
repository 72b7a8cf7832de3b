// SPDX-License-Identifier: Apache-2.0
#include "cli/Console.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace servotrim::cli {

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void catchStopRequests(void (*onStop)(int signal))
{
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void useUntranslatedStandardStreams() {}

std::FILE* openNullStream() { return std::fopen("/dev/null", "w"); }

} // namespace servotrim::cli
