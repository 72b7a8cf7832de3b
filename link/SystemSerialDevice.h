// SPDX-License-Identifier: Apache-2.0
#pragma once

// The serial device of the system the program runs on.

#ifdef _WIN32
#include "link/WinSerialDevice.h"
namespace servotrim {
using SystemSerialDevice = WinSerialDevice;
} // namespace servotrim
#else
#include "link/PosixSerialDevice.h"
namespace servotrim {
using SystemSerialDevice = PosixSerialDevice;
} // namespace servotrim
#endif
