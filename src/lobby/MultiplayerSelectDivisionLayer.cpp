/*
 * Lays out two nation icons as buttons and turns a tap on one into the id of a division.
 * initWithSize measures the space once and refreshDivisions fills it: it copies the divisions from
 * PlayerStatLayer, sorts the copy and builds the icons, so an index into icons_ is also used as an
 * index into divisions_. A tap goes from ccTouchEnded to tapAt, which moves selectedIndex_ and
 * calls the parent, and the parent can then read the id through getSelectedDivisionProgressID.
 */
#include "lobby/MultiplayerSelectDivisionLayer.h"

#include <algorithm>

#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/PressTracker.h"

namespace {

constexpr engine::Color3B kDim{100, 100, 100};
constexpr engine::Color3B kLit{255, 255, 255};

// Loads the picture through the shared cache just to measure it; one that cannot be loaded counts
// as height 0, so the layout sums still work.
float imageHeight(const char* file) {
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    return texture ? texture->getContentSize().height : 0;
}

}  // namespace

MultiplayerSelectDivisionLayer::MultiplayerSelectDivisionLayer()
    : scroller_(this, engine::schedule_selector(&MultiplayerSelectDivisionLayer::updateScrollingButtons)) {}

MultiplayerSelectDivisionLayer::~MultiplayerSelectDivisionLayer() {
    // The children go before the purge: a texture counts as unused only once no sprite holds it.
    scroller_.clearItems();
    removeAllChildren();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

MultiplayerSelectDivisionLayer* MultiplayerSelectDivisionLayer::create(const engine::Size& size) {
    return createWith(new MultiplayerSelectDivisionLayer(), &MultiplayerSelectDivisionLayer::initWithSize, size);
}

bool MultiplayerSelectDivisionLayer::initWithSize(const engine::Size& size) {
    if (!Layer::init()) return false;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    topMargin_ = 1.2f * imageHeight("Tab-Account.png");
    setContentSize(size);
    // Without this the anchor set by the parent would not count in the picker's position.
    ignoreAnchorPointForPosition(false);
    const float windowHeight = engine::Director::sharedDirector()->getWinSize().height;
    scroller_.setBounds(windowHeight - topMargin_ - 10 * uiScale_, 10 * uiScale_);
    // Needs topMargin_ and the content size from the steps above, as both go into the icon
    // positions.
    refreshDivisions();
    setTouchEnabled(true);
    backing_ = engine::LayerColor::create({100, 0, 0, 150}, size.width, size.height);
    backing_->setAnchorPoint({0, 0});
    backing_->setPosition(0, 0);
    addChild(backing_, 0);
    return true;
}

void MultiplayerSelectDivisionLayer::refreshDivisions() {
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    const float sidebarWidth = PlayerStatLayer::sharedLayer()->getContentSize().width;
    const engine::Size size = getContentSize();
    // The icons take 0.7 of the picker's width when it equals the window's width less the sidebar,
    // and 0.9 otherwise. The float test is exact, so a width that is off by a rounding error gets
    // 0.9.
    const float factor = size.width == window.width - sidebarWidth ? 0.7f : 0.9f;
    const float iconHeight = imageHeight("NationSelect-OstrelIcon.png");

    for (engine::Node* item : scroller_.items()) removeChild(item, true);
    scroller_.clearItems();
    scroller_.stopGlide();
    for (engine::Sprite* icon : icons_) removeChild(icon, true);
    icons_.clear();

    if (selectedIndex_ != -1) {
        // Cleared before the call, so a parent that asks for the id inside its callback gets -1
        // and not the old division.
        selectedIndex_ = -1;
        callSelect();
    }

    // Shares the free height between three equal gaps: under the bottom icon, between the two and
    // over the top one. With a window 640 high, a margin of 40 and icons of 150 the gap is (640 -
    // 40 - 300) / 3 = 100. The icon height is that of the unscaled bottom picture.
    const float gap = (window.height - topMargin_ - 2 * iconHeight) / 3;
    divisions_ = PlayerStatLayer::sharedLayer()->divisions;
    std::sort(divisions_.begin(), divisions_.end(), Division::compareUsableForMultiplayerGame);

    auto makeIcon = [&](const char* file, const engine::Point& anchor, float y) -> engine::Sprite* {
        engine::Sprite* icon = engine::Sprite::create(file);
        if (!icon) return nullptr;
        icon->setAnchorPoint(anchor);
        icon->setColor(kDim);
        if (icon->getContentSize().width > 0) icon->setScale(factor * size.width / icon->getContentSize().width);
        icon->setPosition(size.width / 2, y);
        addChild(icon, kIconZ);
        return icon;
    };
    engine::Sprite* top = makeIcon("NationSelect-ZirazorIcon.png", {0.5f, 1}, size.height - topMargin_ - gap);
    engine::Sprite* bottom = makeIcon("NationSelect-OstrelIcon.png", {0.5f, 0}, gap);
    if (bottom) icons_.push_back(bottom);
    if (top) icons_.push_back(top);
}

void MultiplayerSelectDivisionLayer::setSelectDivisionCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    selectTarget_ = target;
    selectSelector_ = selector;
}

void MultiplayerSelectDivisionLayer::setEditDivisionTappedCallback(engine::Ref* target,
                                                                   engine::SEL_CallFuncO selector) {
    editTarget_ = target;
    editSelector_ = selector;
}

int MultiplayerSelectDivisionLayer::getSelectedDivisionProgressID() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(divisions_.size())) return -1;
    return divisions_[static_cast<std::size_t>(selectedIndex_)].id;
}

void MultiplayerSelectDivisionLayer::callSelect() {
    if (selectTarget_ && selectSelector_) (selectTarget_->*selectSelector_)(this);
}

void MultiplayerSelectDivisionLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool MultiplayerSelectDivisionLayer::ccTouchBegan(engine::Touch* touch, engine::Event* /*event*/) {
    if (!PressTracker::holds(this, touch)) return false;
    scroller_.touchBegan();
    return true;
}

void MultiplayerSelectDivisionLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    scroller_.touchMoved(touch);
}

void MultiplayerSelectDivisionLayer::ccTouchEnded(engine::Touch* touch, engine::Event* /*event*/) {
    // The select callback may release the picker, and touchCancelled still has to run on it
    // afterwards.
    engine::RefPtr<MultiplayerSelectDivisionLayer> keep(this);
    if (scroller_.touchEnded()) tapAt(convertToNodeSpace(touch->getLocation()));
    scroller_.touchCancelled();
}

void MultiplayerSelectDivisionLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {
    scroller_.touchCancelled();
}

void MultiplayerSelectDivisionLayer::updateScrollingButtons(float /*elapsed*/) { scroller_.tick(); }

void MultiplayerSelectDivisionLayer::tapAt(const engine::Point& point) {
    for (std::size_t i = 0; i < icons_.size(); ++i) {
        if (!icons_[i]->boundingBox().containsPoint(point)) continue;
        // With fewer than two divisions an icon may have none behind it: it
        // is no choice at all.
        if (i >= divisions_.size()) return;
        // Dimming comes before lighting, so a second tap on the selected icon leaves it lit; that
        // tap calls the parent again too.
        if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(icons_.size()))
            icons_[static_cast<std::size_t>(selectedIndex_)]->setColor(kDim);
        icons_[i]->setColor(kLit);
        selectedIndex_ = static_cast<int>(i);
        callSelect();
        return;
    }
}
