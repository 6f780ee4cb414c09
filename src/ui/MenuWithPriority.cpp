/*
 * Builds a touch menu at a caller's priority and decides when it may take a touch or the back key.
 * The factories lead to initWithItems, which sets the priority after the engine menu is ready. A
 * claimed touch moves state_ from Waiting to Tracking and is handed back to the engine's menu as
 * an end or a cancel; the back key is taken only while Waiting, so it can't fire an item in the
 * middle of a press.
 */
#include "ui/MenuWithPriority.h"

#include "app/MusicManager.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/TextureCache.h"
#include "ui/Create.h"

namespace {}  // namespace

MenuWithPriority* MenuWithPriority::create(int priority) {
    return createWith(new MenuWithPriority(), [&](MenuWithPriority* m) { return m->init(priority); });
}

MenuWithPriority* MenuWithPriority::menuWithItems(int priority, const std::vector<engine::MenuItem*>& items) {
    return createWith(new MenuWithPriority(), [&](MenuWithPriority* m) { return m->initWithItems(priority, items); });
}

MenuWithPriority* MenuWithPriority::menuWithArray(int priority, engine::Array* items) {
    return createWith(new MenuWithPriority(), [&](MenuWithPriority* m) { return m->initWithArray(priority, items); });
}

MenuWithPriority* MenuWithPriority::createWithItem(int priority, engine::MenuItem* item) {
    return menuWithItems(priority, {item});
}

MenuWithPriority::~MenuWithPriority() {
    // The children go first, so that textures nothing else holds already count as unused when the
    // cache is purged. Left to the base destructor, they would go after the purge.
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool MenuWithPriority::init(int priority) {
    tapDownSound_.clear();
    return initWithItems(priority, {});
}

bool MenuWithPriority::initWithItems(int priority, const std::vector<engine::MenuItem*>& items) {
    // The engine menu's init puts its own default priority in place.
    if (!Menu::initWithItems(items)) return false;
    setTouchPriority(priority);
    return true;
}

bool MenuWithPriority::initWithArray(int priority, engine::Array* items) {
    std::vector<engine::MenuItem*> list;
    // A null array gives an empty menu. Entries that are not menu items are skipped, and so are
    // nulls, so {a, label, b} becomes {a, b}.
    if (items)
        for (engine::Ref* object : *items)
            if (auto* item = dynamic_cast<engine::MenuItem*>(object)) list.push_back(item);
    return initWithItems(priority, list);
}

void MenuWithPriority::setTouchEnabled(bool enabled) {
    Menu::setTouchEnabled(enabled);
    // ccTouchBegan and keyBackClicked both refuse unless state_ is Waiting, so a press cut short
    // here must not leave the menu Tracking.
    if (!enabled) resetTracking();
}

void MenuWithPriority::setKeyBackMenuItem(engine::MenuItem* item) {
    keyBackItem_ = item;
    setKeypadEnabled(item != nullptr);
}

void MenuWithPriority::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
    // The touch was claimed under the old entry; the new one never sees its end.
    if (state_ == State::Tracking) ccTouchCancelled(nullptr, nullptr);
}

bool MenuWithPriority::isServable() const { return enabled_ && isVisibleUpToRoot(); }

bool MenuWithPriority::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // A second finger is turned away while the first is Tracking. False leaves the touch to the
    // delegates after this one.
    if (state_ != State::Waiting || !isRunning() || !isServable()) return false;
    engine::MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    state_ = State::Tracking;
    selectedItem_ = nullptr;
    select(item);
    if (!tapDownSound_.empty()) MusicManager::sharedInstance()->playSoundEffect(tapDownSound_);
    engine::platform::log(engine::platform::LogLevel::Debug, "MenuWithPriority", "Set Selected");
    return true;
}

void MenuWithPriority::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Checked again because the menu or an ancestor may have been hidden or disabled since the
    // touch began. The engine's menu still hears of the end either way.
    if (isServable()) Menu::ccTouchEnded(touch, event);
    else Menu::ccTouchCancelled(touch, event);
}

bool MenuWithPriority::keyBackClicked() {
    if (!isKeypadEnabled() || state_ != State::Waiting || !isServable()) return false;
    if (keyBackItem_ && keyBackItem_->isVisible() && keyBackItem_->isEnabled()) {
        // The item's handler may remove the menu.
        engine::RefPtr<MenuWithPriority> keep(this);
        engine::RefPtr<engine::MenuItem> item = keyBackItem_;
        item->activate();
    }
    // The key counts as taken even when no item could be pressed.
    return true;
}
