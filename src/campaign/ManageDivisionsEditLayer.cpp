/*
 * Lets the player rearrange the four brigade slots of one division by dragging and sends the
 * result to the server. init() copies the division into edited_; gestures change that copy and
 * pool_, while the profile in PlayerStatLayer stays the reference for what has changed. A touch is
 * undecided until it has moved far enough, then becomes a slot drag, a pool drag, a scroll or
 * ignored. A drop stays in kDropping until endDrag() redraws the plates from the data. OK saves
 * and reloads the account, then calls the owner back; the layer does not remove itself.
 */
#include "campaign/ManageDivisionsEditLayer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

using engine::platform::LogLevel;
using engine::platform::logf;

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kTag = "ManageDivisions";
constexpr const char* kStatEnd = "RetrieveStatEnd";
const engine::Color4B kWhite{255, 255, 255, 255};
const engine::Color4B kPlaceholder{64, 64, 64, 255};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// Measures an image through a sprite that is never added to the tree, so the file must exist.
float widthOf(const char* file) { return engine::Sprite::create(file)->getContentSize().width; }

// Sets the texture rectangle along with the texture, because the old image's rectangle would cut
// the new one wrongly if their sizes differ. A node that is no sprite, or an image that does not
// load, leaves everything as it was.
void setLook(engine::Node* node, const char* file) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    if (!sprite || !texture) return;
    sprite->setTexture(texture);
    sprite->setTextureRect({{0, 0}, texture->getContentSize()});
}

// Handed to presses_ as the way to show a press and its release. The look belongs to the button's
// parent plate and not to the button, and an overlay lying on the plate is switched with it so
// that the two match.
void showPressed(engine::Node* button, bool pressed) {
    if (button->getTag() != ManageDivisionsEditLayer::kPlateButtonTag) return;
    const char* file = pressed ? "brigade_plate_depressed_bg.png" : "brigade_plate_bg.png";
    if (engine::Node* plate = button->getParent()) {
        setLook(plate, file);
        if (engine::Node* overlay = plate->getChildByTag(ManageDivisionsEditLayer::kPlateOverlayTag))
            setLook(overlay, file);
    }
}

}  // namespace

// presses_ is built from scroller_, so scroller_ must be declared before it in the class: members
// are built in declaration order, not in the order of this list.
ManageDivisionsEditLayer::ManageDivisionsEditLayer()
    : scroller_(this, engine::schedule_selector(&ManageDivisionsEditLayer::updateScrollingButtons)),
      presses_(scroller_, &showPressed) {}

ManageDivisionsEditLayer* ManageDivisionsEditLayer::create(int divisionId) {
    return createWith(new ManageDivisionsEditLayer(), &ManageDivisionsEditLayer::init, divisionId);
}

