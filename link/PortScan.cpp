// SPDX-License-Identifier: Apache-2.0
#include "link/PortScan.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <linux/serial.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace servotrim {

namespace fs = std::filesystem;

namespace {

std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A USB adapter names its product a level or two above the tty's device.
std::string productName(const fs::path& device)
{
    for (const char* up : {"../product", "../../product", "product"}) {
        std::string name = firstLine(device / up);
        if (!name.empty())
            return name;
    }
    return {};
}

// On-board UARTs are listed whether or not hardware answers; keep those the
// driver knows a port type for. One that cannot be asked is kept.
bool onBoardPortPresent(const fs::path& node)
{
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true;
    serial_struct info{};
    const bool present = ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    ::close(fd);
    return present;
}

} // namespace

std::optional<std::vector<PortEntry>> scanSerialPorts(const fs::path& sysClassTty, const fs::path& dev)
{
    std::error_code ec;
    fs::directory_iterator it(sysClassTty, ec);
    if (ec)
        return std::nullopt;
    std::vector<PortEntry> ports;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const fs::path device = entry.path() / "device";
        if (!fs::exists(device, ec))
            continue; // virtual terminals and the like
        const fs::path node = dev / name;
        if (!fs::exists(node, ec))
            continue;
        if (name.rfind("ttyS", 0) == 0 && !onBoardPortPresent(node))
            continue;
        ports.push_back({node.string(), productName(device)});
    }
    std::sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) { return a.path < b.path; });
    return ports;
}

} // namespace servotrim
