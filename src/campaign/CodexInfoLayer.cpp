/*
 * Shows a column of pictures that scrolls vertically under a close button. Setup stacks the
 * pictures from the top down with a running cursor, then hands the same nodes to scroller_, which
 * takes over once they are placed. Touch callbacks and the scheduled UpdateScrollingButtons do
 * little more than forward to that scroller. The layer's child list keeps the pictures alive, so
 * teardown has to empty the scroller before the children go.
 */
#include "campaign/CodexInfoLayer.h"

#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "ui/Create.h"
#include "ui/MenuWithPriority.h"
#include "ui/PressTracker.h"
#include "ui/TouchCaptureLayerColor.h"

// The scroller receives this layer and the selector of its tick method; the cast turns the member
// pointer into the engine's general schedule type.
CodexInfoLayer::CodexInfoLayer()
    : scroller_(this, static_cast<engine::SEL_Schedule>(&CodexInfoLayer::UpdateScrollingButtons)) {}

CodexInfoLayer* CodexInfoLayer::create(const engine::Size& size) {
    return createWith(new CodexInfoLayer(), &CodexInfoLayer::initWithSize, size);
}

// The scroller drops its items while the nodes still exist. Textures are purged last, when the
// removed children no longer hold them.
CodexInfoLayer::~CodexInfoLayer() {
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Places the node's top edge at the cursor and moves the cursor below it. With y 300, height 200,
// scale 0.5 and no offset or gap, the next node starts at 200. Set the scale before calling, and
// add the node as a child separately.
void CodexInfoLayer::AddNodeToScroll(engine::Node* node, engine::Point& position, float offset, float gap) {
    position.y -= offset;
    node->setAnchorPoint({0.5f, 1});
    node->setPosition(position);
    pages_.push_back(node);
    position.y -= node->getContentSize().height * node->getScaleY() + gap;
}

bool CodexInfoLayer::initWithSize(const engine::Size& size) {
    if (!initWithClippingSize(size)) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    window_ = engine::Director::sharedDirector()->getWinSize();
    size_ = size;
    const float s = scale_;
    const float W = size.width;
    const float H = size.height;

    blocker_ = TouchCaptureLayerColor::create({100, 0, 0, 100}, window_.width, window_.height);
    blocker_->ignoreAnchorPointForPosition(false);
    blocker_->setAnchorPoint({0.5f, 0.5f});
    blocker_->setPosition(W / 2, H / 2);
    // This is the smallest int, written as a subtraction because 2147483648 does not fit an int
    // literal. It keeps the blocker behind the backing.
    addChild(blocker_, -2147483647 - 1);

    if (engine::Sprite* backing = engine::Sprite::create("CampaignBacking.png")) {
        backing->setAnchorPoint({0.5f, 0.5f});
        backing->setPosition(W / 2, H / 2);
        const engine::Size own = backing->getContentSize();
        // Guards the divisions below. The two axes scale separately, so the picture fills the
        // layer exactly, even if distorted.
        if (own.width > 0 && own.height > 0) {
            backing->setScaleX(W / own.width);
            backing->setScaleY(H / own.height);
        }
        addChild(backing, -2147483646);
    }

    engine::Point cursor(W / 2, H - 20 * s);
    for (const char* file : kPages) {
        engine::Sprite* page = engine::Sprite::create(file);
        // A picture that fails to load leaves no gap, because the cursor has not moved.
        if (!page) continue;
        const float width = page->getContentSize().width;
        if (width > 0) page->setScale(0.8f * W / width);
        AddNodeToScroll(page, cursor, 0, 0);
        addChild(page, 0);
    }
    scroller_.setItems(pages_);
    // The first bound repeats the cursor's starting height, and the second leaves the same margin
    // at the bottom.
    scroller_.setBounds(H - 20 * s, 20 * s);

    auto* close = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png");
    closeMenu_ = MenuWithPriority::create(kCloseMenuPriority);
    if (close) {
        close->setCallback([this](engine::MenuItem* item) { closeTapped(item); });
        close->setAnchorPoint({1, 1});
        close->setPosition(W - 5 * s, H - 2 * s);
        closeMenu_->addChild(close);
    }
    closeMenu_->ignoreAnchorPointForPosition(false);
    closeMenu_->setAnchorPoint({0, 0});
    closeMenu_->setPosition(0, 0);
    addChild(closeMenu_, 1);
    setTouchEnabled(true);
    return true;
}

void CodexInfoLayer::onEnter() {
    ClippingLayer::onEnter();
    // Applied again on every entry, after the base class has entered. It needs closeMenu_, so
    // initWithSize must have succeeded.
    closeMenu_->setHandlerPriority(kCloseMenuPriority);
}

void CodexInfoLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

void CodexInfoLayer::closeTapped(engine::Ref*) {
    // The glide stops first, because removal may destroy this layer and no member may be used
    // afterwards.
    scroller_.stopGlide();
    removeFromParentAndCleanup(true);
}

bool CodexInfoLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!PressTracker::holds(this, touch)) return false;
    scroller_.touchBegan();
    return true;
}

void CodexInfoLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) { scroller_.touchMoved(touch); }

void CodexInfoLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    scroller_.touchEnded();
    ccTouchCancelled(touch, event);
}

void CodexInfoLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    // With no pages there is nothing to settle, so just the glide is stopped.
    if (pages_.empty()) {
        scroller_.stopGlide();
        return;
    }
    scroller_.touchCancelled();
}

void CodexInfoLayer::UpdateScrollingButtons(float) { scroller_.tick(); }
