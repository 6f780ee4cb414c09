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

namespace {

using engine::Point;
using engine::Size;
using engine::Sprite;

// A frame picture, sharp and clamped so the stretched parts show no seams.
Sprite* framePart(const std::string& file) {
    Sprite* sprite = Sprite::create(file);
    if (engine::Texture2D* texture = sprite->getTexture())
        texture->setTexParameters({engine::TexFilter::Nearest, engine::TexFilter::Nearest,
                                   engine::TexWrap::ClampToEdge, engine::TexWrap::ClampToEdge});
    sprite->setAnchorPoint({0, 0});
    return sprite;
}

// A missing picture has size zero; it stays unscaled rather than infinite.
float ratio(float part, float whole) { return whole > 0 ? part / whole : 1; }

void giveTexture(Sprite* sprite, const std::string& file) {
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file))
        sprite->setTexture(texture);
}

}  // namespace

Bubble* Bubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content) {
    return build<Bubble>(style, selectedStyle, corner, content);
}

Bubble* Bubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                       bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                       float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector) {
    return build<Bubble>(style, selectedStyle, corner, content, dismissOnAnyTouch, dismissOnTouchInside,
                         touchPriority, fadeInTime, fadeOutTime, fadeOutTarget, fadeOutSelector);
}

Bubble* Bubble::create(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                       int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector) {
    return build<Bubble>(style, selectedStyle, corner, content, touchPriority, target, selector);
}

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
    setTouchEndCallback(target, selector);
    setTouchEnabled(true);
    return true;
}

bool Bubble::initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, BubbleCorner corner, engine::Node* content,
                           bool dismissOnAnyTouch, bool dismissOnTouchInside, int touchPriority, float fadeInTime,
                           float fadeOutTime, engine::Node* fadeOutTarget, engine::SEL_CallFunc fadeOutSelector) {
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
    topLeft_ = framePart(cornerFile);
    topRight_ = framePart(cornerFile);
    topRight_->setFlipX(true);
    bottomLeft_ = framePart(cornerFile);
    bottomLeft_->setFlipY(true);
    bottomRight_ = framePart(cornerFile);
    bottomRight_->setFlipX(true);
    bottomRight_->setFlipY(true);
    left_ = framePart(sideFile);
    right_ = framePart(sideFile);
    right_->setFlipX(true);
    top_ = framePart(sideFile);
    bottom_ = framePart(sideFile);
    interior_ = framePart(BubbleStyles::getInteriorFile(style));
    speechCorner_ = framePart(BubbleStyles::getPointyFile(style));

    const float bw = topLeft_->getContentSize().width, bh = topLeft_->getContentSize().height;
    borderWidth_ = bw;
    borderHeight_ = bh;
    Size size(cw + 2 * bw, ch + 2 * bh);

    const Size side = left_->getContentSize();
    const Size inner = interior_->getContentSize();
    bottomLeft_->setPosition(0, 0);
    bottomRight_->setPosition(bw + cw, 0);
    topRight_->setPosition(bw + cw, bh + ch);
    topLeft_->setPosition(0, bh + ch);
    left_->setPosition(0, bh);
    left_->setScaleY(ratio(ch, side.height));
    right_->setPosition(bw + cw, bh);
    right_->setScaleY(ratio(ch, side.height));
    top_->setRotation(90);
    top_->setScaleY(ratio(cw, side.height));
    top_->setPosition(bw, bh + ch + side.width);
    bottom_->setRotation(-90);
    bottom_->setScaleY(ratio(cw, side.height));
    bottom_->setPosition(bw + cw, 0);
    interior_->setScale(ratio(cw, inner.width), ratio(ch, inner.height));
    interior_->setPosition(bw, bh);
    for (Sprite* part : {topLeft_, topRight_, bottomLeft_, bottomRight_, left_, right_, top_, bottom_, interior_})
        addChild(part, kFrameZ);

    // The speech corner's picture hangs below a bottom-left corner; each
    // corner flips and turns it so that its tip points out of the frame.
    const float pw = std::trunc(speechCorner_->getContentSize().width);
    const float ph = std::trunc(speechCorner_->getContentSize().height);
    struct Placement {
        Sprite* replaces;
        bool flipX, flipY;
        float rotation;
        Point anchor, position, bubbleAnchor;
    };
    Placement placed{};
    const bool speaks = corner >= 1 && corner <= 8;
    switch (corner) {
        case 1: placed = {bottomLeft_, false, false, 0, {0, 1}, {0, bh}, {0, 0}}; break;
        case 2: placed = {bottomRight_, true, false, 0, {1, 1}, {pw + bw + cw, bh}, {1, 0}}; break;
        case 3: placed = {topLeft_, false, true, 0, {0, 0}, {0, bh + ch}, {0, 1}}; break;
        case 4: placed = {topRight_, true, true, 0, {1, 0}, {pw + bw + cw, bh + ch}, {1, 1}}; break;
        case 5: placed = {bottomLeft_, true, false, 90, {0, 1}, {bw, bh}, {0, 0}}; break;
        case 6: placed = {bottomRight_, false, false, -90, {1, 1}, {bw + cw, bh}, {1, 0}}; break;
        case 7: placed = {topLeft_, true, true, -90, {0, 0}, {bw, bh + ch}, {0, 1}}; break;
        case 8: placed = {topRight_, false, true, 90, {1, 0}, {bw + cw, bh + ch}, {1, 1}}; break;
        default: break;
    }
    if (speaks) {
        placed.replaces->setVisible(false);
        hiddenByLayout_.push_back(placed.replaces);
        speechCorner_->setFlipX(placed.flipX);
        speechCorner_->setFlipY(placed.flipY);
        speechCorner_->setRotation(placed.rotation);
        speechCorner_->setAnchorPoint(placed.anchor);
        speechCorner_->setPosition(placed.position);
        if (corner <= 4)
            size.height += ph - bh;
        else
            size.width += ph - bh;
    } else {
        speechCorner_->setVisible(false);
        hiddenByLayout_.push_back(speechCorner_);
    }
    addChild(speechCorner_, kSpeechCornerZ);
    setContentSize(size);

    content->setAnchorPoint({0, 0});
    content->setPosition(bw, bh);
    content->ignoreAnchorPointForPosition(false);
    addChild(content, kContentZ);

    // Room for a speech corner below or to the left of the frame.
    Point shift;
    if (corner == 1 || corner == 2) shift = {0, ph - bh};
    if (corner == 5 || corner == 7) shift = {ph - bw, 0};
    if (shift.x != 0 || shift.y != 0)
        for (engine::Node* child : getChildren()) child->setPosition(child->getPosition() + shift);
    setAnchorPoint(speaks ? placed.bubbleAnchor : Point(0.5f, 0.5f));

    if (dismissOnAnyTouch || dismissOnTouchInside) setTouchEnabled(true);
    if (fadeInTime > 0) KVGlobals::fadeInRecurse(this, fadeInTime);
    selected_ = false;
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
    for (Sprite* edge : {top_, bottom_}) {
        edge->setVisible(false);
        hiddenByLayout_.push_back(edge);
    }
    return true;
}

