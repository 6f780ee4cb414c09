/*
 * Shows the brigades for a contract as plates below a title and reports the chosen one.
 * refreshContents rebuilds everything from the player's profile, at init and whenever the stat
 * notification arrives, and clears the selection. brigades_ and plates_ run in parallel, so one
 * index serves both: tapAt finds the plate under the finger, stores its index and calls the
 * parent, which can then ask for the id. Touches go through the scroller, which decides whether a
 * release counts as a tap.
 */
#include "campaign/ContractBrigadeSelectLayer.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "profile/BrigadeData.h"
#include "profile/Contract.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kStatEnd = "RetrieveStatEnd";
const engine::Color4B kDim{100, 100, 100, 255};
constexpr engine::Color3B kLit{255, 255, 255};
constexpr engine::Color3B kTitleColour{0, 255, 255};

}  // namespace

ContractBrigadeSelectLayer::ContractBrigadeSelectLayer()
    : scroller_(this, engine::schedule_selector(&ContractBrigadeSelectLayer::updateScrollingButtons)) {}

ContractBrigadeSelectLayer* ContractBrigadeSelectLayer::create(const engine::Size& size, const Contract& contract) {
    return createWith(new ContractBrigadeSelectLayer(),
                      [&](ContractBrigadeSelectLayer* layer) { return layer->initWithClippingSize(size, contract); });
}

ContractBrigadeSelectLayer::~ContractBrigadeSelectLayer() {
    // The centre does not retain its observers: left registered, the picker would be called after
    // its end.
    engine::NotificationCenter::getInstance()->removeObserver(this, kStatEnd);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool ContractBrigadeSelectLayer::initWithClippingSize(const engine::Size& size, const Contract& contract) {
    if (!ClippingLayer::initWithClippingSize(size)) return false;
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    // The type and the bounds come before refreshContents, which picks the list by type and hands
    // its items to the scroller.
    contractType_ = contract.contractType;
    scroller_.setBounds(size.height - kTopMargin * ui_, 5 * ui_);
    refreshContents();
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&ContractBrigadeSelectLayer::OnRetrieveStatEnd), kStatEnd, nullptr);
    setTouchEnabled(true);
    return true;
}

void ContractBrigadeSelectLayer::OnRetrieveStatEnd(engine::Ref*) { refreshContents(); }

void ContractBrigadeSelectLayer::refreshContents() {
    const float s = ui_;
    const engine::Size size = getContentSize();
    const float top = size.height - kTopMargin * s;
    const std::vector<engine::Node*>& items = scroller_.items();
    // The title is the first item, so its height tells how far the list was scrolled; it is read
    // before the old items go and reapplied below.
    const float keptY = items.empty() ? top : items.front()->getPositionY();
    for (engine::Node* item : items) item->removeFromParentAndCleanup(true);
    scroller_.clearItems();
    scroller_.stopGlide();
    plates_.clear();
    title_ = nullptr;
    selectedIndex_ = -1;
    // Reported while brigades_ still holds the old entries; with the index at -1 both id getters
    // already answer -1.
    callSelect();

    PlayerProfile& profile = PlayerStatLayer::sharedLayer()->profile();
    brigades_.clear();
    if (contractType_ == kTrainingGrounds) {
        // Every template; an owned one as the player's first brigade of it.
        for (const BrigadeData& data : BrigadeData::getBrigadeDataArray()) {
            Brigade entry;
            entry.brigadeTypeId = data.id;
            entry.name = data.name;
            const auto owned = std::find_if(profile.brigades.begin(), profile.brigades.end(),
                                            [&](const Brigade& b) { return b.brigadeTypeId == data.id; });
            if (owned != profile.brigades.end()) {
                entry = *owned;
                // Clears the cooldown in this copy alone; the profile's brigade keeps its own.
                entry.cooldown = 0;
            }
            brigades_.push_back(entry);
        }
        std::sort(brigades_.begin(), brigades_.end(), &Brigade::compareByName);
    } else {
        // Also a copy, so the update and the sort leave the profile's brigades and their order as
        // they were.
        brigades_ = profile.brigades;
        for (Brigade& brigade : brigades_) Brigade::updateUsableForContractSortType(brigade);
        std::sort(brigades_.begin(), brigades_.end(), &Brigade::compareUsableForContract);
    }

    engine::Point point{size.width / 2, top};
    std::vector<engine::Node*> list;
    list.reserve(kItemCapacity);
    // The title leads the list and scrolls with it.
    title_ = engine::LabelTTF::create(Localization()("Contracts", "SelectBrigade", nullptr), kFont, 16 * s,
                                      {size.width - 10 * s, 0}, engine::kTextAlignmentLeft);
    title_->setColor(kTitleColour);
    title_->setTag(0);
    title_->setAnchorPoint({0, 1});
    title_->setPosition(point);
    addChild(title_);
    list.push_back(title_);
    point.y -= title_->getContentSize().height + 10 * s;

    for (const Brigade& brigade : brigades_) {
        engine::Sprite* plate =
            KVGlobals::addBrigadeTemplateToLayer(this, point, 15, &brigade, true, false, true, false, kDim);
        plate->setAnchorPoint({0.5f, 1});
        plates_.push_back(plate);
        list.push_back(plate);
        point.y -= 10 * s;
    }
    // New items are laid out as if unscrolled, then all move by one offset. In a picker 400 high
    // at scale 1 the title starts at 400 - 65 = 335; if it stood at 395 before, everything rises
    // by 60.
    const float delta = keptY - list.front()->getPositionY();
    for (engine::Node* item : list) item->setPositionY(item->getPositionY() + delta);
    scroller_.setItems(list);
}

