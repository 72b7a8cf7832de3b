// SPDX-License-Identifier: Apache-2.0
// One of the seven parameter description documents on any bytes, the others
// as delivered: loading never fails hard, and every entry the tree would show
// can be read.

#include "FuzzCheck.h"
#include "FuzzFiles.h"

#include "pages/parameters/ParameterCatalogue.h"
#include "tests/support/Fakes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

using namespace servotrim;

namespace {

// The delivered documents, copied once into the scratch folder.
void copyDeliveredDocuments()
{
    static const bool copied = [] {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SERVOTRIM_DATA_DIR) / "set"))
            std::filesystem::copy_file(entry.path(), fuzzFolder() / "set" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)copied;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    copyDeliveredDocuments();
    // The first byte picks the document (six groups and the seventh) and the language.
    const int document = data[0] % 7;
    const int language = (data[0] / 7) % 2;
    const auto lang = static_cast<std::size_t>(language);
    const std::string_view file = document < ParameterCatalogue::kGroupCount
                                      ? ParameterCatalogue::group(document).files[lang]
                                      : ParameterCatalogue::kOtherDocFiles[lang];
    const auto path = writeFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    testing::ScriptedUi ui;
    ParameterCatalogue catalogue;
    catalogue.loadDocuments(language, DataFolder(fuzzFolder()), ui);
    for (int g = 0; g < ParameterCatalogue::kGroupCount; ++g) {
        for (int k = 0; k <= ParameterCatalogue::group(g).slotCount; ++k)
            (void)catalogue.entry(g, k).title.size();
    }
    for (int c = 1; c <= ParameterCatalogue::kCaptionGroups; ++c) {
        for (int box = 1; box <= ParameterCatalogue::kCaptionsPerGroup; ++box)
            (void)catalogue.caption(c, box).size();
    }
    if (catalogue.loaded())
        FUZZ_CHECK(catalogue.titlePrefix() == " ");
    // Put the delivered document back for the next input.
    std::filesystem::copy_file(std::filesystem::path(SERVOTRIM_DATA_DIR) / file, path,
                               std::filesystem::copy_options::overwrite_existing);
    return 0;
}
