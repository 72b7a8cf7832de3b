// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace servotrim {

// The virtual TQ8 motor served on a pseudo-terminal inside the tool and the
// command line (--simulate).
class VirtualMotor {
public:
    VirtualMotor();
    ~VirtualMotor();
    // type: pulse, io, direct, unknown or plus. Returns the port path.
    std::optional<std::string> start(const std::string& type);
    static bool isKnownType(const std::string& type);
    void stop();
    const std::string& error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

} // namespace servotrim
