// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

namespace servotrim {

// The motor's control type, as K91 reports it. No value (std::nullopt) means
// no motor has been identified on the line.
enum class MotorType { Pulse, Io, Direct, Unknown, Plus };

// The type K91's value names: 0..3 are the TQ8 types, any other value (the
// reply reader gives 4 for any other character) a TQ8Plus.
MotorType motorTypeFromK91(int value);

// The number K91, the listing files and the command line's output carry for a
// type; -1 for no motor.
int motorTypeNumber(std::optional<MotorType> type);

// The type a K91 number names; nullopt for a number no type has.
std::optional<MotorType> motorTypeFromNumber(int number);

} // namespace servotrim
