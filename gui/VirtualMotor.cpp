/*
 * Implements a motor whose start() records an error text and returns no value; stop() does
 * nothing.
 */
#include "gui/VirtualMotor.h"

namespace servotrim {

struct VirtualMotor::Impl {};

VirtualMotor::VirtualMotor() = default;
VirtualMotor::~VirtualMotor() { stop(); }

std::optional<std::string> VirtualMotor::start(const std::string&)
{
    error_ = "not available in this build";
    return std::nullopt;
}

void VirtualMotor::stop() {}

} // namespace servotrim
