#pragma once

namespace engine {

// The blend factors, with OpenGL's values so code written against GL names
// reads the same.
enum class BlendFactor : unsigned {
    Zero = 0,
    One = 1,
    SrcColor = 0x0300,
    OneMinusSrcColor = 0x0301,
    SrcAlpha = 0x0302,
    OneMinusSrcAlpha = 0x0303,
    DstAlpha = 0x0304,
    OneMinusDstAlpha = 0x0305,
    DstColor = 0x0306,
    OneMinusDstColor = 0x0307,
};

// How a draw is combined with what is below it: result = source × src + destination × dst.
// Our textures hold straight (not premultiplied) alpha, so the usual blend
// is (source alpha, one minus source alpha).
struct BlendFunc {
    BlendFactor src = BlendFactor::SrcAlpha;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;

    static constexpr BlendFunc alpha() { return {}; }
    static constexpr BlendFunc additive() { return {BlendFactor::SrcAlpha, BlendFactor::One}; }
    static constexpr BlendFunc opaque() { return {BlendFactor::One, BlendFactor::Zero}; }
    constexpr bool operator==(const BlendFunc&) const = default;
};

}  // namespace engine
