// SPDX-License-Identifier: Apache-2.0
#include "link/base/ProcessEnvironment.h"

#include "link/base/WideText.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

namespace servotrim {

std::optional<std::string> environmentVariable(const char* name)
{
    // The wide environment: the narrow one is in the ANSI code page.
    const wchar_t* value = ::_wgetenv(wideFromUtf8(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return utf8FromWide(value);
}

std::filesystem::path programFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size());
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return std::filesystem::current_path();
        if (length < size)
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2); // a long path: again, with room for it
    }
}

std::vector<std::string> programArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        // The system splits differently than the runtime did: keep what main() got.
        if (wide != nullptr)
            ::LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

unsigned long processId() { return ::GetCurrentProcessId(); }

unsigned long currentUserId() { return 0; }

bool folderWritable(const std::filesystem::path& folder)
{
    // Access lists decide on Windows: try it, with a file that goes at once.
    const auto probe = folder / (".servotrim-" + std::to_string(processId()) + ".probe");
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

} // namespace servotrim
