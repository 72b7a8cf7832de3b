// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdio>

namespace servotrim::cli {

// Whether standard error shows on a terminal (then progress lines are wanted).
bool standardErrorIsTerminal();

// Hands every request to stop to onStop with its signal number: SIGINT,
// SIGTERM and SIGHUP; on Windows Ctrl-C (SIGINT), Ctrl-Break, log-off and
// shut-down (SIGTERM) and the console window closing (1, as a hang-up).
void catchStopRequests(void (*onStop)(int signal));

// Ends the process by the signal that asked it to stop, with the signal's
// default action, so a shell loop over several motors stops as users expect.
// On Windows, returns (the exit code is 128 + the signal there).
void endBySignal(int signal);

// Standard input and output carry files byte for byte ("backup -"): Windows
// would otherwise turn each LF into CR LF, and stop reading at Ctrl-Z.
void useUntranslatedStandardStreams();

// A stream that swallows everything; nullptr when there is none.
std::FILE* openNullStream();

} // namespace servotrim::cli
