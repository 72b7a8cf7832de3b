// SPDX-License-Identifier: Apache-2.0
// Every reply reader on arbitrary lines: no reader may read outside the line,
// and what a reader accepts must be what the fixed positions say.

#include "FuzzCheck.h"

#include "link/LineRing.h"
#include "link/Tql.h"
#include "link/base/ParseNumber.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tql = servotrim::tql;
using servotrim::parseNumber;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view upToCr(std::string_view text) { return text.substr(0, text.find('\r')); }

// Two shapes count, told apart by where '=' stands: "K5.1=7" has it at 4 and gives number 5,
// "K23.1=7" has it at 5 and gives 23. Position 4 is tried first, so "K12===" must read as number
// 1, not 12.
void checkParam(std::string_view line)
{
    const auto reply = tql::readParamReply(line);
    const bool head = line.size() >= 6 && line[0] == 'K' && isDigit(line[1]);
    if (head && line[4] == '=') {
        FUZZ_CHECK(reply && reply->number == line[1] - '0');
        FUZZ_CHECK(reply->value == parseNumber(line.substr(5)));
    } else if (head && line[5] == '=' && isDigit(line[2])) {
        FUZZ_CHECK(reply && reply->number == (line[1] - '0') * 10 + (line[2] - '0'));
        FUZZ_CHECK(reply->value == parseNumber(line.substr(6)));
    } else {
        FUZZ_CHECK(!reply);
    }
}

// Digits are counted from position 5 and must run straight into a CR: "Ux.1=123\r" has three and
// gives 123. The characters at 2 to 4 are not looked at.
void checkStatus(std::string_view line)
{
    const auto status = tql::readStatusWord(line);
    // On a line shorter than this the loop never runs and the digit count stays 0, so the form
    // fails without an index past the end.
    std::size_t end = 5;
    while (end < line.size() && isDigit(line[end]))
        ++end;
    const std::size_t digits = end > 5 ? end - 5 : 0;
    const bool form = line.size() >= 2 && line[0] == 'U' && line[1] == 'x' && digits >= 1 && digits <= 5 &&
                      end < line.size() && line[end] == '\r';
    FUZZ_CHECK(status.has_value() == form);
    // At most five digits get here, so std::stoi can neither overflow nor throw.
    if (form)
        FUZZ_CHECK(*status == std::stoi(std::string(line.substr(5, digits))));
}

void checkMonitor(std::string_view line)
{
    const auto monitor = tql::readMonitorReply(line);
    // This holds in one direction only: six characters or more must be accepted, while a
    // five-character line may go either way and is then judged by the checks below.
    const bool form = line.size() >= 6 && line[1] == 'x' && (line[0] == 'P' || line[0] == 'S' || line[0] == 'I');
    if (form)
        FUZZ_CHECK(monitor.has_value());
    if (!monitor)
        return;
    FUZZ_CHECK(line.size() >= 5 && line[1] == 'x');
    // Any letter but P and S falls through to Torque here; the letter check that follows is what
    // limits that case to I.
    const auto kind = line[0] == 'P' ? tql::MonitorKind::Position
                                     : (line[0] == 'S' ? tql::MonitorKind::Speed : tql::MonitorKind::Torque);
    FUZZ_CHECK(line[0] == 'P' || line[0] == 'S' || line[0] == 'I');
    FUZZ_CHECK(monitor->kind == kind);
    FUZZ_CHECK(monitor->text == upToCr(line.substr(5)));
}

void checkIdentity(std::string_view line)
{
    const auto id = tql::readIdentity(line);
    const bool form = line.size() >= 2 && line[0] == 'I' && line[1] == 'D';
    FUZZ_CHECK(tql::isIdentityLine(line) == form);
    FUZZ_CHECK(id.has_value() == form);
    if (!id)
        return;
    FUZZ_CHECK(id->line == upToCr(line));
    // A found serial must be the text after the first '#', up to the CR. When none is reported,
    // only its emptiness is checked, not that the line lacks a '#'.
    if (id->serialFound) {
        const auto hash = line.find('#');
        FUZZ_CHECK(hash != std::string_view::npos);
        FUZZ_CHECK(id->serial == upToCr(line.substr(hash + 1)));
    } else {
        FUZZ_CHECK(id->serial.empty());
    }
    FUZZ_CHECK(id->firmware.size() <= 6);
    FUZZ_CHECK(id->firmware.find('\r') == std::string::npos);
    if (!id->firmware.empty()) {
        // The firmware text starts at position 8, or at 9 when a '+' stands there, since the sign
        // is not part of it.
        const std::size_t first = line[8] == '+' ? 9 : 8;
        FUZZ_CHECK(line.substr(first, id->firmware.size()) == id->firmware);
    }
}

