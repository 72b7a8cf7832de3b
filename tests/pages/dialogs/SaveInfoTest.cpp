/*
 * Checks a dialog that takes its message from the shared AppState and leaves its answer there as a
 * number. The text set in the state appears once onOpened has run; until then a placeholder
 * stands. The button handlers store the answer and ask to close, while Enter and Escape keep the
 * dialog open and the answer as it was.
 */
#include "pages/dialogs/SaveInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace servotrim {
namespace {

TEST(SaveInfo, ShowsTheCallersMessageOnceOpened)
{
    AppState state;
    state.dataChangeMessage = "Points were changed.\r\nSave them first?";
    SaveInfo dialog(state);
    EXPECT_EQ(dialog.message(), "Next  Select  Please");
    dialog.onOpened();
    EXPECT_EQ(dialog.message(), "Points were changed.\r\nSave them first?");
}

struct ButtonCase {
    const char* name;
    SaveInfo::Action (SaveInfo::*press)();
    int choice;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class SaveInfoButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(SaveInfoButtons, ButtonsAnswerAndClose)
{
    AppState state;
    SaveInfo dialog(state);
    dialog.onOpened();
    EXPECT_EQ((dialog.*GetParam().press)(), SaveInfo::Action::Close);
    EXPECT_EQ(state.dataChangeChoice, GetParam().choice);
}

// Return and the close box both store 1, DataSave stores 2 and Cancel 3, which leaves 0 for a
// dialog not yet answered.
INSTANTIATE_TEST_SUITE_P(Cases, SaveInfoButtons,
                         ::testing::Values(ButtonCase{"Return", &SaveInfo::onReturn, 1},
                                           ButtonCase{"DataSave", &SaveInfo::onDataSave, 2},
                                           ButtonCase{"Cancel", &SaveInfo::onCancel, 3},
                                           ButtonCase{"CloseBox", &SaveInfo::onCloseBox, 1}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(SaveInfo, KeysLeaveTheDialogOpenAndTheAnswerUnchanged)
{
    AppState state;
    SaveInfo dialog(state);
    dialog.onOpened();
    for (auto key : {&SaveInfo::onEnter, &SaveInfo::onEscape})
        EXPECT_EQ((dialog.*key)(), SaveInfo::Action::StayOpen);
    EXPECT_EQ(state.dataChangeChoice, 0);
    EXPECT_EQ(dialog.onDataSave(), SaveInfo::Action::Close);
    // Escape after an answer must not reset it, so the 2 stored by DataSave stays.
    EXPECT_EQ(dialog.onEscape(), SaveInfo::Action::StayOpen);
    EXPECT_EQ(state.dataChangeChoice, 2);
}

} // namespace
} // namespace servotrim
