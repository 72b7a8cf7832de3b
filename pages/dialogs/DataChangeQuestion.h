// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/PageCoordination.h"
#include "app/Rgb.h"

#include <string>
#include <string_view>

namespace servotrim {

// Logic of the "Data Change " dialog: the caller puts its question into
// PageCoordination::dataChangeMessage, runs the dialog modally and reads
// PageCoordination::dataChangeChoice afterwards (1 return, 2 save, 3 discard).
class DataChangeQuestion {
public:
    using Colour = Rgb;
    enum class Action { StayOpen, Close };

    static constexpr std::string_view kTitle = "Data Change ";
    static constexpr std::string_view kPlaceholderMessage = "Next  Select  Please";
    static constexpr std::string_view kReturnCaption = "Return ";
    static constexpr std::string_view kDataSaveCaption = "Data Save ";
    static constexpr std::string_view kCancelCaption = "Cancel(No Save)";
    static constexpr Colour kMessageColour{0, 0, 255};
    static constexpr int kButtonFontPixels = 16;
    static constexpr int kButtonFontWeight = 900;
    static constexpr int kOpacity = 252; // of 255

    static constexpr int kChoiceReturn = 1;
    static constexpr int kChoiceDataSave = 2;
    static constexpr int kChoiceCancel = 3;

    explicit DataChangeQuestion(PageCoordination& coordination) : coordination_(coordination) {}

    void onOpened();
    Action onReturn();
    Action onDataSave();
    Action onCancel();
    // The window's close box: back to the table with the edits, as "Return ".
    Action onCloseBox() { return onReturn(); }
    // The operator must pick one of the three buttons; the keys do nothing.
    Action onEnter() { return Action::StayOpen; }
    Action onEscape() { return Action::StayOpen; }

    const std::string& message() const { return message_; }

private:
    Action choose(int choice);

    PageCoordination& coordination_;
    std::string message_{kPlaceholderMessage};
};

} // namespace servotrim