// The observer goes first, so that no notice reaches a layer that is being taken apart, and the
// scroller lets go of the plates before they are removed. The null test covers an init() that
// returned before the array was made.
ManageDivisionsEditLayer::~ManageDivisionsEditLayer() {
    engine::NotificationCenter::getInstance()->removeObserver(this, kStatEnd);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    if (plateButtons_) plateButtons_->release();
    // Comes after the children are gone, since a texture still held by a sprite counts as used.
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Returns false if the profile does not hold the division. edited_, plateButtons_ and topBar_ must
// be set before the listing and the division plate are built near the end, as both builders read
// them.
bool ManageDivisionsEditLayer::init(int divisionId) {
    if (!Layer::init()) return false;
    const Division* held = PlayerStatLayer::sharedLayer()->getDivisionWithID(divisionId);
    if (!held) {
        logf(LogLevel::Warn, kTag, "No division %d to edit\n", divisionId);
        return false;
    }
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = s_;
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    // The editor takes the width the stat sidebar leaves: a window of 1000 with a sidebar of 300
    // gives 700.
    view_ = {win.width - PlayerStatLayer::sharedLayer()->getContentSize().width, win.height};
    const float W = view_.width;
    const float H = view_.height;
    // Kept without the UI scale and multiplied by s_ at each use: an image 400 wide at scale 2 is
    // stored as 200.
    plateWidth_ = widthOf("brigade_plate_bg.png") / s;
    plateButtons_ = engine::Array::create();
    // Keeps the array beyond the current frame; the destructor gives this reference back.
    plateButtons_->retain();
    edited_ = *held;
    dragged_ = nullptr;
    draggedIndex_ = -1;
    tracked_ = nullptr;
    dragState_ = kIdle;

    engine::Sprite* background = engine::Sprite::create("managedivision_bg_editArmy.png");
    background->setPosition(W / 2, H / 2);
    // An image without a size would divide by zero here, so it keeps its own scale.
    if (background->getContentSize().width > 0 && background->getContentSize().height > 0) {
        background->setScaleX(W / background->getContentSize().width);
        background->setScaleY(H / background->getContentSize().height);
    }
    addChild(background, 0);
    engine::Sprite* topBar = engine::Sprite::create("overlay_topBar_bg.png");
    topBar->setAnchorPoint({0.5f, 1});
    topBar->setPosition(W / 2, getContentSize().height);
    if (topBar->getContentSize().width > 0) topBar->setScaleX(W / topBar->getContentSize().width);
    addChild(topBar, 34);
    // Only the bar's width is stretched, so its content height is also the height it takes from
    // the view.
    topBar_ = topBar->getContentSize().height;
    const float T = topBar_;
    engine::LabelTTF* title = engine::LabelTTF::create(text("ManageDivisions", "OrganiseDivision"), kFont, 15 * s);
    title->setPosition(W / 2, H - T / 2 - title->getContentSize().height * 0.2f);
    addChild(title, 35);

    engine::MenuItemImage* ok = engine::MenuItemImage::create("done_btn.png", "done_btn_selected.png");
    ok->setCallback([this](engine::MenuItem* item) { okBtnTapped(item); });
    ok->setAnchorPoint({1, 0.5f});
    ok->setPosition(W - 5 * s, H - T / 2 - s);
    engine::MenuItemImage* cancel = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png");
    cancel->setCallback([this](engine::MenuItem* item) { cancelBtnTapped(item); });
    cancel->setAnchorPoint({1, 0.5f});
    // Both buttons are anchored at their right edge. Done begins at W - 5 * s minus its width, so
    // cancel ends 5 * s to the left of it.
    cancel->setPosition(W - ok->getContentSize().width - 10 * s, H - T / 2 - s);
    MenuWithPriority* menu = MenuWithPriority::create(kMenuPriority, ok, cancel);
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint({0, 0});
    menu->setPosition(0, 0);
    menu->setKeyBackMenuItem(cancel);
    addChild(menu, 35);

    scroller_.setBounds(H - T - 10 * s, 5 * s);
    refreshBrigadeListing();
    updateDivisionUnderlay();
    // An account reload can replace the brigades while the editor is open; this notice makes the
    // editor rebuild its pool from the new profile.
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&ManageDivisionsEditLayer::OnRetrieveStatEnd), kStatEnd, nullptr);
    setTouchEnabled(true);
    return true;
}

// The target is not retained here, so it must stay alive for as long as the editor can call it.
void ManageDivisionsEditLayer::setOKCallback(engine::Ref* target, engine::SEL_CallFuncO callback) {
    okTarget_ = target;
    okCallback_ = callback;
}

void ManageDivisionsEditLayer::setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO callback) {
    cancelTarget_ = target;
    cancelCallback_ = callback;
}

// Passes the editor itself as the argument, and does nothing without a target or a callback. The
// owner may drop the editor inside the call, so each method here that uses it touches no member
// afterwards; keep it that way.
void ManageDivisionsEditLayer::call(engine::Ref* target, engine::SEL_CallFuncO callback) {
    if (target && callback) (target->*callback)(this);
}

// --- slots and pool ---

bool ManageDivisionsEditLayer::didDivisionChange() const {
    // A division that has left the profile counts as changed, so neither button takes its short
    // way out. Slots are compared one by one, so swapping two brigades is a change too.
    const Division* held = PlayerStatLayer::sharedLayer()->getDivisionWithID(edited_.id);
    if (!held) return true;
    for (int slot = 1; slot <= 4; ++slot)
        if (edited_.GetBrigadeProgressIDAtSlot(slot) != held->GetBrigadeProgressIDAtSlot(slot)) return true;
    return false;
}

// Accepts a filled first slot or a division that is empty throughout: {5, 0, 0, 0} and {0, 0, 0,
// 0} pass, {0, 7, 0, 0} does not.
bool ManageDivisionsEditLayer::areDivisionChangesValid() const {
    if (edited_.GetBrigadeProgressIDAtSlot(1) > 0) return true;
    for (int slot = 1; slot <= 4; ++slot)
        if (edited_.GetBrigadeProgressIDAtSlot(slot) > 0) return false;
    return true;
}

