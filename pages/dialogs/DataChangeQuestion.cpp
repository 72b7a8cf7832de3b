// SPDX-License-Identifier: Apache-2.0
#include "pages/dialogs/DataChangeQuestion.h"

namespace servotrim {

// The text is copied when the dialog opens, so the caller must set it in the shared state first.
void DataChangeQuestion::onOpened() { message_ = coordination_.dataChangeMessage; }

DataChangeQuestion::Action DataChangeQuestion::onReturn() { return choose(kChoiceReturn); }

DataChangeQuestion::Action DataChangeQuestion::onDataSave() { return choose(kChoiceDataSave); }

DataChangeQuestion::Action DataChangeQuestion::onCancel() { return choose(kChoiceCancel); }

// Return, save and cancel all end here: the choice goes into shared state before Close is
// returned.
DataChangeQuestion::Action DataChangeQuestion::choose(int choice)
{
    coordination_.dataChangeChoice = choice;
    return Action::Close;
}

} // namespace servotrim
