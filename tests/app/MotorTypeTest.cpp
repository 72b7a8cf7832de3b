// SPDX-License-Identifier: Apache-2.0
#include "app/MotorType.h"

#include <gtest/gtest.h>

#include <optional>

namespace servotrim::testing {
namespace {

// Runs tables of numbers through the motor type conversions: 0 to 4 go both ways and -1, 5 and 91
// have no type, while the K91 conversion gives a type for each value tried, so 5 and -1 become
// Plus there.
struct TypeNumber {
    int number;
    std::optional<MotorType> type;
};

// K91's numbers, and the ones no type has.
constexpr TypeNumber kNumbers[] = {
    {0, MotorType::Pulse}, {1, MotorType::Io}, {2, MotorType::Direct}, {3, MotorType::Unknown},
    {4, MotorType::Plus},  {-1, std::nullopt}, {5, std::nullopt},      {91, std::nullopt},
};

TEST(MotorTypeNumber, ConvertsBothWaysAtTheEdge)
{
    for (const auto& c : kNumbers) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(motorTypeFromNumber(c.number), c.type);
        // Rows without a type are not sent back: 5 and 91 both give no type, and no type has the
        // single number -1, so they could not return.
        if (c.type) {
            EXPECT_EQ(motorTypeNumber(c.type), c.number);
        }
    }
    EXPECT_EQ(motorTypeNumber(std::nullopt), -1);
}

TEST(MotorTypeFromK91, ZeroToThreeAreTq8TypesAnyOtherValueAPlus)
{
    const struct {
        int value;
        MotorType type;
    } cases[] = {
        {0, MotorType::Pulse}, {1, MotorType::Io},   {2, MotorType::Direct}, {3, MotorType::Unknown},
        {4, MotorType::Plus},  {5, MotorType::Plus}, {9, MotorType::Plus},   {-1, MotorType::Plus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(motorTypeFromK91(c.value), c.type);
    }
}

} // namespace
} // namespace servotrim::testing
