// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialPort.h"

#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The number of a Windows port name ("COM3", "com12", "\\.\COM7"); 0 when
// the name is not COM followed by 1 to 255.
int comPortNumber(std::string_view name);

// What to open for a port the operator named: "COM12" becomes "\\.\COM12",
// which every COM number needs (plain names reach COM1 to COM9 only); any
// other path stays as given.
std::string comDevicePath(std::string_view name);

// The ports as listed: by COM number, each port once (with its description
// where any of its entries has one); entries that are no COM port are dropped.
std::vector<PortEntry> orderComPorts(std::vector<PortEntry> found);

} // namespace servotrim