// Exactly two decimal digits after '=' count: "IN.1=07" gives 7, and whatever follows them is
// ignored.
void checkInputState(std::string_view line)
{
    const auto state = tql::readInputState(line);
    const bool form =
        line.size() >= 7 && line[0] == 'I' && line[1] == 'N' && line[4] == '=' && isDigit(line[5]) && isDigit(line[6]);
    FUZZ_CHECK(state.has_value() == form);
    if (form)
        FUZZ_CHECK(*state == (line[5] - '0') * 10 + (line[6] - '0'));
}

// The first '=' at position 4, 5 or 6 sets the length of the point number, which ends three places
// before it. In "P12.1=500" it is at 5, so positions 1 and 2 give point 12 and the value is 500.
void checkPoint(std::string_view line)
{
    const auto point = tql::readPointReply(line);
    bool form = false;
    int number = 0;
    // Zero can mean "no '=' found" because position 0 holds the field letter. A found '=' is at 4
    // or later, so eq - 3 below cannot wrap.
    std::size_t eq = 0;
    if (line.size() >= 6 && std::string_view("VPSADMQ").find(line[0]) != std::string_view::npos) {
        for (std::size_t k = 4; k <= 6 && k < line.size() && eq == 0; ++k)
            if (line[k] == '=')
                eq = k;
        if (eq != 0) {
            form = true;
            for (std::size_t k = 1; k <= eq - 3; ++k) {
                form = form && isDigit(line[k]);
                number = number * 10 + (line[k] - '0');
            }
        }
    }
    FUZZ_CHECK(point.has_value() == form);
    if (!form)
        return;
    FUZZ_CHECK(point->field == line[0]);
    FUZZ_CHECK(point->point == number && number >= 0 && number <= 999);
    FUZZ_CHECK(point->value == parseNumber(line.substr(eq + 1)));
}

// The readers of the parameter pages and of the motor detection.

// A "%d" scan that must fit in 32 bits: the value exactly, or nothing.
std::optional<std::int32_t> fittingDecimal(std::string_view text)
{
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const bool negative = i == 1 && text[0] == '-';
    const std::size_t first = i;
    std::int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping here keeps the next multiplication within 64 bits. 2147483648 itself passes,
        // because it is valid after a minus sign; the test after the loop refuses it without one.
        if (magnitude > std::int64_t{1} << 31)
            return std::nullopt;
    }
    if (i == first || (!negative && magnitude == std::int64_t{1} << 31))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Unlike in checkParam, the two-digit shape is tried first, so "K12===" is number 12 here. Five
// characters are enough: "K5.1=" is a reply with empty text and no value.
void checkParameterList(std::string_view line)
{
    const auto reply = tql::readParameterListReply(line);
    const bool k = !line.empty() && line[0] == 'K';
    std::size_t start = 0;
    if (k && line.size() >= 6 && line[5] == '=' && isDigit(line[1]) && isDigit(line[2]))
        start = 6;
    else if (k && line.size() >= 5 && line[4] == '=' && isDigit(line[1]))
        start = 5;
    FUZZ_CHECK(reply.has_value() == (start != 0));
    if (!reply)
        return;
    FUZZ_CHECK(reply->number == (start == 6 ? (line[1] - '0') * 10 + (line[2] - '0') : line[1] - '0'));
    // A CR or blank among the first twelve characters ends the text; else a CR or NUL does.
    const std::string_view rest = line.substr(start);
    // The full length doubles as "no end found yet", so the second loop does nothing once the
    // first has cut. A blank past the twelfth character therefore stays in the text.
    std::size_t cut = rest.size();
    for (std::size_t i = 0; i < rest.size() && i < 12 && cut == rest.size(); ++i)
        if (rest[i] == '\r' || rest[i] == ' ')
            cut = i;
    for (std::size_t i = 0; i < rest.size() && cut == rest.size(); ++i)
        if (rest[i] == '\r' || rest[i] == '\0')
            cut = i;
    FUZZ_CHECK(reply->text == rest.substr(0, cut));
    // A number too large for 32 bits keeps its text but has no value; it is not wrapped as
    // parseNumber would do.
    FUZZ_CHECK(reply->value == fittingDecimal(reply->text));
}

// K31 to K35 map to slots 0 to 4: "K31.1=-20" is slot 0 with value -20. A sign with no digit after
// it is no reply.
void checkGain(std::string_view line)
{
    const auto gain = tql::readGainReply(line);
    const bool head =
        line.size() >= 7 && line[0] == 'K' && line[1] == '3' && line[2] >= '1' && line[2] <= '5' && line[5] == '=';
    const std::string_view value = head ? line.substr(6) : std::string_view();
    const std::size_t sign = head && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    const bool form = head && sign < value.size() && isDigit(value[sign]);
    FUZZ_CHECK(gain.has_value() == form);
    if (!form)
        return;
    FUZZ_CHECK(gain->slot == line[2] - '1' && gain->slot >= 0 && gain->slot <= 4);
    FUZZ_CHECK(gain->value == parseNumber(value));
}

