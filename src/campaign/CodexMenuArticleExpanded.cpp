/*
 * Shows one picture enlarged in a clipped frame and lets the user pinch, drag and close it. The
 * first two touches are tracked in a pair of parallel lists; two of them zoom, one drags, and both
 * paths finish in keepInside so the picture cannot leave its frame. The close mark and the back
 * key meet in remove, which takes the parent node away as well. Observers hear of the opening and
 * closing through notifications.
 */
#include "campaign/CodexMenuArticleExpanded.h"

#include <algorithm>
#include <cmath>

#include "app/SettingsManager.h"
#include "campaign/CodexMenuLayer.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "ui/Bubble.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"

namespace {

float distance(const engine::Point& a, const engine::Point& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Compares each axis with a small tolerance, since exact equality of floats is too strict here.
bool near(const engine::Point& a, const engine::Point& b) {
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f;
}

}  // namespace

CodexMenuArticleExpanded* CodexMenuArticleExpanded::create(const engine::Size& size, engine::Texture2D* texture,
                                                           const engine::Rect& rect, int category) {
    return createWith(new CodexMenuArticleExpanded(), &CodexMenuArticleExpanded::init, size, texture, rect, category);
}

bool CodexMenuArticleExpanded::init(const engine::Size& size, engine::Texture2D* texture, const engine::Rect& rect,
                                    int category) {
    if (!Layer::init()) return false;
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    win_ = engine::Director::sharedDirector()->getWinSize();
    category_ = category;
    moved_ = false;
    frame_ = ClippingLayer::create(size);
    picture_ = engine::Sprite::createWithTexture(texture, rect);
    picture_->setPosition(size.width / 2, size.height / 2);
    const engine::Size p = picture_->getContentSize();
    if (p.width > 0 && p.height > 0)
        fit_ = std::min((size.width - 20 * s_) / p.width, (size.height - 20 * s_) / p.height);
    // The smaller ratio lets the whole picture fit with a margin. A frame of 420 by 320 at s_ 1
    // and a picture of 800 by 300 give min(0.5, 1) = 0.5. A picture without size keeps fit_ at 1.
    picture_->setScale(fit_);
    frame_->addChild(picture_, 1);
    Bubble* bubble = Bubble::create(5, 5, 0, frame_);
    bubble->setAnchorPoint({0.5f, 0});
    bubble->setPosition(win_.width / 2, 5 * s_);
    addChild(bubble, 1);
    close_ = engine::Sprite::create("codex_close_btn.png");
    close_->setAnchorPoint({1, 1});
    close_->setPosition(win_.width - 5 * s_, win_.height - 5 * s_);
    addChild(close_, 1);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    // Sent before the view has a parent, so observers cannot reach the codex through it yet.
    engine::NotificationCenter::getInstance()->postNotification(kOpenNotification);
    return true;
}

// Needs the view to be attached already, since it walks up the parents. If they are not as
// expected, it falls back to the main menu's priority. Subtracting 2 lets this view be asked
// before the codex.
int CodexMenuArticleExpanded::touchPriority() const {
    // The codex layer is the grandparent: article, black layer, view.
    engine::Node* black = getParent();
    engine::Node* article = black ? black->getParent() : nullptr;
    auto* codex = dynamic_cast<CodexMenuLayer*>(article);
    return (codex ? codex->getMyTouchPriority() : CodexMenuLayer::kMainMenuPriority) - 2;
}

void CodexMenuArticleExpanded::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, touchPriority(), true);
}

bool CodexMenuArticleExpanded::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // A third finger is still claimed, so it does not reach what lies beneath, but it is not
    // tracked. The two lists must always change together, because they share indexes.
    if (touches_.size() < 2) {
        touches_.push_back(touch);
        previous_.push_back(touch->getLocation());
    }
    return true;
}

