// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppState.h"

#include <QDialog>

namespace servotrim {

// "LanguageSelect": English or Japanese, applied at the next start.
class LanguageSelectDialog : public QDialog {
    Q_OBJECT
public:
    LanguageSelectDialog(AppState& state, QWidget* parent = nullptr);
};

} // namespace servotrim
