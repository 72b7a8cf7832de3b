// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/PageCoordination.h"

#include <cstdint>
#include <string_view>

namespace servotrim {

// The texts every wizard page shows: its window title and step buttons.
struct WizardTexts {
    static constexpr std::string_view kTitle = "Initial Setting Wizard";
    static constexpr std::string_view kBackCaption = "Back";
    static constexpr std::string_view kNextCaption = "NEXT";
    static constexpr std::string_view kCancelCaption = "Cancel";
};

// A wizard page asks the motor once for its present values. Back and Cancel
// keep or clear the flag as each page says; a new wizard run asks again, so
// no page offers values read from an earlier run (or another motor).
class WizardQuery {
public:
    bool sent(const WizardProgress& wizard) const { return sent_ && run_ == wizard.run(); }
    void markSent(const WizardProgress& wizard)
    {
        sent_ = true;
        run_ = wizard.run();
    }
    void clear() { sent_ = false; }

    // The page reads the ring only while its own step is current, the
    // connection tab is shown and the wizard has it open.
    static bool pageMayRead(const PageCoordination& coordination, WizardStep step)
    {
        return coordination.wizard.step() == step && coordination.activePage == Tab::Information &&
               coordination.wizard.status() == WizardStepStatus::Shown;
    }

private:
    bool sent_ = false;
    std::int32_t run_ = 0;
};

} // namespace servotrim
