#pragma once

#include <string>

// Selects the frame images of a bubble or a tab. The screens pass 0, 1, 3 or
// 5; every style names the same images, so all look alike.
using BubbleStyle = int;

// The corner of a bubble that carries its speech corner: 0 none, 1 to 8
// (see Bubble.h); any other value acts like 0.
using BubbleCorner = int;

// The frame images by style.
class BubbleStyles {
public:
    BubbleStyles() = delete;

    // A top-left corner.
    static std::string getCornerFile(BubbleStyle) { return "Bubble_corner.png"; }
    // A vertical left edge.
    static std::string getSideFile(BubbleStyle) { return "Bubble_side.png"; }
    static std::string getInteriorFile(BubbleStyle) { return "Bubble_interior.png"; }
    // The speech corner that hangs below a bottom-left corner, its tip at its
    // bottom-left.
    static std::string getPointyFile(BubbleStyle) { return "Bubble_speech_corner.png"; }
    // The corner of a tab where it joins its panel.
    static std::string getReverseCornerFile(BubbleStyle) { return "Bubble_reverse_corner.png"; }
};
