/*
 * Builds a framed bubble around a content node, with an optional speech corner, and runs it as a
 * popup that touches can close, as a button, or both. The set-up paths shown end in the long
 * initWithStyle, which measures the frame from its pictures, places the parts and then shifts them
 * to make room for the tip. A press highlights the bubble and reports to the touch-end callback on
 * release. Closing starts a fade and a timed action of the same length, which takes the bubble
 * from its parent and then calls the fade-out callback.
 */
#include "ui/Bubble.h"

#include <algorithm>
#include <cmath>

#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"

namespace {

using engine::Point;
using engine::Size;
using engine::Sprite;

}  // namespace

Bubble* Bubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content) {
    return build<Bubble>(style, selectedStyle, corner, content);
}

Bubble* Bubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                       bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                       float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector) {
    return build<Bubble>(style, selectedStyle, corner, content, dismissOnAnyTouch, dismissOnTouchInside, touchPriority,
                         fadeInTime, fadeOutTime, fadeOutTarget, fadeOutSelector);
}

Bubble* Bubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                       int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector) {
    return build<Bubble>(style, selectedStyle, corner, content, touchPriority, target, selector);
}

// The children go first, so that their pictures have given up their textures when the cache looks
// for unused ones; left to the base destructor, they would go only after this body.
Bubble::~Bubble() {
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool Bubble::initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content) {
    return initWithStyle(style, selectedStyle, corner, content, false, false, kDefaultTouchPriority, 0, 0, nullptr,
                         nullptr);
}

bool Bubble::initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                           int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector) {
    if (!initWithStyle(style, selectedStyle, corner, content, false, false, touchPriority, 0, 0, nullptr, nullptr))
        return false;
    // Must follow the long initWithStyle, which clears the touch-end callback as one of its last
    // steps. Touches are switched on here because that call was given no dismiss flag and so left
    // them alone.
    setTouchEndCallback(target, selector);
    setTouchEnabled(true);
    return true;
}

