// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialPort.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace servotrim {

// The machine's serial ports as the kernel lists them under sysfs, without
// Qt: USB, ACM and on-board ports that have a device behind them, each with
// the product name where one is known. nullopt when sysfs cannot be read.
std::optional<std::vector<PortEntry>> scanSerialPorts(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                                                      const std::filesystem::path& dev = "/dev");

} // namespace servotrim
