// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ConnectionPage.h"

#include "link/Tql.h"
#include "link/base/ParseNumber.h"

namespace servotrim {

namespace {

// Runs the connection page: it lists and opens the port, finds out which motor answers, and steps
// the setup wizard, the backup, the restore and the comparison. Everything is driven by tick(),
// which deals with a pending opening and a lost port first and reaches detect() only when no
// backup or restore runs. onOpenCom merely leaves a request; detect() picks it up and moves from
// waiting for the identity through reading the type to Connected. The motor type found is shared
// through ctx_.connection and is cleared on every new opening and on a port loss.
constexpr int kDetectTimeout = 180; // raised by 2 per tick: 90 ticks
// The counter restarts once it passes 50, so an unanswered identity question goes out on tick 10
// and again on tick 61, before the time-out on tick 90.
constexpr unsigned kIdentityRepeat = 50;
// Counted from the moment the identity is confirmed: at 25 ms a tick, identify() first runs after
// about 2 s.
constexpr unsigned kIdentifyAfter = 80;
constexpr unsigned kAskIdentityTick = 10;
constexpr int kBlinkTicks = 6;

} // namespace

// The status setters given to backup_ and comparison_ capture this, so the page must stay at its
// address while they live.
ConnectionPage::ConnectionPage(AppContext& ctx, PortLister lister)
    : ctx_(ctx), lister_(std::move(lister)), backup_(ctx, [this](std::string_view text) { setStatus(text); }),
      comparison_(ctx, backup_, [this](std::string_view text) { setStatus(text); })
{
    for (int baud : kBaudTable)
        controls_.baudItems.push_back(std::to_string(baud) + "bps");
    controls_.baudSelected = baudListIndex_;
    // Losses counted before the page existed are not reported as new ones.
    lossSeen_ = ctx_.port.lossCount();
}

std::string ConnectionPage::portItemText(const PortEntry& entry)
{
    // The kernel's short name, not the long stable one that is opened.
    std::string name = entry.device.empty() ? entry.path : entry.device;
    // rfind from position 0 tests the prefix only: "/dev/ttyUSB0" becomes "ttyUSB0".
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    if (!entry.description.empty())
        name += " \u2014 " + entry.description;
    // Two adapters of one make differ only by it.
    if (!entry.serialNumber.empty())
        name += " (" + entry.serialNumber + ")";
    return name;
}

std::string ConnectionPage::typeName(MotorType motorType)
{
    switch (motorType) {
    case MotorType::Pulse: return "Pulse Type";
    case MotorType::Io: return "IO Type";
    case MotorType::Direct: return "Direct Type";
    case MotorType::Unknown: return "? Type";
    case MotorType::Plus: return "TQ8Plus";
    }
    return {};
}

// noMotorFound is read at the moment of the call, so code that wants the red text has to set it
// first.
void ConnectionPage::setStatus(std::string_view text, bool alert)
{
    controls_.status = std::string(text);
    // The colour is taken when the text changes, as a repaint would.
    controls_.statusColor = alert || ctx_.connection.noMotorFound ? kRed : kBlue;
}

// The blocking way to open the page. The other is beginOpening alone, after which tick() calls
// finishOpening once the same wait has passed.
ConnectionPage::OpenResult ConnectionPage::onPageOpened()
{
    beginOpening();
    ctx_.clock.sleepMs(kOpeningWaitMs);
    return finishOpening();
}

void ConnectionPage::beginOpening()
{
    // Also the flag for a pending opening: while it is set, onOpenCom refuses and tick() does
    // nothing but wait.
    openingSince_ = ctx_.clock.nowMs();
    controls_.listsVisible = false;
    setStatus(ctx_.settings.language == 0 ? kLookingForMotor : kLookingForMotorJapanese);
}

ConnectionPage::OpenResult ConnectionPage::finishOpening()
{
    // Must be cleared before onOpenCom below, which returns at once while an opening is pending.
    openingSince_.reset();
    baudListIndex_ = ctx_.settings.baudIndex;
    controls_.baudSelected = baudListIndex_;
    ctx_.port.baudIndex = baudListIndex_;

    const int found = ctx_.port.enumeratePorts(lister_);
    // A negative count takes neither branch: the items and the selection stay as they are and the
    // opening goes on with them.
    if (found > 0) {
        controls_.portItems.clear();
        for (const auto& entry : ctx_.port.portList)
            controls_.portItems.push_back(portItemText(entry));
        comIndex_ = 0;
        controls_.portSelected = 0;
    } else if (found == 0) {
        setStatus("");
        // The lists stay hidden and no port is opened; the exit handler, if one is set, runs from
        // the message's callback.
        ctx_.ui.showMessage(kNoPort, [this] {
            if (noPortExit_)
                noPortExit_();
        });
        return OpenResult::NoPort;
    }
    onOpenCom();
    controls_.listsVisible = true;
    return OpenResult::Ok;
}

void ConnectionPage::onOpenCom()
{
    // Before the ports are listed there is nothing to open.
    if (openingSince_)
        return;
    baudListIndex_ = ctx_.settings.baudIndex;
    controls_.baudSelected = baudListIndex_;
    setStatus("");
    controls_.idText.clear();
    controls_.serialText.clear();
    controls_.typeText.clear();
    controls_.firmwareText.clear();
    // Drops a detection still under way, so that it cannot go on with the newly opened port.
    detectRequest_ = DetectRequest::None;
    detectState_ = DetectState::Idle;

    std::string_view failure = kOpenFailed;
    if (ctx_.port.isOpen()) {
        ctx_.port.close();
        ctx_.clock.sleepMs(100);
        failure = kReopenFailed;
    }

    const auto& list = ctx_.port.portList;
    // onPortSelected stores the row unchecked, so the range is tested here; a row outside the list
    // gives an empty path.
    ctx_.port.portPath = comIndex_ >= 0 && comIndex_ < static_cast<int>(list.size())
                             ? list[static_cast<std::size_t>(comIndex_)].path
                             : std::string();
    ctx_.port.baudIndex = baudListIndex_;
    ctx_.port.open();
    // Taken again after the opening, so that a loss of the previous connection is not held against
    // this one.
    lossSeen_ = ctx_.port.lossCount();

    ctx_.connection.motorType = std::nullopt;

    if (ctx_.port.isOpen()) {
        // Only a request: detect() starts the work on a later tick, and motorType stays empty
        // until identify() has confirmed it.
        detectRequest_ = DetectRequest::Requested;
    } else {
        ctx_.ui.showMessage(failure);
    }
}

void ConnectionPage::onBaudSelected(int row)
{
    if (row < 0 || row >= static_cast<int>(kBaudTable.size()))
        return;
    baudListIndex_ = row;
    controls_.baudSelected = row;
    // onOpenCom takes the baud rate from the settings, so a choice kept only in baudListIndex_
    // would be lost at the next opening.
    ctx_.settings.baudIndex = row;
    ctx_.port.baudIndex = row;
}

// Only notes the choice; the port is not changed until onOpenCom runs.
void ConnectionPage::onPortSelected(int row)
{
    comIndex_ = row;
    controls_.portSelected = row;
}

void ConnectionPage::onStartInitialSetting()
{
    if (!ctx_.connection.motorType) {
        ctx_.ui.showMessage(kOpenComPlease);
        return;
    }
    // A wizard left with a page's status still set would otherwise never start again.
    ctx_.coordination.wizard.start();
}

// Mirrors the branches of tick(): work added there needs its condition here as well, or it is not
// announced.
bool ConnectionPage::wantsTicks() const
{
    // A comparison's read that ended opens its window on the next tick, on any tab.
    if (!captionsLoaded_ || openingSince_ || ctx_.port.lossCount() != lossSeen_ || comparison_.reading())
        return true;
    if (ctx_.coordination.activePage != Tab::Information)
        return ctx_.lines.owner() == lineConsumer_;
    if (detectState_ == DetectState::Connected) {
        return ctx_.coordination.wizard.step() != WizardStep::Off || ctx_.coordination.backupRunning ||
               ctx_.coordination.restoreRunning || detectRequest_ == DetectRequest::Requested;
    }
    // Detecting (or a state 0 that still has a flag to clear).
    return detectState_ != DetectState::Idle || detectRequest_ == DetectRequest::Requested ||
           ctx_.connection.noMotorFound || ctx_.coordination.backupRunning || ctx_.coordination.restoreRunning;
}

void ConnectionPage::tick()
{
    if (!captionsLoaded_) {
        captionsLoaded_ = true;
        comparison_.setLanguage(ctx_.settings.language);
        if (loadCaptions_)
            controls_.captions = loadCaptions_();
    }
    if (openingSince_) {
        // An exit asked for meanwhile leaves the port closed.
        if (ctx_.coordination.exitRequested) {
            // With the flag cleared, later ticks no longer reach finishOpening, so nothing opens
            // the port during the exit.
            openingSince_.reset();
            return;
        }
        // The detection's ticks count from the next tick, as after a blocking opening.
        if (ctx_.clock.nowMs() - *openingSince_ >= kOpeningWaitMs)
            finishOpening();
        return;
    }
    // A loss counts on every tab: it ends the identification everywhere.
    checkPortLoss();
    // Stands before the tab test because a comparison goes on while another tab is shown.
    comparison_.tick();
    if (ctx_.coordination.activePage != Tab::Information) {
        ctx_.lines.handBack(lineConsumer_);
        return;
    }

    if (detectState_ == DetectState::Connected && ctx_.coordination.wizard.step() != WizardStep::Off) {
        stepWizard();
        // A wizard page may have switched the tab; the rest of this tick is for the Information
        // tab only.
        if (ctx_.coordination.activePage != Tab::Information)
            return;
    }

    if (ctx_.coordination.backupRunning) {
        RingLine line;
        // backupRunning is tested before each line, so if one line ends the backup, the next is
        // not passed to it.
        for (auto turn = ctx_.lines.claim(lineConsumer_, 10); ctx_.coordination.backupRunning && turn.next(line);) {
            if (line.length >= 2)
                backup_.collect(line.view());
        }
        backup_.backupStep();
        return;
    }
    // Returning here keeps detect() from running alongside the restore.
    if (ctx_.coordination.restoreRunning) {
        backup_.restoreStep();
        return;
    }
    detect();
}

void ConnectionPage::checkPortLoss()
{
    const auto losses = ctx_.port.lossCount();
    // Compares counts, not a flag: a port lost and opened again between two ticks is still
    // noticed, and several losses are reported once.
    if (losses == lossSeen_)
        return;
    lossSeen_ = losses;
    detectRequest_ = DetectRequest::None;
    detectState_ = DetectState::Idle;
    controls_.logoVariant = 0;
    // Without a port there is no motor: every page refuses what needs one.
    ctx_.connection.motorType = std::nullopt;
    const std::string stopped = backup_.stopOnPortLoss();
    // Set after stopOnPortLoss, so the loss text replaces any status the stopped work has set. The
    // alert makes it red although noMotorFound may be false.
    setStatus("COM Port lost: " + ctx_.port.lossReason() + stopped + " (OPEN COM to reconnect)", true);
}

void ConnectionPage::endWizard() { ctx_.coordination.wizard.end(); }

namespace {

// Gives the plain order of the steps. Whether a step suits the motor type is decided in
// stepWizard, and Finished leads to itself.
WizardStep stepAfter(WizardStep step)
{
    switch (step) {
    case WizardStep::Off: return WizardStep::ControlType;
    case WizardStep::ControlType: return WizardStep::OpenCom;
    case WizardStep::OpenCom: return WizardStep::Resolution;
    case WizardStep::Resolution: return WizardStep::InputPulseType;
    case WizardStep::InputPulseType: return WizardStep::OriginSearch;
    case WizardStep::OriginSearch:
    case WizardStep::Finished: break;
    }
    return WizardStep::Finished;
}

} // namespace

void ConnectionPage::runWizardPage(WizardStep step)
{
    if (ctx_.coordination.wizard.status() == WizardStepStatus::Pending) {
        // Marked before the page is called, so that a further tick does not find the step Pending
        // and open the page again.
        ctx_.coordination.wizard.markShown();
        if (!wizardPage_ || !wizardPage_(step)) {
            endWizard(); // no page for this step: the wizard ends here
            return;
        }
    }
    // The type and resolution pages hand over to the next step even when a page
    // moved the wizard meanwhile.
    const bool stillThisStep =
        step == WizardStep::ControlType || step == WizardStep::Resolution || ctx_.coordination.wizard.step() == step;
    // Tested after the page has returned, so a page that finishes its step at once moves the
    // wizard on in the same tick.
    if (ctx_.coordination.wizard.status() == WizardStepStatus::Done && stillThisStep) {
        ctx_.coordination.wizard.goTo(stepAfter(step));
    }
}

void ConnectionPage::stepWizard()
{
    switch (ctx_.coordination.wizard.step()) {
    case WizardStep::ControlType: runWizardPage(WizardStep::ControlType); break;
    case WizardStep::OpenCom:
        if (ctx_.coordination.wizard.status() == WizardStepStatus::Pending) {
            ctx_.coordination.wizard.markShown();
            // This sets the detection back to Idle, and tick() steps the wizard only while
            // Connected. The wizard thus rests until the motor is identified again, when detect()
            // marks this step done.
            onOpenCom();
        } else if (ctx_.coordination.wizard.status() == WizardStepStatus::Done) {
            ctx_.coordination.wizard.goTo(WizardStep::Resolution);
        }
        break;
    case WizardStep::Resolution: runWizardPage(WizardStep::Resolution); break;
    case WizardStep::InputPulseType:
        if (ctx_.connection.motorType == MotorType::Pulse) {
            runWizardPage(WizardStep::InputPulseType);
        } else {
            // The pulse type page is for Pulse motors and the origin search for other known types.
            // A Pulse motor therefore goes from its page through OriginSearch straight to
            // Finished, and an IO motor skips to the origin search.
            ctx_.coordination.wizard.goTo(WizardStep::OriginSearch);
        }
        break;
    case WizardStep::OriginSearch:
        // An empty motorType skips this page as well, so the wizard finishes without it.
        if (ctx_.connection.motorType && *ctx_.connection.motorType != MotorType::Pulse) {
            runWizardPage(WizardStep::OriginSearch);
        } else {
            ctx_.coordination.wizard.goTo(WizardStep::Finished);
        }
        break;
    case WizardStep::Finished: endWizard(); break;
    case WizardStep::Off: break;
    }
}

void ConnectionPage::detect()
{
    // Does not return: the tick that takes the request already counts as the first one of the
    // waiting state.
    if (detectRequest_ == DetectRequest::Requested) {
        detectTicks_ = 0;
        detectRequest_ = DetectRequest::Running;
        detectState_ = DetectState::WaitingForIdentity;
        detectTimeout_ = 0;
        k66Taken_ = false;
        // The readings of an earlier detection must go, or a single answer could match one of them
        // and count as confirmed.
        identityReading_.clear();
        k66Reading_.reset();
        typeReading_.clear();
        ctx_.connection.noMotorFound = false;
    }

    if (detectState_ == DetectState::WaitingForIdentity || detectState_ == DetectState::ReadingType) {
        // Logo and text change every 6 ticks, 150 ms at 25 ms a tick.
        if (++blinkTicks_ >= kBlinkTicks) {
            blinkTicks_ = 0;
            blinkImage_ ^= 1;
            blinkText_ ^= 1;
            controls_.logoVariant = blinkImage_;
            setStatus(blinkText_ ? kGetInfo : "");
        }
    }

    switch (detectState_) {
    case DetectState::Idle: ctx_.connection.noMotorFound = false; break;
    case DetectState::WaitingForIdentity:
        ++detectTicks_;
        // Tested for equality, so the question goes out once per round of the counter and not on
        // each tick after the tenth.
        if (detectTicks_ == kAskIdentityTick)
            ctx_.port.sendText(tql::kAskIdentity);
        ++detectTimeout_;
        scanIdentity();
        ++detectTimeout_;
        // scanIdentity may have confirmed the identity in this very tick; the state is tested
        // again so that a late answer still wins over the time-out.
        if (detectState_ == DetectState::WaitingForIdentity && detectTimeout_ >= kDetectTimeout) {
            detectTimeout_ = 0;
            detectRequest_ = DetectRequest::None;
            detectState_ = DetectState::Idle;
            ctx_.port.close();
            // Has to precede setStatus, which takes its colour from it. The Idle branch clears the
            // flag on the next tick, but the text keeps its red.
            ctx_.connection.noMotorFound = true;
            controls_.logoVariant = 0;
            setStatus(kNoMotor);
        }
        break;
    case DetectState::ReadingType:
        ++detectTicks_;
        if (detectTicks_ >= kIdentifyAfter)
            identify();
        break;
    case DetectState::Identified:
        ctx_.lines.handBack(lineConsumer_); // identified: the replies belong to the other pages again
        controls_.logoVariant = 0;
        blinkImage_ = 0;
        setStatus("");
        detectState_ = DetectState::Connected;
        detectTimeout_ = 0;
        // The wizard's OpenCom step waits for this mark.
        if (ctx_.coordination.wizard.step() == WizardStep::OpenCom)
            ctx_.coordination.wizard.markDone();
        ctx_.connection.noMotorFound = false;
        break;
    case DetectState::Connected: break;
    }
}

// Takes at most one line a tick and accepts an identity only when two readings in succession give
// the same line. A reading that differs becomes the new first one.
void ConnectionPage::scanIdentity()
{
    RingLine line;
    if (ctx_.lines.claim(lineConsumer_, 1).next(line) && line.length >= 2) {
        // A cut-off line could still look like an identity, so only whole lines are read.
        const auto id = tql::isWholeIdentityLine(line.view()) ? tql::readIdentity(line.view()) : std::nullopt;
        if (id && id->line != identityReading_) {
            // A first reading: asked again on the next tick.
            identityReading_ = id->line;
            // The next tick raises the counter to 10, the value at which detect() sends the
            // question, instead of waiting for the round to end.
            detectTicks_ = kAskIdentityTick - 1;
        } else if (id) {
            controls_.idText = id->line;
            controls_.serialText = id->serial;
            controls_.firmwareText = id->firmware;
            detectTicks_ = 0;
            detectState_ = DetectState::ReadingType;
            // Sent before identify() runs, which writes K66 to the motor.
            ctx_.port.sendText(tql::writeAccess(ctx_.codes.writeUnlockCode));
            ctx_.clock.sleepMs(50);
        }
    }
    if (detectTicks_ > kIdentityRepeat)
        detectTicks_ = 0;
}

// Reads one line a tick and asks for K66 and K91 only when none has come, so waiting answers are
// used up before the next question. Each value counts once two readings agree; the confirmed K91
// ends the identification.
void ConnectionPage::identify()
{
    RingLine line;
    if (!ctx_.lines.claim(lineConsumer_, 1).next(line) || line.length < 2) {
        ctx_.port.sendText(tql::kAskK66K91);
        return;
    }
    const std::string_view text = line.view();
    if (const auto type = tql::isWholeLine(text) ? tql::readControlTypeReply(text) : std::nullopt) {
        // The whole reply text is compared, not only the type read from it.
        if (typeReading_ != text) {
            typeReading_ = std::string(text); // a first reading: the next quiet tick asks again
            return;
        }
        detectState_ = DetectState::Identified;
        const MotorType motor = motorTypeFromK91(*type);
        ctx_.connection.motorType = motor;
        controls_.typeText = typeName(motor);
        return;
    }
    if (const auto k66 = tql::readParamValue(text, 66)) {
        // Only the first answer counts: a later one may already carry our own echo-off bit.
        if (k66Taken_)
            return;
        if (k66Reading_ != *k66) {
            k66Reading_ = *k66; // a first reading: the next quiet tick asks again
            return;
        }
        k66Taken_ = true;
        const int value = *k66;
        // The value first read from a motor is kept for the whole run: after a
        // reconnect the motor already answers with our echo-off bit set.
        if (!ctx_.connection.k66Read || ctx_.connection.k66Serial != controls_.serialText) {
            int operators = value;
            // A run that never reached its exit left our bit in this motor:
            // the operator's value is the one it kept.
            if (ctx_.echoJournal != nullptr) {
                // With 3 kept and 11 read, the echo bit 8 is set in 11 but not in 3, and 3 | 8 =
                // 11, so the operator's value is 3. With 12 read, 3 | 8 does not match: the
                // setting was changed otherwise and 12 itself is taken.
                const auto kept = ctx_.echoJournal->pending(controls_.serialText);
                if (kept && (value & 8) != 0 && (*kept & 8) == 0 && (*kept | 8) == value)
                    operators = *kept;
            }
            ctx_.connection.k66AtConnect = operators;
            ctx_.connection.k66Read = true;
            ctx_.connection.k66Serial = controls_.serialText;
            ctx_.connection.k66EchoBitWasSet = (operators & 8) != 0;
            // Recorded before the changed value is sent below, so the operator's value is already
            // kept if the run ends in between. A motor whose operator had the bit set needs no
            // entry, since setting it changes nothing.
            if (ctx_.echoJournal != nullptr && !ctx_.connection.k66EchoBitWasSet)
                ctx_.echoJournal->record(controls_.serialText, operators);
        }
        // Sent on a reconnect too, when the kept value is left alone. 3 becomes 11, and a value
        // with the bit already set stays the same.
        ctx_.port.sendText(tql::setK66(value | 8));
    }
}

} // namespace servotrim
