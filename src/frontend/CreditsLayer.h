#pragma once

#include <vector>

#include "engine/Layer.h"
#include "ui/ListScroller.h"

class ClippingLayer;

// The credits of the options screen: the groups of names of the string
// table's "Credits" table, the music and engine credits with their logos,
// the special thanks and a closing line, in a clipped list that the player
// drags. No buttons.
class CreditsLayer : public engine::Layer {
public:
    static constexpr const char* kMusicLogo = "ZOLT LOGO.png";
    static constexpr const char* kEngineLogo = "EngineLogo.png";

    static CreditsLayer* createWithSize(int touchPriority, const engine::Size& size);
    bool initWithSize(int touchPriority, const engine::Size& size);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void UpdateScrollingButtons(float dt);

    ClippingLayer* getViewport() const { return viewport_; }
    const std::vector<engine::Node*>& getItems() const { return scroller_.items(); }
    const ListScroller& getScroller() const { return scroller_; }
    float getTopBound() const { return topBound_; }
    float getBottomBound() const { return bottomBound_; }

private:
    CreditsLayer();
    void addToScroll(engine::Node* item, engine::Point& cursor, float before, float after,
                     std::vector<engine::Node*>& items);
    engine::Node* titleLabel(const std::string& text, float size, float strokeWidth, float wrapWidth = 0);

    float scale_ = 1;
    engine::Size size_;
    int touchPriority_ = 0;
    ClippingLayer* viewport_ = nullptr;
    float topBound_ = 0;
    float bottomBound_ = 0;
    ListScroller scroller_;
};
