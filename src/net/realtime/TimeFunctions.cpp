/*
 * Orders millisecond clocks by wrapping unsigned subtraction and derives a coarse 16-bit wall
 * clock.
 */
#include "net/realtime/TimeFunctions.h"

#include "engine/Platform.h"

namespace RT {
namespace {
constexpr std::uint32_t kOneDayLessOne = 86399999;
}

// For a = 100 and b = 150, a - b wraps to 4294967246, which exceeds the limit, so a is less.
bool RT_Time_less(std::uint32_t a, std::uint32_t b) { return a - b > kOneDayLessOne; }
bool RT_Time_greater(std::uint32_t a, std::uint32_t b) { return b - a > kOneDayLessOne; }
bool RT_Time_lessOrEqual(std::uint32_t a, std::uint32_t b) { return !RT_Time_greater(a, b); }
bool RT_Time_greaterOrEqual(std::uint32_t a, std::uint32_t b) { return !RT_Time_less(a, b); }
std::int32_t RT_Time_difference(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }
bool RT_Time_overflowed(std::uint32_t a, std::uint32_t b) { return RT_Time_less(a, b) && RT_Time_greater(a, b); }

std::uint16_t IPL_GetCurrentTimeUint16() {
    const auto ms = static_cast<std::uint64_t>(engine::platform::wallMilliseconds());
    // 1000 ms gives 31; the cast drops the higher bits.
    return static_cast<std::uint16_t>(ms >> 5);
}

}  // namespace RT
