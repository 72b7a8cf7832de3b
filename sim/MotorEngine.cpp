// SPDX-License-Identifier: Apache-2.0
#include "sim/MotorEngine.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace servotrim::sim {

namespace {

// Simulates a motor on a serial line, from received bytes to transmitted ones. receive() collects
// bytes into lines and runs them at once; answers wait in pending_ until due, pass through
// putOnLine() into tx_, and trickle at the baud rate into out_, where takeOutput() fetches them.
// Time passes only in advance(), which also steps the motion, the sample stream and a restart.
// Commands change working parameters and points; a stored copy is what a restart loads back.
// Injected faults can silence, damage or delay the traffic on its way.
constexpr std::int64_t kBitsPerByte = 10;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A whole signed decimal that fits 32 bits, nothing else around it.
std::optional<std::int32_t> parseInt32(std::string_view s)
{
    s = trim(s);
    // std::from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Rejects a value that overflows 32 bits, and one with trailing characters such as "12x".
    if (ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// One command of a line: a letter, an optional number, an optional ".1"
// address and an optional "=value".
struct CommandPage {
    char letter = 0;
    bool hasNumber = false;
    int number = 0;
    bool hasValue = false;
    std::int32_t value = 0;
};

std::optional<CommandPage> parseCommand(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    CommandPage c;
    c.letter = text[0];
    std::size_t i = 1;
    const std::size_t digits = i;
    while (i < text.size() && isDigit(text[i])) {
        // Six digits at most, so the number peaks at 999999 and cannot overflow.
        if (i - digits >= 6)
            return std::nullopt;
        c.number = c.number * 10 + (text[i] - '0');
        ++i;
    }
    // Tells a bare "^" from "^0"; number alone is 0 in both cases.
    c.hasNumber = i > digits;
    if (i < text.size() && text[i] == '.') {
        // Only motor 1 lives on this line; another address is not for us.
        if (i + 1 >= text.size() || text[i + 1] != '1' || (i + 2 < text.size() && text[i + 2] != '='))
            return std::nullopt;
        // Skips ".1"; in "K1.1=5" this leaves i on the equals sign.
        i += 2;
    }
    if (i < text.size() && text[i] == '=') {
        const auto value = parseInt32(text.substr(i + 1));
        if (!value)
            return std::nullopt;
        c.hasValue = true;
        c.value = *value;
        i = text.size();
    }
    // Anything left over makes the whole command invalid, so a damaged one is dropped and not half
    // obeyed.
    if (i != text.size())
        return std::nullopt;
    return c;
}

// Covers the same letters as the point cases in execute(), which dereferences the result without a
// null check; a letter added there must be added here too.
std::int32_t* pointField(PointData& p, char letter)
{
    switch (letter) {
    case 'V': return &p.mode;
    case 'P': return &p.position;
    case 'S': return &p.speed;
    case 'A': return &p.accel;
    case 'D': return &p.decel;
    case 'M': return &p.maxTorque;
    case 'Q': return &p.pushTorque;
    default: return nullptr;
    }
}

// The digit in second place keeps monitor replies such as "Px.1=" and listing lines such as
// "PN0.1=" out of the match.
bool isPointReply(const std::string& line)
{
    return line.size() > 1 && std::string_view("VPSADMQ").find(line[0]) != std::string_view::npos && isDigit(line[1]);
}

std::array<PointData, 32> defaultPoints()
{
    // Values follow the field order of PointData, so points[4] pushes at 40 percent after a PTP
    // move to 8000. Points 5 to 31 keep mode 4, which start() refuses.
    std::array<PointData, 32> points{};
    points[0] = {0, 0, 100, 100, 100, 100, 30};
    points[1] = {0, 2000, 500, 100, 100, 100, 30};
    points[2] = {0, 6000, 500, 100, 100, 100, 30};
    points[3] = {1, -1000, 300, 100, 100, 100, 30};
    points[4] = {2, 8000, 200, 50, 100, 100, 40};
    return points;
}

std::string lineOf(std::string_view text)
{
    std::string s(text);
    s += '\r';
    return s;
}

} // namespace

// Copies a line for the trace with the value of each W command hidden: "K1=3,W=1234" becomes
// "K1=3,W=****". The original token is copied up to its equals sign, so spacing and commas stay as
// sent.
std::string maskAccessCodes(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    std::size_t start = 0;
    // The test is <= and not <, so that a trailing comma still yields its empty last token.
    while (start <= line.size()) {
        const std::size_t comma = line.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        const std::string_view token = line.substr(start, end - start);
        const std::string_view trimmed = trim(token);
        const std::size_t eq = token.find('=');
        if (!trimmed.empty() && trimmed.front() == 'W' && eq != std::string_view::npos) {
            out.append(token.substr(0, eq + 1));
            out.append("****");
        } else {
            out.append(token);
        }
        if (comma == std::string_view::npos)
            break;
        out.push_back(',');
        start = comma + 1;
    }
    return out;
}

// Both seeds get their lowest bit set because a xorshift generator that starts at zero stays at
// zero. Line damage and jitter draw from lineRng_ and the rest from rng_, so switching line faults
// on does not shift the sequence behind noise and shuffling.
MotorEngine::MotorEngine(EngineOptions options)
    : options_(std::move(options)), type_(std::clamp(options_.controlType, 0, 4)), rng_(options_.seed | 1u),
      lineRng_((static_cast<std::uint64_t>(options_.seed) << 32 | 0x9E3779B9u) | 1u)
{
    stored_.params = defaultParameters(type_);
    stored_.points = defaultPoints();
    applyStored();
}

// Acts like a restart that is already over: a running restart and waiting answers are dropped.
// onStore is not called, as the data came from outside.
void MotorEngine::loadStored(const StoredData& data)
{
    stored_ = data;
    restartLeftMs_ = 0;
    pending_.clear();
    applyStored();
}

// Brings the motor to its state after power-on, taken from the stored data. Working values that
// were never saved are lost here.
void MotorEngine::applyStored()
{
    params_ = stored_.params;
    points_ = stored_.points;
    type_ = controlTypeFromK91(params_[91]);
    params_[90] = 0; // a restarted motor never streams
    accessLevel_ = 0;
    // reset() puts the units back to their defaults, so setUnits() has to come after it.
    motion_.reset();
    motion_.setUnits(params_[1], params_[2]);
    sampleClockHalfMs_ = 0;
    inLine_.clear();
    inOverlong_ = false;
}

std::int32_t MotorEngine::param(int n) const
{
    return n >= kFirstParameter && n <= kLastParameter ? params_[static_cast<std::size_t>(n)] : 0;
}

PointData MotorEngine::point(int n) const
{
    return n >= 0 && n < static_cast<int>(points_.size()) ? points_[static_cast<std::size_t>(n)] : PointData{};
}

// Injected bits are added to the motion model's own, then cut to 16 bits.
std::uint32_t MotorEngine::statusWord() const { return (motion_.status() | faults_.statusBits) & 0xFFFFu; }

// Counts bytes in all three stages: waiting for their due time, waiting for the line, and sent but
// not yet taken. Output that nobody fetches therefore counts as well, and can make emitSample()
// drop samples.
std::size_t MotorEngine::backlogBytes() const
{
    std::size_t n = tx_.size() - txPos_ + out_.size();
    for (const auto& p : pending_)
        n += p.bytes.size();
    return n;
}

// A streaming motor is never idle, so waiting for idle needs the stream switched off first.
bool MotorEngine::idle() const
{
    return pending_.empty() && txPos_ >= tx_.size() && out_.empty() && !motion_.busy() && !streaming() && !restarting();
}

std::string MotorEngine::identityLine() const
{
    std::string serial = options_.serialNumber;
    if (serial.empty())
        serial = type_ == kPlus ? "40007781" : "10002345";
    // Firmware at positions 8..13; a TQ8Plus marks it with '+' at 8.
    return (type_ == kPlus ? "ID.1=TQ8+3.02a #" : "ID.1=TQ8V2.10b #") + serial;
}

std::uint32_t MotorEngine::nextRandom()
{
    // xorshift32: the same sequence on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

std::uint32_t MotorEngine::nextLineRandom()
{
    // xorshift64*: the same sequence on every platform.
    lineRng_ ^= lineRng_ >> 12;
    lineRng_ ^= lineRng_ << 25;
    lineRng_ ^= lineRng_ >> 27;
    return static_cast<std::uint32_t>((lineRng_ * 0x2545F4914F6CDD1DULL) >> 32);
}

// A rate of 0 draws no random number and so leaves the sequence untouched. A rate of 0.5 passes
// for draws below 2147483648, and 1.0 passes for each draw.
bool MotorEngine::chance(double rate) { return rate > 0 && nextLineRandom() < rate * 4294967296.0; }

std::string MotorEngine::damaged(std::string_view bytes, const ByteFaults& faults)
{
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        // Each byte is first dropped or kept, then perhaps has one bit flipped, then perhaps
        // doubled; a doubled byte repeats the flipped value.
        if (chance(faults.dropRate))
            continue;
        if (chance(faults.flipRate))
            c = static_cast<char>(static_cast<unsigned char>(c) ^ (1u << (nextLineRandom() % 8)));
        out.push_back(c);
        if (chance(faults.dupRate))
            out.push_back(c);
    }
    return out;
}

void MotorEngine::receive(std::string_view input)
{
    if (faults_.silent || restarting())
        return;
    // Declared outside the branch because input becomes a view into it and is read further down.
    std::string kept;
    if (faults_.toMotor.any()) {
        kept = damaged(input, faults_.toMotor);
        input = kept;
    }
    const std::string_view bytes = input;
    if (baudMismatch()) {
        // Every byte read at the wrong rate comes out as framing garbage; now
        // and then one of them happens to look like a CR.
        std::string garbage;
        // The counter runs on from call to call, so the CR falls on each twelfth garbage byte
        // however the input is split up. The other bytes have their top bit set.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            garbage.push_back(++garbageCount_ % 12 == 0 ? '\r' : static_cast<char>(0x80 | (nextRandom() & 0x7F)));
        tx_ += garbage;
        return;
    }
    for (const char c : bytes) {
        // A "|4" in the line just processed can start a restart in the middle of this input.
        if (restarting())
            return; // the rest of the input dies with the reset
        // Dropping LF lets lines end in CR or CR LF alike.
        if (c == '\n')
            continue;
        if (c == '\r') {
            if (!inOverlong_)
                processLine(inLine_);
            inLine_.clear();
            inOverlong_ = false;
            continue;
        }
        // Skips the rest of an overlong line up to its CR; the line after it is read normally.
        if (inOverlong_)
            continue;
        if (inLine_.size() >= kMaxCommandLine) {
            inLine_.clear();
            inOverlong_ = true; // the motor's buffer overflowed: the line is lost
            continue;
        }
        inLine_.push_back(c);
    }
}

void MotorEngine::processLine(std::string_view line)
{
    // The trace gets the line before it runs, with access codes masked.
    if (onLine)
        onLine(false, maskAccessCodes(line));
    if (echoOn())
        pending_.push_back({nowMs_, lineOf(line)}); // behind earlier answers, ahead of its own

    const std::string_view body = trim(line);
    // Must come before the split at commas. The result is ignored: a malformed listing line is not
    // tried as ordinary commands either.
    if (body.starts_with("PN") || body.starts_with("ZL")) {
        executeListingWrite(body);
        return;
    }

    std::vector<std::string> replies;
    bool restart = false;
    std::size_t start = 0;
    // Runs the commands from left to right. A restart command ends the loop, so commands behind it
    // on the same line are not run.
    while (start <= line.size() && !restart) {
        const std::size_t comma = line.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        execute(line.substr(start, end - start), replies, restart);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (restart) {
        beginRestart();
        return;
    }
    if (options_.shufflePointReplies) {
        // Only the places that hold point replies are shuffled. With replies P1, Ux and S1 the
        // slots are 0 and 2, so Ux stays in the middle.
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < replies.size(); ++i) {
            if (isPointReply(replies[i]))
                slots.push_back(i);
        }
        // A Fisher-Yates shuffle over the slots, from the last one down.
        for (std::size_t i = slots.size(); i > 1; --i) {
            const std::size_t j = nextRandom() % i;
            std::swap(replies[slots[i - 1]], replies[slots[j]]);
        }
    }
    queueAnswer(replies);
}

// Runs one command. A read adds its reply lines, while a write or motion command adds none; text
// that does not parse is dropped without an answer. Setting restart leaves the actual restart to
// processLine().
void MotorEngine::execute(std::string_view text, std::vector<std::string>& replies, bool& restart)
{
    const std::string_view trimmed = trim(text);
    if (!trimmed.empty() && trimmed.front() == '@') {
        // A parameter listing line sent back by a restore.
        const auto c = parseCommand(trimmed.substr(1));
        // Goes through writeParam(), so a restore is subject to the same access check as a plain K
        // write.
        if (c && c->letter == 'K' && c->hasNumber && c->hasValue)
            writeParam(c->number, c->value);
        return;
    }
    const auto c = parseCommand(trimmed);
    if (!c)
        return;
    const int n = c->number;
    switch (c->letter) {
    case 'K':
        if (!c->hasNumber || n < kFirstParameter || n > kLastParameter)
            return;
        if (c->hasValue) {
            writeParam(n, c->value);
        } else {
            replies.push_back("K" + std::to_string(n) + ".1=" + std::to_string(params_[static_cast<std::size_t>(n)]));
        }
        return;
    case 'V':
    case 'P':
    case 'S':
    case 'A':
    case 'D':
    case 'M':
    case 'Q': {
        // The parser reads digits only, so n cannot be negative and the upper bound is enough.
        if (!c->hasNumber || n >= pointCount())
            return;
        std::int32_t* field = pointField(points_[static_cast<std::size_t>(n)], c->letter);
        if (c->hasValue) {
            *field = c->value;
        } else {
            replies.push_back(std::string(1, c->letter) + std::to_string(n) + ".1=" + std::to_string(*field));
        }
        return;
    }
    case '?':
        if (!c->hasNumber || c->hasValue)
            return;
        switch (n) {
        case 70: {
            // Limited to 99 so that the reply has exactly two digits: 7 is sent as "07".
            const int state = std::clamp(faults_.inputState, 0, 99);
            replies.push_back(std::string("IN.1=") + static_cast<char>('0' + state / 10) +
                              static_cast<char>('0' + state % 10));
            return;
        }
        case 85: replies.push_back(identityLine()); return;
        case 90: appendParameterListing(replies); return;
        case 96: replies.push_back("Px.1=" + std::to_string(motion_.currentPosition())); return;
        case 97: replies.push_back("Sx.1=" + std::to_string(motion_.speedInTableUnit())); return;
        case 98: replies.push_back("Ix.1=" + std::to_string(motion_.torquePercent())); return;
        case 99: replies.push_back("Ux.1=" + std::to_string(statusWord())); return;
        case 1000: appendPointListing(replies); return;
        default: return;
        }
    case 'W':
        if (c->hasNumber || !c->hasValue)
            return;
        // A code that matches neither option sets the level back to 0, even if access was open
        // before.
        accessLevel_ = c->value == options_.unlockCode ? 2 : c->value == options_.secondCode ? 1 : 0;
        return;
    case '$':
        if (c->hasNumber || c->hasValue)
            return;
        // From here on the working values survive a restart, since applyStored() reads stored_.
        stored_.params = params_;
        stored_.points = points_;
        if (onStore)
            onStore(stored_);
        return;
    case '|':
        // Without a number it homes, 2 sets the zero point and 4 restarts; other numbers do
        // nothing.
        if (c->hasValue)
            return;
        if (!c->hasNumber) {
            motion_.home();
        } else if (n == 2) {
            motion_.setZero();
        } else if (n == 4) {
            restart = true;
        }
        return;
    case '^':
        if (c->hasValue || (c->hasNumber && n >= pointCount()))
            return;
        // A bare "^" starts point 0. Whether the point really moved is not reported back.
        motion_.start(points_[static_cast<std::size_t>(c->hasNumber ? n : 0)]);
        return;
    case ']':
        if (!c->hasValue)
            motion_.stop();
        return;
    case '(':
        if (!c->hasValue)
            motion_.servoOn();
        return;
    case ')':
        if (!c->hasValue)
            motion_.freeMotor();
        return;
    default: return;
    }
}

bool MotorEngine::executeListingWrite(std::string_view line)
{
    // "PN<n>.1=<mode>,<position>,<speed>" and "ZL<n>.1=<accel>,<decel>,<maxTq>,<pushTq>":
    // the point listing's own lines, taken whole (their commas separate values).
    const bool pn = line.starts_with("PN");
    std::size_t i = 2;
    int n = 0;
    const std::size_t digits = i;
    // Reads three digits at most; a fourth one then stands where the equals sign is expected and
    // the line is refused.
    while (i < line.size() && isDigit(line[i]) && i - digits < 3)
        n = n * 10 + (line[i++] - '0');
    if (i == digits || n >= pointCount())
        return false;
    if (line.substr(i).starts_with(".1"))
        i += 2;
    if (i >= line.size() || line[i] != '=')
        return false;
    // Values are collected here first and written to the point only when the count is right, so a
    // refused line changes nothing.
    std::array<std::int32_t, 4> values{};
    const std::size_t wanted = pn ? 3 : 4;
    std::size_t count = 0;
    std::string_view rest = line.substr(i + 1);
    for (;;) {
        const std::size_t comma = rest.find(',');
        // When no comma is left, npos makes substr() take the whole rest.
        const auto v = parseInt32(rest.substr(0, comma));
        // The count check also keeps a surplus value from being written past the array.
        if (!v || count >= wanted)
            return false;
        values[count++] = *v;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // "PN3.1=1,-1000,300" gives three values and passes; "PN3.1=1,2" gives two and is refused.
    if (count != wanted)
        return false;
    PointData& p = points_[static_cast<std::size_t>(n)];
    if (pn) {
        p.mode = values[0];
        p.position = values[1];
        p.speed = values[2];
    } else {
        p.accel = values[0];
        p.decel = values[1];
        p.maxTorque = values[2];
        p.pushTorque = values[3];
    }
    return true;
}

void MotorEngine::writeParam(int n, std::int32_t value)
{
    if (n < kFirstParameter || n > kLastParameter)
        return;
    // K6 (test speed) is written by the motion page while access is locked.
    if (options_.strictAccess && accessLevel_ == 0 && n != 6) {
        ++refusedWrites_;
        return;
    }
    params_[static_cast<std::size_t>(n)] = value;
    // New units apply at once to later moves, without a save or restart.
    if (n == 1 || n == 2)
        motion_.setUnits(params_[1], params_[2]);
    // Restarts the sample clock, so the first sample comes a full period after the write.
    if (n == 90)
        sampleClockHalfMs_ = 0;
}

void MotorEngine::appendParameterListing(std::vector<std::string>& replies) const
{
    // Writes the "@K" form that execute() accepts, so the listing can be sent back line by line.
    for (int n = kFirstParameter; n <= kLastParameter; ++n)
        replies.push_back("@K" + std::to_string(n) + ".1=" + std::to_string(params_[static_cast<std::size_t>(n)]));
}

void MotorEngine::appendPointListing(std::vector<std::string>& replies) const
{
    // Two lines per point, in the forms and value order that executeListingWrite() reads.
    for (int n = 0; n < pointCount(); ++n) {
        const PointData& p = points_[static_cast<std::size_t>(n)];
        const std::string id = std::to_string(n) + ".1=";
        replies.push_back("PN" + id + std::to_string(p.mode) + ',' + std::to_string(p.position) + ',' +
                          std::to_string(p.speed));
        replies.push_back("ZL" + id + std::to_string(p.accel) + ',' + std::to_string(p.decel) + ',' +
                          std::to_string(p.maxTorque) + ',' + std::to_string(p.pushTorque));
    }
}

void MotorEngine::queueAnswer(const std::vector<std::string>& replies)
{
    // A line without replies sends nothing at all, so noise and overlong filler stay out too.
    if (replies.empty())
        return;
    std::string bytes;
    if (faults_.noiseBytes > 0) {
        for (int i = 0; i < faults_.noiseBytes; ++i) {
            char c = static_cast<char>(nextRandom() & 0xFF);
            // A line end inside the noise would split it, so the noise stays one line of its own.
            if (c == '\r' || c == '\n')
                c = '~';
            bytes.push_back(c);
        }
        bytes.push_back('\r');
    }
    if (faults_.overlongLength > 0) {
        static constexpr std::string_view kFill = "OVERLONG-";
        for (int i = 0; i < faults_.overlongLength; ++i)
            bytes.push_back(kFill[static_cast<std::size_t>(i) % kFill.size()]);
        bytes.push_back('\r');
    }
    for (const auto& r : replies)
        bytes += lineOf(r);
    // With jitterMs 5 the remainder is taken of 6, giving 0 to 5 ms.
    const int jitter = faults_.jitterMs > 0 ? static_cast<int>(nextLineRandom() % (faults_.jitterMs + 1u)) : 0;
    // Negative delays count as 0. The queue is served from its front only, so an answer that drew
    // less jitter still waits behind an earlier one.
    pending_.push_back(
        {nowMs_ + std::max(0, options_.replyDelayMs) + std::max(0, faults_.delayMs) + jitter, std::move(bytes)});
}

void MotorEngine::putOnLine(const std::string& bytes)
{
    if (faults_.silent)
        return;
    if (onLine) {
        // One answer may hold several lines; the trace receives them one by one, without their CR.
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t cr = bytes.find('\r', start);
            if (cr == std::string::npos)
                cr = bytes.size();
            onLine(true, maskAccessCodes(std::string_view(bytes).substr(start, cr - start)));
            start = cr + 1;
        }
    }
    // The trace shows what the motor meant; the line carries what it makes of it.
    tx_ += faults_.fromMotor.any() ? damaged(bytes, faults_.fromMotor) : bytes;
}

void MotorEngine::beginRestart()
{
    // What was already answered still leaves; then the motor is gone.
    for (const auto& p : pending_)
        putOnLine(p.bytes);
    // Waiting answers went out above regardless of their due time, and bytes already in tx_ go on
    // leaving during the restart.
    pending_.clear();
    inLine_.clear();
    inOverlong_ = false;
    // At least 1 ms, because step1ms() finishes a restart only by counting down to 0.
    restartLeftMs_ = std::max(1, options_.restartMs);
}

void MotorEngine::finishRestart() { applyStored(); }

void MotorEngine::advance(int ms)
{
    for (int i = 0; i < ms; ++i)
        step1ms();
}

// One millisecond of the motor. The line is served last, so answers and samples that fall due in
// this step can start leaving in it.
void MotorEngine::step1ms()
{
    ++nowMs_;
    if (restartLeftMs_ > 0 && --restartLeftMs_ == 0)
        finishRestart();

    // Stops at the first answer that is not due, which keeps answers in the order they were
    // queued.
    while (!pending_.empty() && pending_.front().dueMs <= nowMs_) {
        putOnLine(pending_.front().bytes);
        pending_.pop_front();
    }

    if (!restarting())
        motion_.step1ms();

    if (streaming() && !faults_.silent) {
        // K89 counts half milliseconds: 25 (the tool's default) is 12.5 ms.
        const std::int64_t period = std::clamp<std::int64_t>(params_[89], 1, 2000);
        sampleClockHalfMs_ += 2;
        while (sampleClockHalfMs_ >= period) {
            // The remainder is kept so that odd periods average out: with 25 the first sample
            // comes after 13 ms and the next after 12.
            sampleClockHalfMs_ -= period;
            emitSample();
        }
    }

    // The UART: baud bits per second, 10 bits a byte, credit in milli-bits.
    if (txPos_ < tx_.size()) {
        // At 115200 baud a step earns 115200 and a byte costs 10000, so 11 bytes leave and 5200
        // carries over, which makes 12 in the next step.
        txCredit_ += options_.baud;
        while (txPos_ < tx_.size() && txCredit_ >= kBitsPerByte * 1000) {
            out_.push_back(tx_[txPos_++]);
            txCredit_ -= kBitsPerByte * 1000;
        }
    }
    if (txPos_ >= tx_.size()) {
        tx_.clear();
        txPos_ = 0;
        // A quiet line saves up no credit, so later output cannot leave in a burst faster than the
        // baud rate.
        txCredit_ = 0;
    }
}

void MotorEngine::emitSample()
{
    // The motor samples into a small buffer: when the line is still busy with
    // earlier output the sample is lost, never queued.
    if (backlogBytes() >= kStreamBacklogLimit) {
        ++samplesDropped_;
        return;
    }
    std::string line = "01";
    // K85 to K88 choose what the four columns show. Cruising at 5000 pps and x10 with the command
    // at 2000, kinds 1, 2, 3 and 7 give "01,2000,1990,500,15".
    for (int ch = 0; ch < 4; ++ch)
        line += ',' + std::to_string(sampleValue(params_[85 + static_cast<std::size_t>(ch)]));
    line += '\r';
    // Samples skip pending_, so one can leave ahead of an answer still waiting for its delay.
    putOnLine(line);
    ++samplesSent_;
}

std::int64_t MotorEngine::sampleValue(std::int32_t kind) const
{
    // Guards the divisions below against 0. They cut off the fraction where speedInTableUnit()
    // rounds: 4999 pps at x10 is 499 here and 500 there.
    const int m = std::max(1, motion_.speedMultiplier());
    switch (kind) {
    case 1: return motion_.commandPosition();
    case 2: return motion_.currentPosition();
    case 3: return motion_.commandSpeedPps() / m;
    case 4: return motion_.currentSpeedPps() / m;
    case 5: return motion_.commandCurrent();
    // Measured current is 97 percent of the command: 1800 gives 1746.
    case 6: return motion_.commandCurrent() * 97 / 100;
    case 7: return motion_.torquePercent();
    // Steps through 240, 241 and 242, changing every 40 ms.
    case 8: return 240 + (nowMs_ / 40) % 3;  // 24.0 V with a little ripple, in 0.1 V
    case 9: return motion_.busy() ? 38 : 35; // degrees C
    case 10: return faults_.inputState;
    case 11: return (statusWord() & kStatusStandstill) != 0 ? 1 : 0; // in-position output
    default: return 0;                                               // 12: none
    }
}

// Leaves out_ empty, so each byte is handed over once.
std::string MotorEngine::takeOutput() { return std::exchange(out_, {}); }

} // namespace servotrim::sim
