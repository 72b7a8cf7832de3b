// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim::listing {

// One line of the motor's listings, as a backup file holds them:
// "@K<n>.1=<v>" (n 1..99), "PN<n>.1=<v>,..." and "ZL<n>.1=<v>,..." (n 0..31).
struct Line {
    enum class Kind { Parameter, PointPosition, PointMotion };
    Kind kind = Kind::Parameter;
    int number = 0;
    std::string value; // the text after '=', as it stands
};

inline constexpr int kParameters = 99;
inline constexpr int kMaxPoints = 32;
// The values of a point's two lines: mode, position and speed; accel, decel,
// max. torque and push torque.
inline constexpr int kPointPositionFields = 3;
inline constexpr int kPointMotionFields = 4;

// A line of the listing's form (a trailing CR is allowed); nullopt otherwise.
std::optional<Line> read(std::string_view text);
// A file's lines: ended by LF or CR LF, the last one also without a line end.
std::vector<std::string> fileLines(std::string_view bytes);
// "K6", "PN3", "ZL3": what a diff names.
std::string key(const Line& line);
// The line as the motor lists it, without a line end.
std::string text(const Line& line);

// Points a motor type lists: 8 for Pulse and IO, 32 for the others.
int pointsOf(int motorType);
// Lines a restore may send before its time limit, the save included.
int maxRestoreLines(int motorType);

struct Problem {
    int line = 0; // 1-based; 0 for the file as a whole
    std::string what;
};

// A restore file is sent only when every line is a listing line and the count
// fits the time the restore has; the first problem otherwise.
std::optional<Problem> checkRestoreFile(const std::vector<std::string>& lines, int motorType);
// A point file is sent only when every line is a point line of the motor's
// own dump for a point the type has (blank lines aside, which are not sent),
// and it holds no more lines than a dump of that type.
std::optional<Problem> checkPointFile(const std::vector<std::string>& lines, int motorType);
// The point lines of a checked file, as they go to the motor.
std::vector<std::string> pointLines(const std::vector<std::string>& lines);
std::string describe(const Problem& problem);

// Lines by key, in the file's order.
using Entries = std::vector<Line>;
Entries readAll(const std::vector<std::string>& lines);

// A line a restore of file would change in motor; motor is empty when the
// motor lacks the line.
struct Difference {
    std::string key;
    std::optional<std::string> motor;
    std::string file;
};
std::vector<Difference> compare(const Entries& motor, const Entries& file);
// "K6: motor 55, file 10"; "motor none" for a line the motor lacks.
std::string describe(const Difference& difference);
// compare() described, in the file's order.
std::vector<std::string> differences(const Entries& motor, const Entries& file);
// A box's text: the heading, then the first `shown` differences a line each
// and how many more there are.
std::string describe(std::string_view heading, const std::vector<Difference>& differences, std::size_t shown = 10);
// The lines among `lines` whose item differs: what is sent again.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::vector<Difference>& differences);

} // namespace servotrim::listing
