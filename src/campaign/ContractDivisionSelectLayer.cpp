/*
 * Shows the profile's divisions as a title and a column of plates, and turns touches into
 * scrolling, a selection or an edit request. refreshContents builds the list, and divisions_,
 * plates_ and the indices in editButtons_ and selectedIndex_ all follow the one sorted order it
 * sets up, so they have to be renewed together. A touch first passes through presses_, which
 * shares scroller_ with the list, and tap then decides what was hit. Both callbacks receive the
 * layer itself, so its state is updated before they run and the parent reads the result through
 * the getters.
 */
#include "campaign/ContractDivisionSelectLayer.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "profile/Contract.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kStatEnd = "RetrieveStatEnd";
constexpr const char* kEditImage = "managearmy_editDivision_btn.png";
constexpr const char* kEditPressedImage = "managearmy_editDivision_btn_selected.png";
const engine::Color4B kDim{100, 100, 100, 255};
constexpr engine::Color3B kLit{255, 255, 255};
constexpr engine::Color3B kTitleColour{0, 255, 255};

// Sets the rectangle along with the texture, because a sprite keeps its old rectangle when only
// the texture changes. A node that is no sprite, or an image that does not load, leaves the look
// as it was.
void setLook(engine::Node* node, const char* file) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    if (!sprite || !texture) return;
    sprite->setTexture(texture);
    sprite->setTextureRect({{0, 0}, texture->getContentSize()});
}

}  // namespace

// presses_ takes scroller_ in its constructor, so scroller_ has to stay declared before it in the
// class.
ContractDivisionSelectLayer::ContractDivisionSelectLayer()
    : scroller_(this, engine::schedule_selector(&ContractDivisionSelectLayer::updateScrollingButtons)),
      presses_(scroller_,
               [](engine::Node* button, bool pressed) { setLook(button, pressed ? kEditPressedImage : kEditImage); }) {}

ContractDivisionSelectLayer* ContractDivisionSelectLayer::create(const engine::Size& size, const Contract& contract) {
    return createWith(new ContractDivisionSelectLayer(),
                      [&](ContractDivisionSelectLayer* layer) { return layer->initWithClippingSize(size, contract); });
}

// The scroller drops its list before the children go, so it is not left with pointers to removed
// nodes. Unused textures are purged last, once the plates no longer hold theirs. rowButtons_ is
// still null when the base init failed.
ContractDivisionSelectLayer::~ContractDivisionSelectLayer() {
    engine::NotificationCenter::getInstance()->removeObserver(this, kStatEnd);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    if (rowButtons_) rowButtons_->release();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool ContractDivisionSelectLayer::initWithClippingSize(const engine::Size& size, const Contract&) {
    if (!ClippingLayer::initWithClippingSize(size)) return false;
    // refreshContents reads ui_ and rowButtons_, so both have to be set before it runs.
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    rowButtons_ = engine::Array::create();
    // The layer holds its own reference to the array until the destructor releases it.
    rowButtons_->retain();
    scroller_.setBounds(size.height, 5 * ui_);
    refreshContents();
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&ContractDivisionSelectLayer::OnRetrieveStatEnd), kStatEnd, nullptr);
    setTouchEnabled(true);
    return true;
}

void ContractDivisionSelectLayer::OnRetrieveStatEnd(engine::Ref*) { refreshContents(); }

void ContractDivisionSelectLayer::refreshContents() {
    const float s = ui_;
    const engine::Size size = getContentSize();
    const std::vector<engine::Node*>& items = scroller_.items();
    // Remembers how far the list is scrolled, which has to happen before the old nodes are
    // removed. The first build has no items and starts at the top edge.
    const float keptY = items.empty() ? size.height : items.front()->getPositionY();
    // items refers to the scroller's own list, so the nodes are removed before clearItems empties
    // it.
    for (engine::Node* item : items) item->removeFromParentAndCleanup(true);
    scroller_.clearItems();
    scroller_.stopGlide();
    plates_.clear();
    presses_.forget();
    editButtons_.clear();
    rowButtons_->removeAllObjects();
    title_ = nullptr;
    selectedIndex_ = -1;
    // Reports the lost selection: getSelectedDivisionProgressID now gives -1, and
    // ContractPickerFlow::OnDivisionSelected turns the accept button off. During init no callback
    // is set yet, so nothing is called.
    if (selectTarget_ && selectSelector_) (selectTarget_->*selectSelector_)(this);

    divisions_ = PlayerStatLayer::sharedLayer()->profile().divisions;
    // Sorting comes before the plates are made, because each plate and edit button refers to its
    // division by position in this list.
    std::sort(divisions_.begin(), divisions_.end(), &Division::compareUsableForContract);

    engine::Point point{0, size.height};
    std::vector<engine::Node*> list;
    list.reserve(kItemCapacity);
    // The title leads the list and scrolls with it.
    title_ = engine::LabelTTF::create(Localization()("Contracts", "SelectDivision", nullptr), kFont, 16 * s,
                                      {size.width - 10 * s, 0}, engine::kTextAlignmentLeft);
    title_->setColor(kTitleColour);
    title_->setTag(0);
    title_->setAnchorPoint({0, 1});
    title_->setPosition(point);
    addChild(title_);
    list.push_back(title_);
    point.y -= title_->getContentSize().height + 10 * s;

    for (std::size_t i = 0; i < divisions_.size(); ++i) {
        engine::Node* edit = nullptr;
        engine::Sprite* plate = KVGlobals::addDivisionTemplateToLayer(this, point, 15, &divisions_[i], true, true, true,
                                                                      false, true, kDim, rowButtons_, &edit);
        plates_.push_back(plate);
        list.push_back(plate);
        // A row without an edit button leaves edit null and gets no entry, so editButtons_ can be
        // shorter than plates_ and carries the division's index itself.
        if (edit) editButtons_.push_back({edit, static_cast<int>(i)});
    }
    // Puts the new list where the old one stood. With a height of 300 and a list scrolled up by
    // 40, keptY is 340 and the new title starts at 300, so every item moves up by 40.
    const float delta = keptY - list.front()->getPositionY();
    for (engine::Node* item : list) item->setPositionY(item->getPositionY() + delta);
    scroller_.setItems(list);
}

