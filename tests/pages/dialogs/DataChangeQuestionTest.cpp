// SPDX-License-Identifier: Apache-2.0
#include "pages/dialogs/DataChangeQuestion.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace servotrim {
namespace {

TEST(DataChangeQuestion, ShowsTheCallersMessageOnceOpened)
{
    PageCoordination coordination;
    coordination.dataChangeMessage = "Points were changed.\r\nSave them first?";
    DataChangeQuestion dialog(coordination);
    EXPECT_EQ(dialog.message(), "Next  Select  Please");
    dialog.onOpened();
    EXPECT_EQ(dialog.message(), "Points were changed.\r\nSave them first?");
}

struct ButtonCase {
    const char* name;
    DataChangeQuestion::Action (DataChangeQuestion::*press)();
    int choice;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class DataChangeButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(DataChangeButtons, ButtonsAnswerAndClose)
{
    PageCoordination coordination;
    DataChangeQuestion dialog(coordination);
    dialog.onOpened();
    EXPECT_EQ((dialog.*GetParam().press)(), DataChangeQuestion::Action::Close);
    EXPECT_EQ(coordination.dataChangeChoice, GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataChangeButtons,
                         ::testing::Values(ButtonCase{"Return", &DataChangeQuestion::onReturn, 1},
                                           ButtonCase{"DataSave", &DataChangeQuestion::onDataSave, 2},
                                           ButtonCase{"Cancel", &DataChangeQuestion::onCancel, 3},
                                           ButtonCase{"CloseBox", &DataChangeQuestion::onCloseBox, 1}),
                         servotrim::testing::rowName);

TEST(DataChangeQuestion, KeysLeaveTheDialogOpenAndTheAnswerUnchanged)
{
    PageCoordination coordination;
    DataChangeQuestion dialog(coordination);
    dialog.onOpened();
    for (auto key : {&DataChangeQuestion::onEnter, &DataChangeQuestion::onEscape})
        EXPECT_EQ((dialog.*key)(), DataChangeQuestion::Action::StayOpen);
    EXPECT_EQ(coordination.dataChangeChoice, 0);
    EXPECT_EQ(dialog.onDataSave(), DataChangeQuestion::Action::Close);
    EXPECT_EQ(dialog.onEscape(), DataChangeQuestion::Action::StayOpen);
    EXPECT_EQ(coordination.dataChangeChoice, 2);
}

} // namespace
} // namespace servotrim
