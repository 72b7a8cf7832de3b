#include "pages/dialogs/DataChangeQuestion.h"

namespace servotrim {

void DataChangeQuestion::onOpened() { message_ = state_.dataChangeMessage; }

DataChangeQuestion::Action DataChangeQuestion::onReturn() { return choose(kChoiceReturn); }

DataChangeQuestion::Action DataChangeQuestion::onDataSave() { return choose(kChoiceDataSave); }

DataChangeQuestion::Action DataChangeQuestion::onCancel() { return choose(kChoiceCancel); }

DataChangeQuestion::Action DataChangeQuestion::choose(int choice)
{
    state_.dataChangeChoice = choice;
    return Action::Close;
}

} // namespace servotrim
