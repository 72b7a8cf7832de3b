// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialPort.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace servotrim {

#ifdef _WIN32
// The machine's COM ports, without Qt: those Plug and Play knows with their
// friendly names ("USB Serial Port (COM3)"), and every other port a serial
// driver registered, by COM number. nullopt when neither list can be read.
std::optional<std::vector<PortEntry>> scanSerialPorts();
#else
// The machine's serial ports as the kernel lists them under sysfs, without
// Qt: USB, ACM and on-board ports that have a device behind them, each with
// the product name where one is known. nullopt when sysfs cannot be read.
std::optional<std::vector<PortEntry>> scanSerialPorts(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                                                      const std::filesystem::path& dev = "/dev");
#endif

} // namespace servotrim
