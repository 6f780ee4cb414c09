/*
 * Plain colour values, as bytes without alpha, bytes with alpha, or floats, each opaque white by
 * default. Color4F::from() turns either byte form into floats, and the named constants are byte
 * colours without alpha.
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color3B rgb() const { return {r, g, b}; }
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    // Maps 0..255 to 0..1: 51 becomes 0.2 and 255 exactly 1.
    static constexpr Color4F from(Color4B c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
    // Color3B has no alpha, so the opacity comes separately.
    static constexpr Color4F from(Color3B c, std::uint8_t opacity = 255) {
        return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, opacity / 255.0f};
    }
    constexpr bool operator==(const Color4F&) const = default;
};

namespace colors {
inline constexpr Color3B white{255, 255, 255};
inline constexpr Color3B black{0, 0, 0};
inline constexpr Color3B red{255, 0, 0};
inline constexpr Color3B green{0, 255, 0};
inline constexpr Color3B blue{0, 0, 255};
inline constexpr Color3B yellow{255, 255, 0};
inline constexpr Color3B gray{166, 166, 166};
}  // namespace colors

}  // namespace engine
