// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/ControlTypePage.h"
#include "sim/MotorEngine.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace servotrim::testing {
namespace {

// The delivered default parameter files against the virtual motor's factory
// defaults: sent to a motor whose settings were all changed, each file brings
// back every setting it names as the factory left it, and names every
// setting the factory gives a value, except the type (K91) and the link
// options the program manages itself (K66).
class DefaultParameterFile : public ::testing::TestWithParam<int> {};

TEST_P(DefaultParameterFile, RestoresTheVirtualMotorsFactorySettings)
{
    const int type = GetParam();
    const auto path = ControlTypePage::parameterFile(DataFolder(SERVOTRIM_DATA_DIR), type);
    ASSERT_TRUE(path);
    const std::string content = readFile(*path);
    ASSERT_FALSE(content.empty());

    sim::EngineOptions options;
    options.controlType = type;
    sim::MotorEngine motor(options);
    const sim::ParameterSet factory = sim::defaultParameters(type);
    for (int n = sim::kFirstParameter; n <= sim::kLastParameter; ++n) {
        if (n != 66 && n != 90 && n != 91)
            motor.receive("K" + std::to_string(n) + ".1=" + std::to_string(7000 + n) + "\r\n");
    }

    std::set<int> named;
    std::size_t start = 0;
    for (auto end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
        const std::string line = content.substr(start, end - start + 1);
        start = end + 1;
        named.insert(std::stoi(line.substr(1)));
        motor.receive(line + "\r\n"); // as the type change sends it
    }
    motor.advance(50);

    for (int n = sim::kFirstParameter; n <= sim::kLastParameter; ++n) {
        SCOPED_TRACE("K" + std::to_string(n));
        const auto want = factory[static_cast<std::size_t>(n)];
        if (named.count(n) != 0) {
            EXPECT_EQ(motor.param(n), want);
        } else if (n != 66 && n != 90 && n != 91) {
            EXPECT_EQ(want, 0) << "not in the file";
        }
    }
    EXPECT_EQ(motor.param(91), type);
}

INSTANTIATE_TEST_SUITE_P(Types, DefaultParameterFile, ::testing::Values(0, 1, 2, 3),
                         [](const auto& tc) { return caseName(ControlTypePage::kParameterFiles[tc.param]); });

} // namespace
} // namespace servotrim::testing
