#include "pages/motion/MotionPage.h"

#include <limits>

namespace servotrim {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::int32_t> MotionPage::parseValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i]))
        return std::nullopt;
    // A value beyond 32 bits would reach the motor as some other number.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<tql::PointValues> MotionPage::parseRow(int row) const
{
    const PointRow& r = rows_[static_cast<std::size_t>(row)];
    std::array<std::int32_t, kValueCount> n{};
    for (std::size_t v = 0; v < kValueCount; ++v) {
        const auto value = parseValue(r.values[v]);
        if (!value)
            return std::nullopt;
        n[v] = *value;
    }
    return tql::PointValues{r.mode, n[0], n[1], n[2], n[3], n[4], n[5]};
}

int MotionPage::hasChanges() const
{
    int count = 0;
    for (const auto& row : marks_) {
        for (const int mark : row)
            count += mark != 0 ? 1 : 0;
    }
    return count;
}

void MotionPage::clearMarks() { marks_ = {}; }

void MotionPage::blankCells()
{
    for (auto& row : rows_) {
        for (auto& value : row.values)
            value.clear();
    }
}

void MotionPage::applyReadValues(const std::array<std::array<std::int32_t, kFieldCount>, kRows>& values)
{
    for (std::size_t r = 0; r < kRows; ++r) {
        for (std::size_t v = 0; v < kValueCount; ++v)
            rows_[r].values[v] = std::to_string(values[r][v + 1]);
        rows_[r].mode = values[r][Speed] == 0 ? kNoPoint : values[r][Mode];
    }
}

void MotionPage::onModeChanged(int row, int index)
{
    if (row < 0 || row >= kRows)
        return;
    const int entries = row == 0 ? kRowZeroModes : static_cast<int>(kModeTexts.size());
    if (index < 0 || index >= entries)
        return;
    rows_[static_cast<std::size_t>(row)].mode = index;
    setMark(row, Mode);
    publish();
}

void MotionPage::onValueEdited(int row, Field field, std::string text)
{
    if (row < 0 || row >= kRows || field < Position || field > PushTorque)
        return;
    const bool empty = text.empty();
    rows_[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(field - 1)] = std::move(text);
    // Emptying row 0's speed is not a change worth asking about; the jog
    // speed slider follows a number typed there (manual operation).
    if (row != 0 || field != Speed || !empty)
        setMark(row, field);
    if (row == 0 && field == Speed)
        followJogSpeed();
    publish();
}

void MotionPage::onPageButton(int page)
{
    if (page < 0 || page >= kPages || !controls_.pageButtons[static_cast<std::size_t>(page)].enabled)
        return;
    selectPage(page);
    publish();
}

bool MotionPage::runActive() const { return ctx_.coordination.runRow != 0 || allRunActive_ != 0 || pointZeroRun_ != 0; }

void MotionPage::selectPage(int page)
{
    if (questionOpen_)
        return; // the open question decides first
    if (runActive()) {
        ctx_.ui.showMessage(kRunActive);
        return;
    }
    if (hasChanges() == 0) {
        showPage(page);
        return;
    }
    ctx_.coordination.dataChangeMessage = kDataChangeQuestion;
    ctx_.coordination.dataChangeChoice = 0; // an old answer must not decide this question
    questionOpen_ = true;
    // The page keeps ticking while the question is up; the answer decides later.
    ctx_.ui.runModal(kDataChangeWindow, [this, page] {
        questionOpen_ = false;
        const int choice = ctx_.coordination.dataChangeChoice;
        ctx_.coordination.dataChangeChoice = 0;
        if (choice == 2) {
            // Edits the motor did not take stay on the page, marked.
            if (!writePage())
                return;
            clearMarks();
        } else if (choice != 3) {
            return; // "Return ", or closed without an answer
        }
        showPage(page);
        publish();
    });
}

void MotionPage::showPage(int page)
{
    currentPage_ = page;
    blankCells();
    for (int r = 1; r < kRows; ++r)
        controls_.rows[static_cast<std::size_t>(r)].runCaption = std::to_string(8 * page + r);
    readPage(page);
    layoutPage();
    fillCapturePoints();
    clearMarks();
}

void MotionPage::layoutPage()
{
    const bool direct = ctx_.connection.motorType == MotorType::Direct;
    for (std::size_t p = 0; p < kPages; ++p) {
        auto& button = controls_.pageButtons[p];
        button.colour = static_cast<int>(p) == currentPage_ ? kCurrentPageColour : kTextColour;
        button.enabled = direct || p == 0;
    }
    controls_.pageButtons[0].caption = direct ? kFirstPageDirect : kFirstPageOther;
    controls_.rows[8].visible = rowShown(8);
}

} // namespace servotrim