void CodexMenuArticleExpanded::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    const auto found = std::find(touches_.begin(), touches_.end(), touch);
    if (found == touches_.end()) return;
    const std::size_t index = static_cast<std::size_t>(found - touches_.begin());
    const engine::Size f = frame_->getContentSize();
    if (touches_.size() == 2) {
        const engine::Point p1 = touches_[0]->getLocation();
        const engine::Point p2 = touches_[1]->getLocation();
        const engine::Point q1 = previous_[0];
        const engine::Point q2 = previous_[1];
        // Stored after q1 and q2 were read and before the early return, so a skipped report still
        // updates this finger's last location.
        previous_[index] = touch->getLocation();
        // When both fingers move at once, each is reported separately. The second report finds the
        // same two points and is dropped, so one step does not zoom twice.
        if (near(p1, pinch_[0]) && near(p2, pinch_[1])) return;
        pinch_[0] = p1;
        pinch_[1] = p2;
        const float now = distance(p1, p2);
        const float before = distance(q1, q2);
        const float r = now > 0 && before > 0 ? now / before : 1;
        const float old = picture_->getScale();
        const float scale = std::clamp(r * old, fit_, kMaxZoom * fit_);
        // The factor really applied after clamping. With fit_ 0.5, old scale 1 and the finger
        // distance doubled, the wanted 2 is cut to 1.5, so k is 1.5.
        const float k = old > 0 ? scale / old : 1;
        picture_->setScale(scale);
        // The points under the fingers stay under them (in the frame's space).
        const engine::Point a = frame_->convertToNodeSpace(p1);
        const engine::Point b = frame_->convertToNodeSpace(p2);
        const engine::Point qa = frame_->convertToNodeSpace(q1);
        const engine::Point qb = frame_->convertToNodeSpace(q2);
        const engine::Point at = picture_->getPosition();
        const engine::Point first = a + (at - qa) * k;
        const engine::Point second = b + (at - qb) * k;
        // Each finger yields its own position for the picture, and the average is used. On one
        // axis, fingers going from 30 and 70 to 20 and 100 with the picture at 50 and k 2 both
        // give 60.
        picture_->setPosition((first + second) * 0.5f);
    } else {
        const engine::Point delta = touch->getLocation() - previous_[index];
        previous_[index] = touch->getLocation();
        const engine::Size shown{picture_->getContentSize().width * picture_->getScale(),
                                 picture_->getContentSize().height * picture_->getScale()};
        engine::Point at = picture_->getPosition();
        // An axis on which the picture fits the frame does not follow the finger.
        if (shown.width > f.width) at.x += delta.x;
        if (shown.height > f.height) at.y += delta.y;
        picture_->setPosition(at);
    }
    keepInside();
    // Set even if the picture could not shift, so a touch that slid is no longer taken as a tap on
    // the close mark.
    moved_ = true;
}

void CodexMenuArticleExpanded::keepInside() {
    const engine::Size f = frame_->getContentSize();
    const float w = picture_->getContentSize().width * picture_->getScale();
    const float h = picture_->getContentSize().height * picture_->getScale();
    engine::Point at = picture_->getPosition();
    // A smaller picture is centred; a larger one must keep the frame covered. A frame of 400 and a
    // picture of 600 allow centres from 100 to 300. The limits are in order because w is greater
    // than the frame here.
    at.x = w <= f.width ? f.width / 2 : std::clamp(at.x, f.width - w / 2, w / 2);
    at.y = h <= f.height ? f.height / 2 : std::clamp(at.y, f.height - h / 2, h / 2);
    picture_->setPosition(at);
}

void CodexMenuArticleExpanded::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    const bool tracked = std::find(touches_.begin(), touches_.end(), touch) != touches_.end();
    if (tracked && !moved_ && close_->boundingBox().containsPoint(convertTouchToNodeSpace(touch))) {
        remove();
        // remove has emptied the touch lists and may have let go of this view, so nothing more is
        // done.
        return;
    }
    ccTouchCancelled(touch, event);
}

void CodexMenuArticleExpanded::ccTouchCancelled(engine::Touch* touch, engine::Event*) {
    moved_ = false;
    const auto found = std::find(touches_.begin(), touches_.end(), touch);
    if (found == touches_.end()) return;
    // Goes first, because the index comes from found, which erasing from touches_ makes invalid.
    // After a pinch, the remaining finger goes on dragging from its own last location.
    previous_.erase(previous_.begin() + (found - touches_.begin()));
    touches_.erase(found);
}

bool CodexMenuArticleExpanded::keyBackClicked() {
    remove();
    return true;
}

void CodexMenuArticleExpanded::remove() {
    // The mark and the back key can both lead here; the flag makes a second call harmless and
    // keeps the closing notification single.
    if (removed_) return;
    removed_ = true;
    // Detaching the black layer releases this view; it stays alive until done.
    engine::RefPtr<CodexMenuArticleExpanded> keep(this);
    setTouchEnabled(false);
    setKeypadEnabled(false);
    touches_.clear();
    previous_.clear();
    if (picture_) picture_->removeFromParentAndCleanup(true);
    if (close_) close_->removeFromParentAndCleanup(true);
    // Cleared because the getters would otherwise hand out nodes that may be gone.
    picture_ = nullptr;
    close_ = nullptr;
    if (engine::Node* black = getParent()) black->removeFromParentAndCleanup(true);
    // Runs after the picture is detached, so its texture can be dropped if nothing else uses it.
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    // Sent last, so observers find the view already detached.
    engine::NotificationCenter::getInstance()->postNotification(kCloseNotification);
}