// Asks the slots themselves and not the pool's inDivision flag. An index outside the pool gives
// false.
bool ManageDivisionsEditLayer::isBrigadeInEditingDivision(int index) const {
    if (index < 0 || index >= static_cast<int>(pool_.size())) return false;
    const int id = pool_[index].progressId;
    for (int slot = 1; slot <= 4; ++slot)
        if (edited_.GetBrigadeProgressIDAtSlot(slot) == id) return true;
    return false;
}

// The result is also an index into poolPlates_, because refreshBrigadeListing() fills both in the
// same order; -1 means the brigade is not in the pool.
int ManageDivisionsEditLayer::poolIndexOf(int progressId) const {
    for (std::size_t i = 0; i < pool_.size(); ++i)
        if (pool_[i].progressId == progressId) return static_cast<int>(i);
    return -1;
}

// Rebuilds the pool from the profile: old plates and their buttons go, the brigades are copied and
// sorted by name, and new plates are laid out at the old scroll position. Indices into the old
// pool and pointers to the old plates are stale afterwards.
void ManageDivisionsEditLayer::refreshBrigadeListing() {
    const float s = s_;
    const float W = view_.width;
    const float startY = view_.height - topBar_ - 10 * s;
    // The height of the first plate stands for the scroll position; an empty list starts at the
    // top.
    const float keptY = poolPlates_.empty() ? startY : poolPlates_.front()->getPositionY();
    for (engine::Node* plate : poolPlates_) {
        // Counts down so that a removal does not shift the entries still to be visited. The
        // buttons must leave the array with their plate, or later touches would test buttons of
        // plates that are gone.
        for (std::size_t i = plateButtons_->count(); i-- > 0;) {
            auto* button = static_cast<engine::Node*>(plateButtons_->objectAtIndex(i));
            if (button->getParent() == plate) plateButtons_->removeObjectAtIndex(i);
        }
        plate->removeFromParentAndCleanup(true);
    }
    // The scroller and the press tracker still refer to the removed nodes and must forget them
    // before the next touch or tick.
    scroller_.clearItems();
    poolPlates_.clear();
    presses_.forget();
    scroller_.stopGlide();

    pool_ = PlayerStatLayer::sharedLayer()->profile().brigades;
    std::sort(pool_.begin(), pool_.end(), &Brigade::compareByName);
    // The flag follows the edited copy, so a brigade dragged out but not yet saved counts as free
    // although the profile still has it in the division.
    for (Brigade& brigade : pool_) brigade.inDivision = edited_.containsBrigadeProgressID(brigade.progressId);

    // Centres the plates in the right half: with W = 1000 and a plate 400 wide, x = 500 + (500 -
    // 400) / 2 = 550.
    engine::Point point{W / 2 + (W / 2 - plateWidth_ * s) / 2, startY};
    for (const Brigade& brigade : pool_) {
        engine::Node* button = nullptr;
        engine::Sprite* plate =
            KVGlobals::addBrigadeTemplateToLayer(this, point, 15, &brigade, false, true, false, true, kWhite, &button);
        poolPlates_.push_back(plate);
        if (button) plateButtons_->addObject(button);
    }
    if (!poolPlates_.empty()) {
        // Moves the whole list by one amount to restore the scroll position: a first plate kept at
        // 700 and rebuilt at 600 lifts every plate by 100.
        const float delta = keptY - poolPlates_.front()->getPositionY();
        for (engine::Node* plate : poolPlates_) plate->setPositionY(plate->getPositionY() + delta);
    }
    scroller_.setItems(poolPlates_);
}

// Discards the division plate and draws it again from edited_; placeholders left by a drag go with
// the old plate. A row fetched through getSlotRow() before this call must not be used after it.
void ManageDivisionsEditLayer::updateDivisionUnderlay() {
    if (divisionPlate_) {
        for (std::size_t i = plateButtons_->count(); i-- > 0;) {
            auto* button = static_cast<engine::Node*>(plateButtons_->objectAtIndex(i));
            // A button may sit several levels down, inside a row of the plate, so its whole chain
            // of parents is walked and not just the first, as in the pool.
            for (engine::Node* n = button; n; n = n->getParent())
                if (n == divisionPlate_) {
                    plateButtons_->removeObjectAtIndex(i);
                    break;
                }
        }
        divisionPlate_->removeFromParentAndCleanup(true);
        divisionPlate_ = nullptr;
    }
    const engine::Size plate = engine::Sprite::create("division_plate.png")->getContentSize();
    // Centres the plate in the left half: in a view 1000 wide, a plate of 400 gets x = (500 - 400)
    // / 2 = 50.
    engine::Point point{(view_.width / 2 - plate.width) / 2, (view_.height - topBar_) / 2 + plate.height / 2};
    // On a contract for the call, so the plate comes without an edit button.
    const bool onContract = edited_.onContract;
    edited_.onContract = true;
    divisionPlate_ = KVGlobals::addDivisionTemplateToLayer(this, point, 15, &edited_, false, false, false, false, true,
                                                           kWhite, plateButtons_);
    edited_.onContract = onContract;
}

