// SPDX-License-Identifier: Apache-2.0
#include "link/PortScan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <libserialport.h>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace servotrim {

namespace fs = std::filesystem;

namespace {

// Lists the serial ports through libserialport, then orders and names them. scanSerialPorts()
// fills an entry per port with its kernel path, and namePorts() sorts the entries and replaces a
// path by the by-id link that resolves to the same device. The kernel's name then moves to the
// device field, where kernelName() looks first, so it stays available after the renaming.
std::string text(const char* value) { return value != nullptr ? std::string(value) : std::string(); }

// "ttyUSB10" sorts after "ttyUSB2": the name, then its trailing number.
std::tuple<std::string_view, std::size_t, std::string_view> sortKey(std::string_view name)
{
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0)
        --digits;
    std::string_view number = name.substr(digits);
    // Leading zeros would distort the length compared below; a lone "0" stays.
    while (number.size() > 1 && number.front() == '0')
        number.remove_prefix(1);
    // Length is compared before the digits, so "10" follows "2" without a conversion that could
    // overflow on a long number.
    return {name.substr(0, digits), number.size(), number};
}

std::string kernelName(const PortEntry& port) { return port.device.empty() ? port.path : port.device; }

// The kernel's name of each port a stable link names; the first link in
// name order wins when there are several.
std::map<std::string, fs::path> stableNames(const fs::path& byIdFolder)
{
    std::map<std::string, fs::path> names;
    std::error_code ec;
    // With the error code a missing folder does not throw; the map stays empty and the ports keep
    // their kernel paths.
    fs::directory_iterator it(byIdFolder, ec);
    if (ec)
        return names;
    for (const auto& entry : it) {
        if (!entry.is_symlink(ec))
            continue;
        // Resolves the link to the real device path, the form namePorts() looks up; a dangling
        // link fails here and is skipped.
        const fs::path target = fs::canonical(entry.path(), ec);
        if (ec)
            continue;
        auto [where, added] = names.emplace(target.string(), entry.path());
        if (!added && entry.path() < where->second)
            where->second = entry.path();
    }
    return names;
}

} // namespace

std::vector<PortEntry> namePorts(std::vector<PortEntry> ports, const fs::path& byIdFolder)
{
    std::stable_sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) {
        // The keys are views into the strings kernelName() returns, which live only until this
        // expression ends, so a key must not be kept longer.
        return sortKey(kernelName(a)) < sortKey(kernelName(b));
    });
    const auto stable = stableNames(byIdFolder);
    for (auto& port : ports) {
        std::error_code ec;
        const fs::path real = fs::canonical(kernelName(port), ec);
        // A path that cannot be resolved is looked up as it stands.
        const auto found = stable.find(ec ? kernelName(port) : real.string());
        if (found == stable.end())
            continue;
        // Must come before the path is replaced, since kernelName() falls back to the path while
        // device is empty.
        port.device = kernelName(port);
        port.path = found->second.string();
    }
    return ports;
}

std::optional<std::vector<PortEntry>> scanSerialPorts()
{
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK)
        return std::nullopt;
    std::vector<PortEntry> ports;
    for (sp_port** it = list; *it != nullptr; ++it) {
        const sp_port* port = *it;
        PortEntry entry;
        entry.path = text(sp_get_port_name(port));
        // Searching backwards from position 0 tests the first character only, so "ttyS0" gains the
        // folder and an absolute path stays as it is.
        if (entry.path.rfind('/', 0) != 0)
            entry.path = "/dev/" + entry.path;
        entry.description = text(sp_get_port_description(port));
        // An on-board port describes itself by its own name.
        if (entry.description == fs::path(entry.path).filename().string())
            entry.description.clear();
        if (sp_get_port_transport(port) == SP_TRANSPORT_USB) {
            int vendor = 0;
            int product = 0;
            if (sp_get_port_usb_vid_pid(port, &vendor, &product) == SP_OK) {
                char id[16];
                // The masks hold each id to four hex digits, so the text needs 10 of the 16 bytes,
                // terminator included.
                std::snprintf(id, sizeof id, "%04x:%04x", vendor & 0xffff, product & 0xffff);
                entry.usbId = id;
            }
            entry.serialNumber = text(sp_get_port_usb_serial(port));
            entry.manufacturer = text(sp_get_port_usb_manufacturer(port));
        }
        ports.push_back(std::move(entry));
    }
    // The entries hold their own copies of the texts, so the library's list can go now.
    sp_free_port_list(list);
    return namePorts(std::move(ports));
}

} // namespace servotrim
