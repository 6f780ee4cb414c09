/*
 * Builds a coloured layer that claims the touches starting inside its box and reports their end
 * through one stored target and selector. The creators run initWithColor, which sets the priority
 * before it switches touches on, and registerWithTouchDispatcher passes that priority on. A
 * claimed touch goes from ccTouchBegan to ccTouchEnded, where the callback runs only if both
 * halves are set.
 */
#include "ui/TouchCaptureLayerColor.h"

#include "engine/Director.h"
#include "engine/Touch.h"
#include "ui/Create.h"

TouchCaptureLayerColor* TouchCaptureLayerColor::create() { return create(engine::Color4B{0, 0, 0, 32}); }

TouchCaptureLayerColor* TouchCaptureLayerColor::create(const engine::Color4B& color) {
    return createWith(new TouchCaptureLayerColor(), [&](TouchCaptureLayerColor* l) { return l->initWithColor(color); });
}

TouchCaptureLayerColor* TouchCaptureLayerColor::create(const engine::Color4B& color, float width, float height) {
    return createWith(new TouchCaptureLayerColor(),
                      [&](TouchCaptureLayerColor* l) { return l->initWithColor(color, width, height); });
}

bool TouchCaptureLayerColor::initWithColor(const engine::Color4B& color) {
    engine::Size win = engine::Director::sharedDirector()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool TouchCaptureLayerColor::initWithColor(const engine::Color4B& color, float width, float height) {
    if (!LayerColor::initWithColor(color, width, height)) return false;
    setTouchPriority(kDefaultTouchPriority);
    // Init clears both halves, so setTouchCallback has to come after it.
    callbackTarget_ = nullptr;
    callbackSelector_ = nullptr;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void TouchCaptureLayerColor::setTouchCallback(engine::Node* target, engine::SEL_CallFunc selector) {
    callbackTarget_ = target;
    callbackSelector_ = selector;
}

void TouchCaptureLayerColor::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

bool TouchCaptureLayerColor::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    engine::Node* parent = getParent();
    // The bounding box is in the parent's coordinates, so the touch is converted to the parent's
    // space and not to the layer's own.
    engine::Point p = parent ? parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    return boundingBox().containsPoint(p);
}

void TouchCaptureLayerColor::ccTouchMoved(engine::Touch*, engine::Event*) {}

void TouchCaptureLayerColor::ccTouchEnded(engine::Touch*, engine::Event*) {
    if (!callbackTarget_ || !callbackSelector_) return;
    // The callback often removes the blocker, and with it maybe its owner.
    engine::RefPtr<TouchCaptureLayerColor> keepSelf(this);
    // The target is held too: callbackTarget_ does not own it, and the call could drop its last
    // reference while its member function still runs.
    engine::RefPtr<engine::Node> keepTarget(callbackTarget_);
    (callbackTarget_->*callbackSelector_)();
}

bool TouchCaptureLayerColor::keyBackClicked() { return true; }
