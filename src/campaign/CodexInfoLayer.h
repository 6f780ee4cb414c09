/*
 * Declares the scrolling picture layer together with the touch priorities that order it against
 * its own close menu. Instances come from create, since the constructor is private, and
 * initWithSize fills the pointers that the getters return.
 */
#pragma once

#include <vector>

#include "ui/ListScroller.h"
#include "ui/ClippingLayer.h"

class MenuWithPriority;
class TouchCaptureLayerColor;

// The codex's help pages: four manual pictures in a vertical scroll over a
// backing, with a close button, above everything else of the codex.
class CodexInfoLayer : public ClippingLayer {
public:
    static constexpr int kTouchPriority = -2147483646;
    // The smallest int, two below kTouchPriority. Lower numbers are asked first, so the close
    // button gets a touch before the scrolling layer can claim it.
    static constexpr int kCloseMenuPriority = -2147483647 - 1;
    static constexpr const char* kPages[] = {"GameManualTop.png", "GameManualMid.png", "GameManualMid2.png",
                                             "GameManualBtm.png"};

    static CodexInfoLayer* create(const engine::Size& size);
    ~CodexInfoLayer() override;
    bool initWithSize(const engine::Size& size);

    void closeTapped(engine::Ref* sender);
    void AddNodeToScroll(engine::Node* node, engine::Point& position, float offset, float gap);
    void UpdateScrollingButtons(float dt);

    void onEnter() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    const std::vector<engine::Node*>& getPages() const { return pages_; }
    MenuWithPriority* getCloseMenu() const { return closeMenu_; }
    TouchCaptureLayerColor* getTouchBlocker() const { return blocker_; }
    const ListScroller& getScroller() const { return scroller_; }

private:
    CodexInfoLayer();

    float scale_ = 1;
    engine::Size window_;
    engine::Size size_;
    // Plain pointers in top to bottom order; the nodes are kept alive as children of this layer.
    std::vector<engine::Node*> pages_;
    MenuWithPriority* closeMenu_ = nullptr;
    TouchCaptureLayerColor* blocker_ = nullptr;
    // Declared last, so it is destroyed before pages_ and the other members.
    ListScroller scroller_;
};
