// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace servotrim::tql {

// ---------------------------------------------------------------------------
// Command texts, exactly as the motor receives them. Pages send these and
// never spell a command themselves.

// Connection, identity, exit
inline constexpr std::string_view kAskIdentity = "?85.1\r\n";
inline constexpr std::string_view kAskK66K91 = "K66.1\r\nK91.1\r\n";
inline constexpr std::string_view kLock = "W.1=0\r\n";
inline constexpr std::string_view kSave = "$.1\r\n";
std::string writeAccess(int code);               // "W.1=%d\r\n"
std::string setK66(int value);                   // "K66.1=%d\r\n"
std::string stopSamplingAndSave(int unlockCode); // "W.1=6049,K90.1=0\r\n$.1\r\n"
std::string stopSampling(int unlockCode);        // "W.1=6049,K90.1=0\r\n"
std::string restoreK66AndSave(int value);        // "K66.1=%d\r\n$.1\r\n"

// Backup and restore
inline constexpr std::string_view kAskParameterListing = "?90.1\r\n";
inline constexpr std::string_view kAskPointListing = "?1000.1\r\n";

// Parameters
std::string queryParam(int n);            // "K%d\r\n" (no motor address)
std::string queryParamAddressed(int n);   // "K%d.1\r\n"
std::string writeParam(int n, int value); // "K%d.1=%d\r\n"
inline constexpr std::string_view kReset = "|4.1\r\n";
inline constexpr std::string_view kAskGains = "K31.1,K32.1,K33.1,K34.1,K35.1\r\n";
std::string writeTuningMethod(int value); // "K31.1=%d\r\n"
std::string writeGains(int k32, int k33, int k34, int k35);

// Motion
struct PointValues {
    int v = 0, p = 0, s = 0, a = 0, d = 0, m = 0, q = 0;
};
std::string writePoint(int n, const PointValues& values);
std::string queryPoint(int n); // "V%d,P%d,S%d,A%d,D%d,M%d,Q%d\r\n"
inline constexpr std::string_view kQueryPoint0 = "V0,P0,S0,A0,D0,M0,Q0\r\n";
std::string writePointPosition(int n, int value); // "P%d.1=%d\r\n"
inline constexpr std::string_view kAskPointListingForFile = "?1000\r\n";
std::string startPoint(int n); // "^%d.1\r\n"
inline constexpr std::string_view kStartPoint0 = "^.1\r\n";
inline constexpr std::string_view kStop = "].1\r\n";
inline constexpr std::string_view kHome = "|.1\r\n";
inline constexpr std::string_view kZero = "|2.1\r\n";
inline constexpr std::string_view kServoOn = "(1.1,(.1\r\n";
inline constexpr std::string_view kServoOff = ").1\r\n";
inline constexpr std::string_view kAskTestSpeed = "K6.1\r\n";
std::string writeTestSpeed(int value); // "K6.1=%d\r\n"
inline constexpr std::string_view kAskSpeedUnits = "K1.1,K2.1\r\n";
inline constexpr std::string_view kAskStatusAll = "?99.1,?96.1,?97.1,?98.1\r\n";
inline constexpr std::string_view kAskStatus = "?99.1\r\n";

// Graph sampling
std::string samplingSetupK85(int unlockCode, int k85); // "W.1=6049,K85.1=%d\r\n"
std::string samplingSetupK86K87(int k86, int k87);     // "K86.1=%d,K87.1=%d\r\n"
std::string samplingSetupK88K89(int k88, int k89);     // "K88.1=%d,K89.1=%d\r\n"
inline constexpr std::string_view kStartSampling = "K90.1=1\r\n";
std::string startSamplingUnlocked(int unlockCode); // "W.1=6049,K90.1=1\r\n"
std::string writeSamplingSetting(int k89);         // "K89.1=%d\r\n"

// Initial setting wizard and type change
inline constexpr std::string_view kAskInputPulseType = "K41.1\r\n";
std::string writeInputPulseType(int value); // "K41.1=%d\r\n"
inline constexpr std::string_view kAskResolution = "K1.1\r\n";
std::string writeResolution(int value); // "K1=%d\r\n" (no motor address)
inline constexpr std::string_view kAskOrigin = "K22.1,K25.1,K28.1\r\n";
std::string writeOriginCode(int value);      // "K22=%d\r\n"
std::string writeOriginDirection(int value); // "K25=%d\r\n"
std::string writeOriginTorque(int value);    // "K28=%d\r\n"
inline constexpr std::string_view kResetNoAddress = "|4\r\n";
std::string freeMotorUnlocked(int unlockCode); // "W.1=6049,).1\r\n"
inline constexpr std::string_view kAskInputState = "?70.1\r\n";
std::string writeControlType(int unlockCode, int type); // "W.1=6049\r\nK91.1=%d\r\n"

// A line of a restore file, a typed terminal command: the text and CR LF.
std::string withLineEnd(std::string_view text);

// ---------------------------------------------------------------------------
// Reply readers. Each takes a line as it came from the LineRing (CR included)
// and trusts nothing beyond the fixed positions it tests.

