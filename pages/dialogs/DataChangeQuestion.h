// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Rgb.h"
#include "link/base/Ui.h"

#include <string>
#include <string_view>

namespace servotrim {

// Logic of the "Data Change " dialog: it shows the caller's message and
// keeps the operator's choice, which the Ui hands back to the caller.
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

    void onOpened(std::string_view message) { message_ = message; }
    Action onReturn() { return choose(DataChangeChoice::Return); }
    Action onDataSave() { return choose(DataChangeChoice::DataSave); }
    Action onCancel() { return choose(DataChangeChoice::Cancel); }
    // The window's close box: back to the table with the edits, as "Return ".
    Action onCloseBox() { return onReturn(); }
    // The operator must pick one of the three buttons; the keys do nothing.
    Action onEnter() { return Action::StayOpen; }
    Action onEscape() { return Action::StayOpen; }

    const std::string& message() const { return message_; }
    DataChangeChoice choice() const { return choice_; }

private:
    Action choose(DataChangeChoice choice)
    {
        choice_ = choice;
        return Action::Close;
    }

    std::string message_{kPlaceholderMessage};
    DataChangeChoice choice_ = DataChangeChoice::None;
};

} // namespace servotrim
