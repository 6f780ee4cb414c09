#pragma once

#include "Color.h"
#include "Node.h"

namespace engine {

class Sprite;
class Texture2D;

// An off-screen picture to draw nodes into: between begin() and end(),
// whatever is visited with the director's renderer goes into the texture,
// world points landing at the texture's points from its bottom left. The
// node shows the texture through its sprite, which is flipped vertically
// (the texture's rows run from the bottom, as a framebuffer's do); a sprite
// made from the texture needs the same flip to appear upright.
//
// As the engine does it, the picture is centred on the node's position; the
// node itself has no content size.
//
// Only the software renderer paints the pixels; the recording renderer
// records the passes; the null renderer leaves the texture transparent.
class RenderTexture : public Node {
public:
    // Null for a size below one point or above the texture limit.
    static RenderTexture* create(int width, int height);
    ~RenderTexture() override;
    bool initWithWidthAndHeight(int width, int height);

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Clears the whole texture to the colour (outside a pass too).
    void clear(float r, float g, float b, float a);

    Sprite* getSprite() const { return sprite_; }
    Texture2D* getTexture() const { return texture_; }
    bool isDrawing() const { return drawing_; }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    using Node::visit;
    std::string describe() const override;

private:
    RenderTexture() = default;

    Texture2D* texture_ = nullptr;  // retained
    Sprite* sprite_ = nullptr;      // retained; not a child
    bool drawing_ = false;
};

}  // namespace engine
