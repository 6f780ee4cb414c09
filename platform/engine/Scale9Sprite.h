#pragma once

#include <string>
#include <vector>

#include "BlendFunc.h"
#include "NodeRGBA.h"
#include "Renderer.h"

namespace engine {

class SpriteFrame;
class Texture2D;

// A nine-slice sprite: a picture cut by its cap insets into corners, edges
// and a centre, drawn at any size with the corners kept, the edges stretched
// along and the centre stretched both ways.
//
// The cap insets are the centre's rectangle inside the picture, in points
// from the picture's top left; a zero rectangle takes the middle third each
// way. The content size is the preferred size (the picture's own size until
// one is set). When the preferred size is smaller than the two caps of an
// axis, the caps shrink in proportion and the centre vanishes. A trimmed
// sheet frame is sliced as its trimmed rectangle.
class Scale9Sprite : public WithRGBA<Node> {
public:
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    ~Scale9Sprite() override;

    bool init() override;
    // A missing picture (logged) leaves an empty nine-slice sprite of size zero.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    // Shows another picture, keeping the preferred size and the insets.
    void setSpriteFrame(SpriteFrame* frame);

    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }
    // The picture's own size, in points.
    const Size& getOriginalSize() const { return originalSize_; }
    Texture2D* getTexture() const { return texture_; }
    const std::string& getImageName() const { return imageName_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // The slices as drawn, bottom row first and left to right within a row;
    // slices of no area are left out.
    std::vector<TexturedQuad> slices() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string describe() const override;

private:
    Scale9Sprite() = default;
    void setPicture(Texture2D* texture, const Rect& rect, bool rotated, const std::string& name);

    Texture2D* texture_ = nullptr;  // retained
    Rect rect_;                     // the picture in the texture, points
    bool rotated_ = false;
    Size originalSize_;
    Rect capInsets_;
    BlendFunc blend_;
    std::string imageName_;
};

}  // namespace engine
