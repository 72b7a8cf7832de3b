// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/ParameterList.h"

#include "link/Tql.h"
#include "link/base/NarrowText.h"
#include "link/base/ParseNumber.h"

#include <cstdio>

namespace servotrim {

namespace {

// Runs the full parameter list: builds the tree, queries the chosen parameter, shows the replies
// and writes edited values. Work comes from tick() and the operator's events. A query's answer
// arrives later through the line router, so showReply matches it by number with currentParameter_
// and with a pending read-back. A write goes out in a fixed order of value, save, access code and
// query, and only a matching answer leads to the motor's reset. The setters raise revision
// counters to mark which part of controls_ has changed.
constexpr int kShortestLine = 3; // CR counted
constexpr int kRebuildWaitMs = 25;
constexpr int kSaveWaitMs = 20;
constexpr int kSecondAccessWaitMs = 100;
constexpr int kReadBackWaitMs = 50;
constexpr int kRestartWaitMs = 200;
constexpr int kK66 = 66;
// Bit 3, which is flag box 4 of K66, as 1 << (4 - 1) is 8.
constexpr std::int32_t kEchoBit = 8;
// K66 is shown as its low 16 bits without the echo bit.
constexpr std::int32_t kK66ShownBits = 0xFFF7;

// The format must take exactly one int. Results longer than 31 characters are cut, and a
// formatting error gives an empty text.
std::string formatInt(const char* fmt, std::int32_t value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, fmt, value);
    return n < 0 ? std::string() : std::string(buffer);
}

// Box j (1-based) of a digit flag value: the j-th digit from the right of
// the "%08d" text is '1'.
bool digitFlag(const std::string& digits, int j)
{
    // The value 101 becomes "00000101", so boxes 1 and 3 are set and box 2 is not. A digit other
    // than 1 counts as unset.
    const auto n = static_cast<std::size_t>(j);
    return digits.size() >= n && digits[digits.size() - n] == '1';
}

} // namespace

ParameterList::ParameterList(AppContext& ctx) : ctx_(ctx)
{
    // Gives the boxes the built-in captions of group 1 until a reply selects an editor.
    for (int j = 0; j < kFlagBoxCount; ++j)
        controls_.flags[static_cast<std::size_t>(j)].caption = catalogue_.caption(1, j + 1);
}

bool ParameterList::listOpen() const
{
    return ctx_.coordination.activePage == kPage && ctx_.coordination.parameterView == ParameterView::List;
}

bool ParameterList::wantsTicks() const
{
    // Loading the documents and waiting for a read-back are both counted in ticks even while the
    // list is closed, so the heartbeat must not sleep then.
    if (!docsLoaded_ || verifyPending_)
        return true;
    // With the list open, ticks are also needed until sampling has stopped and this page owns the
    // incoming lines.
    if (!listOpen())
        return false;
    // A highlighted item is reacted to on every tick (a parameter's query included).
    return highlight_ >= 0 || ctx_.sampling.on() || rebuildPending_ || ctx_.lines.owner() != lineConsumer_ ||
           ctx_.lines.unread();
}

// The highlight comes first, so currentParameter_ is already the chosen one when a reply is
// matched in the same tick.
void ParameterList::tick()
{
    watchHighlight();
    pageTick();
}

// Only stores the choice; watchHighlight acts on it later. An index outside the tree becomes -1,
// meaning no item.
void ParameterList::setHighlight(int item)
{
    highlight_ = item >= 0 && item < static_cast<int>(controls_.tree.size()) ? item : -1;
}

// Raises no revision, because the text came from the widget itself.
void ParameterList::onValueEdited(std::string text) { controls_.value = std::move(text); }

// Stores the one box, then works out the whole value again from all boxes of the current editor.
void ParameterList::onFlagToggled(int box, bool checked)
{
    watchHighlight();
    if (box < 1 || box > kFlagBoxCount)
        return;
    controls_.flags[static_cast<std::size_t>(box - 1)].checked = checked;
    composeFlags();
}

// If an item is still highlighted, handling it first empties the value, so applyValue refuses
// instead of writing the old text to the newly chosen parameter.
void ParameterList::onApply()
{
    watchHighlight();
    applyValue();
}

void ParameterList::onCancel()
{
    watchHighlight();
    cancelValue();
}

void ParameterList::onEscape()
{
    watchHighlight();
    hide();
}