bool Bubble::initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                           bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                           float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector) {
    // Refused before any field is set or child added, because a node can have one parent at a time
    // and the bubble is about to become this one's.
    if (!content || content->getParent()) {
        engine::platform::log(engine::platform::LogLevel::Error, "Bubble",
                              content ? "the content node already has a parent" : "no content node");
        return false;
    }
    if (!Layer::init()) return false;
    dismissOnAnyTouch_ = dismissOnAnyTouch;
    dismissOnTouchInside_ = dismissOnTouchInside;
    fadeInTime_ = fadeInTime;
    fadeOutTime_ = fadeOutTime;
    fadeOutTarget_ = fadeOutTarget;
    fadeOutSelector_ = fadeOutSelector;
    fadingOut_ = false;
    style_ = style;
    selectedStyle_ = selectedStyle;
    corner_ = corner;
    content_ = content;
    centerSize_ = content->getContentSize();
    ignoreAnchorPointForPosition(false);
    setTouchPriority(touchPriority);

    const float cw = centerSize_.width, ch = centerSize_.height;
    const std::string cornerFile = BubbleStyles::getCornerFile(style);
    const std::string sideFile = BubbleStyles::getSideFile(style);
    // One corner picture serves the four corners through the two flip flags, and one side picture
    // serves the four edges.
    frame_.topLeft = BubbleStyles::createFramePart(cornerFile);
    frame_.topRight = BubbleStyles::createFramePart(cornerFile, true, false);
    frame_.bottomLeft = BubbleStyles::createFramePart(cornerFile, false, true);
    frame_.bottomRight = BubbleStyles::createFramePart(cornerFile, true, true);
    frame_.left = BubbleStyles::createFramePart(sideFile);
    frame_.right = BubbleStyles::createFramePart(sideFile, true, false);
    frame_.top = BubbleStyles::createFramePart(sideFile);
    frame_.bottom = BubbleStyles::createFramePart(sideFile);
    frame_.interior = BubbleStyles::createFramePart(BubbleStyles::getInteriorFile(style));
    speechCorner_ = BubbleStyles::createFramePart(BubbleStyles::getPointyFile(style));

    // The top left picture sets the border for the whole frame. With a 10 by 10 corner, content of
    // 100 by 50 makes a bubble of 120 by 70 before the speech corner is counted.
    const float bw = frame_.topLeft->getContentSize().width, bh = frame_.topLeft->getContentSize().height;
    borderWidth_ = bw;
    borderHeight_ = bh;
    Size size(cw + 2 * bw, ch + 2 * bh);
    frame_.layOut(this, kFrameZ, bw, bh, cw, ch);

    // The speech corner's picture hangs below a bottom-left corner; each
    // corner flips and turns it so that its tip points out of the frame.
    const float pw = std::trunc(speechCorner_->getContentSize().width);
    const float ph = std::trunc(speechCorner_->getContentSize().height);
    // The frame corner to hide, how to turn and place the speech corner in its stead, and the
    // bubble's own anchor. That anchor is the matching corner of the bubble's box, so setPosition
    // on the bubble moves the speaking corner to the given point.
    struct Placement {
        Sprite* replaces;
        bool flipX, flipY;
        float rotation;
        Point anchor, position, bubbleAnchor;
    };
    Placement placed{};
    const bool speaks = corner >= 1 && corner <= 8;
    // Corners 1 to 4 point down or up and 5 to 8 are turned a quarter to point sideways. In 2 and
    // 4 the anchor is on the picture's right side, so adding pw to bw + cw puts its left edge
    // where the right border begins.
    switch (corner) {
        case 1: placed = {frame_.bottomLeft, false, false, 0, {0, 1}, {0, bh}, {0, 0}}; break;
        case 2: placed = {frame_.bottomRight, true, false, 0, {1, 1}, {pw + bw + cw, bh}, {1, 0}}; break;
        case 3: placed = {frame_.topLeft, false, true, 0, {0, 0}, {0, bh + ch}, {0, 1}}; break;
        case 4: placed = {frame_.topRight, true, true, 0, {1, 0}, {pw + bw + cw, bh + ch}, {1, 1}}; break;
        case 5: placed = {frame_.bottomLeft, true, false, 90, {0, 1}, {bw, bh}, {0, 0}}; break;
        case 6: placed = {frame_.bottomRight, false, false, -90, {1, 1}, {bw + cw, bh}, {1, 0}}; break;
        case 7: placed = {frame_.topLeft, true, true, -90, {0, 0}, {bw, bh + ch}, {0, 1}}; break;
        case 8: placed = {frame_.topRight, false, true, 90, {1, 0}, {bw + cw, bh + ch}, {1, 1}}; break;
        default: break;
    }
    // For a value outside 1 to 8 no case fills the placement, and its sprite pointer stays null.
    if (speaks) {
        placed.replaces->setVisible(false);
        // Remembered so that setBubbleVisible(true) does not bring the plain corner back over the
        // speech corner.
        hiddenByLayout_.push_back(placed.replaces);
        speechCorner_->setFlipX(placed.flipX);
        speechCorner_->setFlipY(placed.flipY);
        speechCorner_->setRotation(placed.rotation);
        speechCorner_->setAnchorPoint(placed.anchor);
        speechCorner_->setPosition(placed.position);
        // The speech corner takes the place of a border corner of height bh, so only the excess
        // counts: with ph 30 and bh 10 the bubble grows 20 taller.
        if (corner <= 4) size.height += ph - bh;
        else size.width += ph - bh;
    } else {
        // The unused picture still becomes a hidden child, so setSelected and frameSprites can
        // handle it without a null check.
        speechCorner_->setVisible(false);
        hiddenByLayout_.push_back(speechCorner_);
    }
    addChild(speechCorner_, kSpeechCornerZ);
    setContentSize(size);

    // The content's bottom left corner goes to the inner edge of the border. The anchor must not
    // be ignored, or a content node that is a layer would not follow this placement rule.
    content->setAnchorPoint({0, 0});
    content->setPosition(bw, bh);
    content->ignoreAnchorPointForPosition(false);
    addChild(content, kContentZ);

    // Room for a speech corner below or to the left of the frame.
    Point shift;
    // With ph 30 and bh 10, corner 1 hangs from y 10 down to -20; moving the children up by 20
    // brings its lower edge to 0. Tips that point up or right already lie on the positive side and
    // need no shift.
    if (corner == 1 || corner == 2) shift = {0, ph - bh};
    if (corner == 5 || corner == 7) shift = {ph - bw, 0};
    // Runs after the last addChild above, so the frame, the speech corner and the content move
    // together. A child added later is not shifted and has to allow for the tip itself.
    if (shift.x != 0 || shift.y != 0)
        for (engine::Node* child : getChildren()) child->setPosition(child->getPosition() + shift);
    setAnchorPoint(speaks ? placed.bubbleAnchor : Point(0.5f, 0.5f));

    if (dismissOnAnyTouch || dismissOnTouchInside) setTouchEnabled(true);
    if (fadeInTime > 0) KVGlobals::fadeInRecurse(this, fadeInTime);
    selected_ = false;
    // A callback set before this point is lost, so it has to be set after initialisation.
    touchEndTarget_ = nullptr;
    touchEndSelector_ = nullptr;
    return true;
}

