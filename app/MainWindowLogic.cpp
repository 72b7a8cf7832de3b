#include "app/MainWindowLogic.h"

#include "app/LanguageSelect.h"
#include "link/Tql.h"

namespace servotrim {

MainWindowLogic::MainWindowLogic(AppContext& ctx, Hooks hooks) : ctx_(ctx), hooks_(std::move(hooks)) {}

void MainWindowLogic::latch()
{
    if (ctx_.coordination.graphSampling == 1)
        ctx_.coordination.graphStopRequest = 1;
}

void MainWindowLogic::sendAccess(std::string_view text)
{
    ctx_.port.sendText(text);
    ctx_.clock.sleepMs(20);
    ctx_.port.flushInput();
}

void MainWindowLogic::stopPoints()
{
    if (ctx_.coordination.runRow == 0)
        return;
    if (hooks_.stopPoints) {
        hooks_.stopPoints();
    } else {
        ctx_.port.sendText(tql::kStop);
    }
}

void MainWindowLogic::closeList()
{
    if (ctx_.coordination.parameterView != 4)
        return;
    ctx_.coordination.parameterView = 0;
    if (hooks_.closeList)
        hooks_.closeList();
}

int MainWindowLogic::returnToTab(int t)
{
    ctx_.port.flushInput();
    ctx_.coordination.activePage = t;
    return t;
}

int MainWindowLogic::onTabChange(int a)
{
    // First of all: a jog held on the motion tab must not outlive it.
    if (ctx_.coordination.activePage == 2 && a != 2 && hooks_.letGoOfJog)
        hooks_.letGoOfJog();
    if (ctx_.coordination.exitRequest == kExitRequested && exitTicks_ >= 2)
        return ctx_.coordination.activePage == kExitingPage
                   ? 0
                   : ctx_.coordination.activePage; // leaving: nothing more goes out
    if (a != 0 && !ctx_.connection.motorType) {
        ctx_.ui.showMessage(kNoType);
        return returnToTab(0);
    }
    if (a == 2 && ctx_.connection.motorType == MotorType::Pulse) {
        ctx_.ui.showMessage(kPulseNoPoints);
        return ctx_.coordination.activePage;
    }
    switch (a) {
    case 0:
        latch();
        sendAccess(tql::kLock);
        ctx_.coordination.activePage = 0;
        stopPoints();
        closeList();
        break;
    case 1:
        latch();
        sendAccess(tql::writeAccess(ctx_.codes.writeUnlockCode));
        ctx_.coordination.activePage = 1;
        stopPoints();
        break;
    case 2:
        latch();
        closeList();
        sendAccess(tql::kLock);
        ctx_.coordination.motionPageEntered = -1;
        ctx_.coordination.activePage = 2;
        break;
    case 3:
        stopPoints();
        latch();
        closeList();
        sendAccess(tql::kLock);
        ctx_.coordination.activePage = 3;
        break;
    default: return ctx_.coordination.activePage;
    }
    return a;
}

void MainWindowLogic::onExitRequested()
{
    if (hooks_.letGoOfJog)
        hooks_.letGoOfJog();
    ctx_.coordination.exitRequest = kExitRequested;
}

void MainWindowLogic::onLanguageDialogClosed() { afterLanguageDialog(ctx_.coordination); }

void MainWindowLogic::runExitSequence()
{
    ctx_.port.sendText(tql::stopSamplingAndSave(ctx_.codes.writeUnlockCode));
    ctx_.clock.sleepMs(25);
    ctx_.coordination.activePage = kExitingPage;
    if (hooks_.writeSettings)
        hooks_.writeSettings();
    if (ctx_.connection.k66EchoBitWasSet == 0 && ctx_.connection.k66Read == 1) {
        ctx_.connection.k66AtConnect &= ~8;
        ctx_.port.sendText(tql::restoreK66AndSave(ctx_.connection.k66AtConnect));
    }
    ctx_.port.sendText(tql::kLock);
}

bool MainWindowLogic::tick()
{
    if (ctx_.coordination.exitRequest != kExitRequested)
        return false;
    ++exitTicks_;
    if (exitTicks_ == 2)
        runExitSequence();
    return exitTicks_ == 20;
}

} // namespace servotrim
