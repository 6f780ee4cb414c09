/*
 * Declares a screen layer that combines a filtered, scrolling list with purchases completed over
 * several callbacks. The touch methods work with one shared scroller and one press tracker, and
 * the selected tab indexes a small array of scroll positions. A purchase is split between a buy
 * method, a confirm callback and a reply handler, so what they share has to live in members of the
 * layer. The row vectors run in parallel, so rows and the data behind them must be rebuilt
 * together.
 */
#pragma once

#include <array>
#include <vector>

#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"
#include "profile/Brigade.h"

namespace engine {
class LabelTTF;
class LayerColor;
class Sprite;
}  // namespace engine
namespace RT {
class Hashtable;
}
class ClippingLayer;
class Tab;

// The hire screen: brigades for lodestones and advisors for silver, in two
// columns of plates under six tabs (all, the four nations, advisors). A Hire
// button asks first and sends the purchase; a shortfall offers the popup
// store. A brigade plate opens that brigade's panel.
class RecruitBrigadeLayer : public engine::Layer {
public:
    // Values 0 to 5 double as indexes into saved_. 2 and 3 are valid filters without names, which
    // is why tabs are passed as int. kNone is 6, one past the last slot, so it must not be used as
    // an index.
    enum RBLFilter { kAll = 0, kNation1 = 1, kNation4 = 4, kAdvisors = 5, kNone = 6 };
    static constexpr int kTouchPriority = -40;
    // One lower than kTouchPriority, because the dispatcher serves smaller numbers first: tabs at
    // -41 see a touch before the layer at -40.
    static constexpr int kTabPriority = -41;
    static constexpr int kHireButtonTag = 91425;
    static constexpr int kPlateStatusTag = 207;
    static constexpr int kPlateOverlayTag = 211;
    // A marker rather than a position. -10000 is exactly representable as a float, so comparing
    // with == is reliable.
    static constexpr float kUnsetScroll = -10000;
    // The largest 32-bit int, so no sibling can be ordered above it; adding to it would overflow.
    static constexpr int kStoreZOrder = 2147483647;

    static RecruitBrigadeLayer* create();
    ~RecruitBrigadeLayer() override;
    bool init() override;

    void selectTab(int filter, float duration, bool force);
    void tabTapped(engine::Ref* sender);
    void helpTapped(engine::Ref* sender);
    void OnRetrieveStatEnd(engine::Ref* object);
    void buyBrigade(const BrigadeRecruitable& brigade);
    void buyAdvisor(int advisorId);
    // Receives only the sender, not the brigade, so the choice has to be kept in a member while
    // the question is open.
    void buyBrigadeConfirmTapped(engine::Ref* sender);
    void buyAdvisorConfirmTapped(engine::Ref* sender);
    void OnPurchaseBrigadeShop(engine::Ref* sentOperation);
    void OnAdvisorPurchase(engine::Ref* sentOperation);
    void OnConvertCurrency(engine::Ref* sentOperation);
    void OnRecruitBrigadeShop(engine::Ref* sentOperation);
    void OnRetrieveStat(engine::Ref* sentOperation);
    void refreshData(engine::Ref* sender);
    void openSilverStoreTapped(engine::Ref* sender);
    void openSilverStorePopup(int unused);
    void openLodestoneStoreTapped(engine::Ref* sender);
    void openLodestoneStorePopup(int unused);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);

    engine::Node* getTappedButton(engine::Touch* touch) const;
    void highlightButton(engine::Node* button);
    void unhighlightAllButtons();
    void updateScrollingButtons(float dt);

    void registerWithTouchDispatcher() override;
    // Returning true claims the touch; only then do the moved, ended or cancelled calls follow for
    // it.
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    int getCurrentTab() const { return currentTab_; }
    // These getters return references to the live members, so a caller must not keep one beyond
    // the layer's life, nor hold iterators across a rebuild.
    const std::vector<Tab*>& getTabs() const { return tabs_; }
    const std::vector<engine::Node*>& getListNodes() const { return scroller_.items(); }
    const std::vector<engine::Node*>& getBrigadeRows() const { return brigadeRows_; }
    const std::vector<engine::Node*>& getBrigadeHireButtons() const { return brigadeHire_; }
    const std::vector<engine::Node*>& getAdvisorRows() const { return advisorRows_; }
    const std::vector<engine::Node*>& getAdvisorPlates() const { return advisorPlates_; }
    const std::vector<engine::Node*>& getAdvisorHireButtons() const { return advisorHire_; }
    const std::vector<int>& getHiredAdvisors() const { return hired_; }
    const std::vector<BrigadeRecruitable>& getOfferedBrigades() const { return offered_; }
    // Unchecked index: tab must be 0 to 5. Passing getCurrentTab() is valid only once a tab has
    // been selected.
    float getSavedScroll(int tab) const { return saved_[tab]; }
    engine::LabelTTF* getSilverLabel() const { return silverLabel_; }
    engine::LabelTTF* getLodestoneLabel() const { return lodestoneLabel_; }
    int getAmount() const { return amount_; }
    int getPendingStatRequests() const { return pending_; }
    ClippingLayer* getListArea() const { return listArea_; }

private:
    RecruitBrigadeLayer();
    void computeHiredAdvisors();
    bool isHired(int advisorId) const;
    // Hands back two nodes: the plate as the result and its button through the out parameter.
    engine::Node* pricePlate(engine::Node* row, float y, int price, bool silver, engine::Node** button);
    engine::Node* confirmation(const std::string& name, int price, bool silver) const;
    void silverPrompt(const RT::Hashtable* parameters);
    bool inListArea(engine::Touch* touch) const;
    void showAmounts();

    float s_ = 1;
    engine::Size win_;
    int pending_ = 0;
    // Starts at a value that matches no tab, so the first selection always differs from it.
    int currentTab_ = kNone;
    std::vector<Tab*> tabs_;
    std::vector<engine::Node*> brigadeRows_, brigadeHire_;
    std::vector<engine::Node*> advisorRows_, advisorPlates_, advisorHire_;
    std::vector<BrigadeRecruitable> offered_;
    // Row i here describes brigadeRows_[i]; adding, removing or reordering one without the other
    // would make a button offer the wrong brigade.
    std::vector<BrigadeRecruitable> rowBrigades_;  // by brigade row
    std::vector<int> rowAdvisors_;                 // by advisor row
    std::vector<int> hired_;
    // Starts as six zeros, and 0 is an ordinary value distinct from kUnsetScroll.
    std::array<float, 6> saved_{};
    engine::LayerColor* header_ = nullptr;
    ClippingLayer* listArea_ = nullptr;
    engine::LabelTTF* silverLabel_ = nullptr;
    engine::LabelTTF* lodestoneLabel_ = nullptr;
    // One slot per kind of purchase, so a later choice replaces an earlier one.
    int brigadeToBuy_ = 0;
    int advisorToBuy_ = 0;
    int amount_ = 0;
    ListScroller scroller_;
    PressTracker presses_;
    bool inHeader_ = false;
    // Declared last, so the members above are already constructed when this receives the layer's
    // pointer. Both callbacks must keep the void(engine::Ref*) signature that the selector
    // requires.
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&RecruitBrigadeLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&RecruitBrigadeLayer::returnToLoginScene)};
};
