// SPDX-License-Identifier: Apache-2.0
#include "app/MotorType.h"

namespace servotrim {

// Converts control types to the numbers 0..4 and back through two switches that must mirror each
// other; reading K91 falls back to Plus where the plain lookup gives nullopt, as for 7.
MotorType motorTypeFromK91(int value) { return motorTypeFromNumber(value).value_or(MotorType::Plus); }

int motorTypeNumber(std::optional<MotorType> type)
{
    if (!type)
        return -1;
    switch (*type) {
    case MotorType::Pulse: return 0;
    case MotorType::Io: return 1;
    case MotorType::Direct: return 2;
    case MotorType::Unknown: return 3;
    case MotorType::Plus: return 4;
    }
    // Reached only by a value outside the five enumerators.
    return -1;
}

std::optional<MotorType> motorTypeFromNumber(int number)
{
    switch (number) {
    case 0: return MotorType::Pulse;
    case 1: return MotorType::Io;
    case 2: return MotorType::Direct;
    case 3: return MotorType::Unknown;
    case 4: return MotorType::Plus;
    default: return std::nullopt;
    }
}

} // namespace servotrim
