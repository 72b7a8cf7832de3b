// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialPort.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace servotrim {

// The machine's serial ports, without Qt, in the one order both programs
// show them. nullopt when the system cannot be asked.
#ifdef _WIN32
// Those Plug and Play knows with their friendly names ("USB Serial Port
// (COM3)"), and every other port a serial driver registered, by COM number.
std::optional<std::vector<PortEntry>> scanSerialPorts();
#else
// Through libserialport: USB, ACM and on-board ports with hardware behind them.
std::optional<std::vector<PortEntry>> scanSerialPorts();

// Puts what the system tells of each port (path holding the kernel's name)
// in order, by the kernel's names with their numbers compared as numbers,
// and names each port by its stable link in byIdFolder where it has one,
// so the same adapter is found again after it is plugged elsewhere.
std::vector<PortEntry> namePorts(std::vector<PortEntry> ports,
                                 const std::filesystem::path& byIdFolder = "/dev/serial/by-id");
#endif

} // namespace servotrim
