// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/base/DataFolder.h"
#include "link/base/Ui.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// Pages whose labels come from a caption file in set/, one caption per line.
enum class CaptionPage { MotorInformation, Command, Graph, OriginSearch, MotionData, TypeChange };

struct CaptionTable {
    // Start of the page's messages, as in "InfomationFile Open Error".
    std::string_view messageName;
    // Indexed by language: 0 English, 1 Japanese (the J twin).
    std::array<std::string_view, 2> files;
    // The page's labels before any file is read, in file line order; the
    // English file repeats them. Its size is the number of lines read.
    std::span<const std::string_view> builtIn;
};

const CaptionTable& captionTable(CaptionPage page);

// Reads text the way text mode did (CR LF becomes LF): one line per call, its
// line feed kept, at most pieceBytes bytes at a time, so a longer line comes
// out in pieces. A piece never ends inside a UTF-8 character.
class TextPieceReader {
public:
    TextPieceReader(std::string data, std::size_t pieceBytes);
    // nullopt once the text is used up.
    std::optional<std::string> next();

private:
    void keepCharactersWhole(std::string& piece);

    std::string data_;
    std::size_t pieceBytes_;
    std::size_t pos_ = 0;
};

std::vector<std::string> builtInCaptions(CaptionPage page);

// Reads the page's caption file for language (0 English, any other value
// Japanese). Captions the file does not supply keep their built-in texts; a
// missing file or a short one is reported through ui. Captions are UTF-8.
std::vector<std::string> loadCaptions(CaptionPage page, int language, const DataFolder& folder, Ui& ui);

} // namespace servotrim
