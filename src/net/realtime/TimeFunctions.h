#pragma once

#include <cstdint>

// Comparisons of 32-bit millisecond clocks that may wrap: a is "less" than b
// when a - b, taken unsigned, is more than a day of milliseconds, i.e. a lies
// behind b.
namespace RT {

bool RT_Time_less(std::uint32_t a, std::uint32_t b);
bool RT_Time_greater(std::uint32_t a, std::uint32_t b);
bool RT_Time_lessOrEqual(std::uint32_t a, std::uint32_t b);
bool RT_Time_greaterOrEqual(std::uint32_t a, std::uint32_t b);
std::int32_t RT_Time_difference(std::uint32_t a, std::uint32_t b);
bool RT_Time_overflowed(std::uint32_t a, std::uint32_t b);

// The wall clock in units of 32 ms (bits 5 to 20 of its milliseconds), wrapping at 16 bits.
std::uint16_t IPL_GetCurrentTimeUint16();

}  // namespace RT