// The tree is not built here but on the next tick with the list open, using the motor type known
// by then.
void ParameterList::show()
{
    ctx_.coordination.parameterView = ParameterView::List;
    rebuildPending_ = true;
    setShown(true);
}

void ParameterList::hide()
{
    // Another view may have taken over meanwhile; it must not be closed from here.
    if (ctx_.coordination.parameterView == ParameterView::List)
        ctx_.coordination.parameterView = ParameterView::Closed;
    setShown(false);
}

void ParameterList::pageTick()
{
    // The flag is set before loading, so a failed load is not tried again. The tree may already
    // exist with its fallback names, which is why relabel follows.
    if (!docsLoaded_ && ++loadTicks_ >= kDocumentLoadTicks) {
        docsLoaded_ = true;
        catalogue_.loadDocuments(ctx_.settings.language, ctx_.data, ctx_.ui);
        relabel();
    }
    if (listOpen())
        readList();
    // Counted on every tab: a read-back whose answer is lost must not settle
    // (and restart the motor) whenever the parameter is read again.
    if (verifyPending_ && ++verifyTicks_ >= kReadBackTicks)
        endReadBackUnconfirmed();
}

void ParameterList::readList()
{
    ctx_.sampling.askToStop();
    // Rebuilding comes before reading, since it flushes the port and clears the highlight.
    if (rebuildPending_)
        rebuild();

    RingLine line;
    // Handles at most one line per tick. Lines that are too short are taken and dropped, which
    // also makes the look at the first character valid.
    if (!ctx_.lines.claim(lineConsumer_, 1).next(line) || line.length < kShortestLine)
        return;
    if (line.text[0] == 'K')
        showReply(line.view());
}

// Gives up the comparison without resetting the motor. With the pending flag cleared, a late
// answer can still be shown as a plain value but no longer triggers a restart.
void ParameterList::endReadBackUnconfirmed()
{
    verifyPending_ = false;
    setIndicator({});
    const int language = ctx_.settings.language == 0 ? 0 : 1;
    ctx_.ui.showMessage(std::string(kNoChange) + "K" + std::to_string(verifyParameter_) + ": " +
                        std::string(kNoReadBack[static_cast<std::size_t>(language)]));
}

void ParameterList::rebuild()
{
    // Drops replies to queries sent before the rebuild.
    ctx_.port.flushInput();
    controls_.tree.clear();
    // The highlight is a position in the old tree and means nothing once that is cleared.
    highlight_ = -1;
    ctx_.clock.sleepMs(kRebuildWaitMs);
    ctx_.clock.sleepMs(kRebuildWaitMs);
    buildTree();
    ctx_.clock.sleepMs(kRebuildWaitMs);
    rebuildPending_ = false;
    for (auto& item : controls_.tree) {
        if (item.kind == ItemKind::Group)
            item.expanded = false;
    }
    // Raised after the tree is complete, so one change covers the whole rebuild.
    ++controls_.treeRevision;
    // The flush took the reply of a read-back still due: it can no longer come.
    if (verifyPending_)
        endReadBackUnconfirmed();
    setDescription({});
    setValue({});
    setTitle({});
    setNote({});
}

// Items refer to their parent by position: the root is 0 and has parent -1. For motor type 0,
// Interface and Origin show no slots and so get no group item.
void ParameterList::buildTree()
{
    const int type = motorTypeNumber(ctx_.connection.motorType);
    auto& tree = controls_.tree;
    tree.push_back({ItemKind::Root, -1, -1, 0, 0, std::string(kRootText), false});
    for (int g = 0; g < ParameterCatalogue::kGroupCount; ++g) {
        // Motion and Io always have a group item; the others only with a shown slot.
        if (g != ParameterCatalogue::Motion && g != ParameterCatalogue::Io &&
            ParameterCatalogue::shownCount(g, type) == 0)
            continue;
        // Taken before the push, so it is the position the group is about to get. Items are only
        // appended, so it stays right for the parameters that follow.
        const int groupIndex = static_cast<int>(tree.size());
        tree.push_back({ItemKind::Group, 0, g, 0, 0, groupLabel(g), false});
        for (int k = 1; k <= ParameterCatalogue::group(g).slotCount; ++k) {
            if (ParameterCatalogue::shown(g, k, type)) {
                tree.push_back({ItemKind::Parameter, groupIndex, g, k, ParameterCatalogue::parameterNumber(g, k),
                                parameterLabel(g, k), false});
            }
        }
    }
    tree.front().expanded = true;
    setTitle(std::string(kRootText));
}

