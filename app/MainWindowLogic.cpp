// SPDX-License-Identifier: Apache-2.0
#include "app/MainWindowLogic.h"

#include "app/LanguageSelect.h"
#include "link/Tql.h"

namespace servotrim {

MainWindowLogic::MainWindowLogic(AppContext& ctx, Hooks hooks) : ctx_(ctx), hooks_(std::move(hooks)) {}

void MainWindowLogic::latch()
{
    if (ctx_.coordination.graphSampling)
        ctx_.coordination.graphStopRequest = true;
}

void MainWindowLogic::sendAccess(std::string_view text)
{
    ctx_.port.sendText(text);
    ctx_.clock.sleepMs(20);
    ctx_.port.flushInput();
}

void MainWindowLogic::stopPoints()
{
    // The motion page knows what it has under way.
    if (hooks_.stopPoints) {
        hooks_.stopPoints();
    } else if (ctx_.coordination.runRow != 0) {
        ctx_.port.sendText(tql::kStop);
    }
}

void MainWindowLogic::closeList()
{
    if (ctx_.coordination.parameterView != ParameterView::List)
        return;
    ctx_.coordination.parameterView = ParameterView::Closed;
    if (hooks_.closeList)
        hooks_.closeList();
}

Tab MainWindowLogic::returnToTab(Tab t)
{
    ctx_.port.flushInput();
    ctx_.coordination.activePage = t;
    return t;
}

Tab MainWindowLogic::onTabChange(Tab a)
{
    // First of all: a jog held on the motion tab must not outlive it.
    if (ctx_.coordination.activePage == Tab::Motion && a != Tab::Motion && hooks_.letGoOfJog)
        hooks_.letGoOfJog();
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
    switch (a) {
    case Tab::Information:
        latch();
        sendAccess(tql::kLock);
        ctx_.coordination.activePage = Tab::Information;
        stopPoints();
        closeList();
        break;
    case Tab::Parameter:
        latch();
        sendAccess(tql::writeAccess(ctx_.codes.writeUnlockCode));
        ctx_.coordination.activePage = Tab::Parameter;
        stopPoints();
        break;
    case Tab::Motion:
        latch();
        closeList();
        sendAccess(tql::kLock);
        ++ctx_.coordination.motionTabEntries;
        ctx_.coordination.activePage = Tab::Motion;
        break;
    case Tab::Command:
        stopPoints();
        latch();
        closeList();
        sendAccess(tql::kLock);
        ctx_.coordination.activePage = Tab::Command;
        break;
    case Tab::Exiting: return ctx_.coordination.activePage;
    }
    return a;
}

void MainWindowLogic::onExitRequested()
{
    if (hooks_.letGoOfJog)
        hooks_.letGoOfJog();
    if (!ctx_.coordination.exitRequested && hooks_.exiting)
        hooks_.exiting();
    ctx_.coordination.exitRequested = true;
}

void MainWindowLogic::onLanguageDialogClosed() { afterLanguageDialog(ctx_.coordination); }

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
