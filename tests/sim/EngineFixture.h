// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "sim/MotorEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace servotrim::sim::testing {

// Splits the motor's output into lines without their CR; a trailing piece
// without CR is kept as a last line.
inline std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t cr = bytes.find('\r', start);
        if (cr == std::string_view::npos)
            cr = bytes.size();
        lines.emplace_back(bytes.substr(start, cr - start));
        start = cr + 1;
    }
    return lines;
}

// A motor in virtual time with a terminal on the other end.
class EngineFixture {
public:
    explicit EngineFixture(EngineOptions options = {}) : engine(std::move(options)) {}

    // Lets `ms` of motor time pass and returns what came over the line.
    std::string run(int ms)
    {
        std::string out;
        for (int i = 0; i < ms; ++i) {
            engine.advance(1);
            out += engine.takeOutput();
        }
        return out;
    }

    // Sends text and waits (in motor time) until everything it caused is out.
    std::string talkRaw(std::string_view text, int limitMs = 5000)
    {
        engine.receive(text);
        std::string out;
        for (int t = 0; t < limitMs; ++t) {
            engine.advance(1);
            out += engine.takeOutput();
            if (t > 5 && engine.backlogBytes() == 0)
                break;
        }
        return out;
    }

    std::vector<std::string> talk(std::string_view text, int limitMs = 5000)
    {
        return splitLines(talkRaw(text, limitMs));
    }

    // The tool's first act: local echo off.
    void echoOff() { talk("K66.1=9\r\n"); }

    // Runs until the status word reports standstill; false when it never does.
    bool runUntilStill(int limitMs)
    {
        for (int t = 0; t < limitMs; ++t) {
            engine.advance(1);
            engine.takeOutput();
            if ((engine.statusWord() & kStatusStandstill) != 0)
                return true;
        }
        return false;
    }

    MotorEngine engine;
};

} // namespace servotrim::sim::testing
