// SPDX-License-Identifier: Apache-2.0
#include "sim/ParameterTable.h"

namespace servotrim::sim {

std::optional<int> controlTypeFromName(std::string_view name)
{
    if (name == "pulse")
        return kPulse;
    if (name == "io")
        return kIo;
    if (name == "direct")
        return kDirect;
    if (name == "unknown")
        return kUnlisted;
    if (name == "plus")
        return kPlus;
    return std::nullopt;
}

std::string_view controlTypeName(int type)
{
    switch (type) {
    case kPulse: return "pulse";
    case kIo: return "io";
    case kDirect: return "direct";
    case kUnlisted: return "unknown";
    default: return "plus";
    }
}

int controlTypeFromK91(std::int32_t k91) { return k91 >= 0 && k91 <= 3 ? k91 : kPlus; }

int pointCountFor(int type) { return type == kPulse || type == kIo ? 8 : 32; }

ParameterSet defaultParameters(int type)
{
    ParameterSet p{};
    p[1] = type == kPulse ? 4 : 1; // resolution index: 2000 or 600 pulses per revolution
    p[2] = 1;                      // speed unit x10
    p[3] = 10;                     // in-position width
    p[5] = 300;
    p[6] = 100; // test speed %
    p[12] = 1;
    p[20] = 100;
    // Origin search: stopper with automatic start, CW, 50 % torque. A pulse
    // motor has no origin search of its own.
    p[22] = type == kPulse ? 0 : 1;
    p[25] = 0;
    p[28] = 50;
    // Tuning: manual gains.
    p[31] = 0;
    p[32] = 60;
    p[33] = 300;
    p[34] = 1000;
    p[35] = 200;
    p[41] = type == kPulse ? 1 : 0; // input pulse type: PULSE / DIR on a pulse motor
    p[43] = 0;                      // input negative logic, one digit per input
    p[53] = 0;                      // output negative logic, one digit per output
    p[66] = 1;                      // options: in-position output on, local echo on
    // Sampling: current position, current speed, current current, voltage;
    // K89 25 is one sample every 12.5 ms.
    p[85] = 2;
    p[86] = 4;
    p[87] = 6;
    p[88] = 8;
    p[89] = 25;
    p[90] = 0;
    p[91] = type;
    if (type == kPlus) {
        p[71] = 1; // interface options only the TQ8Plus has
        p[80] = 1;
    }
    return p;
}

} // namespace servotrim::sim
