/*
 * Pairs a render target texture with a sprite that shows it. Drawing between begin and end goes
 * into the texture, and visit later puts the sprite on screen like any other node. The drawing_
 * flag keeps the pair balanced, so the renderer sees one end for each begin.
 */
#include "RenderTexture.h"

#include <cmath>

#include "Director.h"
#include "Image.h"
#include "Platform.h"
#include "Renderer.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace engine {
namespace {
Renderer& renderer() { return *Director::sharedDirector()->getRenderer(); }
}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new RenderTexture();
    if (rt->initWithWidthAndHeight(width, height)) return static_cast<RenderTexture*>(rt->autorelease());
    delete rt;
    return nullptr;
}

RenderTexture::~RenderTexture() {
    // An open target is closed before the texture goes, or later draws would still be directed
    // into it.
    if (drawing_) end();
    releaseAndNull(sprite_);
    releaseAndNull(texture_);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height) {
    float scale = Director::sharedDirector()->getContentScaleFactor();
    // Measured in floats first: a huge size must not overflow the conversion.
    float fw = std::ceil(static_cast<float>(width) * scale), fh = std::ceil(static_cast<float>(height) * scale);
    // Written as negated ranges so that a NaN scale fails too. A width of 101 at scale 1.5 gives
    // 151.5, rounded up to 152 pixels.
    if (width < 1 || height < 1 || !(fw >= 1 && fw <= Image::kMaxSide) || !(fh >= 1 && fh <= Image::kMaxSide)) {
        platform::logf(platform::LogLevel::Error, "RenderTexture", "cannot make a render texture of %dx%d", width,
                       height);
        return false;
    }
    texture_ = retained(Texture2D::createRenderTarget(static_cast<int>(fw), static_cast<int>(fh)));
    sprite_ = retained(Sprite::createWithTexture(texture_));
    sprite_->setFlipY(true);
    return true;
}

void RenderTexture::begin() {
    // A second begin is ignored rather than nested, so a single end closes it.
    if (drawing_) return;
    drawing_ = true;
    renderer().beginRenderTexture(texture_);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    renderer().clearRenderTexture(texture_, {r, g, b, a});
}

void RenderTexture::end() {
    if (!drawing_) return;
    drawing_ = false;
    renderer().endRenderTexture();
}

void RenderTexture::clear(float r, float g, float b, float a) { renderer().clearRenderTexture(texture_, {r, g, b, a}); }

void RenderTexture::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    AffineTransform world = nodeToParentTransform().concat(parentToWorld);
    // The sprite is visited directly with this node's transform, ahead of the children, which
    // therefore draw over it.
    sprite_->visit(renderer, world);
    for (Node* child : getChildren()) child->visit(renderer, world);
}

std::string RenderTexture::describe() const { return Node::describe() + " texture=\"" + texture_->getName() + "\""; }

}  // namespace engine
