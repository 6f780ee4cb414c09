#pragma once

#include "ui/Bubble.h"

// The battle screen's buff and medal information: a bubble that closes on
// any touch. A touch inside is swallowed; one outside still reaches what lies
// below, so the tap that closes the bubble also acts on the screen.
//
// Touches: one targeted entry at the touch priority when the form given turns
// touches on (a dismiss flag or a touch-end callback), swallowing the touches
// inside. Everything else is the bubble's.
class BuffBubble : public Bubble {
public:
    static BuffBubble* create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content);
    static BuffBubble* create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                              bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                              float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector);
    static BuffBubble* create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                              int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector);

    // Closes, and claims the touch only when it is inside.
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

private:
    friend class Bubble;
    BuffBubble() = default;
};
