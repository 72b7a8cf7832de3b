/*
 * Takes the question's text from shared state on opening, and writes the pressed button's choice
 * back there before asking to close.
 */
#include "pages/dialogs/SaveInfo.h"

namespace servotrim {

void SaveInfo::onOpened() { message_ = state_.dataChangeMessage; }

SaveInfo::Action SaveInfo::onReturn() { return choose(kChoiceReturn); }

SaveInfo::Action SaveInfo::onDataSave() { return choose(kChoiceDataSave); }

SaveInfo::Action SaveInfo::onCancel() { return choose(kChoiceCancel); }

SaveInfo::Action SaveInfo::choose(int choice)
{
    state_.dataChangeChoice = choice;
    return Action::Close;
}

} // namespace servotrim