// "K<n>.1=<v>": one- or two-digit n ('=' at position 4 or 5).
struct ParamReply {
    int number = 0;
    std::int32_t value = 0;
};
std::optional<ParamReply> readParamReply(std::string_view line);

// "K<n>.1=<v>" CR for exactly the n asked: the item echoed, a sign and up
// to ten digits that fit 32 bits, nothing else. The line has no checksum, so
// a value read this way still wants a second reading that agrees.
std::optional<std::int32_t> readParamValue(std::string_view line, int number);

// "Ux.1=<v>": the status word, 1 to 5 digits from position 5 ended by CR.
std::optional<std::int32_t> readStatusWord(std::string_view line);

// "Px.1=", "Sx.1=", "Ix.1=": the text from position 5 (without the CR).
enum class MonitorKind { Position, Speed, Torque };
struct MonitorReply {
    MonitorKind kind = MonitorKind::Position;
    std::string text;
};
std::optional<MonitorReply> readMonitorReply(std::string_view line);

// "ID...": the whole line, the serial number after the first '#', the firmware
// version at positions 8 to 13 (or 9 to 13 after a '+').
struct Identity {
    std::string line;   // without the CR
    std::string serial; // empty when it cannot be read
    bool serialFound = false;
    std::string firmware;
};
bool isIdentityLine(std::string_view line);
// An identity line as the motor sends it: "ID", printable ASCII, its own CR at the end.
bool isWholeIdentityLine(std::string_view line);
// A reply of printable ASCII ended by its own CR: no byte of another line glued to it.
bool isWholeLine(std::string_view line);
std::optional<Identity> readIdentity(std::string_view line);

// "IN.1=<dd>": the input state, two digits at positions 5 and 6.
std::optional<int> readInputState(std::string_view line);

// "K1.1=<d>": the resolution index, one digit.
std::optional<int> readResolutionReply(std::string_view line);

// "K41.1=<d>": the input pulse type index, one digit.
std::optional<int> readInputPulseTypeReply(std::string_view line);

// "K22.1=<d>" (origin code), "K25.1=<d>" (direction index), "K28.1=<v>"
// (torque). value is empty when the reply holds no value of that form: one
// digit for K22 and K25, a decimal number for K28.
struct OriginReply {
    int number = 0;
    std::optional<std::int32_t> value;
};
std::optional<OriginReply> readOriginReply(std::string_view line);

// "@K<n>.1=<v>" (parameter listing), "PN..."/"ZL..." (point listing).
bool isParamListingLine(std::string_view line);
bool isPointListingLine(std::string_view line);

// "V<n>.1=<v>" ... "Q<n>.1=<v>": '=' at 4, 5 or 6 gives a 1- to 3-digit point number.
struct PointReply {
    char field = 'V';
    int point = 0;
    std::int32_t value = 0;
};
std::optional<PointReply> readPointReply(std::string_view line);

// "01,<a>,<b>,<c>,<d>": a graph sample line.
bool isSampleLine(std::string_view line);

// ---------------------------------------------------------------------------
// Reply readers of the parameter pages and of the motor detection.

// "K<n>.1=<v>" as the parameter list shows it: two-digit n ('=' at 5) is tried
// before one-digit n ('=' at 4). text is the value as received, up to the
// first CR or blank among its first twelve characters, else up to the first
// CR or NUL. value is its "%d" scan: empty when no digit comes or it does not
// fit in 32 bits.
struct ParameterListReply {
    int number = 0;
    std::string text;
    std::optional<std::int32_t> value;
};
std::optional<ParameterListReply> readParameterListReply(std::string_view line);

// "K3<n>.1=<v>", n 1 to 5, as the gain window asks them (kAskGains): slot
// n - 1 (0 the tuning method, 1 to 4 the gains K32 to K35) and the value.
// Empty without a sign or digit and a digit after the '=', so the query is
// repeated.
struct GainReply {
    int slot = 0;
    std::int32_t value = 0;
};
std::optional<GainReply> readGainReply(std::string_view line);

// "K91.1=<c>": the motor type, 0 to 3 for those digits and 4 (TQ8Plus) for
// any other character at position 6.
std::optional<int> readControlTypeReply(std::string_view line);

// "K66.1=<v>": the option flags; empty unless a digit follows the '='.
std::optional<std::int32_t> readK66Reply(std::string_view line);

// ---------------------------------------------------------------------------
// Reply readers of the motion page.

// A line taken while a page of points is read: a point reply, a line that
// starts like one but cannot be read, or no point line at all (the live
// monitor's "Px", "Sx" and "Sa" lines among them), which the read passes over.
struct PointAnswer {
    enum class Kind { NotAPoint, Unreadable, Point };
    Kind kind = Kind::NotAPoint;
    PointReply reply; // only for Kind::Point
};
PointAnswer readPointAnswer(std::string_view line);

// "K<d>.1=<v>": a parameter reply with a one-digit number ('=' at position 4),
// as the motion page's speed settings answer.
std::optional<ParamReply> readOneDigitParamReply(std::string_view line);

} // namespace servotrim::tql
