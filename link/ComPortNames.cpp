// SPDX-License-Identifier: Apache-2.0
#include "link/ComPortNames.h"

#include <algorithm>
#include <cctype>

namespace servotrim {

namespace {

// Turns Windows port names into numbers and back, and treats the number as the port's identity.
// comPortNumber() does the parsing, and its 0 for anything that is no COM port steers both
// comDevicePath() and orderComPorts(). Names that differ only in case or device prefix therefore
// count as one port.
constexpr std::string_view kDevicePrefix = "\\\\.\\";

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

} // namespace

int comPortNumber(std::string_view name)
{
    if (startsWithNoCase(name, kDevicePrefix))
        name.remove_prefix(kDevicePrefix.size());
    if (!startsWithNoCase(name, "COM"))
        return 0;
    name.remove_prefix(3);
    // Three digits at most keep the sum below from overflowing; refusing a leading zero turns away
    // "COM0" and "COM07".
    if (name.empty() || name.size() > 3 || name.front() == '0')
        return 0;
    int number = 0;
    for (const char c : name) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            return 0;
        number = number * 10 + (c - '0');
    }
    return number <= 255 ? number : 0;
}

std::string comDevicePath(std::string_view name)
{
    // A name that already has the prefix must not get it twice.
    if (comPortNumber(name) == 0 || startsWithNoCase(name, kDevicePrefix))
        return std::string(name);
    return std::string(kDevicePrefix) + "COM" + std::to_string(comPortNumber(name));
}

std::vector<PortEntry> orderComPorts(std::vector<PortEntry> found)
{
    std::vector<PortEntry> ports;
    for (auto& entry : found) {
        const int number = comPortNumber(entry.path);
        if (number == 0)
            continue;
        const auto same = std::find_if(ports.begin(), ports.end(),
                                       [number](const PortEntry& p) { return comPortNumber(p.path) == number; });
        if (same == ports.end()) {
            // The first entry for a number fixes the listed name, so "com3" is listed as "COM3"; a
            // later duplicate can only fill in a missing description.
            ports.push_back({"COM" + std::to_string(number), std::move(entry.description)});
        } else if (same->description.empty()) {
            same->description = std::move(entry.description);
        }
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortEntry& a, const PortEntry& b) { return comPortNumber(a.path) < comPortNumber(b.path); });
    return ports;
}

} // namespace servotrim
