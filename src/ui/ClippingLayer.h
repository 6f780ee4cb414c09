#pragma once

#include "engine/Layer.h"

// A layer that draws itself and its children only inside its own rectangle,
// with the GL scissor test: the base of the scrolling screens. Nested
// clipping layers draw in the intersection of their rectangles. The layer's
// own scale does not shrink the rectangle.
//
// Unlike a plain layer it is placed by its anchor point, and it takes no
// touches of its own (subclasses turn them on).
class ClippingLayer : public engine::Layer {
public:
    // Null when the init fails.
    static ClippingLayer* create(const engine::Size& size);

    // Subclasses call this from their own init. Answers true.
    virtual bool initWithClippingSize(const engine::Size& size);

    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld) override;
    using engine::Layer::visit;

    // Design points to frame pixels, on top of the content scale factor: the
    // design-resolution multiplier the application fixes at launch (1 until
    // then).
    static void setResolutionMultiplier(float multiplier);
    static float getResolutionMultiplier();
};
