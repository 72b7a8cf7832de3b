// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/motion/MotionPage.h"
#include "tests/support/PageFixture.h"

#include <array>
#include <string>
#include <vector>

namespace servotrim::testing {

// The motion page on an open port as the active tab (a direct motor, English
// texts). What the fake motor answers to each write is the test's answer().
class MotionFixture : public PageFixture {
protected:
    using Values = std::array<int, MotionPage::kFieldCount>; // V P S A D M Q

    void SetUp() override
    {
        settings.language = 0;
        connection.motorType = MotorType::Direct;
        openPort();
        coordination.activePage = MotionPage::kPage;
        dir.write("set/MotionDataDoc.txt", "1\n2\n3\n4\n5\n6\n7\n8\n");
        device.onWrite = [this](const std::string& text) { answer(text); };
    }

    virtual void answer(const std::string& text) = 0;

    // The point a query line asks for, or -1 when the line is no point query.
    static int queriedPoint(const std::string& text)
    {
        if (text.size() < 4 || text[0] != 'V' || text.find('=') != std::string::npos)
            return -1;
        return std::stoi(text.substr(1));
    }

    // The motor's answer lines for point n, in the order V to Q.
    static std::vector<std::string> pointReplies(int n, const Values& v)
    {
        std::vector<std::string> lines;
        for (std::size_t f = 0; f < v.size(); ++f)
            lines.push_back(std::string(1, MotionPage::kWireLetters[f]) + std::to_string(n) +
                            ".1=" + std::to_string(v[f]) + "\r");
        return lines;
    }

    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const auto& l : lines)
            out += l;
        return out;
    }

    // Ticks as the 25 ms timer does, the receiver taking in what came between.
    void run(int n)
    {
        for (int i = 0; i < n; ++i) {
            drain();
            page.tick();
            ui.step();
        }
    }

    // Runs until the page read has ended.
    void runUntilRead()
    {
        for (int i = 0; i < 60 && (i == 0 || page.readingPage() != 0); ++i)
            run(1);
        ASSERT_EQ(page.readingPage(), 0);
    }

    // Enters the tab as the main window does and lets the page 0 read finish.
    void enterAndRead()
    {
        page.afterTabSwitch({Tab::Information, MotionPage::kPage});
        runUntilRead();
        transcript.clear();
    }

    const MotionPage::Controls& c() const { return page.controls(); }

    MotionPage page{ctx};
};

} // namespace servotrim::testing
