// SPDX-License-Identifier: Apache-2.0
// The settings file on any bytes: reading never fails hard, and what is read
// and written once more reads back the same.

#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "app/SettingsFile.h"
#include "tests/support/Fakes.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

using namespace servotrim;

namespace {

std::string settingsText()
{
    std::ifstream in(fuzzFolder() / kSettingsFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeFuzzFile(kSettingsFileName, std::string_view(reinterpret_cast<const char*>(data), size));
    const DataFolder folder(fuzzFolder());
    testing::ScriptedUi ui;

    SettingsValues first;
    readSettings(first, folder, ui);
    limitGraphSettings(first);
    FUZZ_CHECK(writeSettings(first, folder, ui));
    const std::string written = settingsText();

    SettingsValues second;
    readSettings(second, folder, ui);
    limitGraphSettings(second);
    FUZZ_CHECK(writeSettings(second, folder, ui));
    FUZZ_CHECK(settingsText() == written);
    return 0;
}
