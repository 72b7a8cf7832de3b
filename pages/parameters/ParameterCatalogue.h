// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/base/DataFolder.h"
#include "link/base/Ui.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// What the full parameter list knows about the motor's parameters: the
// built-in groups with their slots and the show table per motor type, and the
// texts of the seven description documents in set/ (group titles, parameter
// names and help, the flag check box captions and the note). The texts come
// only from the documents, loaded once per run.
class ParameterCatalogue {
public:
    // Tree order.
    enum Group { Motion = 0, Io, Interface, Push, Origin, Other };
    static constexpr int kGroupCount = 6;
    static constexpr int kMaxSlots = 20;
    static constexpr int kMotorTypes = 5;
    // Three groups of six: K53 (only the first three are used), K43, K66.
    static constexpr int kCaptionGroups = 3;
    static constexpr int kCaptionsPerGroup = 6;
    static constexpr int kCaptionCount = kCaptionGroups * kCaptionsPerGroup;

    struct GroupInfo {
        std::string_view name;                 // the system's name of the group
        std::array<std::string_view, 2> files; // by language: 0 English, 1 Japanese
        std::string_view messageName;          // start of its load messages
        int slotCount;
    };
    static const GroupInfo& group(int g);

    // Parameter number of slot k (1..slotCount) of group g; 0 outside the group.
    static int parameterNumber(int g, int slot);
    // Whether slot k of group g is shown for motorType (0..4; any other type shows nothing).
    static bool shown(int g, int slot, int motorType);
    static int shownCount(int g, int motorType);
    struct Slot {
        int group;
        int slot;
    };
    // The group and slot that hold parameter n, if any does.
    static std::optional<Slot> slotOf(int parameter);

    static constexpr std::array<std::string_view, 2> kOtherDocFiles = {"set/ParameterOtherDoc.txt",
                                                                       "set/JParameterOtherDoc.txt"};
    static constexpr std::string_view kOtherDocName = "ParameterOtherDoc.txt";
    // Texts the check boxes carry until the seventh document is read.
    static const std::array<std::string_view, kCaptionCount>& builtInCaptions();

    struct Entry {
        std::string title; // one line, its line end removed
        std::string body;  // its lines joined, line ends ("\n") kept
    };

    ParameterCatalogue();

    // Reads the seven documents for language (0 English, any other value
    // Japanese) in the fixed order. The first failure is shown through ui and
    // stops the loading; the texts read until then stay.
    void loadDocuments(int language, const DataFolder& folder, Ui& ui);

    // Entry 0 is the group's heading, entry k the parameter of slot k.
    const Entry& entry(int g, int k) const;
    // The title parameter n has in the tree ("K1 Resolution"); "" when no
    // document gave it one, or only its number ("K3").
    const std::string& title(int parameter) const;
    // Caption of box (1..6) of caption group (1..3).
    const std::string& caption(int captionGroup, int box) const;
    const std::string& note() const { return note_; }
    // A single blank once all seven documents were read; empty before.
    const std::string& titlePrefix() const { return titlePrefix_; }
    bool loaded() const { return loaded_; }

private:
    bool loadGroup(int g, int language, const DataFolder& folder, Ui& ui);
    bool loadOther(int language, const DataFolder& folder, Ui& ui);

    std::array<std::vector<Entry>, kGroupCount> entries_;
    std::array<std::string, kCaptionCount> captions_;
    std::string note_;
    std::string titlePrefix_;
    bool loaded_ = false;
};

} // namespace servotrim
