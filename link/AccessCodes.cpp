// SPDX-License-Identifier: Apache-2.0
#include "link/AccessCodes.h"

#include "link/base/ParseNumber.h"

#include <fstream>
#include <string>

namespace servotrim {

namespace {

// Reads two access codes from a settings file, one per line in fixed order, over defaults already
// in place; a line counts only when it parses to 0 through 999999.
bool readCode(std::istream& in, int& code)
{
    std::string line;
    if (!std::getline(in, line))
        return false;
    const auto value = parseDecimalLine(line);
    if (!value || *value < 0 || *value > 999999)
        return false;
    code = *value;
    return true;
}

} // namespace

AccessCodes AccessCodes::load(const DataFolder& folder)
{
    AccessCodes codes;
    std::ifstream in(folder.settingsFile(kFileName));
    if (!in)
        return codes;
    int unlock = kDefaultWriteUnlockCode;
    if (readCode(in, unlock))
        codes.writeUnlockCode = unlock;
    int second = kDefaultSecondAccessCode;
    // A malformed first line has already been consumed by getline, so this still reads the second
    // line.
    if (readCode(in, second))
        codes.secondAccessCode = second;
    return codes;
}

} // namespace servotrim
