#pragma once

#include <string>

#include "Geometry.h"
#include "Ref.h"

namespace engine {

class Texture2D;

// A rectangle of a texture that a sprite shows, as a sprite sheet describes
// it: the rectangle in the texture, whether it is stored turned 90 degrees
// clockwise, the offset of its centre from the centre of the untrimmed
// picture, and the untrimmed size. The creators take points; the *InPixels
// getters answer texture pixels (points times the content scale factor).
// A frame made from a file name loads its texture when first asked.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect);
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect, bool rotated, const Point& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                                          const Size& originalSize);
    // The same from pixel measures, as sheets give them.
    static SpriteFrame* createWithTextureInPixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                                  const Point& offsetInPixels, const Size& originalSizeInPixels);
    ~SpriteFrame() override;

    SpriteFrame* clone() const;

    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    const std::string& getTextureFileName() const { return textureFile_; }

    Rect getRect() const;
    const Rect& getRectInPixels() const { return rectInPixels_; }
    void setRect(const Rect& rect);
    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    Point getOffset() const;
    const Point& getOffsetInPixels() const { return offsetInPixels_; }
    Size getOriginalSize() const;
    const Size& getOriginalSizeInPixels() const { return originalSizeInPixels_; }

    // The name the sprite-frame cache knows it by, for the harness's dump.
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

private:
    SpriteFrame() = default;

    Texture2D* texture_ = nullptr;  // retained
    std::string textureFile_;
    Rect rectInPixels_;
    bool rotated_ = false;
    Point offsetInPixels_;
    Size originalSizeInPixels_;
    std::string name_;
};

}  // namespace engine
