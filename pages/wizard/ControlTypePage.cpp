// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/ControlTypePage.h"

#include "app/CaptionFile.h"
#include "link/SampleHistory.h"
#include "link/Tql.h"

#include <system_error>

namespace servotrim {

namespace {

constexpr int kLinesPerTickRead = 10;
constexpr int kChecksPerBlink = 2;

// Ticks within each step of the type change.
constexpr int kQueryTick = 3;
constexpr int kJudgeTick = 5;
constexpr int kAfterJudge = 2; // so the next query goes out on the next tick
constexpr int kTypeWrittenTicks = 5;
constexpr int kFirstLinesTick = 3;
constexpr int kSaveTick = 5;
constexpr int kResetTick = 20;
constexpr int kEndTick = 50;

} // namespace

std::optional<std::filesystem::path> ControlTypePage::parameterFile(const DataFolder& data, int motorType)
{
    if (motorType < 0 || motorType >= static_cast<int>(kParameterFiles.size()))
        return std::nullopt;
    return data.file(kParameterFiles[static_cast<std::size_t>(motorType)]);
}

void ControlTypePage::onOpened()
{
    open_ = true;
    resetProcedure();

    const auto captions = loadCaptions(CaptionPage::TypeChange, ctx_.settings.language, ctx_.data, ctx_.ui);
    auto line = [&](Caption c) -> const std::string& { return captions[static_cast<std::size_t>(c)]; };
    controls_.typeGroupTitle = line(TypeGroupTitle);
    controls_.descriptions = {line(DirectDescription), line(IoDescription), line(PulseDescription)};
    controls_.statusGroupTitle = line(StatusGroupTitle);
    // The Japanese note keeps a blank line after its first sentence.
    const std::string_view firstBreak = ctx_.settings.language == 0 ? "\r\n" : "\r\n\r\n";
    controls_.firstNote = line(FirstNoteLine1);
    controls_.firstNote += firstBreak;
    controls_.firstNote += line(FirstNoteLine2);
    controls_.firstNote += "\r\n";
    controls_.firstNote += line(FirstNoteLine3);
    controls_.secondNote = line(SecondNote);
    ++controls_.captionsRevision;

    selectedType_ = motorTypeNumber(ctx_.connection.motorType);
    controls_.checkedType = selectedType_;
    ++controls_.typeRevision;
    // A motor of no listed type preselects no radio: nothing to write yet.
    controls_.nextEnabled = typeChosen();

    setStatus("");
    controls_.warningVisible = false;
    controls_.warningEnabled = true;
    controls_.warningRed = false;
}

void ControlTypePage::resetProcedure()
{
    // A page left during the safety check must not resume it on the next opening.
    changeStep_ = ChangeStep::Idle;
    changeTicks_ = 0;
    inputState_ = -1;
    failedChecks_ = 0;
    writtenType_ = -1;
    setAlert(false);
    controls_.nextEnabled = true;
    if (parameterFile_.is_open())
        parameterFile_.close();
}

bool ControlTypePage::typeChosen() const
{
    return selectedType_ == kPulse || selectedType_ == kIo || selectedType_ == kDirect;
}

void ControlTypePage::onTypeClicked(int type)
{
    if (type == kPulse || type == kIo || type == kDirect) {
        selectedType_ = type;
        // Not while the change runs, nor after it failed with the type written.
        if (changeStep_ == ChangeStep::Idle && writtenType_ < 0)
            controls_.nextEnabled = true;
    }
    controls_.checkedType = selectedType_;
    ++controls_.typeRevision;
}

void ControlTypePage::onNext()
{
    if (!open_ || changeStep_ != ChangeStep::Idle || !controls_.nextEnabled || !typeChosen())
        return;
    // Checked before anything is written: a missing file would otherwise leave
    // the motor with a new type and none of its parameters.
    const auto path = defaultFile(selectedType_);
    std::error_code ec;
    if (!path || std::filesystem::is_directory(*path, ec) || !std::ifstream(*path)) {
        ctx_.ui.showMessage(kFileOpenError);
        return;
    }
    changeStep_ = ChangeStep::CheckingWiring;
    changeTicks_ = 0;
    controls_.nextEnabled = false;
}

void ControlTypePage::onCancel()
{
    if (!open_)
        return;
    if (changeStep_ != ChangeStep::Idle) {
        ctx_.ui.showMessage(kTypeSaveWait);
        return;
    }
    ctx_.port.flushInput();
    ctx_.coordination.wizard.goTo(WizardStep::Resolution);
    close();
}

void ControlTypePage::onExit()
{
    if (!open_)
        return;
    if (changeStep_ != ChangeStep::Idle) {
        ctx_.ui.showMessage(kTypeSaveWait);
        return;
    }
    leaveWizard();
}

void ControlTypePage::onEscape()
{
    if (!open_)
        return;
    // The safety check has written nothing yet and may never pass: Esc is the
    // way out. From the type write on, the motor is being changed.
    if (changeStep_ != ChangeStep::Idle && changeStep_ != ChangeStep::CheckingWiring) {
        ctx_.ui.showMessage(kTypeSaveWait);
        return;
    }
    resetProcedure();
    leaveWizard();
}

void ControlTypePage::leaveWizard()
{
    // The connection page would otherwise wait for this page for ever.
    ctx_.coordination.wizard.end();
    close();
}

void ControlTypePage::tick()
{
    if (!open_ || ctx_.coordination.wizard.step() != WizardStep::ControlType) {
        ctx_.lines.handBack(lineConsumer_);
        return;
    }
    RingLine line;
    for (auto turn = ctx_.lines.claim(lineConsumer_, kLinesPerTickRead); turn.next(line);) {
        if (const auto state = tql::readInputState(line.view()))
            inputState_ = *state;
    }
    if (changeStep_ != ChangeStep::Idle)
        stepChange();
}

void ControlTypePage::stepChange()
{
    ++changeTicks_;
    switch (changeStep_) {
    case ChangeStep::CheckingWiring: safetyCheck(); break;
    case ChangeStep::WritingType:
        if (changeTicks_ == 1) {
            controls_.warningEnabled = false;
            writtenType_ = selectedType_;
            ctx_.port.sendText(tql::writeControlType(ctx_.codes.writeUnlockCode, writtenType_));
        } else if (changeTicks_ == kTypeWrittenTicks) {
            changeStep_ = ChangeStep::SendingDefaults;
            changeTicks_ = 0;
        }
        break;
    case ChangeStep::SendingDefaults:
        if (changeTicks_ == 1) {
            if (!openParameterFile()) {
                ctx_.ui.showMessage(kFileOpenError);
                changeStep_ = ChangeStep::Idle; // NEXT stays disabled: the motor already has its new type
                return;
            }
            setStatus(kParameterSend);
        } else if (changeTicks_ >= kFirstLinesTick) {
            sendParameterLines();
        }
        break;
    case ChangeStep::Saving:
        if (changeTicks_ == kSaveTick) {
            ctx_.port.sendText(tql::kSave);
            changeStep_ = ChangeStep::Resetting;
            changeTicks_ = 0;
        }
        break;
    case ChangeStep::Resetting:
        if (changeTicks_ == kResetTick) {
            ctx_.port.sendText(tql::kReset);
            setStatus(kResetting);
        } else if (changeTicks_ == kEndTick) {
            setStatus(kEnd);
            changeStep_ = ChangeStep::Finishing;
            changeTicks_ = 0;
        }
        break;
    case ChangeStep::Finishing: finish(); break;
    case ChangeStep::Idle: break;
    }
}

void ControlTypePage::safetyCheck()
{
    if (changeTicks_ == 1) {
        ctx_.port.sendText(tql::freeMotorUnlocked(ctx_.codes.writeUnlockCode));
        setStatus(kRunning);
        controls_.nextEnabled = false;
    } else if (changeTicks_ == kQueryTick) {
        inputState_ = -1;
        ctx_.port.sendText(tql::kAskInputState);
    } else if (changeTicks_ >= kJudgeTick) {
        if (inputState_ == kSafeInputState) {
            changeStep_ = ChangeStep::WritingType;
            changeTicks_ = 0;
            setAlert(false);
            controls_.warningVisible = false;
            return;
        }
        inputState_ = -1;
        changeTicks_ = kAfterJudge;
        setAlert(true);
        if (++failedChecks_ >= kChecksPerBlink) {
            failedChecks_ = 0;
            controls_.warningVisible = true;
            controls_.warningRed = !controls_.warningRed;
            setStatus(kDisassemble);
        }
    }
}

std::optional<std::filesystem::path> ControlTypePage::defaultFile(int type) const
{
    // The defaults are for the TQ8 types; a TQ8Plus (or no motor) has none.
    const int motorType = motorTypeNumber(ctx_.connection.motorType);
    if (motorType < 0 || motorType >= static_cast<int>(kParameterFiles.size()))
        return std::nullopt;
    return parameterFile(ctx_.data, type);
}

bool ControlTypePage::openParameterFile()
{
    // The type just written, not the one found at connection: the motor is that type now.
    const auto path = defaultFile(writtenType_);
    std::error_code ec;
    if (!path || std::filesystem::is_directory(*path, ec))
        return false;
    parameterFile_.clear();
    parameterFile_.open(*path, std::ios::binary);
    return parameterFile_.is_open();
}

// The file as text-mode reading gave it: CR LF becomes LF, and a line comes in
// pieces of at most kPieceChars characters, the line feed counted.
std::optional<std::string> ControlTypePage::nextPiece()
{
    std::string piece;
    while (piece.size() < kPieceChars) {
        int c = parameterFile_.get();
        if (c == std::char_traits<char>::eof())
            break;
        if (c == '\r' && parameterFile_.peek() == '\n')
            c = parameterFile_.get();
        piece.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (piece.empty())
        return std::nullopt;
    return piece;
}

void ControlTypePage::sendParameterLines()
{
    for (int i = 0; i < kLinesPerTick; ++i) {
        const auto piece = nextPiece();
        if (!piece) {
            parameterFile_.close();
            changeStep_ = ChangeStep::Saving;
            changeTicks_ = 0;
            return;
        }
        ctx_.port.sendText(tql::withLineEnd(*piece));
    }
}

void ControlTypePage::finish()
{
    ctx_.port.flushInput();
    controls_.nextEnabled = true;
    changeStep_ = ChangeStep::Idle;
    ctx_.coordination.wizard.markDone();
    close();
}

void ControlTypePage::setStatus(std::string_view text)
{
    if (controls_.status == text)
        return;
    controls_.status = std::string(text);
    ++controls_.statusRevision;
}

void ControlTypePage::setAlert(bool alert)
{
    const Rgb colour = alert ? kRed : kBlue;
    if (controls_.statusColour == colour)
        return;
    controls_.statusColour = colour;
    ++controls_.statusRevision;
}

} // namespace servotrim