// Brings the view into line with the data after a drop or a rebuilt pool: the division is redrawn,
// and pool plates gain or lose the overlay that marks a brigade in use.
void ManageDivisionsEditLayer::updateDivisionEditLayer() {
    updateDivisionUnderlay();
    for (std::size_t i = 0; i < poolPlates_.size(); ++i) {
        engine::Node* plate = poolPlates_[i];
        // Finding the overlay by its tag keeps repeated calls from stacking a second one. It comes
        // off only when neither the slots nor inDivision claim the brigade.
        engine::Node* overlay = plate->getChildByTag(kDisabledOverlayTag);
        if (isBrigadeInEditingDivision(static_cast<int>(i))) {
            if (!overlay) KVGlobals::addBrigadeDisabledOverlay(plate)->setTag(kDisabledOverlayTag);
        } else if (!pool_[i].inDivision && overlay) {
            overlay->removeFromParentAndCleanup(true);
        }
    }
}

// Reloads the pool but leaves edited_ alone, so unsaved slot changes survive. If the division
// itself is gone, the editor ends through the cancel callback without asking.
void ManageDivisionsEditLayer::OnRetrieveStatEnd(engine::Ref*) {
    if (!PlayerStatLayer::sharedLayer()->getDivisionWithID(edited_.id)) {
        logf(LogLevel::Warn, kTag, "Division %d is gone; the edit ends\n", edited_.id);
        call(cancelTarget_, cancelCallback_);
        return;
    }
    // The rebuilt pool may sort differently: a brigade in flight keeps its
    // identity, and one the reply removed is dropped nowhere.
    const bool poolDrag =
        dragState_ == kPoolDrag && draggedIndex_ >= 0 && draggedIndex_ < static_cast<int>(pool_.size());
    const int draggedId = poolDrag ? pool_[static_cast<std::size_t>(draggedIndex_)].progressId : 0;
    refreshBrigadeListing();
    // Becomes -1 for a brigade that is gone; the range tests in dropPoolBrigade() and
    // ccTouchCancelled() catch that and end the drag.
    if (poolDrag) draggedIndex_ = poolIndexOf(draggedId);
    updateDivisionEditLayer();
}

// Slots count from 1 and tags from kFirstSlotTag, so slot 3 has the tag kFirstSlotTag + 2. While a
// brigade is in the air, this returns the placeholder in its slot.
engine::Node* ManageDivisionsEditLayer::getSlotRow(int slot) const {
    return divisionPlate_ && slot >= 1 && slot <= 4 ? divisionPlate_->getChildByTag(slot + kFirstSlotTag - 1) : nullptr;
}

// Goes through world space, because rows are children of the plate while dragged nodes are
// children of the editor. A missing row gives (0, 0).
engine::Point ManageDivisionsEditLayer::slotPosition(int slot) const {
    engine::Node* row = getSlotRow(slot);
    if (!row) return {};
    return convertToNodeSpace(divisionPlate_->convertToWorldSpace(row->getPosition()));
}

// The slot's row leaves the plate for the editor, a grey placeholder keeps its place.
engine::Node* ManageDivisionsEditLayer::liftSlotRow(int slot) {
    engine::Node* row = getSlotRow(slot);
    if (!row) return nullptr;
    // Must be read while the row is still a child of the plate.
    const engine::Point at = slotPosition(slot);
    // Keeps the row alive between its two parents: leaving the plate drops one reference, and
    // addChild() then takes a new one.
    row->retain();
    row->removeFromParentAndCleanup(false);
    row->setPosition(at);
    addChild(row, kDragZOrder);
    row->release();
    engine::Point below = row->getPosition();
    below = divisionPlate_->convertToNodeSpace(convertToWorldSpace(at));
    below.y -= 5 * s_;
    engine::Sprite* placeholder = KVGlobals::addBrigadeTemplateToLayer(divisionPlate_, below, 15, nullptr, false, false,
                                                                       false, true, kPlaceholder);
    // Takes over the row's tag, so that getSlotRow(), slotPosition() and getTouchedDivisionSlot()
    // still find the slot while its brigade is away.
    placeholder->setTag(slot + kFirstSlotTag - 1);
    return row;
}

