// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/PointTable.h"

namespace servotrim {

// The captions set here fit page 0 before any page is shown. Row 0 keeps its own caption on every
// page, since showPage renumbers only rows 1 to 8.
PointTable::PointTable(MotionModel& model, Links links) : model_(model), links_(std::move(links))
{
    auto& controls = model_.controls;
    for (std::size_t r = 0; r < kRows; ++r)
        controls.rows[r].runCaption = r == 0 ? std::string(kRowZeroRunCaption) : std::to_string(r);
    for (std::size_t p = 0; p < kPages; ++p)
        controls.pageButtons[p].caption = kPageCaptions[p];
}

// Counts marked fields, not rows: two edited values in one row give 2. selectPage only needs to
// know whether the result is 0.
int PointTable::hasChanges() const
{
    int count = 0;
    for (const auto& row : model_.marks) {
        for (const int mark : row)
            count += mark != 0 ? 1 : 0;
    }
    return count;
}

void PointTable::blankCells()
{
    for (auto& row : model_.rows) {
        for (auto& value : row.values)
            value.clear();
    }
}

void PointTable::applyReadValues(const RowNumbers& values)
{
    for (std::size_t r = 0; r < kRows; ++r) {
        auto& row = model_.rows[r];
        // Number 0 of a row is its mode, so text v comes from number v + 1.
        for (std::size_t v = 0; v < kValueCount; ++v)
            row.values[v] = std::to_string(values[r][v + 1]);
        // A speed of 0 means the row holds no point, whatever mode was read with it.
        row.mode = values[r][Speed] == 0 ? kNoPoint : values[r][Mode];
    }
}

void PointTable::onModeChanged(int row, int index)
{
    if (row < 0 || row >= kRows)
        return;
    // Row 0 has one entry fewer, so index 4, the "......." mode, is refused there.
    const int entries = row == 0 ? kRowZeroModes : static_cast<int>(kModeTexts.size());
    if (index < 0 || index >= entries)
        return;
    model_.rows[static_cast<std::size_t>(row)].mode = index;
    model_.setMark(row, Mode);
    links_.publish();
}

void PointTable::onValueEdited(int row, Field field, std::string text)
{
    if (row < 0 || row >= kRows || field < Position || field > PushTorque)
        return;
    // Must be taken before the move below, which leaves text unspecified.
    const bool empty = text.empty();
    model_.rows[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(field - 1)] = std::move(text);
    // Emptying row 0's speed is not a change worth asking about; the jog
    // speed slider follows a number typed there (manual operation).
    if (row != 0 || field != Speed || !empty)
        model_.setMark(row, field);
    if (row == 0 && field == Speed)
        links_.rowZeroSpeedTyped();
    links_.publish();
}

void PointTable::onPageButton(int page)
{
    if (page < 0 || page >= kPages || !model_.controls.pageButtons[static_cast<std::size_t>(page)].enabled)
        return;
    selectPage(page);
    links_.publish();
}

// Switches at once when nothing is marked; otherwise the switch waits for the answer to the
// question.
void PointTable::selectPage(int page)
{
    auto& ctx = model_.ctx;
    if (questionOpen_)
        return; // the open question decides first
    if (links_.runActive()) {
        ctx.ui.showMessage(kRunActive);
        return;
    }
    if (hasChanges() == 0) {
        showPage(page);
        return;
    }
    // Set before asking, so an answer given during the call still ends with the flag cleared. The
    // callback keeps this pointer, so the table must outlive the question.
    questionOpen_ = true;
    // The page keeps ticking while the question is up; the answer decides later.
    ctx.ui.askDataChange(kDataChangeQuestion, [this, page](DataChangeChoice choice) {
        questionOpen_ = false;
        if (choice == DataChangeChoice::DataSave) {
            // Edits the motor did not take stay on the page, marked.
            if (!links_.writePage()) {
                links_.switchRefused();
                return;
            }
            model_.clearMarks();
        } else if (choice != DataChangeChoice::Cancel) {
            // Cancel passes both branches and goes on to showPage, which drops the edits.
            links_.switchRefused(); // "Return ", or the question could not be asked
            return;
        }
        showPage(page);
        links_.publish();
    });
}

void PointTable::showPage(int page)
{
    // Set first because layoutPage colours the buttons by it.
    model_.currentPage = page;
    blankCells();
    // Row 3 of page 2 becomes point 8 * 2 + 3 = 19.
    for (int r = 1; r < kRows; ++r)
        model_.controls.rows[static_cast<std::size_t>(r)].runCaption = std::to_string(8 * page + r);
    links_.readPage(page);
    layoutPage();
    links_.pageShown();
    // The cells were blanked and belong to a new page, so marks from the old one must not linger
    // and raise the question again.
    model_.clearMarks();
}

void PointTable::layoutPage()
{
    auto& controls = model_.controls;
    const bool direct = model_.ctx.connection.motorType == MotorType::Direct;
    for (std::size_t p = 0; p < kPages; ++p) {
        auto& button = controls.pageButtons[p];
        button.colour = static_cast<int>(p) == model_.currentPage ? kCurrentPageColour : kTextColour;
        // onPageButton checks this flag, so other motor types stay on page 0.
        button.enabled = direct || p == 0;
    }
    controls.pageButtons[0].caption = direct ? kFirstPageDirect : kFirstPageOther;
    controls.rows[8].visible = model_.rowShown(8);
}

} // namespace servotrim
