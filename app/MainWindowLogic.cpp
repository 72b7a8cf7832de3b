// SPDX-License-Identifier: Apache-2.0
#include "app/MainWindowLogic.h"

#include "app/LanguageSelect.h"
#include "link/Tql.h"

namespace servotrim {

MainWindowLogic::MainWindowLogic(AppContext& ctx, Hooks hooks) : ctx_(ctx), hooks_(std::move(hooks)) {}

void MainWindowLogic::sendAccess(std::string_view text)
{
    ctx_.port.sendText(text);
    ctx_.clock.sleepMs(20);
    ctx_.port.flushInput();
}

template <class Event>
void MainWindowLogic::tellPages(Event event)
{
    for (PageLifecycle* page : pages_)
        event(*page);
}

Tab MainWindowLogic::returnToTab(Tab t)
{
    ctx_.port.flushInput();
    ctx_.coordination.activePage = t;
    return t;
}

Tab MainWindowLogic::onTabChange(Tab a)
{
    if (ctx_.coordination.exitRequested && exitTicks_ >= 2) // leaving: nothing more goes out
        return ctx_.coordination.activePage == Tab::Exiting ? Tab::Information : ctx_.coordination.activePage;
    if (a != Tab::Information && !ctx_.connection.motorType) {
        ctx_.ui.showMessage(kNoType);
        return returnToTab(Tab::Information);
    }
    if (a == Tab::Motion && ctx_.connection.motorType == MotorType::Pulse) {
        ctx_.ui.showMessage(kPulseNoPoints);
        return ctx_.coordination.activePage;
    }
    if (a == Tab::Exiting)
        return ctx_.coordination.activePage;
    const TabSwitch change{ctx_.coordination.activePage, a};
    tellPages([change](PageLifecycle& page) { page.beforeTabSwitch(change); });
    // Only the parameter tab may write to the motor.
    sendAccess(a == Tab::Parameter ? tql::writeAccess(ctx_.codes.writeUnlockCode) : std::string(tql::kLock));
    ctx_.coordination.activePage = a;
    tellPages([change](PageLifecycle& page) { page.afterTabSwitch(change); });
    return a;
}

void MainWindowLogic::onExitRequested()
{
    if (!ctx_.coordination.exitRequested)
        tellPages([](PageLifecycle& page) { page.onExitStarted(); });
    ctx_.coordination.exitRequested = true;
}

void MainWindowLogic::onDialogShowing()
{
    tellPages([](PageLifecycle& page) { page.onDialogShowing(); });
}

void MainWindowLogic::onFocusLost()
{
    tellPages([](PageLifecycle& page) { page.onFocusLost(); });
}

void MainWindowLogic::onToolWindowOpening() { onFocusLost(); }

void MainWindowLogic::noticePortLoss()
{
    const auto losses = ctx_.port.lossCount();
    if (losses == lossesTold_)
        return;
    lossesTold_ = losses;
    tellPages([](PageLifecycle& page) { page.onPortLost(); });
}

void MainWindowLogic::onLanguageDialogClosed()
{
    // The run ends as any exit does: the pages stop what they started.
    if (takeLanguageChange(ctx_.coordination))
        onExitRequested();
}

void MainWindowLogic::runExitSequence()
{
    // What a failed restore left in the motor's memory stays out of its flash.
    const bool save = !ctx_.connection.unconfirmedWriteInMemory;
    ctx_.port.sendText(save ? tql::stopSamplingAndSave(ctx_.codes.writeUnlockCode)
                            : tql::stopSampling(ctx_.codes.writeUnlockCode));
    ctx_.clock.sleepMs(25);
    ctx_.coordination.activePage = Tab::Exiting;
    if (hooks_.writeSettings)
        hooks_.writeSettings();
    if (!ctx_.connection.k66EchoBitWasSet && ctx_.connection.k66Read) {
        ctx_.connection.k66AtConnect &= ~8;
        const int k66 = ctx_.connection.k66AtConnect;
        if (ctx_.port.sendText(tql::setK66(k66))) {
            // Read back before it is saved: a lost line must not leave the echo off.
            k66Check_ = K66Check{};
            k66Check_.active = true;
            k66Check_.save = save;
            k66Check_.value = k66;
            ctx_.port.sendText(tql::queryParamAddressed(66));
            return;
        }
    }
    ctx_.port.sendText(tql::kLock);
}

void MainWindowLogic::checkK66Step()
{
    auto& check = k66Check_;
    RingLine line;
    for (auto turn = ctx_.lines.claim(lineConsumer_, LineRing::kSlots); check.active && turn.next(line);) {
        const auto value = tql::readParamValue(line.view(), 66);
        if (!value)
            continue;
        check.quietTicks = 0;
        if (check.reading != *value) {
            check.reading = *value; // one reading: a second must agree
            ctx_.port.sendText(tql::queryParamAddressed(66));
        } else if (*value == check.value) {
            endK66Check(true);
        } else if (check.rounds++ < kK66ResendRounds) {
            check.reading.reset();
            ctx_.port.sendText(tql::setK66(check.value));
            ctx_.port.sendText(tql::queryParamAddressed(66));
        } else {
            endK66Check(false);
        }
    }
    if (!check.active)
        return;
    if (++check.ticks >= kK66CheckTicks) {
        endK66Check(false);
    } else if (++check.quietTicks >= kK66AskEvery) {
        check.quietTicks = 0;
        ctx_.port.sendText(tql::queryParamAddressed(66));
    }
}

// Not held: nothing is saved, and the journal keeps the operator's value for
// the next run to put back.
void MainWindowLogic::endK66Check(bool held)
{
    k66Check_.active = false;
    ctx_.lines.handBack(lineConsumer_);
    // No answer tells a save arrived: it goes twice.
    const bool done = held && (!k66Check_.save || (ctx_.port.sendText(tql::kSave) && ctx_.port.sendText(tql::kSave)));
    if (done && ctx_.echoJournal != nullptr)
        ctx_.echoJournal->clear(ctx_.connection.k66Serial);
    ctx_.port.sendText(tql::kLock);
}

bool MainWindowLogic::wantsTicks() const { return ctx_.coordination.exitRequested || ctx_.lines.waiting(); }

bool MainWindowLogic::wantsTicksAfterBeat(bool pagesGoOn)
{
    const std::uint64_t asks = ctx_.lines.ownerAsks();
    const bool ownerReading = asks != ownerAsksAtLastBeat_;
    ownerAsksAtLastBeat_ = asks;
    if (pagesGoOn && ownerReading && !ctx_.coordination.exitRequested)
        return false;
    return wantsTicks();
}

bool MainWindowLogic::tick()
{
    // Samples reach the graph whatever tab is shown, even when no page reads.
    ctx_.lines.drain();
    if (!ctx_.coordination.exitRequested)
        return false;
    if (exitTicks_ < kCloseTick)
        ++exitTicks_;
    if (exitTicks_ == 2) {
        runExitSequence();
    } else if (k66Check_.active) {
        checkK66Step();
    }
    // A box up now would close with the window before anyone read it.
    return exitTicks_ == kCloseTick && !k66Check_.active && ctx_.ui.dialogsUp() == 0;
}

} // namespace servotrim
