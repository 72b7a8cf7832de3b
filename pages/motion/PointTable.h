// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/motion/MotionModel.h"

#include <functional>
#include <string>
#include <string_view>

namespace servotrim {

// The point table: the rows as the operator edits them, their change marks,
// the page buttons and the question a page switch asks over unsaved changes.
class PointTable : public MotionLayout {
public:
    static constexpr std::array<std::string_view, kPages> kPageCaptions{"  1 -- 8", "  9 -- 16", "  17 -- 24",
                                                                        "  25 -- 31"};
    static constexpr std::string_view kFirstPageDirect = "1 -- 8";
    static constexpr std::string_view kFirstPageOther = "1 -- 7";
    static constexpr std::string_view kRowZeroRunCaption = " 0";
    static constexpr std::string_view kDataChangeQuestion =
        "There is Point data change \r\nSelect next button function";

    // What the table asks of the other parts.
    struct Links {
        std::function<bool()> runActive;         // a run forbids a page switch
        std::function<bool()> writePage;         // the question's "save" answer
        std::function<void()> switchRefused;     // the question kept the page
        std::function<void(int page)> readPage;  // a shown page is read from the motor
        std::function<void()> pageShown;         // the capture list follows the page
        std::function<void()> rowZeroSpeedTyped; // the jog speed slider follows
        std::function<void()> publish;
    };

    PointTable(MotionModel& model, Links links);

    void onModeChanged(int row, int index);
    // field is Position..PushTorque; text is UTF-8 as typed.
    void onValueEdited(int row, Field field, std::string text);
    void onPageButton(int page);

    // Switches to a page, asking first when there are unsaved changes.
    void selectPage(int page);
    void layoutPage();
    void blankCells();
    // Fills all nine rows from a finished page read; marks are not touched.
    void applyReadValues(const RowNumbers& values);
    // Number of change marks set.
    int hasChanges() const;
    // The "Data Change" question of a page switch is up.
    bool questionOpen() const { return questionOpen_; }

private:
    void showPage(int page);

    MotionModel& model_;
    Links links_;
    bool questionOpen_ = false;
};

} // namespace servotrim
