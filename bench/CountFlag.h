// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace servotrim::bench {

// Takes a benchmark's own "--name=N" (flag is "--name=") out of the command
// line before Google Benchmark, which refuses flags it does not know, sees
// it; N is kept at 1 at the least. The rest of the arguments, in order.
inline std::vector<char*> takeCountFlag(int argc, char** argv, const char* flag, int& count)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
            count = std::max(1, std::atoi(argv[i] + std::strlen(flag)));
            continue;
        }
        rest.push_back(argv[i]);
    }
    return rest;
}

} // namespace servotrim::bench
