#pragma once

#include "Color.h"
#include "NodeRGBA.h"
#include "TouchDispatcher.h"

namespace engine {

// A node that can take touches and the back key. It covers the window by
// default and positions its origin (the anchor point is ignored).
//
// With touches on, the layer registers itself with the director's touch
// dispatcher while it is on stage (registerWithTouchDispatcher, by default a
// targeted handler at the touch priority, swallowing). With the back key on,
// the dispatcher also offers it the back key (keyBackClicked).
class Layer : public Node, public TouchDelegate {
public:
    ENGINE_CREATE_FUNC(Layer)
    Layer();
    bool init() override;

    void onEnter() override;
    void onExit() override;

    virtual void registerWithTouchDispatcher();
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Moves the layer in the dispatcher at once when it is registered.
    virtual void setTouchPriority(int priority);
    int getTouchPriority() const { return touchPriority_; }
    // Used by the default registration.
    void setSwallowsTouches(bool swallows) { swallowsTouches_ = swallows; }
    bool isSwallowsTouches() const { return swallowsTouches_; }

    virtual void setKeypadEnabled(bool enabled) { keypadEnabled_ = enabled; }
    bool isKeypadEnabled() const override { return keypadEnabled_; }
    bool keyBackClicked() override { return false; }

    bool ccTouchBegan(Touch* touch, Event* event) override;
    // Adds " touch=<priority>" while registered with the dispatcher (" touch=on"
    // when on but off stage) and " back" with the back key on.
    std::string describe() const override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;

protected:
    // Whether the dispatcher holds this layer now.
    bool isRegisteredForTouches() const;

private:
    bool touchEnabled_ = false;
    bool keypadEnabled_ = false;
    bool swallowsTouches_ = true;
    int touchPriority_ = 0;
};

// A layer with opacity and colour.
class LayerRGBA : public WithRGBA<Layer> {
public:
    ENGINE_CREATE_FUNC(LayerRGBA)
};

// A filled rectangle of one colour, the size of the window unless given.
class LayerColor : public LayerRGBA {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string describe() const override;
};

}  // namespace engine
