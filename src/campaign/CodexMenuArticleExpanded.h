#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Layer.h"

namespace engine {
class Sprite;
class Texture2D;
class Touch;
}  // namespace engine
class ClippingLayer;

// A codex picture full size in a framed window: pinched between its fit
// scale and three times that, dragged while larger than the frame, closed
// with its close mark (a tap that did not move it) or the back key.
class CodexMenuArticleExpanded : public engine::Layer {
public:
    static constexpr const char* kOpenNotification = "CodexArticleExpandedOpen";
    static constexpr const char* kCloseNotification = "CodexArticleExpandedClose";
    static constexpr float kMaxZoom = 3;

    static CodexMenuArticleExpanded* create(const engine::Size& size, engine::Texture2D* texture,
                                            const engine::Rect& rect, int category);
    bool init(const engine::Size& size, engine::Texture2D* texture, const engine::Rect& rect, int category);

    void remove();
    bool keyBackClicked() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    engine::Sprite* getPicture() const { return picture_; }
    engine::Sprite* getCloseMark() const { return close_; }
    ClippingLayer* getFrame() const { return frame_; }
    float getFitScale() const { return fit_; }
    int getCategory() const { return category_; }

private:
    CodexMenuArticleExpanded() = default;
    void keepInside();
    int touchPriority() const;

    float s_ = 1;
    engine::Size win_;
    int category_ = 0;
    ClippingLayer* frame_ = nullptr;
    engine::Sprite* picture_ = nullptr;
    engine::Sprite* close_ = nullptr;
    float fit_ = 1;
    std::vector<engine::Touch*> touches_;  // at most two, not retained: the dispatcher owns them while they last
    std::vector<engine::Point> previous_;  // each tracked touch's last location
    engine::Point pinch_[2];
    bool moved_ = false;
    bool removed_ = false;
};
