// SPDX-License-Identifier: Apache-2.0
#include "link/Tql.h"

#include "link/base/ParseNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>

namespace servotrim::tql {

namespace {

// Builds the command texts sent to the motor and reads the lines that come back. The writers fill
// a printf pattern through one shared helper and end each command in CR LF; they pass numbers on
// as given, so ranges are the caller's concern. The readers are pure functions that test
// characters at fixed positions before they convert a value, and report a line of another shape
// through an empty result instead of an exception. Some readers, such as the one for a parameter
// asked by number, demand the exact text and its CR, while others check only a few positions and
// leave the digits to parseNumber.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Formats into a fixed buffer of 256 bytes. The longest pattern here, writePoint, needs at most
// 190 characters with 32-bit values: seven items of 26, six commas and CR LF. A longer pattern
// added later has to stay within 255 characters, or its end, CR LF included, is cut off.
std::string format(const char* fmt, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n < 0)
        return {};
    // vsnprintf returns the length the whole text would need, not the length it stored, so the
    // count is limited to the 255 characters that are really in the buffer.
    return std::string(buffer,
                       static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// substr shortens its count to what is there, so a line shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Text of a reply without its carriage return (and anything after it).
std::string_view withoutCr(std::string_view line)
{
    const auto cr = line.find('\r');
    return cr == std::string_view::npos ? line : line.substr(0, cr);
}

} // namespace

// A code of 0 gives the same text as kLock.
std::string writeAccess(int code) { return format("W.1=%d\r\n", code); }
std::string setK66(int value) { return format("K66.1=%d\r\n", value); }
// Two lines in one text: the first unlocks and sets K90 to 0, and the second is the same command
// as kSave, so the save comes after the stop.
std::string stopSamplingAndSave(int unlockCode) { return format("W.1=%d,K90.1=0\r\n$.1\r\n", unlockCode); }
std::string stopSampling(int unlockCode) { return format("W.1=%d,K90.1=0\r\n", unlockCode); }
std::string restoreK66AndSave(int value) { return format("K66.1=%d\r\n$.1\r\n", value); }

std::string queryParam(int n) { return format("K%d\r\n", n); }
std::string queryParamAddressed(int n) { return format("K%d.1\r\n", n); }
std::string writeParam(int n, int value) { return format("K%d.1=%d\r\n", n, value); }
std::string writeTuningMethod(int value) { return format("K31.1=%d\r\n", value); }
// K31 is not part of this line; writeTuningMethod sends it separately. The order matches slots 1
// to 4 of readGainReply.
std::string writeGains(int k32, int k33, int k34, int k35)
{
    return format("K32.1=%d,K33.1=%d,K34.1=%d,K35.1=%d\r\n", k32, k33, k34, k35);
}

// Puts the seven fields of a point on one line, repeating the point number in each item: point 5
// with v = 1 starts "V5.1=1,P5.1=".
std::string writePoint(int n, const PointValues& v)
{
    return format("V%d.1=%d,P%d.1=%d,S%d.1=%d,A%d.1=%d,D%d.1=%d,M%d.1=%d,Q%d.1=%d\r\n", n, v.v, n, v.p, n, v.s, n, v.a,
                  n, v.d, n, v.m, n, v.q);
}
std::string queryPoint(int n) { return format("V%d,P%d,S%d,A%d,D%d,M%d,Q%d\r\n", n, n, n, n, n, n, n); }
std::string writePointPosition(int n, int value) { return format("P%d.1=%d\r\n", n, value); }
std::string startPoint(int n) { return format("^%d.1\r\n", n); }
std::string writeTestSpeed(int value) { return format("K6.1=%d\r\n", value); }

std::string samplingSetupK85(int unlockCode, int k85) { return format("W.1=%d,K85.1=%d\r\n", unlockCode, k85); }
std::string samplingSetupK86K87(int k86, int k87) { return format("K86.1=%d,K87.1=%d\r\n", k86, k87); }
std::string samplingSetupK88K89(int k88, int k89) { return format("K88.1=%d,K89.1=%d\r\n", k88, k89); }
std::string startSamplingUnlocked(int unlockCode) { return format("W.1=%d,K90.1=1\r\n", unlockCode); }
std::string writeSamplingSetting(int k89) { return format("K89.1=%d\r\n", k89); }

std::string writeInputPulseType(int value) { return format("K41.1=%d\r\n", value); }
std::string writeResolution(int value) { return format("K1=%d\r\n", value); }
std::string writeOriginCode(int value) { return format("K22=%d\r\n", value); }
std::string writeOriginDirection(int value) { return format("K25=%d\r\n", value); }
std::string writeOriginTorque(int value) { return format("K28=%d\r\n", value); }
// The item after the unlock is the command of kServoOff, joined by a comma so that both go out on
// one line.
std::string freeMotorUnlocked(int unlockCode) { return format("W.1=%d,).1\r\n", unlockCode); }
// Unlike the other unlocked commands, this one sends the access code on a line of its own before
// the K91 line.
std::string writeControlType(int unlockCode, int type) { return format("W.1=%d\r\nK91.1=%d\r\n", unlockCode, type); }

// Appends without looking at the text, so the caller passes it without a line end; otherwise the
// line would go out with two.
std::string withLineEnd(std::string_view text)
{
    std::string out(text);
    out += "\r\n";
    return out;
}

std::optional<ParamReply> readParamReply(std::string_view line)
{
    if (line.size() < 6 || line[0] != 'K' || !isDigit(line[1]))
        return std::nullopt;
    std::size_t eq = 0;
    // The place of '=' tells how many digits the number has: "K1.1=5" has it at 4 and gives 1,
    // "K20.1=100" has it at 5 and gives 20. The characters between the number and '=' are not
    // compared, so the address is not checked here.
    if (line[4] == '=') {
        eq = 4;
    } else if (line[5] == '=' && isDigit(line[2])) {
        eq = 5;
    } else {
        return std::nullopt;
    }
    ParamReply reply;
    reply.number = eq == 4 ? line[1] - '0' : (line[1] - '0') * 10 + (line[2] - '0');
    reply.value = parseNumber(line.substr(eq + 1));
    return reply;
}

namespace {

// "-12" and nothing else: an optional minus, 1 to 10 digits, within 32 bits.
std::optional<std::int32_t> exactInteger(std::string_view text)
{
    // first is 1 after a minus sign, so a lone "-" leaves no digits and is refused below.
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = text.size() - first;
    if (digits == 0 || digits > 10)
        return std::nullopt;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    std::int32_t value = 0;
    // Ten digits can still exceed 32 bits: 2147483647 passes, while 2147483648 comes back as a
    // range error and gives no value.
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int32_t> readParamValue(std::string_view line, int number)
{
    const std::string head = "K" + std::to_string(number) + ".1=";
    // The two extra characters are at least one of the value and the CR. Because the head includes
    // ".1=", a reply to K2 is not taken for one to K20, nor the other way round.
    if (!startsWith(line, head) || line.size() < head.size() + 2 || line.back() != '\r')
        return std::nullopt;
    return exactInteger(line.substr(head.size(), line.size() - head.size() - 1));
}

std::optional<std::int32_t> readStatusWord(std::string_view line)
{
    if (line.size() < 2 || line[0] != 'U' || line[1] != 'x')
        return std::nullopt;
    // The value starts after "Ux.1="; positions 2 to 4 are not compared. On a line shorter than
    // that the loop does not run, and i == 5 below refuses it.
    std::size_t i = 5;
    std::int32_t value = 0;
    // Stopping at position 10 keeps the value at 99999 or less, so it cannot overflow. A sixth
    // digit is then found where the CR should be, and the line is refused: "Ux.1=123456" gives
    // nothing, "Ux.1=8" with its CR gives 8.
    while (i < line.size() && isDigit(line[i]) && i < 10) {
        value = value * 10 + (line[i] - '0');
        ++i;
    }
    // One to five digits, ended by the carriage return.
    if (i == 5 || i >= line.size() || line[i] != '\r')
        return std::nullopt;
    return value;
}

std::optional<MonitorReply> readMonitorReply(std::string_view line)
{
    // At least five characters are needed because substr(5) below throws when the start lies past
    // the end. A line of exactly five gives an empty text.
    if (line.size() < 5 || line[1] != 'x')
        return std::nullopt;
    MonitorReply reply;
    switch (line[0]) {
    case 'P': reply.kind = MonitorKind::Position; break;
    case 'S': reply.kind = MonitorKind::Speed; break;
    case 'I': reply.kind = MonitorKind::Torque; break;
    default: return std::nullopt;
    }
    reply.text = std::string(withoutCr(line.substr(5)));
    return reply;
}

bool isIdentityLine(std::string_view line) { return line.size() >= 2 && line[0] == 'I' && line[1] == 'D'; }

bool isWholeLine(std::string_view line)
{
    if (line.size() < 2 || line.back() != '\r')
        return false;
    // The last character, already known to be the CR, is left out of the test. A second CR or a LF
    // further in is a control byte and makes the line fail.
    return std::all_of(line.begin(), line.end() - 1, [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool isWholeIdentityLine(std::string_view line) { return isIdentityLine(line) && isWholeLine(line); }

std::optional<Identity> readIdentity(std::string_view line)
{
    if (!isIdentityLine(line))
        return std::nullopt;
    Identity id;
    id.line = std::string(withoutCr(line));

    // The serial number is looked for only in the first 64 characters, and its '#' has to come
    // before position 60.
    const std::string_view head = line.substr(0, 64);
    if (const auto hash = head.find('#'); hash != std::string_view::npos && hash < 60) {
        // The count of 63 - hash ends this piece at position 63, so the closing CR must lie in the
        // same 64 characters. Without it serialFound stays false, while the line and the firmware
        // are still filled in.
        const std::string_view rest = line.substr(hash + 1, 63 - hash);
        if (const auto cr = rest.find('\r'); cr != std::string_view::npos) {
            id.serial = std::string(rest.substr(0, cr));
            id.serialFound = true;
        }
    }

    // The firmware text ends before position 14 in both cases: six characters from 8, or five from
    // 9 when a '+' is skipped. A CR inside that stretch ends it earlier.
    std::size_t first = 8;
    if (line.size() > 8 && line[8] == '+')
        first = 9;
    if (line.size() > first)
        id.firmware = std::string(withoutCr(line.substr(first, 14 - first)));
    return id;
}

std::optional<int> readInputState(std::string_view line)
{
    // Both digits are required, so a state below ten needs its leading zero: "IN.1=05" reads as 5,
    // and "IN.1=5" is refused.
    if (line.size() < 7 || line[0] != 'I' || line[1] != 'N' || line[4] != '=' || !isDigit(line[5]) || !isDigit(line[6]))
        return std::nullopt;
    return (line[5] - '0') * 10 + (line[6] - '0');
}

namespace {

// A value of exactly one digit at pos, ended by the line's CR (or its end).
std::optional<int> singleDigitAt(std::string_view line, std::size_t pos)
{
    if (pos >= line.size() || !isDigit(line[pos]))
        return std::nullopt;
    // A further character other than a line end means the value is longer than one digit.
    // "K1.1=12" is therefore refused and not read as 1.
    if (pos + 1 < line.size() && line[pos + 1] != '\r' && line[pos + 1] != '\n')
        return std::nullopt;
    return line[pos] - '0';
}

} // namespace

std::optional<int> readResolutionReply(std::string_view line)
{
    if (!startsWith(line, "K1.1="))
        return std::nullopt;
    return singleDigitAt(line, 5);
}

std::optional<int> readInputPulseTypeReply(std::string_view line)
{
    if (!startsWith(line, "K41.1="))
        return std::nullopt;
    return singleDigitAt(line, 6);
}

// An empty result means the line is no origin reply at all; a result with an empty value means
// that the item answered but its value could not be read. Callers have to test both.
std::optional<OriginReply> readOriginReply(std::string_view line)
{
    if (line.size() < 6 || line[0] != 'K' || line[1] != '2' || line[5] != '=')
        return std::nullopt;
    OriginReply reply;
    switch (line[2]) {
    case '2': reply.number = 22; break;
    case '5': reply.number = 25; break;
    case '8': reply.number = 28; break;
    default: return std::nullopt;
    }
    if (reply.number != 28) {
        reply.value = singleDigitAt(line, 6);
        return reply;
    }
    const std::string_view value = line.substr(6);
    // parseNumber is called only once a digit is known to follow the optional sign, so "K28.1=-"
    // keeps number 28 with no value.
    const std::size_t firstDigit = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    if (firstDigit < value.size() && isDigit(value[firstDigit]))
        reply.value = parseNumber(value);
    return reply;
}

bool isParamListingLine(std::string_view line) { return !line.empty() && line[0] == '@'; }

bool isPointListingLine(std::string_view line) { return startsWith(line, "PN") || startsWith(line, "ZL"); }

std::optional<PointReply> readPointReply(std::string_view line)
{
    static constexpr std::string_view kFields = "VPSADMQ";
    if (line.size() < 6 || kFields.find(line[0]) == std::string_view::npos)
        return std::nullopt;
    // The first '=' at position 4, 5 or 6 decides how long the point number is; one further on is
    // never considered.
    for (std::size_t eq = 4; eq <= 6 && eq < line.size(); ++eq) {
        if (line[eq] != '=')
            continue;
        // Three characters besides the number come before '=': the field letter and the two of the
        // address. "P12.1=500" has '=' at 5, so two digits are read and the point is 12.
        const std::size_t digits = eq - 3;
        int point = 0;
        for (std::size_t k = 1; k <= digits; ++k) {
            if (!isDigit(line[k]))
                return std::nullopt;
            point = point * 10 + (line[k] - '0');
        }
        PointReply reply;
        reply.field = line[0];
        reply.point = point;
        reply.value = parseNumber(line.substr(eq + 1));
        return reply;
    }
    return std::nullopt;
}

bool isSampleLine(std::string_view line) { return startsWith(line, "01,"); }

// ---------------------------------------------------------------------------
// Reply readers of the parameter pages and of the motor detection.

namespace {

// The value text ends at the first CR or blank among its first twelve characters.
constexpr std::size_t kValueCutWindow = 12;

// A sign and digits at the start, as a "%d" scan reads them; nullopt when no
// digit comes or the number does not fit.
std::optional<std::int32_t> scanDecimal(std::string_view text)
{
    // i starts behind a sign if there is one, and firstDigit remembers that place, so a sign
    // without a digit is noticed. Characters after the digits are ignored: "12ab" gives 12.
    std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    const std::size_t firstDigit = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == firstDigit)
        return std::nullopt;
    std::string_view number = text.substr(0, i);
    // std::from_chars accepts a minus but no plus, so the plus has to go first.
    if (number.front() == '+')
        number.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (err != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

// "K" and the two digits of number at 1 and 2, '=' at 5: positions 3 and 4 are not looked at.
bool isTwoDigitReplyOf(std::string_view line, std::string_view number)
{
    // number must hold two characters. The length of 7 also guarantees position 6, which the
    // callers read without a check of their own.
    return line.size() >= 7 && line[0] == 'K' && line[1] == number[0] && line[2] == number[1] && line[5] == '=';
}

} // namespace

std::optional<ParameterListReply> readParameterListReply(std::string_view line)
{
    if (line.empty() || line[0] != 'K')
        return std::nullopt;
    std::size_t start = 0;
    ParameterListReply reply;
    if (line.size() > 5 && line[5] == '=' && isDigit(line[1]) && isDigit(line[2])) {
        start = 6;
        reply.number = (line[1] - '0') * 10 + (line[2] - '0');
    } else if (line.size() > 4 && line[4] == '=' && isDigit(line[1])) {
        start = 5;
        reply.number = line[1] - '0';
    } else {
        return std::nullopt;
    }
    std::string_view text = line.substr(start);
    std::size_t end = text.find_first_of("\r ");
    // A blank ends the text only within the window. If the first CR or blank comes at position 12
    // or later, the search is repeated for CR or NUL, and blanks stay in the text: "100 rpm"
    // becomes "100", but a blank at position 13 is kept.
    if (end == std::string_view::npos || end >= kValueCutWindow)
        end = text.find_first_of(std::string_view("\r\0", 2));
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    reply.text = std::string(text);
    // The text is kept even when the scan finds no number, so a value that is not decimal can
    // still be shown.
    reply.value = scanDecimal(reply.text);
    return reply;
}

std::optional<GainReply> readGainReply(std::string_view line)
{
    if (line.size() < 7 || line[0] != 'K' || line[1] != '3' || line[2] < '1' || line[2] > '5' || line[5] != '=')
        return std::nullopt;
    const std::string_view value = line.substr(6);
    // The length test above leaves at least one character after '=', so value[0] exists.
    // "K32.1=50" ends up as slot 1 with the value 50.
    const std::size_t firstDigit = value[0] == '-' || value[0] == '+' ? 1 : 0;
    if (firstDigit >= value.size() || !isDigit(value[firstDigit]))
        return std::nullopt;
    return GainReply{line[2] - '1', parseNumber(value)};
}

std::optional<int> readControlTypeReply(std::string_view line)
{
    if (!isTwoDigitReplyOf(line, "91"))
        return std::nullopt;
    const char c = line[6];
    // Only the first character of the value counts, and once the head matches there is always a
    // result.
    return c >= '0' && c <= '3' ? c - '0' : 4;
}

std::optional<std::int32_t> readK66Reply(std::string_view line)
{
    // A sign is refused here, unlike in readGainReply, because the first character of the value
    // has to be a digit.
    if (!isTwoDigitReplyOf(line, "66") || !isDigit(line[6]))
        return std::nullopt;
    // The whole value: a cut to two digits would write wrong option bits back.
    return parseNumber(line.substr(6));
}

// Reply readers of the motion page.

PointAnswer readPointAnswer(std::string_view line)
{
    static constexpr std::string_view kFields = "VPSADMQ";
    PointAnswer answer;
    if (line.empty() || kFields.find(line[0]) == std::string_view::npos)
        return answer;
    // The live monitor's position and speed lines are no point replies.
    if (line.size() >= 2 &&
        ((line[0] == 'P' && line[1] == 'x') || (line[0] == 'S' && (line[1] == 'x' || line[1] == 'a'))))
        return answer;
    const auto reply = readPointReply(line);
    if (!reply) {
        // The monitor lines had to be sorted out before this point: "Px.1=20" has no digit at
        // position 1, so readPointReply refuses it and it would be reported as an unreadable
        // point.
        answer.kind = PointAnswer::Kind::Unreadable;
        return answer;
    }
    answer.kind = PointAnswer::Kind::Point;
    answer.reply = *reply;
    return answer;
}

std::optional<ParamReply> readOneDigitParamReply(std::string_view line)
{
    // readParamReply would also accept '=' at position 5, so this test is what keeps two-digit
    // numbers such as K20 out.
    if (line.size() < 5 || line[4] != '=')
        return std::nullopt;
    return readParamReply(line);
}

} // namespace servotrim::tql
