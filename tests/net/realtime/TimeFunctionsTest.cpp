#include <gtest/gtest.h>

#include "engine/Platform.h"
#include "net/realtime/TimeFunctions.h"

namespace {

TEST(TimeFunctionsTest, ComparisonsAcrossTheWrap) {
    EXPECT_TRUE(RT::RT_Time_less(5, 10));
    EXPECT_FALSE(RT::RT_Time_less(10, 5));
    EXPECT_TRUE(RT::RT_Time_greater(10, 5));
    EXPECT_FALSE(RT::RT_Time_greater(5, 10));
    // Just after the 32-bit wrap, 3 is later than 0xFFFFFFF0.
    EXPECT_TRUE(RT::RT_Time_less(0xFFFFFFF0u, 3));
    EXPECT_TRUE(RT::RT_Time_lessOrEqual(7, 7));
    EXPECT_TRUE(RT::RT_Time_greaterOrEqual(7, 7));
    EXPECT_FALSE(RT::RT_Time_less(7, 7));
    // Within a day of each other, neither side is "less" by the one-day rule.
    EXPECT_FALSE(RT::RT_Time_less(86399999u + 5, 5));
    EXPECT_TRUE(RT::RT_Time_less(86400000u + 5, 5));
    EXPECT_EQ(RT::RT_Time_difference(3, 0xFFFFFFFFu), 4);
    EXPECT_FALSE(RT::RT_Time_overflowed(5, 10));
    EXPECT_TRUE(RT::RT_Time_overflowed(0, 0x80000000u));
}

TEST(TimeFunctionsTest, ClockInUnitsOf32Milliseconds) {
    engine::platform::ManualClock clock(0);
    engine::platform::setClock(&clock);
    clock.setWallSeconds(0.031);
    EXPECT_EQ(RT::IPL_GetCurrentTimeUint16(), 0);
    clock.setWallSeconds(0.064);
    EXPECT_EQ(RT::IPL_GetCurrentTimeUint16(), 2);
    clock.setWallSeconds((65536.0 * 32 + 96) / 1000);  // wraps at 16 bits
    EXPECT_EQ(RT::IPL_GetCurrentTimeUint16(), 3);
    engine::platform::setClock(nullptr);
}

}  // namespace