bool Bubble::initWithStyleTutorial(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner,
                                   engine::Node* content, bool dismissOnAnyTouch, bool dismissOnTouchInside,
                                   int touchPriority, float fadeInTime, float fadeOutTime, engine::Node* fadeOutTarget,
                                   engine::SEL_CallFunc fadeOutSelector) {
    if (!initWithStyle(style, selectedStyle, corner, content, dismissOnAnyTouch, dismissOnTouchInside, touchPriority,
                       fadeInTime, fadeOutTime, fadeOutTarget, fadeOutSelector))
        return false;
    // The edges are hidden after the layout, so the bubble keeps its size, and they are listed as
    // hidden so that setBubbleVisible(true) leaves them so.
    for (Sprite* edge : {frame_.top, frame_.bottom}) {
        edge->setVisible(false);
        hiddenByLayout_.push_back(edge);
    }
    return true;
}

void Bubble::setCenterNode(engine::Node* node) {
    BubbleFrame::replaceContent(this, content_, node, kContentZ, "Bubble");
}

std::vector<Sprite*> Bubble::frameSprites() const {
    const auto frame = frame_.parts();
    std::vector<Sprite*> parts(frame.begin(), frame.end());
    parts.push_back(speechCorner_);
    return parts;
}

// Affects the frame and the speech corner but leaves the content as it is. Showing skips the parts
// that the layout hid.
void Bubble::setBubbleVisible(bool visible) {
    for (Sprite* part : frameSprites()) {
        const bool hidden = std::find(hiddenByLayout_.begin(), hiddenByLayout_.end(), part) != hiddenByLayout_.end();
        part->setVisible(visible && !hidden);
    }
}

void Bubble::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The flag has already changed, so the pressed state stays right even when both styles share
    // the same pictures.
    if (style_ == selectedStyle_) return;
    const BubbleStyle style = selected ? selectedStyle_ : style_;
    // Only pictures change here: the layout is not run again, so the border size and positions
    // measured from style_ stay in force for the selected style too.
    for (Sprite* corner : {frame_.topLeft, frame_.topRight, frame_.bottomLeft, frame_.bottomRight})
        BubbleStyles::setFramePicture(corner, BubbleStyles::getCornerFile(style));
    for (Sprite* edge : {frame_.left, frame_.right, frame_.top, frame_.bottom})
        BubbleStyles::setFramePicture(edge, BubbleStyles::getSideFile(style));
    BubbleStyles::setFramePicture(frame_.interior, BubbleStyles::getInteriorFile(style));
    BubbleStyles::setFramePicture(speechCorner_, BubbleStyles::getPointyFile(style));
}

void Bubble::fadeIn() { KVGlobals::fadeInRecurse(this, fadeInTime_); }