// --- touches ---

engine::Point ManageDivisionsEditLayer::layerPoint(engine::Touch* touch, bool previous) const {
    const engine::Point gl = previous ? touch->getPreviousLocation() : touch->getLocation();
    return convertToNodeSpace(gl);
}

// Splits the view at a fixed x, whatever the height of the touch: with plateWidth_ 200 and s_ 2,
// the pool begins right of 400 + 90 = 490.
bool ManageDivisionsEditLayer::isTouchInBrigadePoolArea(engine::Touch* touch, bool previous) const {
    return layerPoint(touch, previous).x > plateWidth_ * s_ + 45 * s_;
}

// Returns a slot from 1 to 4, or -1. The point is converted because bounding boxes are in the
// plate's own space. Whether the slot is filled is not tested; decide() does that.
int ManageDivisionsEditLayer::getTouchedDivisionSlot(engine::Touch* touch, bool previous) const {
    if (!divisionPlate_) return -1;
    const engine::Point p = divisionPlate_->convertToNodeSpace(convertToWorldSpace(layerPoint(touch, previous)));
    for (engine::Node* child : divisionPlate_->getChildren()) {
        const int tag = child->getTag();
        if (tag >= kFirstSlotTag && tag < kFirstSlotTag + 4 && child->boundingBox().containsPoint(p))
            return tag - kFirstSlotTag + 1;
    }
    return -1;
}

int ManageDivisionsEditLayer::getTouchedBrigadeInPool(engine::Touch* touch, bool previous) const {
    const engine::Point p = layerPoint(touch, previous);
    for (std::size_t i = 0; i < poolPlates_.size(); ++i)
        if (poolPlates_[i]->boundingBox().containsPoint(p)) return static_cast<int>(i);
    return -1;
}

engine::Node* ManageDivisionsEditLayer::getTappedButton(engine::Touch* touch) const {
    for (std::size_t i = 0; i < plateButtons_->count(); ++i) {
        auto* button = static_cast<engine::Node*>(plateButtons_->objectAtIndex(i));
        if (PressTracker::holds(button, touch)) return button;
    }
    return nullptr;
}

void ManageDivisionsEditLayer::highlightButton(engine::Node* button) { presses_.press(button); }

void ManageDivisionsEditLayer::unhighlightAllButtons() { presses_.releaseAll(); }

void ManageDivisionsEditLayer::updateScrollingButtons(float) { scroller_.tick(); }

void ManageDivisionsEditLayer::registerWithTouchDispatcher() {
    // Touches are to be swallowed, and ccTouchBegan() claims every one it is offered, so layers
    // asked later do not get them.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Follows one finger at a time. A second finger, or a touch during the slide of a drop, is claimed
// but not tracked, so its later events return early.
bool ManageDivisionsEditLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (tracked_ || dragState_ == kDropping) return true;
    tracked_ = touch;
    start_ = layerPoint(touch, false);
    dragState_ = kUndecided;
    scroller_.clearDragged();
    bool mayPress = true;
    // In the pool the scroller decides whether this touch may press a button as well.
    if (isTouchInBrigadePoolArea(touch, false)) mayPress = scroller_.touchBegan();
    if (mayPress) highlightButton(getTappedButton(touch));
    return true;
}

