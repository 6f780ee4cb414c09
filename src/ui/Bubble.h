#pragma once

#include <vector>

#include "engine/Callbacks.h"
#include "engine/Layer.h"
#include "ui/BubbleFrame.h"
#include "ui/BubbleStyles.h"
#include "ui/Create.h"

namespace engine {
class Sprite;
}

// The framed panel of the whole interface (message boxes, chat lines, badges,
// hint and tutorial balloons, campaign panels): a nine-part frame (four
// corners, four edges, a stretched interior) around a content node, with an
// optional speech corner that points at something.
//
// Layout: with b the corner picture's size, the content sits at (b, b) in a
// frame of (content + 2b), all sizes taken when the bubble is built (a later
// content node keeps the frame). The frame draws at z 1, the speech corner at
// z 2, the content at z 3. The speech corner replaces the frame corner it
// names and lengthens the bubble by its height less b, out from the frame:
//
//   1 bottom-left, pointing down     5 bottom-left, pointing left
//   2 bottom-right, pointing down    6 bottom-right, pointing right
//   3 top-left, pointing up          7 top-left, pointing left
//   4 top-right, pointing up         8 top-right, pointing right
//
// The bubble is anchored at the tip, so its position is the point it speaks
// to; with corner 1 the frame lies above and to the right of it, with 8
// below and to the left. Without a speech corner it is anchored at its
// centre. The tip lands exactly on the position when the speech-corner
// picture is as wide as the corner picture (the pictures are taken as they
// come).
//
// Touches: off for the plain form. With a dismiss flag or a touch-end
// callback, one targeted entry at the touch priority (default -10000) that
// swallows what it claims; "inside" is the bubble's bounding box in its
// parent's space.
// - Dismiss on any touch: claims every touch and closes when it ends.
// - Dismiss on a touch inside: claims touches inside and closes when one ends
//   inside.
// - Touch-end callback: claims touches inside, looks pressed exactly while
//   the finger is inside, and calls back with the bubble when it lifts inside.
// Anything else is left to the handlers behind. Back key: not taken.
//
// Closing fades the whole tree out over the fade-out time, then removes the
// bubble from its parent (with cleanup) and calls the fade-out callback; a
// second request while fading is ignored. Callback targets are not retained:
// they are the bubble's owners. Destroying a bubble drops the textures that
// nothing uses any more.
class Bubble : public engine::Layer {
public:
    static constexpr int kDefaultTouchPriority = -10000;
    static constexpr int kFrameZ = 1;
    static constexpr int kSpeechCornerZ = 2;
    static constexpr int kContentZ = 3;
    // The delayed end of a fade-out.
    static constexpr int kFadeOutActionTag = 0xB0B;

    // No touch handling, no fades, no callbacks. Null when the content is null.
    static Bubble* create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content);
    static Bubble* create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                          bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                          float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector);
    // A tappable bubble: the selector gets the bubble.
    static Bubble* create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                          int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector);

    ~Bubble() override;

    virtual bool initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner,
                               engine::Node* content);
    virtual bool initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                               bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                               float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector);
    virtual bool initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                               int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector);
    // The full form without the top and bottom edges.
    virtual bool initWithStyleTutorial(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner,
                                       engine::Node* content, bool dismissOnAnyTouch, bool dismissOnTouchInside,
                                       int touchPriority, float fadeInTime, float fadeOutTime,
                                       engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector);

    engine::Node* getCenterNode() const { return content_; }
    // The new node takes the old one's place (position, anchor, anchor
    // handling); the frame keeps its size. A null node or one that already
    // has a parent is refused.
    void setCenterNode(engine::Node* node);
    const engine::Size& getCenterSize() const { return centerSize_; }
    float getBorderThickness() const { return borderWidth_; }
    BubbleCorner getCornerStyle() const { return corner_; }

    // The frame and the speech corner; parts the layout hides stay hidden,
    // and the content keeps its own visibility.
    void setBubbleVisible(bool visible);

    // The pressed look: the frame takes the selected style's pictures.
    void setSelected(bool selected);
    bool getSelected() const { return selected_; }

    void fadeIn();
    void fadeOutAndRemoveFromParent();
    void fadeOutAndRemoveFromParent(engine::Node* target, engine::SEL_CallFunc selector);
    // Stops a fade in or out where it stands; the bubble stays.
    void stopFadeActions();
    bool isFadingOut() const { return fadingOut_; }
    void setFadeOutCallback(engine::Node* target, engine::SEL_CallFunc selector);
    void setTouchEndCallback(engine::Node* target, engine::SEL_CallFuncO selector);

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

protected:
    Bubble() = default;

    template <class T, class... Args>
    static T* build(Args... args) {
        return createWith(new T(), [&](T* bubble) { return bubble->initWithStyle(args...); });
    }

    bool isInside(const engine::Touch* touch) const;

private:
    void finishFadeOut();
    bool hasTouchEndCallback() const { return touchEndTarget_ && touchEndSelector_; }
    std::vector<engine::Sprite*> frameSprites() const;

    bool dismissOnAnyTouch_ = false;
    bool dismissOnTouchInside_ = false;
    float fadeInTime_ = 0;
    float fadeOutTime_ = 0;
    engine::Node* fadeOutTarget_ = nullptr;  // not retained
    engine::SEL_CallFunc fadeOutSelector_ = nullptr;
    bool fadingOut_ = false;
    BubbleStyle style_ = 0;
    BubbleStyle selectedStyle_ = 0;
    BubbleCorner corner_ = 0;
    engine::Size centerSize_;
    engine::Node* content_ = nullptr;  // children from here on
    BubbleFrame frame_;
    engine::Sprite* speechCorner_ = nullptr;
    // Parts the layout hides: the frame corner under the speech corner, an
    // unused speech corner, a tutorial bubble's edges.
    std::vector<engine::Sprite*> hiddenByLayout_;
    float borderWidth_ = 0;
    float borderHeight_ = 0;
    bool selected_ = false;
    engine::Node* touchEndTarget_ = nullptr;  // not retained
    engine::SEL_CallFuncO touchEndSelector_ = nullptr;
};