void ContractBrigadeSelectLayer::setSelectBrigadeCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    selectTarget_ = target;
    selectSelector_ = selector;
}

int ContractBrigadeSelectLayer::getSelectedBrigadeProgressID() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(brigades_.size())) return -1;
    return brigades_[static_cast<std::size_t>(selectedIndex_)].progressId;
}

// Also names a template the player does not own, as those entries get their type id from the
// template data.
int ContractBrigadeSelectLayer::getSelectedBrigadeCodexID() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(brigades_.size())) return -1;
    return brigades_[static_cast<std::size_t>(selectedIndex_)].brigadeTypeId;
}

void ContractBrigadeSelectLayer::callSelect() {
    // Silent until a parent has set the callback, as during init.
    if (selectTarget_ && selectSelector_) (selectTarget_->*selectSelector_)(this);
}

// --- touches ---

void ContractBrigadeSelectLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool ContractBrigadeSelectLayer::takesTouches() const { return isVisible() && getParent(); }

bool ContractBrigadeSelectLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!takesTouches() || !PressTracker::holds(this, touch)) return false;
    scroller_.touchBegan();
    return true;
}

void ContractBrigadeSelectLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    // Moves outside the picker are dropped, so a drag rests at the edge until the finger comes
    // back.
    if (takesTouches() && PressTracker::holds(this, touch)) scroller_.touchMoved(touch);
}

void ContractBrigadeSelectLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!takesTouches()) return;
    // The parent may swap the picker out from the select callback.
    engine::RefPtr<ContractBrigadeSelectLayer> keep(this);
    // touchEnded runs only for a release inside the picker; outside, the cancel below ends the
    // press without a selection.
    if (PressTracker::holds(this, touch) && scroller_.touchEnded()) tapAt(convertTouchToNodeSpace(touch));
    scroller_.touchCancelled();
}

void ContractBrigadeSelectLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    if (takesTouches()) scroller_.touchCancelled();
}

void ContractBrigadeSelectLayer::updateScrollingButtons(float) { scroller_.tick(); }

void ContractBrigadeSelectLayer::tapAt(const engine::Point& point) {
    for (std::size_t i = 0; i < plates_.size(); ++i) {
        if (!plates_[i]->boundingBox().containsPoint(point)) continue;
        // A cooling brigade uses up the tap and the earlier selection stays.
        if (brigades_[i].isOnCooldown()) return;
        // The old plate is dimmed before the new one is lit, so a second tap on the same plate
        // leaves it lit, and reports it again.
        if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(plates_.size()))
            plates_[static_cast<std::size_t>(selectedIndex_)]->setColor(kDim.rgb());
        plates_[i]->setColor(kLit);
        selectedIndex_ = static_cast<int>(i);
        callSelect();
        // The callback may have rebuilt plates_ through refreshContents, so the loop must not go
        // on.
        return;
    }
}
