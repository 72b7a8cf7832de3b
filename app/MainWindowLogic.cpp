#include "app/MainWindowLogic.h"

#include "app/LanguageSelect.h"
#include "link/Tql.h"

namespace servotrim {

MainWindowLogic::MainWindowLogic(AppContext& ctx, Hooks hooks) : ctx_(ctx), hooks_(std::move(hooks)) {}

void MainWindowLogic::latch()
{
    if (ctx_.state.graphSampling == 1)
        ctx_.state.graphStopRequest = 1;
}

void MainWindowLogic::sendAccess(std::string_view text)
{
    ctx_.port.sendText(text);
    ctx_.clock.sleepMs(20);
    ctx_.port.flushInput();
}

void MainWindowLogic::stopPoints()
{
    if (ctx_.state.runRow == 0)
        return;
    if (hooks_.stopPoints) {
        hooks_.stopPoints();
    } else {
        ctx_.port.sendText(tql::kStop);
    }
}

void MainWindowLogic::closeList()
{
    if (ctx_.state.parameterView != 4)
        return;
    ctx_.state.parameterView = 0;
    if (hooks_.closeList)
        hooks_.closeList();
}

int MainWindowLogic::returnToTab(int t)
{
    ctx_.port.flushInput();
    ctx_.state.activePage = t;
    return t;
}

int MainWindowLogic::onTabChange(int a)
{
    auto& st = ctx_.state;
    // First of all: a jog held on the motion tab must not outlive it.
    if (st.activePage == 2 && a != 2 && hooks_.letGoOfJog)
        hooks_.letGoOfJog();
    if (st.exitRequest == kExitRequested && exitTicks_ >= 2)
        return st.activePage == kExitingPage ? 0 : st.activePage; // leaving: nothing more goes out
    if (a != 0 && st.motorType < 0) {
        ctx_.ui.showMessage(kNoType);
        return returnToTab(0);
    }
    if (a == 2 && st.motorType == 0) {
        ctx_.ui.showMessage(kPulseNoPoints);
        return st.activePage;
    }
    switch (a) {
    case 0:
        latch();
        sendAccess(tql::kLock);
        st.activePage = 0;
        stopPoints();
        closeList();
        break;
    case 1:
        latch();
        sendAccess(tql::writeAccess(ctx_.codes.writeUnlockCode));
        st.activePage = 1;
        stopPoints();
        break;
    case 2:
        latch();
        closeList();
        sendAccess(tql::kLock);
        st.motionPageEntered = -1;
        st.activePage = 2;
        break;
    case 3:
        stopPoints();
        latch();
        closeList();
        sendAccess(tql::kLock);
        st.activePage = 3;
        break;
    default: return st.activePage;
    }
    return a;
}

void MainWindowLogic::onExitRequested()
{
    if (hooks_.letGoOfJog)
        hooks_.letGoOfJog();
    ctx_.state.exitRequest = kExitRequested;
}

void MainWindowLogic::onLanguageDialogClosed() { afterLanguageDialog(ctx_.state); }

void MainWindowLogic::runExitSequence()
{
    auto& st = ctx_.state;
    ctx_.port.sendText(tql::stopSamplingAndSave(ctx_.codes.writeUnlockCode));
    ctx_.clock.sleepMs(25);
    st.activePage = kExitingPage;
    if (hooks_.writeSettings)
        hooks_.writeSettings();
    if (st.k66EchoBitWasSet == 0 && st.k66Read == 1) {
        st.k66AtConnect &= ~8;
        ctx_.port.sendText(tql::restoreK66AndSave(st.k66AtConnect));
    }
    ctx_.port.sendText(tql::kLock);
}

bool MainWindowLogic::tick()
{
    // Samples reach the graph whatever tab is shown, even when no page reads.
    ctx_.lines.drain();
    if (ctx_.state.exitRequest != kExitRequested)
        return false;
    ++exitTicks_;
    if (exitTicks_ == 2)
        runExitSequence();
    return exitTicks_ == 20;
}

} // namespace servotrim
