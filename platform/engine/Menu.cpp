/*
 * Turns a touch into at most one activated item, and lines items up in a column or a row.
 * ccTouchBegan accepts a touch and moves the state from Waiting to Tracking; the other touch
 * handlers do nothing unless the state is Tracking, and an ended or cancelled touch returns it to
 * Waiting. select keeps selectedItem_ and the items' highlighting in step, and hit testing goes
 * through itemAtPoint.
 */
#include "Menu.h"

#include <algorithm>
#include <cmath>

#include "Containers.h"
#include "Director.h"
#include "Platform.h"
#include "Touch.h"

namespace engine {

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (menu->initWithItems(items)) return static_cast<Menu*>(menu->autorelease());
    delete menu;
    return nullptr;
}

Menu* Menu::createWithArray(Array* items) {
    auto* menu = new Menu();
    if (menu->initWithArray(items)) return static_cast<Menu*>(menu->autorelease());
    delete menu;
    return nullptr;
}

Menu* Menu::createWithItem(MenuItem* item) { return createWithItems({item}); }

bool Menu::init() { return initWithItems({}); }

bool Menu::initWithArray(Array* items) {
    std::vector<MenuItem*> list;
    // A null array gives an empty menu, and entries that are not menu items are dropped silently.
    if (items)
        for (Ref* object : *items)
            if (auto* item = dynamic_cast<MenuItem*>(object)) list.push_back(item);
    return initWithItems(list);
}

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    setTouchPriority(kDefaultTouchPriority);
    setTouchEnabled(true);
    enabled_ = true;
    Size win = Director::sharedDirector()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(win);
    setPosition(win.width / 2, win.height / 2);
    int z = 0;
    for (MenuItem* item : items) {
        // The rest of the list is skipped after a null, so createWithItem with null gives an empty
        // menu.
        if (!item) break;
        addChild(item, z++);
    }
    selectedItem_ = nullptr;
    state_ = State::Waiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void Menu::addChild(Node* child, int zOrder, int tag) {
    if (child && !dynamic_cast<MenuItem*>(child)) {
        platform::log(platform::LogLevel::Error, "Menu", "a menu takes only menu items");
        return;
    }
    LayerRGBA::addChild(child, zOrder, tag);
}

bool Menu::isVisibleUpToRoot() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemAtPoint(const Point& worldPoint) const {
    // Where two items overlap, the one that comes first in getChildren takes the touch.
    for (Node* child : getChildren()) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // A collapsed item (scale 0 somewhere up the tree) covers nothing; its
        // inverse transform would fall back to identity.
        AffineTransform toWorld = item->nodeToWorldTransform();
        // The determinant is the area factor of the transform: scales of 2 and 3 give 6, and a
        // zero scale on either axis gives 0.
        float det = toWorld.a * toWorld.d - toWorld.b * toWorld.c;
        if (!std::isfinite(det) || det == 0) continue;
        Point local = item->convertToNodeSpace(worldPoint);
        if (Rect(Point(), item->getContentSize()).containsPoint(local)) return item;
    }
    return nullptr;
}

MenuItem* Menu::itemForTouch(Touch* touch) const { return touch ? itemAtPoint(touch->getLocation()) : nullptr; }

void Menu::select(MenuItem* item) {
    // Without this early return, each small movement within one item would call selected() again
    // and restart its effect.
    if (item == selectedItem_.get()) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    if (item) item->selected();
}

bool Menu::ccTouchBegan(Touch* touch, Event*) {
    // The state test also refuses a second finger while a first one is being tracked.
    if (state_ != State::Waiting || !enabled_ || !isRunning() || !isVisibleUpToRoot()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    state_ = State::Tracking;
    // Cleared first, so that select cannot take the item for the current one and skip its
    // selected() call.
    selectedItem_ = nullptr;
    select(item);
    return true;
}

void Menu::ccTouchMoved(Touch* touch, Event*) {
    if (state_ != State::Tracking) return;
    // Away from the items this selects null: tracking goes on with nothing highlighted, and
    // sliding back onto an item selects it again.
    select(itemForTouch(touch));
}

void Menu::ccTouchEnded(Touch*, Event*) {
    if (state_ != State::Tracking) return;
    // State and selection are reset before activate, so a handler that looks at this menu finds it
    // idle. The local reference keeps the item alive through both calls below.
    state_ = State::Waiting;
    RefPtr<MenuItem> item = selectedItem_;
    selectedItem_ = nullptr;
    if (!item) return;
    // On a label item this starts a shrinking zoom, which its activate then cuts short at the
    // original scale.
    item->unselected();
    // An item taken out of the menu meanwhile does not fire.
    if (item->getParent() == this) item->activate();
}

void Menu::ccTouchCancelled(Touch*, Event*) {
    if (state_ != State::Tracking) return;
    state_ = State::Waiting;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = nullptr;
}

// A touch tracked when the menu left the stage never ends here: start afresh
// either way.
void Menu::resetTracking() {
    if (state_ != State::Tracking) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = nullptr;
    state_ = State::Waiting;
}

void Menu::onEnter() {
    resetTracking();
    LayerRGBA::onEnter();
}

void Menu::onExit() {
    resetTracking();
    LayerRGBA::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starts one gap below zero because the loop adds a gap for each child, and n children have n
    // - 1 gaps. Two children 40 high with padding 5 give -5 + 45 + 45 = 85, so y starts at 42.5
    // and the centres land at 22.5 and -22.5.
    float height = -padding;
    for (Node* child : getChildren()) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2;
    for (Node* child : getChildren()) {
        float h = child->getContentSize().height * child->getScaleY();
        // The position is meant as the child's centre, which fits the middle anchor that
        // MenuItem::initWithTarget sets.
        child->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    // The same sum from left to right: two children 100 wide with padding 5 give 205, with centres
    // at -52.5 and 52.5.
    float width = -padding;
    for (Node* child : getChildren()) width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2;
    for (Node* child : getChildren()) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

std::string Menu::describe() const {
    std::string line = Layer::describe();
    if (!enabled_) line += " disabled";
    if (state_ == State::Tracking) line += " tracking";
    return line;
}

}  // namespace engine
