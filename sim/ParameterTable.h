// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace servotrim::sim {

// Control types as K91 reports them; any K91 value from 4 on is a TQ8Plus.
enum ControlType : int { kPulse = 0, kIo = 1, kDirect = 2, kUnlisted = 3, kPlus = 4 };

inline constexpr int kFirstParameter = 1;
inline constexpr int kLastParameter = 99;
// Parameters K1..K99, indexed by number (slot 0 unused).
using ParameterSet = std::array<std::int32_t, kLastParameter + 1>;

// "pulse", "io", "direct", "unknown", "plus" (the names of --type and --simulate).
std::optional<int> controlTypeFromName(std::string_view name);
std::string_view controlTypeName(int type);
// The type a K91 value selects.
int controlTypeFromK91(std::int32_t k91);

// A fresh motor's parameters for a control type.
ParameterSet defaultParameters(int type);
// Points the motor holds for a type: 8 for Pulse and IO, 32 for the others.
int pointCountFor(int type);

} // namespace servotrim::sim
