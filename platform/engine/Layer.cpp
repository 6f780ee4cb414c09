/*
 * Ties a node to the director's touch dispatcher while it is both touch-enabled and running, and
 * adds a layer that fills its rectangle with one colour. touchEnabled_ records the wish; onEnter,
 * onExit and setTouchEnabled turn it into a registration or its removal. The colour layer's create
 * and init variants end in the three-argument initWithColor, and draw reads colour and size afresh
 * each time.
 */
#include "Layer.h"

#include <cstdio>

#include "Director.h"
#include "Renderer.h"

namespace engine {
namespace {
TouchDispatcher& dispatcher() { return *Director::sharedDirector()->getTouchDispatcher(); }
}  // namespace

Layer::Layer() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

bool Layer::init() {
    setContentSize(Director::sharedDirector()->getWinSize());
    return true;
}

void Layer::onEnter() {
    // Registered before the children, so a layer comes before its children
    // among equal priorities.
    if (touchEnabled_) registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit() {
    if (touchEnabled_) dispatcher().removeDelegate(this);
    Node::onExit();
}

void Layer::registerWithTouchDispatcher() { dispatcher().addTargetedDelegate(this, touchPriority_, swallowsTouches_); }

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    // Off stage only the flag changes; onEnter reads it and registers then.
    if (!isRunning()) return;
    if (enabled) registerWithTouchDispatcher();
    else dispatcher().removeDelegate(this);
}

void Layer::setTouchPriority(int priority) {
    touchPriority_ = priority;
    // Off stage the number is just stored, and the next default registration passes it on.
    if (touchEnabled_ && isRunning()) dispatcher().setPriority(priority, this);
}

bool Layer::isRegisteredForTouches() const { return dispatcher().isRegistered(this); }

std::string Layer::describe() const {
    std::string line = Node::describe();
    if (isRegisteredForTouches()) line += " touch=" + std::to_string(dispatcher().priorityOf(this, touchPriority_));
    else if (touchEnabled_) line += " touch=on";
    if (keypadEnabled_) line += " back";
    return line;
}

// Answers false by default, so a subclass that wants to take touches has to override this.
bool Layer::ccTouchBegan(Touch*, Event*) { return false; }
void Layer::ccTouchMoved(Touch*, Event*) {}
void Layer::ccTouchEnded(Touch*, Event*) {}
void Layer::ccTouchCancelled(Touch*, Event*) {}

// --- LayerColor ---

LayerColor* LayerColor::create() {
    auto* layer = new LayerColor();
    // On success the new layer goes to the autorelease pool, so a caller that wants to keep it
    // must retain it or add it to a parent. On failure it is deleted here and the caller gets
    // null.
    if (layer->init()) return static_cast<LayerColor*>(layer->autorelease());
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color)) return static_cast<LayerColor*>(layer->autorelease());
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) return static_cast<LayerColor*>(layer->autorelease());
    delete layer;
    return nullptr;
}

bool LayerColor::init() {
    Size win = Director::sharedDirector()->getWinSize();
    return initWithColor({0, 0, 0, 0}, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::sharedDirector()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Names Layer::init explicitly: a plain init() would reach LayerColor::init, which calls back
    // into this function without end.
    if (!Layer::init()) return false;
    setColor(color.rgb());
    setOpacity(color.a);
    // Has to follow Layer::init, which sets the window's size and would overwrite this one.
    setContentSize({width, height});
    return true;
}

void LayerColor::changeWidth(float width) { setContentSize({width, getContentSize().height}); }
void LayerColor::changeHeight(float height) { setContentSize({getContentSize().width, height}); }
void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize({width, height}); }

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Drawing uses the displayed colour and opacity, while describe reports the layer's own.
    Color3B c = getDisplayedColor();
    renderer.drawSolidRect(nodeToWorld, Rect(Point(), getContentSize()), {c.r, c.g, c.b, getDisplayedOpacity()});
}

std::string LayerColor::describe() const {
    char text[64];
    Color3B c = getColor();
    // With channels up to 255 the text has at most 24 characters, so it fits.
    std::snprintf(text, sizeof text, " color=(%d,%d,%d,%d)", c.r, c.g, c.b, getOpacity());
    return Layer::describe() + text;
}

}  // namespace engine