// Chooses once per touch what it will do, with the point before the latest move, as the finger may
// already have left the plate it was on. A filled slot is tried first, then a pool plate, then the
// open pool area.
void ManageDivisionsEditLayer::decide(engine::Touch* touch) {
    const int slot = getTouchedDivisionSlot(touch, true);
    if (slot >= 1 && edited_.GetBrigadeProgressIDAtSlot(slot) > 0) {
        dragState_ = kSlotDrag;
        draggedIndex_ = slot;
        dragged_ = liftSlotRow(slot);
        return;
    }
    const int index = getTouchedBrigadeInPool(touch, true);
    if (index >= 0) {
        const engine::Point v = layerPoint(touch, false) - start_;
        // Only a fairly flat move to the left picks a plate up; others scroll the list. For v =
        // (-10, 3) the slope compared is 0.3. Testing v.x first keeps the division from meeting a
        // zero.
        if (v.x < 0 && std::fabs(v.y / v.x) < kPickUpSlope) {
            // A brigade may fill one slot only, so one already in the division is not picked up
            // from the pool again.
            if (isBrigadeInEditingDivision(index)) {
                dragState_ = kIgnored;
                return;
            }
            dragState_ = kPoolDrag;
            draggedIndex_ = index;
            engine::Point origin{0, 0};
            // A copy flies while the plate keeps its place in the list. It is made without a
            // parent, then added at the plate's position in the drag order.
            engine::Sprite* copy = KVGlobals::addBrigadeTemplateToLayer(nullptr, origin, 20, &pool_[index], true, true,
                                                                        false, true, kWhite);
            copy->setPosition(poolPlates_[index]->getPosition());
            addChild(copy, kDragZOrder);
            dragged_ = copy;
            KVGlobals::addBrigadeDisabledOverlay(poolPlates_[index])->setTag(kDisabledOverlayTag);
        } else {
            dragState_ = kScrolling;
        }
        return;
    }
    dragState_ = isTouchInBrigadePoolArea(touch, true) ? kScrolling : kIgnored;
}

void ManageDivisionsEditLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (touch != tracked_) return;
    if (dragState_ == kUndecided) {
        const engine::Point p = layerPoint(touch, false);
        // A shorter move can still become a tap: at s_ = 2 the limit is 10, and an offset of (6,
        // 7), about 9.2, stays undecided.
        if (std::hypot(p.x - start_.x, p.y - start_.y) < 5 * s_) return;
        decide(touch);
    }
    if ((dragState_ == kSlotDrag || dragState_ == kPoolDrag) && dragged_) {
        // Adds the finger's step instead of taking its position, so the node does not jump to
        // centre itself under the finger.
        const engine::Point delta = layerPoint(touch, false) - layerPoint(touch, true);
        dragged_->setPosition(dragged_->getPosition() + delta);
    } else if (dragState_ == kScrolling) {
        scroller_.touchMoved(touch);
    }
    unhighlightAllButtons();
}

// Moves a dropped node to its place. In a drop with two slides only the one for dragged_ passes
// ends as true, because endDrag() removes both nodes and lets touches in again.
void ManageDivisionsEditLayer::slide(engine::Node* node, const engine::Point& to, bool ends) {
    if (!node) {
        // Nothing to move: the drop must still end, or the editor ignores touches for good.
        if (ends) endDrag();
        return;
    }
    // The callback holds a bare pointer to the editor. That works because the node is the editor's
    // child, and the destructor removes children with cleanup, which stops their actions.
    if (ends)
        node->runAction(engine::Sequence::create(engine::MoveTo::create(kDropSeconds, to),
                                                 engine::CallFunc::create([this] { endDrag(); })));
    else node->runAction(engine::MoveTo::create(kDropSeconds, to));
}

void ManageDivisionsEditLayer::dropSlotBrigade(engine::Touch* touch) {
    const int from = draggedIndex_;
    const int to = getTouchedDivisionSlot(touch, false);
    dragState_ = kDropping;
    if (to < 1 || to == from) {
        if (!isTouchInBrigadePoolArea(touch, false)) {
            slide(dragged_, slotPosition(from), true);
            return;
        }
        // The lookup must come before the slot is cleared, since the slot holds the id to look
        // for.
        const int index = poolIndexOf(edited_.GetBrigadeProgressIDAtSlot(from));
        edited_.SetBrigadeProgressIDAtSlot(from, 0);
        if (index < 0) {
            // A stat reply took the brigade away: there is no plate to slide to.
            endDrag();
            return;
        }
        pool_[index].inDivision = false;
        slide(dragged_, poolPlates_[index]->getPosition(), true);
        return;
    }
    slide(dragged_, slotPosition(to), true);
    const int moved = edited_.GetBrigadeProgressIDAtSlot(from);
    // Ids below 1 mean an empty slot, so the slot left behind gets a plain 0 and not a negative
    // value.
    const int displaced = std::max(0, edited_.GetBrigadeProgressIDAtSlot(to));
    if (displaced > 0) {
        secondMoving_ = liftSlotRow(to);
        slide(secondMoving_, slotPosition(from), false);
    }
    // Swaps the two slots: from {5, 7, 0, 0}, dragging slot 1 to 2 gives {7, 5, 0, 0}. Dragging it
    // to 3 gives {0, 7, 5, 0}, which areDivisionChangesValid() refuses on OK.
    edited_.SetBrigadeProgressIDAtSlot(to, moved);
    edited_.SetBrigadeProgressIDAtSlot(from, displaced);
}

