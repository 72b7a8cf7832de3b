// SPDX-License-Identifier: Apache-2.0
#include "cli/Console.h"

#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace servotrim::cli {

namespace {

// Windows has no SIGHUP; a closed console window is the same loss of the terminal.
constexpr int kHangUp = 1;

void (*stopHandler)(int) = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (stopHandler == nullptr)
        return FALSE;
    switch (event) {
    case CTRL_C_EVENT: stopHandler(SIGINT); return TRUE;
    case CTRL_BREAK_EVENT: stopHandler(SIGTERM); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        stopHandler(event == CTRL_CLOSE_EVENT ? kHangUp : SIGTERM);
        // The process ends when this returns: give the main thread the time
        // to leave the motor locked (the system allows about five seconds).
        ::Sleep(5000);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

bool standardErrorIsTerminal()
{
    // A console answers for its mode; a pipe, a file or NUL does not.
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void catchStopRequests(void (*onStop)(int signal))
{
    stopHandler = onStop;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void endBySignal(int) {}

void useUntranslatedStandardStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::FILE* openNullStream() { return std::fopen("NUL", "w"); }

} // namespace servotrim::cli
