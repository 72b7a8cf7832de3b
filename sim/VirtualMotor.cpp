// SPDX-License-Identifier: Apache-2.0
#include "sim/VirtualMotor.h"

#include "sim/SimServer.h"

namespace servotrim {

// Runs a SimServer inside this process: start turns the type name into a control type, starts the
// server and returns the path of its slave side. A failed start keeps the server's reason in
// error_, and the destructor calls stop.
struct VirtualMotor::Impl {
    sim::SimServer server;
};

VirtualMotor::VirtualMotor() : impl_(std::make_unique<Impl>()) {}
VirtualMotor::~VirtualMotor() { stop(); }

std::optional<std::string> VirtualMotor::start(const std::string& type)
{
    sim::SimOptions options;
    if (type == "pulse") {
        options.engine.controlType = sim::kPulse;
    } else if (type == "io") {
        options.engine.controlType = sim::kIo;
    } else if (type == "unknown") {
        options.engine.controlType = sim::kUnlisted;
    } else if (type == "plus") {
        options.engine.controlType = sim::kPlus;
    } else {
        // "direct" and any unmatched name both end here.
        options.engine.controlType = sim::kDirect;
    }
    if (!impl_->server.start(options)) {
        error_ = impl_->server.lastError();
        return std::nullopt;
    }
    return impl_->server.slavePath();
}

void VirtualMotor::stop() { impl_->server.stop(); }

} // namespace servotrim