// Puts a pool brigade into a slot and sends the one that held it back to the pool. Outside the
// slots, the copy slides back to its plate and the data stays as it was.
void ManageDivisionsEditLayer::dropPoolBrigade(engine::Touch* touch) {
    const int index = draggedIndex_;
    const int to = getTouchedDivisionSlot(touch, false);
    dragState_ = kDropping;
    if (index < 0 || index >= static_cast<int>(poolPlates_.size())) {
        endDrag();
        return;
    }
    if (to < 1) {
        slide(dragged_, poolPlates_[index]->getPosition(), true);
        return;
    }
    slide(dragged_, slotPosition(to), true);
    const int displaced = edited_.GetBrigadeProgressIDAtSlot(to);
    if (displaced > 0) {
        const int back = poolIndexOf(displaced);
        if (back >= 0) pool_[back].inDivision = false;
        secondMoving_ = liftSlotRow(to);
        // A displaced brigade without a pool plate has nowhere to slide; its row waits in place
        // until endDrag() removes it.
        if (back >= 0) slide(secondMoving_, poolPlates_[back]->getPosition(), false);
        edited_.SetBrigadeProgressIDAtSlot(to, 0);
    }
    edited_.SetBrigadeProgressIDAtSlot(to, pool_[index].progressId);
    pool_[index].inDivision = true;
}

void ManageDivisionsEditLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (touch != tracked_) return;
    if (dragState_ == kSlotDrag) {
        dropSlotBrigade(touch);
    } else if (dragState_ == kPoolDrag) {
        dropPoolBrigade(touch);
    } else if (dragState_ == kUndecided || dragState_ == kScrolling) {
        const bool tap = scroller_.touchEnded();
        if (tap) {
            // Null if the division has left the profile; the slot loop below then does not run.
            const Division* held = PlayerStatLayer::sharedLayer()->getDivisionWithID(edited_.id);
            for (std::size_t i = 0; i < plateButtons_->count(); ++i) {
                auto* button = static_cast<engine::Node*>(plateButtons_->objectAtIndex(i));
                if (!PressTracker::holds(button, touch)) continue;
                // A pool button is known by its parent plate, whose index is also that of its
                // brigade in pool_.
                for (std::size_t p = 0; p < poolPlates_.size(); ++p)
                    if (button->getParent() == poolPlates_[p])
                        KVGlobals::showBrigadeSummaryPage(pool_[p].brigadeTypeId, pool_[p].progressId);
                for (int slot = 1; slot <= 4 && held; ++slot) {
                    if (button->getParent() != getSlotRow(slot)) continue;
                    if (const Brigade* b =
                            PlayerStatLayer::sharedLayer()->getBrigadeWithID(held->GetBrigadeProgressIDAtSlot(slot)))
                        KVGlobals::showBrigadeSummaryPage(b->brigadeTypeId, b->progressId);
                }
            }
        }
    }
    // A drop has already left both drag states by now, so this call sends nothing home and just
    // ends the tracking and the pressed look.
    ccTouchCancelled(touch, nullptr);
}

void ManageDivisionsEditLayer::ccTouchCancelled(engine::Touch* touch, engine::Event*) {
    if (touch != tracked_) return;
    // Taken away mid-drag: the lifted row goes home as from a drop outside the pool.
    if (dragState_ == kSlotDrag) {
        dragState_ = kDropping;
        // The brigade never left edited_ during the drag, so going home needs no change to the
        // data.
        slide(dragged_, slotPosition(draggedIndex_), true);
    } else if (dragState_ == kPoolDrag) {
        dragState_ = kDropping;
        if (draggedIndex_ >= 0 && draggedIndex_ < static_cast<int>(poolPlates_.size()))
            slide(dragged_, poolPlates_[draggedIndex_]->getPosition(), true);
        else endDrag();
    }
    tracked_ = nullptr;
    // kDropping must outlast the touch, as it holds off new touches until endDrag() sets kIdle.
    if (dragState_ != kDropping) dragState_ = kIdle;
    presses_.touchCancelled();
}