void checkDetection(std::string_view line)
{
    const auto type = tql::readControlTypeReply(line);
    const bool typeForm = line.size() >= 7 && line.substr(0, 3) == "K91" && line[5] == '=';
    FUZZ_CHECK(type.has_value() == typeForm);
    // Just one character is read: "K91.1=23" gives 2, and anything outside 0 to 3 gives 4.
    if (typeForm)
        FUZZ_CHECK(*type == (line[6] >= '0' && line[6] <= '3' ? line[6] - '0' : 4));

    const auto k66 = tql::readK66Reply(line);
    // The digit must follow '=' directly, so a signed value such as "K66.1=-1" is no reply.
    const bool k66Form = line.size() >= 7 && line.substr(0, 3) == "K66" && line[5] == '=' && isDigit(line[6]);
    FUZZ_CHECK(k66.has_value() == k66Form);
    if (k66Form)
        FUZZ_CHECK(*k66 == parseNumber(line.substr(6)));
}

// ---------------------------------------------------------------------------
// Reply readers of the motion page.

void checkPointAnswer(std::string_view line)
{
    const auto answer = tql::readPointAnswer(line);
    const bool pointLetter = !line.empty() && std::string_view("VPSADMQ").find(line[0]) != std::string_view::npos;
    // Px, Sx and Sa begin with point letters too, so they must be sorted out first; otherwise a
    // monitor line would count as an unreadable point.
    const bool monitor = line.size() >= 2 &&
                         ((line[0] == 'P' && line[1] == 'x') || (line[0] == 'S' && (line[1] == 'x' || line[1] == 'a')));
    const auto reply = tql::readPointReply(line);
    if (!pointLetter || monitor) {
        FUZZ_CHECK(answer.kind == tql::PointAnswer::Kind::NotAPoint);
    } else if (!reply) {
        FUZZ_CHECK(answer.kind == tql::PointAnswer::Kind::Unreadable);
    } else {
        FUZZ_CHECK(answer.kind == tql::PointAnswer::Kind::Point);
        FUZZ_CHECK(answer.reply.field == reply->field && answer.reply.point == reply->point &&
                   answer.reply.value == reply->value);
    }
}

// Only '=' at position 4 counts, so "K23.1=7", which checkParam takes as 23, must give nothing
// here.
void checkOneDigitParam(std::string_view line)
{
    const auto reply = tql::readOneDigitParamReply(line);
    const bool form = line.size() >= 6 && line[0] == 'K' && isDigit(line[1]) && line[4] == '=';
    FUZZ_CHECK(reply.has_value() == form);
    if (!form)
        return;
    FUZZ_CHECK(reply->number == line[1] - '0');
    FUZZ_CHECK(reply->value == parseNumber(line.substr(5)));
}

// Each reader gets the same line, so it must also turn down replies meant for the others.
void checkAll(std::string_view line)
{
    checkParam(line);
    checkStatus(line);
    checkMonitor(line);
    checkIdentity(line);
    checkInputState(line);
    checkPoint(line);
    checkParameterList(line);
    checkGain(line);
    checkDetection(line);
    checkPointAnswer(line);
    checkOneDigitParam(line);
    FUZZ_CHECK(tql::isParamListingLine(line) == (!line.empty() && line[0] == '@'));
    FUZZ_CHECK(tql::isPointListingLine(line) == (line.substr(0, 2) == "PN" || line.substr(0, 2) == "ZL"));
    FUZZ_CHECK(tql::isSampleLine(line) == (line.substr(0, 3) == "01,"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly sized, so a read past the end is caught by the address sanitizer.
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    checkAll(line);
    // The same text as the pages see it: taken from the ring, CR appended.
    if (size < static_cast<std::size_t>(servotrim::LineRing::kMaxLineLength)) {
        // The length test leaves room for the CR in a slot. It also opens paths the bare input
        // cannot reach: "Ux.1=5" is refused above, but is status 5 once the CR is added.
        std::string withCr(line);
        withCr += '\r';
        servotrim::LineRing ring;
        servotrim::RingLine taken;
        FUZZ_CHECK(ring.store(withCr.data(), static_cast<int>(withCr.size())));
        FUZZ_CHECK(ring.take(taken));
        FUZZ_CHECK(taken.view() == withCr);
        checkAll(taken.view());
    }
    return 0;
}
