// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/ParameterCatalogue.h"

#include "app/CaptionFile.h"

#include <filesystem>
#include <fstream>

namespace servotrim {

namespace {

// Fixes the layout of the six parameter groups and fills in their texts from the description
// documents. The static lookups turn a group and slot into a parameter number and test it against
// the show table; they need no loaded text. The constructor sizes the entry tables and copies the
// built-in captions, so the text lookups work before any document is read. loadDocuments then
// reads the six group documents and the seventh one in turn, each as a sequence of counted blocks,
// and stops at the first failure.
const ParameterCatalogue::GroupInfo kGroups[ParameterCatalogue::kGroupCount] = {
    {"Motion", {"set/MotionParameterDoc.txt", "set/JMotionParameterDoc.txt"}, "MotionParameterDoc.txt", 20},
    {"Io", {"set/IoParameterDoc.txt", "set/JIoParameterDoc.txt"}, "IoParameterDoc.txt", 20},
    {"Interface", {"set/InterfaceParameterDoc.txt", "set/JInterfaceParameterDoc.txt"}, "InterfaceParameterDoc.txt", 10},
    {"Push", {"set/PushParameterDoc.txt", "set/JPushParameterDoc.txt"}, "PushParameterDoc.txt", 6},
    {"Origin", {"set/OriginParameterDoc.txt", "set/JOriginParameterDoc.txt"}, "OriginParameterDoc.txt", 10},
    {"Other", {"set/OtherParameterDoc.txt", "set/JOtherParameterDoc.txt"}, "OtherParameterDoc.txt", 20},
};

// Parameter numbers shown, as closed ranges; {0, -1} is no range.
struct Range {
    // These defaults fill the unused places of a row: {{71, 73}} leaves three ranges that match no
    // number, and an empty row shows nothing for that motor type.
    int first = 0;
    int last = -1;
};
using Ranges = std::array<Range, 4>;

// [group][motor type]
constexpr Ranges kShown[ParameterCatalogue::kGroupCount][ParameterCatalogue::kMotorTypes] = {
    // Motion
    {{{{1, 1}, {3, 3}, {5, 5}, {12, 12}}},
     {{{1, 11}, {13, 15}}},
     {{{1, 11}, {13, 15}}},
     {{{1, 11}, {13, 15}}},
     {{{1, 11}, {13, 15}}}},
    // Io
    {{{{41, 43}, {53, 58}}},
     {{{42, 44}, {48, 48}, {53, 60}}},
     {{{42, 45}, {50, 60}}},
     {{{42, 45}, {50, 60}}},
     {{{41, 60}}}},
    // Interface
    {{}, {}, {{{71, 73}}}, {{{71, 74}}}, {{{71, 80}}}},
    // Push
    {{{{85, 90}}}, {{{85, 90}}}, {{{85, 90}}}, {}, {{{85, 90}}}},
    // Origin
    {{}, {{{21, 30}}}, {{{22, 30}}}, {{{21, 30}}}, {{{21, 30}}}},
    // Other
    {{{{31, 35}, {61, 66}}},
     {{{31, 36}, {61, 66}}},
     {{{31, 36}, {61, 66}}},
     {{{31, 36}, {61, 66}}},
     {{{31, 40}, {61, 70}}}},
};

// Ordered by caption group, six to a group, because caption() finds a text by its position alone.
constexpr std::array<std::string_view, ParameterCatalogue::kCaptionCount> kBuiltInCaptions = {
    "OUTPUT1 Negative logic",
    "OUTPUT2 Negative logic",
    "OUTPUT3 Negative logic",
    "OUTPUT4 Nov",
    "OUTPUT5 Nov",
    "OUTPUT6 Nov",
    "INPUT1 Negative logic",
    "INPUT2 Negative logic",
    "INPUT3 Negative logic",
    "INPUT4 Negative logic",
    "INPUT5 Negative logic",
    "INPUT6 Negative logic",
    "In-position/alarm : Valid",
    "Input status: Valid",
    "Output status : Valid",
    "No local echo : Valid",
    "Comment : Valid",
    "Warning : Valid",
};

// Lines are read in pieces of at most 1023 characters, which the document layout relies on.
constexpr std::size_t kLineBytes = 1023;
// Far more than 21 blocks of 50 full lines; a bigger file is cut and fails as short.
constexpr std::size_t kMaxDocumentBytes = std::size_t{4} << 20;

// An entry needs its title line and at least one line of body.
constexpr int kEntryLinesMin = 2;
// Two digits could announce up to 99 lines, so counts from 51 to 99 have to be refused by this
// limit.
constexpr int kBlockLinesMax = 50;
constexpr int kNoteLinesMin = 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives nothing when the path is a folder or cannot be opened. An empty file gives an empty text,
// which fails later when its first header is missing.
std::optional<std::string> readDocument(const std::filesystem::path& path)
{
    // With the error code, a failing check reports false instead of throwing, and the open below
    // then decides.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The buffer starts at the full limit and is cut to the bytes really read. Reaching the end
    // early is the normal case here, so the stream state is not tested.
    std::string data(kMaxDocumentBytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// Removes one "\n" at most. A piece cut off at the length limit has none and stays whole.
std::string withoutLineEnd(std::string line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// A block header: two colons and two decimal digits, the tens digit first.
struct Header {
    // The callers report Missing and NotHeader as a read error but BadCount as a data error, so
    // the three must stay apart.
    enum Result { Ok, Missing, NotHeader, BadCount } result = Missing;
    int count = -1;
};

// Uses up one line whatever the result. "::07" gives 7, and anything after the second digit is
// ignored.
Header readHeader(TextPieceReader& reader)
{
    const auto line = reader.next();
    if (!line)
        return {};
    const std::string text = withoutLineEnd(*line);
    if (text.size() < 2 || text[0] != ':' || text[1] != ':')
        return {Header::NotHeader, -1};
    if (text.size() < 4 || !isDigit(text[2]) || !isDigit(text[3]))
        return {Header::BadCount, -1};
    return {Header::Ok, (text[2] - '0') * 10 + (text[3] - '0')};
}

} // namespace

// The index is not checked: g must be 0 to 5.
const ParameterCatalogue::GroupInfo& ParameterCatalogue::group(int g) { return kGroups[g]; }

// Returns 0 for a group or slot out of range. No real slot maps to 0, so callers can use it as "no
// parameter".
int ParameterCatalogue::parameterNumber(int g, int slot)
{
    if (g < 0 || g >= kGroupCount || slot < 1 || slot > kGroups[g].slotCount)
        return 0;
    switch (g) {
    case Motion: return slot;
    case Io: return 40 + slot;
    case Interface: return 70 + slot;
    case Push: return 84 + slot;
    case Origin: return 20 + slot;
    // Slot 10 gives K40 and slot 11 gives 50 + 11 = K61.
    default: return slot <= 10 ? 30 + slot : 50 + slot; // K31..K40, then K61..K70
    }
}

// parameterNumber checks the group and slot first, so the show table is indexed only with a valid
// group. Io slot 5 is K45: motor type 0 shows 41 to 43 and 53 to 58, so it stays hidden there,
// while type 2 shows it.
bool ParameterCatalogue::shown(int g, int slot, int motorType)
{
    const int n = parameterNumber(g, slot);
    if (n == 0 || motorType < 0 || motorType >= kMotorTypes)
        return false;
    for (const Range& r : kShown[g][motorType]) {
        if (n >= r.first && n <= r.last)
            return true;
    }
    return false;
}

// Origin for motor type 2 counts K22 to K30, which makes 9 of its 10 slots. An unknown motor type
// counts 0.
int ParameterCatalogue::shownCount(int g, int motorType)
{
    if (g < 0 || g >= kGroupCount)
        return 0;
    int count = 0;
    for (int k = 1; k <= kGroups[g].slotCount; ++k)
        count += shown(g, k, motorType) ? 1 : 0;
    return count;
}

// Searches by inverting parameterNumber, so both directions agree. The groups' numbers do not
// overlap, so the first match is the only one: 66 gives slot 16 of Other, and 81 belongs to no
// group.
std::optional<ParameterCatalogue::Slot> ParameterCatalogue::slotOf(int parameter)
{
    for (int g = 0; g < kGroupCount; ++g) {
        for (int k = 1; k <= kGroups[g].slotCount; ++k) {
            if (parameterNumber(g, k) == parameter)
                return Slot{g, k};
        }
    }
    return std::nullopt;
}

const std::array<std::string_view, ParameterCatalogue::kCaptionCount>& ParameterCatalogue::builtInCaptions()
{
    return kBuiltInCaptions;
}

ParameterCatalogue::ParameterCatalogue()
{
    // One more than the slots, because index 0 holds the group's heading.
    for (int g = 0; g < kGroupCount; ++g)
        entries_[static_cast<std::size_t>(g)].resize(static_cast<std::size_t>(kGroups[g].slotCount) + 1);
    for (std::size_t i = 0; i < captions_.size(); ++i)
        captions_[i] = std::string(kBuiltInCaptions[i]);
}

// Indexes out of range get a shared empty entry, so callers may use the reference without a check.
const ParameterCatalogue::Entry& ParameterCatalogue::entry(int g, int k) const
{
    static const Entry kNone;
    if (g < 0 || g >= kGroupCount || k < 0 || k > kGroups[g].slotCount)
        return kNone;
    return entries_[static_cast<std::size_t>(g)][static_cast<std::size_t>(k)];
}

const std::string& ParameterCatalogue::title(int parameter) const
{
    static const std::string kNone;
    const auto slot = slotOf(parameter);
    if (!slot)
        return kNone;
    const std::string& text = entry(slot->group, slot->slot).title;
    // A bare "K3" names nothing the item does not.
    return text == "K" + std::to_string(parameter) ? kNone : text;
}

const std::string& ParameterCatalogue::caption(int captionGroup, int box) const
{
    static const std::string kNone;
    if (captionGroup < 1 || captionGroup > kCaptionGroups || box < 1 || box > kCaptionsPerGroup)
        return kNone;
    // Box 4 of group 2 is at (2 - 1) * 6 + 4 - 1 = 9.
    return captions_[static_cast<std::size_t>((captionGroup - 1) * kCaptionsPerGroup + box - 1)];
}

void ParameterCatalogue::loadDocuments(int language, const DataFolder& folder, Ui& ui)
{
    for (int g = 0; g < kGroupCount; ++g) {
        if (!loadGroup(g, language, folder, ui))
            return;
    }
    if (!loadOther(language, folder, ui))
        return;
    // Reached only when all the documents were read; after a failure the prefix stays empty and
    // loaded() stays false.
    titlePrefix_ = " ";
    loaded_ = true;
}

// Overwrites the entries in place, so a failure part way leaves the earlier entries with their new
// texts and the later ones as they were.
bool ParameterCatalogue::loadGroup(int g, int language, const DataFolder& folder, Ui& ui)
{
    const GroupInfo& info = kGroups[g];
    const std::string readError = std::string(info.messageName) + " Read Error";
    const std::string dataError = std::string(info.messageName) + " Read Data Error";
    const auto data = readDocument(folder.file(info.files[language == 0 ? 0 : 1]));
    if (!data) {
        ui.showMessage(readError);
        return false;
    }
    TextPieceReader reader(*data, kLineBytes);
    auto& entries = entries_[static_cast<std::size_t>(g)];
    // The table's size sets how many blocks are required: Motion needs its heading and 20 slots,
    // 21 blocks. Lines after the last block are not looked at.
    for (auto& entry : entries) {
        const Header header = readHeader(reader);
        if (header.result == Header::Missing || header.result == Header::NotHeader) {
            ui.showMessage(readError);
            return false;
        }
        if (header.result == Header::BadCount || header.count < kEntryLinesMin || header.count > kBlockLinesMax) {
            ui.showMessage(dataError);
            return false;
        }
        // The body is built by appending, so old text must go first.
        entry.title.clear();
        entry.body.clear();
        for (int i = 0; i < header.count; ++i) {
            auto line = reader.next();
            if (!line) {
                ui.showMessage(readError);
                return false;
            }
            if (i == 0) {
                entry.title = withoutLineEnd(std::move(*line));
            } else {
                entry.body += *line;
            }
        }
    }
    return true;
}

// Reads three blocks in order: exactly 18 captions, the note, and a last block that must be well
// formed but is not kept.
bool ParameterCatalogue::loadOther(int language, const DataFolder& folder, Ui& ui)
{
    const std::string name(kOtherDocName);
    const std::string readError = name + " Read Error";
    const auto data = readDocument(folder.file(kOtherDocFiles[language == 0 ? 0 : 1]));
    if (!data) {
        ui.showMessage(readError);
        return false;
    }
    TextPieceReader reader(*data, kLineBytes);

    const Header captions = readHeader(reader);
    if (captions.result == Header::Missing || captions.result == Header::NotHeader) {
        ui.showMessage(readError);
        return false;
    }
    // A bad count arrives here as -1, so this one test also covers an unreadable number.
    if (captions.count != kCaptionCount) {
        ui.showMessage(name + " Read Data Error1 ??????");
        return false;
    }
    for (auto& caption : captions_) {
        auto line = reader.next();
        if (!line) {
            ui.showMessage(name + " Read Error2");
            return false;
        }
        caption = withoutLineEnd(std::move(*line));
    }

    // The note, then a block that is only checked.
    const std::string dataErrors[] = {name + " Read Data Error3", name + " Read Data Error4"};
    for (int block = 0; block < 2; ++block) {
        const Header header = readHeader(reader);
        if (header.result == Header::Missing || header.result == Header::NotHeader) {
            ui.showMessage(readError);
            return false;
        }
        if (header.result == Header::BadCount || header.count < kNoteLinesMin || header.count > kBlockLinesMax) {
            ui.showMessage(dataErrors[block]);
            return false;
        }
        std::string text;
        for (int i = 0; i < header.count; ++i) {
            auto line = reader.next();
            if (!line) {
                ui.showMessage(readError);
                return false;
            }
            text += *line;
        }
        // Stored only once the block is complete, so a note cut short does not replace the old
        // one.
        if (block == 0)
            note_ = std::move(text);
    }
    return true;
}

} // namespace servotrim