// Changes texts only. The number and order of items stay, so the highlight and the parent
// positions remain valid, and a separate revision tells this apart from a rebuild.
void ParameterList::relabel()
{
    if (controls_.tree.empty())
        return;
    for (auto& item : controls_.tree) {
        if (item.kind == ItemKind::Group) {
            item.text = groupLabel(item.group);
        } else if (item.kind == ItemKind::Parameter) {
            item.text = parameterLabel(item.group, item.slot);
        }
    }
    ++controls_.labelsRevision;
}

// A document that could not be read leaves its titles empty: the tree then
// falls back to the group's name and the parameter's number.
std::string ParameterList::groupLabel(int group) const
{
    const std::string& title = catalogue_.entry(group, 0).title;
    return title.empty() ? std::string(ParameterCatalogue::group(group).name) : title;
}

std::string ParameterList::parameterLabel(int group, int slot) const
{
    const std::string& title = catalogue_.entry(group, slot).title;
    return title.empty() ? "K" + std::to_string(ParameterCatalogue::parameterNumber(group, slot)) : title;
}

int ParameterList::rootItem() const { return controls_.tree.empty() ? -1 : 0; }

int ParameterList::groupItem(int group) const
{
    for (std::size_t i = 0; i < controls_.tree.size(); ++i) {
        const auto& item = controls_.tree[i];
        if (item.kind == ItemKind::Group && item.group == group)
            return static_cast<int>(i);
    }
    return -1;
}

// Gives -1 before the first rebuild and for parameters not shown for the motor type.
int ParameterList::parameterItem(int parameter) const
{
    for (std::size_t i = 0; i < controls_.tree.size(); ++i) {
        const auto& item = controls_.tree[i];
        if (item.kind == ItemKind::Parameter && item.parameter == parameter)
            return static_cast<int>(i);
    }
    return -1;
}

// Acts on the highlighted item and does nothing while the list is not open. Called from tick() and
// ahead of several operator events, so those work on the latest choice.
void ParameterList::watchHighlight()
{
    if (!listOpen() || highlight_ < 0 || highlight_ >= static_cast<int>(controls_.tree.size()))
        return;
    const TreeItem& item = controls_.tree[static_cast<std::size_t>(highlight_)];
    switch (item.kind) {
    case ItemKind::Root:
        showFlags(FlagEditor::None, 0);
        setDescription(std::string(kRootDescription));
        setValue({});
        setNote({});
        // With 0 here, applyValue refuses and cancelValue sends no query.
        currentParameter_ = 0;
        break;
    case ItemKind::Group:
        showFlags(FlagEditor::None, 0);
        setDescription(formatInt("[ %d ] Parameter.", ParameterCatalogue::shownCount(
                                                          item.group, motorTypeNumber(ctx_.connection.motorType))));
        setValue({});
        setNote({});
        setTitle(groupLabel(item.group));
        currentParameter_ = 0;
        break;
    case ItemKind::Parameter:
        // The boxes stay hidden until the reply arrives, because only then is it known whether the
        // value is a number.
        showFlags(FlagEditor::None, 0);
        setDescription(catalogue_.entry(item.group, item.slot).body);
        // Emptied so that the previous parameter's value does not stand under the new title.
        setValue({});
        ctx_.port.sendText(tql::queryParam(item.parameter));
        currentParameter_ = item.parameter;
        setTitle(catalogue_.titlePrefix() + parameterLabel(item.group, item.slot));
        setNote(catalogue_.note());
        setValueEnabled(true);
        break;
    }
}

