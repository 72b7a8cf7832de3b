// SPDX-License-Identifier: Apache-2.0
#include "sim/VirtualMotor.h"

namespace servotrim {

// Matches exactly these five lower-case names; an empty or differently cased text gives false.
bool VirtualMotor::isKnownType(const std::string& type)
{
    return type == "pulse" || type == "io" || type == "direct" || type == "unknown" || type == "plus";
}

} // namespace servotrim