void Bubble::fadeOutAndRemoveFromParent(engine::Node* target, engine::SEL_CallFunc selector) {
    // Stored even when a fade is already running, so the newest callback replaces the earlier one
    // and is the one called at the end.
    setFadeOutCallback(target, selector);
    fadeOutAndRemoveFromParent();
}

void Bubble::fadeOutAndRemoveFromParent() {
    // A second request during the fade does nothing, which keeps the removal and its callback from
    // happening twice.
    if (fadingOut_) return;
    fadingOut_ = true;
    KVGlobals::fadeOutRecurse(this, fadeOutTime_);
    if (fadeOutTime_ > 0) {
        engine::Action* end =
            engine::Sequence::create(engine::DelayTime::create(fadeOutTime_),
                                     engine::CallFunc::create(this, engine::callfunc_selector(&Bubble::finishFadeOut)));
        // The tag lets stopFadeActions find this action and call off the pending removal.
        end->setTag(kFadeOutActionTag);
        runAction(end);
    } else {
        // Without a fade time the bubble leaves its parent before this call returns, so a caller
        // that still needs it must hold a reference.
        finishFadeOut();
    }
}

void Bubble::finishFadeOut() {
    // The parent may hold the last reference, and the callback fields are read after the removal.
    engine::RefPtr<Bubble> keep(this);
    removeFromParentAndCleanup(true);
    if (fadeOutTarget_ && fadeOutSelector_) {
        engine::RefPtr<engine::Node> keepTarget(fadeOutTarget_);
        (fadeOutTarget_->*fadeOutSelector_)();
    }
}

void Bubble::stopFadeActions() {
    KVGlobals::fadeStopRecurse(this);
    // Stopping the fade alone would leave the timed removal running, and the bubble would still
    // vanish. Clearing the flag below allows a later fade-out to start.
    stopActionByTag(kFadeOutActionTag);
    fadingOut_ = false;
}

void Bubble::setFadeOutCallback(engine::Node* target, engine::SEL_CallFunc selector) {
    fadeOutTarget_ = target;
    fadeOutSelector_ = selector;
}

void Bubble::setTouchEndCallback(engine::Node* target, engine::SEL_CallFuncO selector) {
    touchEndTarget_ = target;
    touchEndSelector_ = selector;
}

bool Bubble::isInside(const engine::Touch* touch) const { return PressTracker::holds(this, touch); }

bool Bubble::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Claims touches outside the bubble too, as any of them closes it on release.
    if (dismissOnAnyTouch_) return true;
    if (!isInside(touch)) return false;
    if (dismissOnTouchInside_) return true;
    if (!hasTouchEndCallback()) return false;
    // Reached only by a bubble with a callback and no dismiss flag, so a dismissable one is not
    // highlighted on touch down.
    setSelected(true);
    return true;
}

void Bubble::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    // The highlight follows the finger: it goes when the finger slides off and returns when it
    // slides back.
    if (hasTouchEndCallback()) setSelected(isInside(touch));
}

void Bubble::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    // With a fade time of 0 the close below removes the bubble at once, yet its fields are still
    // needed for the press callback.
    engine::RefPtr<Bubble> keep(this);
    // Asked before a close takes the bubble from its parent.
    const bool inside = isInside(touch);
    if (dismissOnAnyTouch_) fadeOutAndRemoveFromParent();
    // When both dismiss flags are set this is a second request, which fadingOut_ turns away.
    if (inside && dismissOnTouchInside_) fadeOutAndRemoveFromParent();
    if (!hasTouchEndCallback()) return;
    setSelected(false);
    // Sliding off before letting go cancels the press: the highlight is gone and no callback is
    // made.
    if (!inside) return;
    // Keeps the target alive through its own callback, which may drop the last other reference to
    // it.
    engine::RefPtr<engine::Node> keepTarget(touchEndTarget_);
    (touchEndTarget_->*touchEndSelector_)(this);
}

void Bubble::ccTouchCancelled(engine::Touch*, engine::Event*) {
    // A press that never ends would otherwise stay pressed.
    if (hasTouchEndCallback()) setSelected(false);
}
