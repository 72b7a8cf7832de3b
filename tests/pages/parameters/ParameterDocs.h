// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/parameters/ParameterCatalogue.h"
#include "tests/support/TempDir.h"

#include <string>

namespace servotrim::testing {

// Description documents in the delivered format, with texts that name where
// they stand: entry k of a group is titled "<mark>K<n>" (the group heading
// "<mark><Group>") and has the two body lines "<mark>about K<n> 1" and "... 2".
inline std::string entryTitle(const std::string& mark, int group, int slot)
{
    if (slot == 0)
        return mark + std::string(ParameterCatalogue::group(group).name);
    return mark + "K" + std::to_string(ParameterCatalogue::parameterNumber(group, slot));
}

inline std::string entryBody(const std::string& mark, int group, int slot)
{
    const std::string about = mark + "about " + entryTitle("", group, slot);
    return about + " 1\n" + about + " 2\n";
}

inline std::string groupDocument(const std::string& mark, int group)
{
    std::string doc;
    for (int k = 0; k <= ParameterCatalogue::group(group).slotCount; ++k)
        doc += "::03\n" + entryTitle(mark, group, k) + "\n" + entryBody(mark, group, k);
    return doc;
}

inline std::string captionLine(const std::string& mark, int index) { return mark + "Box" + std::to_string(index); }

// The note block's two lines, joined.
inline std::string noteText(const std::string& mark)
{
    std::string note = mark;
    note += "Note 1\n";
    note += mark;
    note += "Note 2\n";
    return note;
}

inline std::string otherDocument(const std::string& mark)
{
    std::string doc = "::18\n";
    for (int i = 1; i <= ParameterCatalogue::kCaptionCount; ++i)
        doc += captionLine(mark, i) + "\n";
    return doc + "::02\n" + noteText(mark) + "::01\nunused\n";
}

// All seven documents of one language (0 English, 1 Japanese) into dir/set/.
inline void writeParameterDocs(const TempDir& dir, int language, const std::string& mark)
{
    const auto index = static_cast<std::size_t>(language == 0 ? 0 : 1);
    for (int g = 0; g < ParameterCatalogue::kGroupCount; ++g)
        dir.write(ParameterCatalogue::group(g).files[index], groupDocument(mark, g));
    dir.write(ParameterCatalogue::kOtherDocFiles[index], otherDocument(mark));
}

} // namespace servotrim::testing
