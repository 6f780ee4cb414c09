/*
 * Builds bubbles that start to close as soon as a touch begins. The create forms pass their
 * arguments to the inherited build, where the argument list picks the matching initWithStyle; a
 * failed init gives null. From then on the touch handler here replaces the base class's decision
 * about which touches to claim.
 */
#include "ui/BuffBubble.h"

BuffBubble* BuffBubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner,
                               engine::Node* content) {
    return build<BuffBubble>(style, selectedStyle, corner, content);
}

BuffBubble* BuffBubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                               bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                               float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector) {
    return build<BuffBubble>(style, selectedStyle, corner, content, dismissOnAnyTouch, dismissOnTouchInside,
                             touchPriority, fadeInTime, fadeOutTime, fadeOutTarget, fadeOutSelector);
}

BuffBubble* BuffBubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                               int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector) {
    return build<BuffBubble>(style, selectedStyle, corner, content, touchPriority, target, selector);
}

bool BuffBubble::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Asked before the close takes the bubble from its parent.
    const bool inside = isInside(touch);
    // The close starts wherever the touch lands, and the answer only settles who receives the rest
    // of it. During the fade a further request is ignored, yet a touch inside is still claimed.
    fadeOutAndRemoveFromParent();
    return inside;
}
