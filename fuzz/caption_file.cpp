// SPDX-License-Identifier: Apache-2.0
// A page caption file on any bytes, for every page and both languages: the
// page always gets exactly as many captions as it has labels.

#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "app/CaptionFile.h"
#include "tests/support/Fakes.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace servotrim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the page and the language.
    const auto page = static_cast<CaptionPage>(data[0] % 6);
    const int language = (data[0] / 6) % 2;
    const auto& table = captionTable(page);
    writeFuzzFile(table.files[static_cast<std::size_t>(language)],
                  std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    testing::ScriptedUi ui;
    const auto captions = loadCaptions(page, language, DataFolder(fuzzFolder()), ui);
    FUZZ_CHECK(captions.size() == table.builtIn.size());
    return 0;
}
