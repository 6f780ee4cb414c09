#pragma once

#include <string>

#include "BlendFunc.h"
#include "NodeRGBA.h"
#include "Renderer.h"

namespace engine {

class SpriteFrame;
class Texture2D;

// A node that shows a rectangle of a texture: a whole image file or a sprite
// frame. Its content size is the rectangle's (the untrimmed size for a
// trimmed sheet frame); its anchor is its centre.
//
// A missing file or frame gives an empty sprite of size zero that draws
// nothing (the miss is logged) rather than null, so a screen built around a
// missing picture still builds.
class Sprite : public WithRGBA<Node> {
public:
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& frameName);

    // --- picture ---
    // Keeps the texture rectangle; a null texture draws nothing.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    // The rectangle of the texture shown, in points; the content size becomes its size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    virtual void setDisplayFrame(SpriteFrame* frame);
    void setSpriteFrame(SpriteFrame* frame) { setDisplayFrame(frame); }
    bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new frame describing what the sprite shows now.
    SpriteFrame* displayFrame() const;
    // The frame's name, or the file name, shown by the harness's dump.
    const std::string& getImageName() const { return imageName_; }

    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // Where the texture rectangle sits in the content rectangle (trimmed
    // frames sit off centre).
    const Point& getOffsetPosition() const { return offsetPosition_; }
    // The quad as drawn: rectangle in node space, texture part, colour, blend.
    TexturedQuad quad() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    // Adds the image name, flips, and colour and opacity when not the default.
    std::string describe() const override;

protected:
    void updateOffset();

    Texture2D* texture_ = nullptr;  // retained
    Rect rect_;
    bool rotated_ = false;
    Point unflippedOffset_;
    Point offsetPosition_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_;
    std::string imageName_;
};

}  // namespace engine
