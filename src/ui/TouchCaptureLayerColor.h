#pragma once

#include "engine/Callbacks.h"
#include "engine/Color.h"
#include "engine/Layer.h"

// A coloured rectangle that takes every touch beginning inside it, so that
// nothing drawn below reacts, and the back key when it comes first among the
// back-key handlers: the backdrop of message boxes, the root of the busy
// layer, the dimming of screens, and (with a touch-end callback) the surface
// of the battle tutorials that a tap anywhere moves on.
//
// Touches: priority -199999 (kDefaultTouchPriority), one targeted entry that
// swallows what it claims; it claims exactly the touches that begin inside
// its bounding box, whether it is visible or not and whatever its opacity.
// Back key: on; taken and ignored.
class TouchCaptureLayerColor : public engine::LayerColor {
public:
    static constexpr int kDefaultTouchPriority = -199999;

    // The whole window, black at alpha 32.
    static TouchCaptureLayerColor* create();
    // The whole window in that colour.
    static TouchCaptureLayerColor* create(const engine::Color4B& color);
    static TouchCaptureLayerColor* create(const engine::Color4B& color, float width, float height);
    static TouchCaptureLayerColor* layerWithColor(const engine::Color4B& color) { return create(color); }
    static TouchCaptureLayerColor* layerWithColor(const engine::Color4B& color, float width, float height) {
        return create(color, width, height);
    }
    static TouchCaptureLayerColor* node() { return create(); }

    bool initWithColor(const engine::Color4B& color) override;
    bool initWithColor(const engine::Color4B& color, float width, float height) override;

    int getHandlerPriority() const { return getTouchPriority(); }
    // Moves the entry in the dispatcher at once while the layer is on stage.
    void setHandlerPriority(int priority) { setTouchPriority(priority); }

    // Called when a claimed touch ends, wherever the finger is then. The
    // target is not retained: it is the blocker's owner, which outlives it.
    void setTouchCallback(engine::Node* target, engine::SEL_CallFunc selector);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

private:
    // The blocker's priority is its handler priority.
    using engine::Layer::setTouchPriority;
    using engine::Layer::setSwallowsTouches;

    engine::Node* callbackTarget_ = nullptr;
    engine::SEL_CallFunc callbackSelector_ = nullptr;
};
