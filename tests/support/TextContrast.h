#pragma once
// Whether the text drawn inside a node's box can be read: the box's own
// colour is the commonest one inside it, and its text is the pixels that
// stand out from it by the contrast ratio of the readability guidelines
// (relative luminance, (L1 + 0.05) / (L2 + 0.05); 3 is the least for text
// this size, 21 black on white).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/Image.h"
#include "engine/Node.h"

namespace testsupport {

inline double relativeLuminance(const engine::Color4B& c) {
    const auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double contrastRatio(const engine::Color4B& a, const engine::Color4B& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct TextContrast {
    engine::Color4B background{};
    int readablePixels = 0;  // pixels at least `minimumRatio` from the background
    double strongest = 1.0;  // the largest ratio met
};

// The node's bounding box in a snapshot of a window whose design and frame
// sizes are equal (image rows run from the top, design points from the bottom).
inline TextContrast textContrastInside(const engine::Image& frame, const engine::Node* node,
                                       double minimumRatio = 3.0) {
    TextContrast out;
    const engine::Size size = node->getContentSize();
    const engine::Point low = node->convertToWorldSpace({0, 0});
    const engine::Point high = node->convertToWorldSpace({size.width, size.height});
    const int x0 = std::max(0, static_cast<int>(std::ceil(std::min(low.x, high.x))));
    const int x1 = std::min(frame.width, static_cast<int>(std::floor(std::max(low.x, high.x))));
    const int y0 = std::max(0, static_cast<int>(std::ceil(frame.height - std::max(low.y, high.y))));
    const int y1 = std::min(frame.height, static_cast<int>(std::floor(frame.height - std::min(low.y, high.y))));
    std::map<std::uint32_t, int> counts;
    const auto key = [](const engine::Color4B& c) {
        return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[key(frame.pixel(x, y))];
    if (counts.empty()) return out;
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    out.background = {static_cast<std::uint8_t>(commonest->first >> 16),
                      static_cast<std::uint8_t>((commonest->first >> 8) & 0xff),
                      static_cast<std::uint8_t>(commonest->first & 0xff), 255};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double ratio = contrastRatio(frame.pixel(x, y), out.background);
            out.strongest = std::max(out.strongest, ratio);
            if (ratio >= minimumRatio) ++out.readablePixels;
        }
    return out;
}

}  // namespace testsupport
