// SPDX-License-Identifier: Apache-2.0
#include "pages/dialogs/DataChangeQuestion.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace servotrim {
namespace {

// A placeholder stands until onOpened replaces it with the caller's text. Opening alone gives no
// answer, so the choice is still None.
TEST(DataChangeQuestion, ShowsTheCallersMessageOnceOpened)
{
    DataChangeQuestion dialog;
    EXPECT_EQ(dialog.message(), "Next  Select  Please");
    dialog.onOpened("Points were changed.\r\nSave them first?");
    EXPECT_EQ(dialog.message(), "Points were changed.\r\nSave them first?");
    EXPECT_EQ(dialog.choice(), DataChangeChoice::None);
}

// The member pointer picks the handler to press, so one test body serves all four rows.
struct ButtonCase {
    const char* name;
    DataChangeQuestion::Action (DataChangeQuestion::*press)();
    DataChangeChoice choice;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class DataChangeButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(DataChangeButtons, ButtonsAnswerAndClose)
{
    DataChangeQuestion dialog;
    dialog.onOpened("question");
    // The inner parentheses are needed because a call binds tighter than the member pointer
    // operator.
    EXPECT_EQ((dialog.*GetParam().press)(), DataChangeQuestion::Action::Close);
    EXPECT_EQ(dialog.choice(), GetParam().choice);
}

// The close box has to give the same answer as the Return button.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataChangeButtons,
    ::testing::Values(ButtonCase{"Return", &DataChangeQuestion::onReturn, DataChangeChoice::Return},
                      ButtonCase{"DataSave", &DataChangeQuestion::onDataSave, DataChangeChoice::DataSave},
                      ButtonCase{"Cancel", &DataChangeQuestion::onCancel, DataChangeChoice::Cancel},
                      ButtonCase{"CloseBox", &DataChangeQuestion::onCloseBox, DataChangeChoice::Return}),
    servotrim::testing::rowName);

// The keys are tried both before and after an answer: first None has to stay, then Escape must not
// take back the DataSave already given.
TEST(DataChangeQuestion, KeysLeaveTheDialogOpenAndTheAnswerUnchanged)
{
    DataChangeQuestion dialog;
    dialog.onOpened("question");
    for (auto key : {&DataChangeQuestion::onEnter, &DataChangeQuestion::onEscape})
        EXPECT_EQ((dialog.*key)(), DataChangeQuestion::Action::StayOpen);
    EXPECT_EQ(dialog.choice(), DataChangeChoice::None);
    EXPECT_EQ(dialog.onDataSave(), DataChangeQuestion::Action::Close);
    EXPECT_EQ(dialog.onEscape(), DataChangeQuestion::Action::StayOpen);
    EXPECT_EQ(dialog.choice(), DataChangeChoice::DataSave);
}

} // namespace
} // namespace servotrim
