// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace servotrim {

// The initial setting wizard's steps in the order it walks them. OpenCom
// reconnects on the connection page itself; the others show a page.
enum class WizardStep { Off, ControlType, OpenCom, Resolution, InputPulseType, OriginSearch, Finished };

// Where the current step stands: its page not shown yet, shown, or done.
enum class WizardStepStatus { Pending, Shown, Done };

// The wizard's progress: its step, where that step stands, and which run of
// the wizard this is. The connection page starts, walks and ends it; a
// wizard page reports the end of its own step or sends the wizard to
// another. Only these calls change it.
class WizardProgress {
public:
    WizardStep step() const { return step_; }
    WizardStepStatus status() const { return status_; }
    // Grows with every start: a wizard page's query-once flag holds within
    // one run, so a new run reads the motor afresh.
    std::int32_t run() const { return run_; }

    // "Start Initial Setting": a new run from its first page, whatever an
    // earlier run left.
    void start()
    {
        goTo(WizardStep::ControlType);
        ++run_;
    }
    // The step's page is up (or, for OpenCom, the port is being opened).
    void markShown() { status_ = WizardStepStatus::Shown; }
    // The step is done; the connection page moves on at its next tick.
    void markDone() { status_ = WizardStepStatus::Done; }
    // To another step (Back, a skipped page, the next step); its page shows
    // at the connection page's next tick.
    void goTo(WizardStep step)
    {
        step_ = step;
        status_ = WizardStepStatus::Pending;
    }
    // Finished, cancelled or left: no page waits any more.
    void end() { goTo(WizardStep::Off); }

private:
    WizardStep step_ = WizardStep::Off;
    WizardStepStatus status_ = WizardStepStatus::Pending;
    std::int32_t run_ = 0;
};

} // namespace servotrim
