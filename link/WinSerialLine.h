// SPDX-License-Identifier: Apache-2.0
#pragma once

// The line settings of WinSerialDevice, apart so tests can check them.

#include <cstddef>
#include <string>
#include <windows.h>

namespace servotrim {

// 8 data bits, 1 stop bit, no parity, binary, no hardware or software flow
// control, at baud when it is a rate of the baud table (else the rate the
// device had); DTR and RTS on, as a POSIX open leaves them.
void configureLine(DCB& line, int baud);

// Reads that return with what arrived within timeoutMs (earlier when the
// buffer is full; at once for 0); writes without a time-out of the driver's own.
COMMTIMEOUTS readTimeouts(int timeoutMs);

// How long bytes take on the line at baud (10 bits each), rounded up.
int transmissionMs(std::size_t bytes, unsigned long baud);

// The system's text for a Windows error code, as UTF-8.
std::string windowsErrorText(DWORD error);

} // namespace servotrim