void ParameterList::showReply(std::string_view line)
{
    const auto reply = tql::readParameterListReply(line);
    if (!reply) {
        // Neither form (an echo of our own query, noise): no value, and no read-back either.
        setValue({});
        return;
    }
    // A late reply for a parameter no longer chosen must not land under another's title.
    if (reply->number == currentParameter_) {
        const auto& value = reply->value;
        switch (reply->number) {
        case 53:
            // A reply without a number hides the boxes and is shown as the text received.
            showFlags(value ? FlagEditor::ThreeDigits : FlagEditor::None, value.value_or(0));
            // Padded to one digit per box: 1 is shown as "001".
            setValue(value ? formatInt("%03d", *value) : reply->text);
            break;
        case 43:
            showFlags(value ? FlagEditor::SixDigits : FlagEditor::None, value.value_or(0));
            setValue(value ? formatInt("%06d", *value) : reply->text);
            break;
        case kK66:
            showFlags(value ? FlagEditor::Bits : FlagEditor::None, value.value_or(0));
            // The echo-off bit is ours unless the motor had it before we came.
            if (ctx_.connection.k66EchoBitWasSet || !value) {
                setValue(reply->text);
            } else {
                // 13 is 8 + 4 + 1, so it is shown as 5 without the echo bit.
                setValue(formatInt("%d", *value & kK66ShownBits));
            }
            break;
        default: setValue(reply->text); break;
        }
    }
    // Runs even when another parameter is now chosen, since the read-back belongs to the parameter
    // that was written.
    settleReadBack(*reply);
}

// A reply for another parameter, or one without a number, leaves the read-back waiting until the
// tick limit ends it.
void ParameterList::settleReadBack(const tql::ParameterListReply& reply)
{
    if (!verifyPending_ || reply.number != verifyParameter_ || !reply.value)
        return;
    // Cleared before the comparison, so a repeated answer cannot reset the motor twice.
    verifyPending_ = false;
    setIndicator({});
    if (*reply.value == verifyValue_) {
        ctx_.port.sendText(tql::kReset);
        ctx_.clock.sleepMs(kRestartWaitMs);
        return;
    }
    // Two values of 11 characters each make 56 characters in all, so the buffer holds any pair.
    char detail[96];
    std::snprintf(detail, sizeof detail, "Set Data = %d  <---> Read Data = %d \r\n", verifyValue_, *reply.value);
    ctx_.ui.showMessage(std::string(kNoChange) + detail);
}

void ParameterList::showFlags(FlagEditor editor, std::int32_t value)
{
    flagEditor_ = editor;
    auto& flags = controls_.flags;
    const std::string digits = formatInt("%08d", value);
    for (int j = 1; j <= kFlagBoxCount; ++j) {
        FlagBox& box = flags[static_cast<std::size_t>(j - 1)];
        // The caption file numbers its box captions 1 (K53), 2 (K43) and 3 (K66).
        switch (editor) {
        case FlagEditor::ThreeDigits:
            // Boxes 4 to 6 are hidden and also unchecked, so no state from another editor remains
            // in them.
            box.visible = j <= 3;
            box.caption = catalogue_.caption(1, j);
            box.checked = box.visible && digitFlag(digits, j);
            break;
        case FlagEditor::SixDigits:
            box.visible = true;
            box.caption = catalogue_.caption(2, j);
            box.checked = digitFlag(digits, j);
            break;
        case FlagEditor::Bits:
            box.visible = true;
            box.caption = catalogue_.caption(3, j);
            // Box j stands for bit j - 1: the value 5 checks boxes 1 and 3.
            box.checked = (value & (1 << (j - 1))) != 0;
            // Our own echo-off bit is not the operator's option.
            if (j == 4 && !ctx_.connection.k66EchoBitWasSet)
                box.checked = false;
            break;
        // Only hides the box; its caption and check mark stay until an editor sets them again.
        case FlagEditor::None: box.visible = false; break;
        }
    }
    ++controls_.flagsRevision;
}

// The reverse of showFlags: the editor chosen by the last reply decides whether boxes count as
// decimal digits or as bits.
void ParameterList::composeFlags()
{
    const auto& flags = controls_.flags;
    std::int32_t value = 0;
    switch (flagEditor_) {
    case FlagEditor::ThreeDigits:
    case FlagEditor::SixDigits: {
        const bool three = flagEditor_ == FlagEditor::ThreeDigits;
        // The weight grows tenfold per box, so boxes 1 and 3 give 1 + 100 = 101. Six boxes reach
        // 111111 at most.
        std::int32_t weight = 1;
        const int boxes = three ? 3 : kFlagBoxCount;
        for (int j = 0; j < boxes; ++j, weight *= 10)
            value += flags[static_cast<std::size_t>(j)].checked ? weight : 0;
        setValue(formatInt(three ? "%03d" : "%06d", value));
        break;
    }
    case FlagEditor::Bits:
        for (int j = 0; j < kFlagBoxCount; ++j)
            value |= flags[static_cast<std::size_t>(j)].checked ? (1 << j) : 0;
        setValue(formatInt("%d", value));
        break;
    case FlagEditor::None: break;
    }
}

