// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "sim/MotorEngine.h"

#include <optional>
#include <string>

namespace servotrim::sim {

// The motor's non-volatile memory kept in a text file across runs of tq8sim:
//   K<n>=<value>                       one line per parameter 1..99
//   PT<n>=<V>,<P>,<S>,<A>,<D>,<M>,<Q>  one line per point 0..31
// Lines starting with '#' are comments. The control type is the stored K91.

// nullopt when the file is missing or unreadable; error says why.
std::optional<StoredData> loadStateFile(const std::string& path, std::string* error = nullptr);
// Writes a temporary file beside path and renames it over path, so a crash
// never leaves half a file. false on failure; error says why.
bool saveStateFile(const std::string& path, const StoredData& data, std::string* error = nullptr);

std::string formatState(const StoredData& data);
std::optional<StoredData> parseState(const std::string& text, std::string* error = nullptr);

} // namespace servotrim::sim
