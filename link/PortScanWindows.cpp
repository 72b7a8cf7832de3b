// SPDX-License-Identifier: Apache-2.0
#include "link/ComPortNames.h"
#include "link/PortScan.h"
#include "link/base/WideText.h"

#include <windows.h>

#include <setupapi.h>

namespace servotrim {

namespace {

// A string value of an open key; empty when it is missing or no string.
std::string registryString(HKEY key, const wchar_t* name)
{
    wchar_t buffer[256] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t); // room for the terminating zero
    DWORD type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return utf8FromWide(buffer);
}

std::string friendlyName(HDEVINFO devices, SP_DEVINFO_DATA& device)
{
    wchar_t buffer[256] = {};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                             reinterpret_cast<BYTE*>(buffer), sizeof buffer - sizeof(wchar_t),
                                             nullptr) ||
        type != REG_SZ)
        return {};
    return utf8FromWide(buffer);
}

// Ports that Plug and Play knows, with the names Device Manager shows.
bool addPlugAndPlayPorts(std::vector<PortEntry>& found)
{
    const HDEVINFO devices =
        ::SetupDiGetClassDevsW(&GUID_DEVINTERFACE_COMPORT, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const std::string name = registryString(key, L"PortName");
        ::RegCloseKey(key);
        if (!name.empty())
            found.push_back({name, friendlyName(devices, device)});
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return true;
}

// Every port a serial driver registered, virtual ones included; no names here.
bool addRegisteredPorts(std::vector<PortEntry>& found)
{
    HKEY key = nullptr;
    const LSTATUS opened = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return true; // no serial driver has a port: nothing to list
    if (opened != ERROR_SUCCESS)
        return false;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256] = {};
        DWORD nameLength = 255;
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LSTATUS status =
            ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
        if (status == ERROR_MORE_DATA)
            continue; // no port name is that long
        if (status != ERROR_SUCCESS)
            break;
        if (type == REG_SZ)
            found.push_back({utf8FromWide(data), {}});
    }
    ::RegCloseKey(key);
    return true;
}

} // namespace

std::optional<std::vector<PortEntry>> scanSerialPorts()
{
    std::vector<PortEntry> found;
    const bool plugAndPlay = addPlugAndPlayPorts(found);
    const bool registered = addRegisteredPorts(found);
    if (!plugAndPlay && !registered)
        return std::nullopt;
    return orderComPorts(std::move(found));
}

} // namespace servotrim