void ContractDivisionSelectLayer::setSelectDivisionCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    selectTarget_ = target;
    selectSelector_ = selector;
}

void ContractDivisionSelectLayer::setEditDivisionTappedCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    editTarget_ = target;
    editSelector_ = selector;
}

int ContractDivisionSelectLayer::getSelectedDivisionProgressID() const {
    // The lower bound covers the state without a selection, the upper one an index beyond the
    // list.
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(divisions_.size())) return -1;
    return divisions_[static_cast<std::size_t>(selectedIndex_)].id;
}

engine::Node* ContractDivisionSelectLayer::editButtonOf(int index) const {
    for (const EditButton& edit : editButtons_)
        if (edit.division == index) return edit.button;
    return nullptr;
}

// --- touches ---

void ContractDivisionSelectLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool ContractDivisionSelectLayer::takesTouches() const { return isVisible() && getParent(); }

bool ContractDivisionSelectLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!takesTouches() || !PressTracker::holds(this, touch)) return false;
    // The touch is claimed even when touchBegan declines it; only the highlight is left out then.
    if (presses_.touchBegan()) highlightButton(getTappedButton(touch));
    return true;
}

void ContractDivisionSelectLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!takesTouches() || !PressTracker::holds(this, touch)) return;
    presses_.touchMoved(touch);
}

void ContractDivisionSelectLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!takesTouches()) return;
    // The parent may swap the picker out from a callback.
    engine::RefPtr<ContractDivisionSelectLayer> keep(this);
    // A finger lifted outside the picker taps nothing. touchCancelled follows in either case and
    // ends the press, which is why the layer has to outlive the callback made in tap.
    if (PressTracker::holds(this, touch) && presses_.touchEnded()) tap(touch);
    presses_.touchCancelled();
}

void ContractDivisionSelectLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    if (!takesTouches()) return;
    presses_.touchCancelled();
}

void ContractDivisionSelectLayer::updateScrollingButtons(float) { scroller_.tick(); }

engine::Node* ContractDivisionSelectLayer::getTappedButton(engine::Touch* touch) const {
    for (const EditButton& edit : editButtons_)
        if (PressTracker::holds(edit.button, touch)) return edit.button;
    return nullptr;
}

void ContractDivisionSelectLayer::highlightButton(engine::Node* button) {
    if (!button || button->getTag() != kEditButtonTag) return;
    presses_.press(button);
}

void ContractDivisionSelectLayer::unhighlightAllButtons() { presses_.releaseAll(); }

void ContractDivisionSelectLayer::tap(engine::Touch* touch) {
    // Edit buttons are tested before the plates, so a hit on one asks for the editor and leaves
    // the selection alone.
    for (const EditButton& edit : editButtons_) {
        if (!PressTracker::holds(edit.button, touch)) continue;
        // The id is stored before the callback, since the parent reads it from there to open the
        // editor. The loop ends right after the call because a callback may rebuild editButtons_.
        tappedEditId_ = divisions_[static_cast<std::size_t>(edit.division)].id;
        if (editTarget_ && editSelector_) (editTarget_->*editSelector_)(this);
        return;
    }
    const engine::Point point = convertTouchToNodeSpace(touch);
    for (std::size_t i = 0; i < plates_.size(); ++i) {
        if (!plates_[i]->boundingBox().containsPoint(point)) continue;
        // A tap on a division that may not take a contract is used up and the earlier selection
        // stays.
        if (!divisions_[i].usableForContract()) return;
        // The old plate is dimmed before the new one is lit, so tapping the selected plate again
        // still ends with it lit.
        if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(plates_.size()))
            plates_[static_cast<std::size_t>(selectedIndex_)]->setColor(kDim.rgb());
        plates_[i]->setColor(kLit);
        selectedIndex_ = static_cast<int>(i);
        if (selectTarget_ && selectSelector_) (selectTarget_->*selectSelector_)(this);
        return;
    }
}
