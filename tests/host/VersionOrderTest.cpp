// The order of product versions an upgrade or a downgrade is told by.
#include <gtest/gtest.h>

#include "engine/VersionOrder.h"

namespace {

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

TEST(VersionOrder, DottedNumbersThenText)
{
    const struct
    {
        const char* a;
        const char* b;
        int order;      // of a against b
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"2.0", "10.0", -1},
        {"1.2", "1.2", 0},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"1.2.1", "1.2", 1},
        {"01.002", "1.2", 0},
        {"1.0", "0.9.9.9", 1},
        {"99999999999999999999.1", "99999999999999999998.9", 1},
        {"1.0a", "1.0b", -1},
        {"1.0b", "1.0a", 1},
        {"1.0 beta", "1.0 beta", 0},
        {"1.0", "1.0a", -1},
        {"1.10a", "1.9z", 1},
        {"1.2.", "1.2", 1},       // the dot that starts no part is text
        {"1..2", "1.0.2", -1},   // 1 against 1.0.2; the rest is text
        {"", "", 0},
        {"", "1", -1},
        {"0", "", 0},             // no number counts as part 0 against one
        {"beta", "alpha", 1},
        {"v2", "v10", 1},         // text alone, byte by byte
        {"3", "beta", 1},         // no number is part 0
        {nullptr, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.order, Sign(CompareVersions(c.a, c.b))) << (c.a ? c.a : "(null)") << " against " << c.b;
        EXPECT_EQ(-c.order, Sign(CompareVersions(c.b, c.a))) << c.b << " against " << (c.a ? c.a : "(null)");
    }
}

}  // namespace
