#pragma once

#include "Layer.h"

namespace engine {

// A colour layer whose colour runs from a start colour to an end colour
// along a direction (by default downwards: the start colour at the top).
// With compressed interpolation (the default) a diagonal direction still
// reaches both colours at the corners. The layer's own opacity multiplies
// both colours' opacities.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Point& direction);

    bool init() override;
    using LayerColor::initWithColor;
    bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Point& direction);

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color) { endColor_ = color; }
    const Color3B& getEndColor() const { return endColor_; }
    void setStartOpacity(std::uint8_t opacity) { startOpacity_ = opacity; }
    std::uint8_t getStartOpacity() const { return startOpacity_; }
    void setEndOpacity(std::uint8_t opacity) { endOpacity_ = opacity; }
    std::uint8_t getEndOpacity() const { return endOpacity_; }
    void setVector(const Point& direction) { direction_ = direction; }
    const Point& getVector() const { return direction_; }
    void setCompressedInterpolation(bool compressed) { compressed_ = compressed; }
    bool isCompressedInterpolation() const { return compressed_; }

    struct Corners {
        Color4B bottomLeft, bottomRight, topLeft, topRight;
    };
    // The colours drawn at the corners, the displayed opacity applied.
    Corners cornerColors() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string describe() const override;

private:
    Color3B endColor_ = colors::black;
    std::uint8_t startOpacity_ = 255, endOpacity_ = 255;
    Point direction_{0, -1};
    bool compressed_ = true;
};

}  // namespace engine