void Bubble::setCenterNode(engine::Node* node) {
    if (!node || node->getParent()) {
        engine::platform::log(engine::platform::LogLevel::Warn, "Bubble",
                              node ? "setCenterNode: the node already has a parent" : "setCenterNode: null node");
        return;
    }
    engine::RefPtr<engine::Node> old(content_);
    node->setPosition(old->getPosition());
    node->setAnchorPoint(old->getAnchorPoint());
    node->ignoreAnchorPointForPosition(old->isIgnoreAnchorPointForPosition());
    removeChild(old.get(), true);
    addChild(node, kContentZ);
    content_ = node;
}

std::vector<Sprite*> Bubble::frameSprites() const {
    return {topLeft_, topRight_, bottomLeft_, bottomRight_, left_, right_, top_, bottom_, interior_, speechCorner_};
}

void Bubble::setBubbleVisible(bool visible) {
    for (Sprite* part : frameSprites()) {
        const bool hidden = std::find(hiddenByLayout_.begin(), hiddenByLayout_.end(), part) != hiddenByLayout_.end();
        part->setVisible(visible && !hidden);
    }
}

void Bubble::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    if (style_ == selectedStyle_) return;
    const BubbleStyle style = selected ? selectedStyle_ : style_;
    for (Sprite* corner : {topLeft_, topRight_, bottomLeft_, bottomRight_})
        giveTexture(corner, BubbleStyles::getCornerFile(style));
    for (Sprite* edge : {left_, right_, top_, bottom_}) giveTexture(edge, BubbleStyles::getSideFile(style));
    giveTexture(interior_, BubbleStyles::getInteriorFile(style));
    giveTexture(speechCorner_, BubbleStyles::getPointyFile(style));
}

void Bubble::fadeIn() { KVGlobals::fadeInRecurse(this, fadeInTime_); }

void Bubble::fadeOutAndRemoveFromParent(engine::Node* target, engine::SEL_CallFunc selector) {
    setFadeOutCallback(target, selector);
    fadeOutAndRemoveFromParent();
}

void Bubble::fadeOutAndRemoveFromParent() {
    if (fadingOut_) return;
    fadingOut_ = true;
    KVGlobals::fadeOutRecurse(this, fadeOutTime_);
    if (fadeOutTime_ > 0) {
        engine::Action* end = engine::Sequence::create(
            engine::DelayTime::create(fadeOutTime_),
            engine::CallFunc::create(this, engine::callfunc_selector(&Bubble::finishFadeOut)));
        end->setTag(kFadeOutActionTag);
        runAction(end);
    } else {
        finishFadeOut();
    }
}

void Bubble::finishFadeOut() {
    engine::RefPtr<Bubble> keep(this);
    removeFromParentAndCleanup(true);
    if (fadeOutTarget_ && fadeOutSelector_) {
        engine::RefPtr<engine::Node> keepTarget(fadeOutTarget_);
        (fadeOutTarget_->*fadeOutSelector_)();
    }
}

void Bubble::stopFadeActions() {
    KVGlobals::fadeStopRecurse(this);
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

bool Bubble::isInside(const engine::Touch* touch) const {
    const engine::Node* parent = getParent();
    if (!parent) return false;
    return boundingBox().containsPoint(parent->convertToNodeSpace(touch->getLocation()));
}

bool Bubble::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (dismissOnAnyTouch_) return true;
    if (!isInside(touch)) return false;
    if (dismissOnTouchInside_) return true;
    if (!hasTouchEndCallback()) return false;
    setSelected(true);
    return true;
}

void Bubble::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (hasTouchEndCallback()) setSelected(isInside(touch));
}

void Bubble::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    engine::RefPtr<Bubble> keep(this);
    // Asked before a close takes the bubble from its parent.
    const bool inside = isInside(touch);
    if (dismissOnAnyTouch_) fadeOutAndRemoveFromParent();
    if (inside && dismissOnTouchInside_) fadeOutAndRemoveFromParent();
    if (!hasTouchEndCallback()) return;
    setSelected(false);
    if (!inside) return;
    engine::RefPtr<engine::Node> keepTarget(touchEndTarget_);
    (touchEndTarget_->*touchEndSelector_)(this);
}

void Bubble::ccTouchCancelled(engine::Touch*, engine::Event*) {
    // A press that never ends would otherwise stay pressed.
    if (hasTouchEndCallback()) setSelected(false);
}
