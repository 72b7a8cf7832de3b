// SPDX-License-Identifier: Apache-2.0
#include "sim/VirtualMotor.h"

namespace servotrim {

// The virtual motor is served on a pseudo-terminal, which Windows does not
// have: tq8sim serves one from a Linux machine instead.
struct VirtualMotor::Impl {};

VirtualMotor::VirtualMotor() : impl_(std::make_unique<Impl>()) {}
VirtualMotor::~VirtualMotor() = default;

std::optional<std::string> VirtualMotor::start(const std::string& type)
{
    (void)type;
    error_ = "it needs a pseudo-terminal, which Windows does not have; run tq8sim on Linux instead";
    return std::nullopt;
}

void VirtualMotor::stop() {}

} // namespace servotrim