void ParameterList::applyValue()
{
    const std::string& text = controls_.value;
    // Parameter 0 does not exist, and garbage must not reach the motor.
    const auto v = text.empty() ? std::nullopt : parseDecimalLine(toNarrowText(utf8ToU32(text)));
    // The number is 0 after the root or a group was chosen, so a typed value has no target then.
    if (!v || currentParameter_ == 0) {
        ctx_.ui.showMessage(kNotUsed);
        return;
    }
    const int n = currentParameter_;
    const std::size_t language = ctx_.settings.language == 0 ? 0 : 1;
    // The typed value stays for another try once the port is back.
    if (!ctx_.port.sendText(tql::writeParam(n, *v))) {
        ctx_.ui.showMessage(kPortLost[language]);
        return;
    }
    ctx_.clock.sleepMs(kSaveWaitMs);
    const bool saved = ctx_.port.sendText(tql::kSave);
    ctx_.clock.sleepMs(kSecondAccessWaitMs);
    // A failed save skips the access code. The value itself has already gone out by now, which is
    // why this message differs from the first one.
    if (!saved || !ctx_.port.sendText(tql::writeAccess(ctx_.codes.secondAccessCode))) {
        ctx_.ui.showMessage(kPortLostNotSaved[language]);
        return;
    }
    const std::int64_t accessSentAt = ctx_.clock.nowMs();
    // Only an answer to the read-back may confirm the write: not an echo of
    // the write itself nor an answer to an earlier query. The flush is part
    // of the wait, so the query still leaves 50 ms after the access code.
    ctx_.port.flushInput();
    if (n == kK66) {
        // The exit puts back the operator's value from now on, echo bit included.
        ctx_.connection.k66AtConnect = *v;
        // From now on showReply follows the value just written: after 13 the echo bit counts as
        // the operator's and is shown, after 5 it is masked again.
        ctx_.connection.k66EchoBitWasSet = (*v & kEchoBit) != 0;
        ctx_.connection.k66Read = true;
    }
    // A flush of 20 ms leaves 30 ms to sleep; one of 50 ms or more leaves none.
    const std::int64_t waited = ctx_.clock.nowMs() - accessSentAt;
    if (waited < kReadBackWaitMs)
        ctx_.clock.sleepMs(static_cast<int>(kReadBackWaitMs - waited));
    // What to expect is recorded before the query goes out. A new write replaces a read-back still
    // pending and starts its tick count again.
    verifyValue_ = *v;
    verifyParameter_ = n;
    verifyPending_ = true;
    verifyTicks_ = 0;
    setValue({});
    // The result is not tested: if the query is lost, no answer comes and the tick limit ends the
    // wait.
    ctx_.port.sendText(tql::queryParam(n));
    setIndicator("Read back K" + std::to_string(n) + " ...");
}

// Drops the typed text and asks the motor again; the value returns through showReply.
void ParameterList::cancelValue()
{
    setValue({});
    if (currentParameter_ != 0)
        ctx_.port.sendText(tql::queryParam(currentParameter_));
}

void ParameterList::setTitle(std::string text)
{
    // Equal text raises no revision, so setting the same title on every tick causes no update.
    if (controls_.title == text)
        return;
    controls_.title = std::move(text);
    ++controls_.titleRevision;
}

void ParameterList::setDescription(std::string text)
{
    if (controls_.description == text)
        return;
    controls_.description = std::move(text);
    ++controls_.descriptionRevision;
}

void ParameterList::setValue(std::string text)
{
    // Always: the widget may hold the operator's typing, which we did not see change.
    controls_.value = std::move(text);
    ++controls_.valueRevision;
}

// Shares the value's revision, so a change of state also marks the text as changed.
void ParameterList::setValueEnabled(bool enabled)
{
    if (controls_.valueEnabled == enabled)
        return;
    controls_.valueEnabled = enabled;
    ++controls_.valueRevision;
}

void ParameterList::setNote(std::string text)
{
    if (controls_.note == text)
        return;
    controls_.note = std::move(text);
    ++controls_.noteRevision;
}

void ParameterList::setIndicator(std::string text)
{
    if (controls_.indicator == text)
        return;
    controls_.indicator = std::move(text);
    ++controls_.indicatorRevision;
}

void ParameterList::setShown(bool shown)
{
    controls_.shown = shown;
    ++controls_.shownRevision;
}

} // namespace servotrim