// Runs when the slide ends, or at once if there is nothing to slide. The lifted row and the pool
// copy are discarded, and what stays on screen is drawn anew from edited_ and pool_.
void ManageDivisionsEditLayer::endDrag() {
    draggedIndex_ = -1;
    if (dragged_) dragged_->removeFromParentAndCleanup(true);
    if (secondMoving_) secondMoving_->removeFromParentAndCleanup(true);
    dragged_ = nullptr;
    secondMoving_ = nullptr;
    updateDivisionEditLayer();
    dragState_ = kIdle;
}

// --- buttons and replies ---

void ManageDivisionsEditLayer::okBtnTapped(engine::Ref*) {
    // With nothing changed, OK ends like cancel and spares the request and the reload.
    if (!didDivisionChange()) {
        call(cancelTarget_, cancelCallback_);
        return;
    }
    if (!areDivisionChangesValid()) {
        KVGlobals::messageBox(this, text("ManageDivisions", "FirstSlotEmptyError"), "OkBtn.png", "OkBtn_selected.png",
                              nullptr, nullptr);
        return;
    }
    std::map<int, int> slots;
    // All four slots are sent and not just the differences, so a cleared slot reaches the server
    // too.
    for (int slot = 1; slot <= 4; ++slot) slots[slot] = edited_.GetBrigadeProgressIDAtSlot(slot);
    // The busy layer stays up across the update and the reload after it: refreshData() gives it a
    // new text, and onRetrieveStat() takes it down.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("ManageDivisions", "UpdatingDivision"), true);
    ServerLib::getInstance()->callDivisionUpdateBrigades(
        edited_.id, slots, this, engine::callfuncO_selector(&ManageDivisionsEditLayer::onDivisionUpdateBrigades));
}

void ManageDivisionsEditLayer::cancelBtnTapped(engine::Ref*) {
    if (!didDivisionChange()) {
        call(cancelTarget_, cancelCallback_);
        return;
    }
    // The No button has neither target nor callback, so only Yes leads to
    // confirmAbandonChangesTapped().
    KVGlobals::messageBox(this, text("ManageDivisions", "AbandonChangesPrompt"), "NoBtn.png", "NoBtn_selected.png",
                          nullptr, nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&ManageDivisionsEditLayer::confirmAbandonChangesTapped), 1);
}

void ManageDivisionsEditLayer::confirmAbandonChangesTapped(engine::Ref*) { call(cancelTarget_, cancelCallback_); }

void ManageDivisionsEditLayer::onDivisionUpdateBrigades(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, kTag, "Division update answered %d\n", sent->returnCode);
    // Only 1 counts as success. The owner is not told yet: the account is reloaded first, so that
    // the profile holds the saved slots.
    if (sent->returnCode == 1) {
        refreshData(nullptr);
        return;
    }
    // The message for the remaining codes leads on to refreshData(), so the profile is fetched
    // again after a refused update too.
    replies_.show(sent->returnCode, {{ReplyCase::kOtherCodes,
                                      {"ManageDivisions", "UpdateDivisionError"},
                                      engine::callfuncO_selector(&ManageDivisionsEditLayer::refreshData)}});
}

void ManageDivisionsEditLayer::refreshData(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ServerLib::getInstance()->callRetrieveStat(this,
                                               engine::callfuncO_selector(&ManageDivisionsEditLayer::onRetrieveStat));
}

// A timeout sends the request again and leaves the busy layer up. A refused session goes to
// replies_ without calling the owner. Other codes take the busy layer down and end in the OK
// callback, and on 1 the new data is stored first, so the owner reads the fresh profile.
void ManageDivisionsEditLayer::onRetrieveStat(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    switch (sent->returnCode) {
        case ServerLib::kTimeoutReturnCode:
            ServerLib::getInstance()->callRetrieveStat(
                this, engine::callfuncO_selector(&ManageDivisionsEditLayer::onRetrieveStat));
            return;
        case ServerLib::kSessionRefusedReturnCode: replies_.show(sent->returnCode); return;
        case 1: PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sent); break;
        default:
            // The update itself was accepted; only the reload failed.
            logf(LogLevel::Warn, kTag, "Account reload after a saved division answered %d\n", sent->returnCode);
            break;
    }
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    call(okTarget_, okCallback_);
}

// The unused engine::Ref* gives this method the signature of a callback.
void ManageDivisionsEditLayer::removeBusyLayerFromRunningScene(engine::Ref*) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void ManageDivisionsEditLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }
