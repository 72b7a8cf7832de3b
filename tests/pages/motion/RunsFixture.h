// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tests/pages/motion/MotionFixture.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim::testing {

using Lines = std::vector<std::string>;

inline constexpr std::string_view kPoll = "?99.1,?96.1,?97.1,?98.1\r\n";

// The page entered and with page 0 read. The fake motor answers point
// queries (the points in `enabled` with a speed, the others with speed 0, so
// "......."), and every status poll with the monitor lines and the status
// word `status`.
class Runs : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        enterAndRead();
    }

    static tql::PointValues valuesOf(int n, bool enabled)
    {
        return {0, 1000 * n, enabled ? 100 + n : 0, 200 + n, 300 + n, 50 + n, 20 + n};
    }

    void answer(const std::string& text) override
    {
        if (const int n = queriedPoint(text); n >= 0) {
            const auto v = valuesOf(n, n == 0 || enabled.count(n) != 0);
            device.feed(joined(pointReplies(n, {v.v, v.p, v.s, v.a, v.d, v.m, v.q})));
        }
        if (!answerStatus)
            return;
        if (text == kPoll)
            device.feed("Px.1=" + std::to_string(position) + "\rSx.1=0\rIx.1=3\rUx.1=" + std::to_string(status) + "\r");
        if (text == "?99.1\r\n")
            device.feed("Ux.1=" + std::to_string(status) + "\r");
    }

    // Ticks until the page wrote `text`; the tick count, 0 when not within limit.
    int runUntil(const std::string& text, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            const auto mark = transcript.size();
            run(1);
            const auto events = transcript.since(mark);
            if (std::find(events.begin(), events.end(), text) != events.end())
                return i;
        }
        return 0;
    }

    void showPage(int p)
    {
        page.onPageButton(p);
        runUntilRead();
        transcript.clear();
    }

    // What the page wrote and waited, without the polls and queries it repeats.
    Lines moves() const
    {
        static const std::set<std::string> repeated{std::string(kPoll), "?99.1\r\n", "K6.1\r\n", "K1.1,K2.1\r\n"};
        Lines out;
        for (const auto& e : transcript.events()) {
            if (repeated.count(e) == 0 && queriedPoint(e) < 0 && e != "flush")
                out.push_back(e);
        }
        return out;
    }

    // The points started, in order.
    std::vector<int> starts() const
    {
        std::vector<int> out;
        for (const auto& w : transcript.writes()) {
            if (w.size() > 4 && w[0] == '^' && w.find(".1\r\n") != std::string::npos)
                out.push_back(w[1] == '.' ? 0 : std::stoi(w.substr(1)));
        }
        return out;
    }

    void enableOnly(std::set<int> points)
    {
        enabled = std::move(points);
        showPage(page.currentPage());
    }

    std::set<int> enabled{1, 2, 3, 4, 5, 6, 7, 8, 11, 12};
    bool answerStatus = true;
    int status = 0x008;
    int position = 4321;
};

} // namespace servotrim::testing
