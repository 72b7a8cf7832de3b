// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/ResolutionPage.h"

#include "link/SampleHistory.h"
#include "link/Tql.h"

namespace servotrim {

namespace {

// Drives one wizard step around the open_ flag. While the page is open and may read, tick() asks
// the motor for its resolution once per wizard run and takes the answer off the shared line
// router; a choice by the user ends in the same select(). onNext() and onCancel() both mark the
// step done and close the page, after which tick() hands the lines back.
constexpr int kWriteWaitMs = 20;
constexpr int kSaveWaitMs = 50;
constexpr int kRestartWaitMs = 1500;

} // namespace

std::string ResolutionPage::itemText(int index)
{
    return "       " + std::to_string(kPulsesPerRevolution.at(static_cast<std::size_t>(index))) + " Pulse";
}

ResolutionPage::ResolutionPage(AppContext& ctx) : ctx_(ctx)
{
    for (std::size_t i = 0; i < kPulsesPerRevolution.size(); ++i)
        controls_.items.push_back(itemText(static_cast<int>(i)));
}

void ResolutionPage::onOpened()
{
    open_ = true;
    controls_.groupTitle = std::string(kGroupTitle[ctx_.settings.language == 0 ? 0 : 1]);
    controls_.selected = resolutionIndex_;
    ++controls_.revision;
}

void ResolutionPage::select(int index)
{
    resolutionIndex_ = index;
    controls_.selected = index;
    ++controls_.revision;
}

void ResolutionPage::onSelected(int index)
{
    // An index outside 0 to 9, such as a list's -1 for no selection, leaves the choice as it was.
    if (index >= 0 && index < static_cast<int>(kPulsesPerRevolution.size()))
        select(index);
}

void ResolutionPage::onNext()
{
    if (!open_)
        return;
    auto& port = ctx_.port;
    // The order matters: the save has to follow the write, and the restart has to follow the save.
    port.sendText(tql::writeResolution(resolutionIndex_));
    ctx_.clock.sleepMs(kWriteWaitMs);
    port.sendText(tql::kSave);
    ctx_.clock.sleepMs(kSaveWaitMs);
    port.sendText(tql::kReset);
    ctx_.clock.sleepMs(kRestartWaitMs);
    ctx_.coordination.wizard.markDone();
    port.flushInput();
    // Makes the next opening ask the motor again, even within the same wizard run.
    query_.clear();
    open_ = false;
}

void ResolutionPage::onCancel()
{
    if (!open_)
        return;
    // The query flag stays: Back from a later page shows what was read.
    ctx_.coordination.wizard.markDone();
    open_ = false;
}

void ResolutionPage::tick()
{
    if (!open_ || !WizardQuery::pageMayRead(ctx_.coordination, kStep)) {
        ctx_.lines.handBack(lineConsumer_);
        return;
    }
    if (!query_.sent(ctx_.coordination.wizard)) {
        ctx_.port.sendText(tql::kAskResolution);
        query_.markSent(ctx_.coordination.wizard);
    }
    RingLine line;
    // Takes at most one line per tick; a line that is no resolution reply is dropped.
    if (!ctx_.lines.claim(lineConsumer_, 1).next(line))
        return;
    const std::string_view text = line.view();
    if (const auto index = tql::readResolutionReply(text))
        select(*index);
}

} // namespace servotrim
