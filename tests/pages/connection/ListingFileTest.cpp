// SPDX-License-Identifier: Apache-2.0
#include "pages/connection/ListingFile.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

TEST(ListingFile, ReadsOnlyTheListingsForms)
{
    struct Case {
        const char* text;
        const char* key; // nullptr: not a listing line
    };
    const Case cases[] = {
        {"@K1.1=300\r", "K1"},
        {"@K99.1=-5", "K99"},
        {"PN0.1=1,200,50\r", "PN0"},
        {"ZL31.1=1,2,3,4", "ZL31"},
        {"@K0.1=1", nullptr},
        {"@K100.1=1", nullptr},
        {"@K05.1=1", nullptr},
        {"@K5.1=", nullptr},
        {"@K5.1=1 ", nullptr},
        {"@K5.2=1", nullptr},
        {"K5.1=1", nullptr},
        {"PN32.1=1,2,3", nullptr},
        {"PN3.1=1,,3", nullptr},
        {"ZL3.1=1,2,", nullptr},
        {"@K5.1=12345678901", nullptr},
        {"", nullptr},
        {"\r", nullptr},
        {"PN3.1=1,2,3,4,5,6,7,8,9", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto line = listing::read(c.text);
        ASSERT_EQ(line.has_value(), c.key != nullptr);
        if (line) {
            EXPECT_EQ(listing::key(*line), c.key);
        }
    }
}

TEST(ListingFile, DifferencesNameWhatARestoreWouldChange)
{
    const auto motor = listing::readAll({"@K6.1=55", "@K7.1=1", "PN0.1=1,2,3"});
    const auto file = listing::readAll({"@K6.1=10", "@K7.1=1", "PN0.1=1,2,4", "ZL5.1=1,2,3,4"});
    EXPECT_EQ(listing::differences(motor, file),
              (std::vector<std::string>{"K6: motor 55, file 10", "PN0: motor 1,2,3, file 1,2,4",
                                        "ZL5: motor none, file 1,2,3,4"}));
    EXPECT_TRUE(listing::differences(motor, motor).empty());
}

} // namespace
} // namespace servotrim::testing
