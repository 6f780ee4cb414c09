/*
 * Limits the drawing of a layer and its children to a rectangle by setting the view's scissor box
 * around the base class's visit. The box is computed afresh on each visit from the current
 * transforms, and the previous scissor state is put back afterwards, which is what makes nesting
 * work.
 */
#include "ui/ClippingLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "ui/Create.h"

namespace {

float gResolutionMultiplier = 1.0f;

}  // namespace

void ClippingLayer::setResolutionMultiplier(float multiplier) {
    // Zero, negative, infinite and NaN values fall back to 1, so the clip size cannot collapse or
    // flip through the multiplier.
    gResolutionMultiplier = std::isfinite(multiplier) && multiplier > 0 ? multiplier : 1.0f;
}

float ClippingLayer::getResolutionMultiplier() { return gResolutionMultiplier; }

ClippingLayer* ClippingLayer::create(const engine::Size& size) {
    return createWith(new ClippingLayer(), &ClippingLayer::initWithClippingSize, size);
}

bool ClippingLayer::initWithClippingSize(const engine::Size& size) {
    if (!Layer::init()) return false;
    ignoreAnchorPointForPosition(false);
    setContentSize(size);
    return true;
}

void ClippingLayer::visit(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    engine::Director* director = engine::Director::sharedDirector();
    engine::GLView* view = director->getOpenGLView();
    if (!view) {
        // Without a view there is no scissor box to set, so the tree is visited unclipped.
        Layer::visit(renderer, parentToWorld);
        return;
    }

    const float toPixels = director->getContentScaleFactor() * gResolutionMultiplier;
    // This is the layer's lower-left corner in world space. The transforms move that corner only;
    // the size below is multiplied by toPixels alone, so 100 points at a content scale of 2 and a
    // multiplier of 1.5 become 300 pixels.
    const engine::Point origin = nodeToParentTransform().concat(parentToWorld).apply(engine::Point());
    engine::Rect clip(origin.x * toPixels, origin.y * toPixels, getContentSize().width * toPixels,
                      getContentSize().height * toPixels);

    const engine::Rect saved = view->getScissorBox();
    const bool wasOn = view->isScissorTestEnabled();
    if (wasOn) {
        // Inside another clipping layer: only the overlap shows.
        const float x = std::max(clip.origin.x, saved.origin.x);
        const float y = std::max(clip.origin.y, saved.origin.y);
        const float right = std::min(clip.origin.x + clip.size.width, saved.origin.x + saved.size.width);
        const float top = std::min(clip.origin.y + clip.size.height, saved.origin.y + saved.size.height);
        // An outer range of 0 to 100 and an inner one of 80 to 150 leave 80 to 100, a width of 20.
        // Rectangles that do not meet would give a negative size, which is held at 0 so that
        // nothing shows.
        clip = engine::Rect(x, y, std::max(right - x, 0.0f), std::max(top - y, 0.0f));
    }
    view->setScissorBox(clip);
    if (!wasOn) view->enableScissorTest();

    Layer::visit(renderer, parentToWorld);

    // Siblings drawn next must find the outer layer's box again, and the test stays on if it was
    // on before.
    view->setScissorBox(saved);
    if (!wasOn) view->disableScissorTest();
}
