/*
 * Declares the layer that shows one brigade, built from a type id and a progress id and used
 * either directly or as the only child of a scene. The formation is described by two parallel
 * tables of 25 positions, collapsed and expanded, which share one slot numbering with the unit map
 * and the banner slots. Nodes are remembered as raw pointers beside the node tree, so the tree
 * must keep them alive for as long as the panel uses them. Menu taps, countdown ticks and replies
 * to sent operations enter through separate callbacks, and the getters expose the resulting state
 * for reading.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <map>
#include <vector>

#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
// The header only names pointers to these types, so declarations are enough here. A source file
// that calls through one of the getters must include the full type itself, also to convert a
// Sprite or MenuItem pointer to a Node pointer.
class LabelTTF;
class LayerColor;
class LayerGradient;
class MenuItem;
class MenuItemSprite;
class Scene;
class Sprite;
}  // namespace engine
class BrigadeData;
class ClippingLayer;
class MenuWithPriority;
class UnitData;

// The full-window panel of one brigade type: its name and commander, the
// formation of up to 25 units with the ribbons of its lines, which expands
// large in the middle of the window, its description, and for an owned
// brigade the medals, rank and experience and the cooldown with the offer to
// replenish it for silver.
class BrigadeSummary : public engine::Layer {
public:
    // Only 21 below the largest 32-bit int (2147483647), so adding more than 21 to it to place
    // something above the panel would overflow.
    static constexpr int kZOrder = 2147483626;
    // In cocos2d-style dispatch a lower number gets the touch earlier. The order is therefore
    // bubble (-16000), menus (-15001), panel (-15000), backdrop (-14999). The gap between menus
    // and panel is a single step, so keep the menu value the lower one or the panel can take a
    // touch before its own buttons.
    static constexpr int kTouchPriority = -15000;
    static constexpr int kMenuPriority = -15001;
    static constexpr int kBubblePriority = -16000;
    static constexpr int kBackdropPriority = -14999;
    static constexpr float kAnimationTime = 0.5f;
    // In seconds. A tick at this interval comes about twenty times within each whole second, so
    // successive ticks mostly see the same remaining count.
    static constexpr float kCooldownInterval = 0.05f;
    static constexpr float kCodexFadeSeconds = 0.6f;

    static constexpr int kCloseButtonTag = 19485;
    static constexpr int kCharacterFrameTag = 48145;
    static constexpr int kFormationFrameTag = 87134;
    static constexpr int kRewardsFrameTag = 50140;
    static constexpr int kReplenishMenuTag = 19474;
    static constexpr int kReplenishButtonTag = 19481;
    static constexpr int kCurrencyIconTag = 18435;
    static constexpr int kCostLabelTag = 18436;
    static constexpr int kCountdownLabelTag = 29584;
    static constexpr int kMedalNameTag = 87295;
    // First of a range: with the slot added, slots 0 to 24 take up 21873 to 21897. No other tag
    // here falls in that range, and a new one should stay out of it as well.
    static constexpr int kThumbnailTagBase = 21873;
    static constexpr int kShadowTag = 39867;
    static constexpr int kRibbonTag = 12412;
    // Among siblings the higher z-order draws on top, so units at 150 cover the grid at 100, with
    // 101 to 149 free for things between them.
    static constexpr int kGridZOrder = 100;
    static constexpr int kUnitZOrder = 150;

    // Observers have to match this text exactly, so refer to the constant and do not retype the
    // string.
    static constexpr const char* kClosedNotification = "BrigadeSummaryClosed";

    // A formation tile ("Grid.png" of the grid sheet).
    static engine::Sprite* createGridTile();

    // Null for a type without a catalog record.
    static BrigadeSummary* createWithBrigadeID(int brigadeTypeId, int brigadeProgressId);
    // A new scene with the panel as its only child; null when there is no panel.
    static engine::Scene* sceneWithBrigadeID(int brigadeTypeId, int brigadeProgressId);
    ~BrigadeSummary() override;
    // The constructor is private and cannot report failure, so the step that can fail is separate
    // and returns a bool.
    bool initWithBrigadeID(int brigadeTypeId, int brigadeProgressId);

    int getBrigadeTypeID() const { return typeId_; }
    int getBrigadeProgressID() const { return progressId_; }

    // Slot positions in the unit node's space (or the node's), slot y x 5 + x.
    engine::Point getCollapsedTilePosAt(float x, float y) const;
    // Takes the column first and then the row: (3, 2) is slot 2 x 5 + 3 = 13, while the swapped
    // (2, 3) would be slot 17.
    engine::Point getExpandedTilePosAt(float x, float y) const;
    engine::Point getCollapsedTilePosAt(float x, float y, engine::Node* node) const;
    // The result is a point in the given node's space, so use it only for positions within that
    // node.
    engine::Point getExpandedTilePosAt(float x, float y, engine::Node* node) const;
    // The slot form of the lookup: slot 13 splits into row 13 / 5 = 2 and column 13 % 5 = 3, the
    // same tile as (3, 2). Valid slots are 0 to 24.
    engine::Point getCollapsedTilePosWithTag(int slot) const;
    engine::Point getExpandedTilePosWithTag(int slot) const;
    engine::Point getCollapsedTilePosWithTag(int slot, engine::Node* node) const;
    engine::Point getExpandedTilePosWithTag(int slot, engine::Node* node) const;

    // Lowers the point by `before`, puts the node's top-left there, adds it to
    // what scrolls and lowers the point past it and `after`.
    void AddNodeToScroll(engine::Node* node, engine::Point& point, float before, float after);

    // --- the formation and the pages ---
    void declineTapped(engine::Ref* sender);
    void toggleMenuState(engine::Ref* sender);
    void expandBrigade(engine::Ref* sender);
    void jumpToCommanderCodex(engine::Ref* sender);
    void jumpToBrigadeCodex(engine::Ref* sender);
    void unitCodexTapped(engine::Ref* sender);
    void attachmentCodexTapped(engine::Ref* sender);
    void showExpandedUnits();
    void endShowExpandedUnits();
    void hideExpandedUnits();
    void collapseBrigade();
    void endCollapseBrigade();

    // --- the progress area ---
    void refreshMedalsCooldownArea();
    // The countdown and cost texts; the remaining whole seconds, 0 when
    // nothing counts down.
    int updateCooldownTexts();
    // Differs by one letter from updateCooldownTexts. This one has the float parameter and void
    // result of a scheduler callback, the other returns the remaining seconds to a direct caller.
    void updateCooldownText(float dt);
    // ceil(1.5 x s^0.62) in single precision; 0 for no time.
    static int convertCooldownToSilverCost(int seconds);
    void replenishBtnTapped(engine::Ref* sender);
    void replenishConfirmed(engine::Ref* sender);
    void replenishConfirmed2(engine::Ref* sender);
    void respecTapped(engine::Ref* sender);
    void respecTappedConfirmed(engine::Ref* sender);
    void promoteTapped(engine::Ref* sender);
    void openSilverStoreTapped(engine::Ref* sender);
    void openLodestoneStoreTapped(engine::Ref* sender);
    void openSilverStorePopup(int unused);
    void openLodestoneStorePopup(int unused);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);
    void refreshData(engine::Ref* sender);
    void OnRemoveCooldownBrigade(engine::Ref* sentOperation);
    void OnRespecBrigade(engine::Ref* sentOperation);
    void OnRetrieveStat(engine::Ref* sentOperation);

    // --- touches ---
    void registerWithTouchDispatcher() override;
    // By the targeted touch convention, returning true claims the touch, and the moved, ended and
    // cancelled calls follow only for a claimed touch.
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    // A claimed touch finishes with either ended or cancelled, not both, so state set when it
    // began has to be released on both paths.
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void UpdateScrollingButtons(float dt);

    // --- for screens and tests that look in ---
    int getPage() const { return page_; }
    bool isExpanded() const { return expanded_; }
    bool isAnimating() const { return animating_; }
    engine::LayerGradient* getPlate() const { return plate_; }
    engine::Node* getGridNode() const { return gridNode_; }
    engine::Node* getUnitNode() const { return unitNode_; }
    engine::LayerColor* getDimLayer() const { return dim_; }
    engine::Sprite* getBaseSprite() const { return base_; }
    engine::Sprite* getBottomPlate() const { return bottomPlate_; }
    engine::LabelTTF* getTapHint() const { return tapHint_; }
    MenuWithPriority* getCloseMenu() const { return closeMenu_; }
    MenuWithPriority* getArrowsMenu() const { return arrowsMenu_; }
    MenuWithPriority* getExpandMenu() const { return expandMenu_; }
    MenuWithPriority* getInfoMenu() const { return infoMenu_; }
    MenuWithPriority* getReplenishMenu() const { return replenishMenu_; }
    MenuWithPriority* getPromoteMenu() const { return promoteMenu_; }
    MenuWithPriority* getRespecMenu() const { return respecMenu_; }
    engine::MenuItem* getCloseButton() const { return closeButton_; }
    engine::MenuItem* getExpandButton() const { return expandButton_; }
    engine::MenuItem* getUnitInfoButton() const { return unitInfoButton_; }
    engine::MenuItem* getAttachmentInfoButton() const { return attachmentInfoButton_; }
    engine::LabelTTF* getUnitNameLabel() const { return unitName_; }
    engine::LabelTTF* getAttachmentNameLabel() const { return attachmentName_; }
    engine::LabelTTF* getPromoteLabel() const { return promoteLabel_; }
    ClippingLayer* getDescriptionClip() const { return descriptionClip_; }
    ClippingLayer* getSideDescriptionClip() const { return sideClip_; }
    // A reference to the panel's own list, not a copy: it dies with the panel and changes when the
    // panel changes the list.
    const std::vector<engine::Sprite*>& getBannerIcons() const { return bannerIcons_; }
    const std::vector<engine::Sprite*>& getMedalSprites() const { return medals_; }
    const std::vector<engine::Node*>& getRibbons() const { return ribbons_; }
    // The slot of each banner icon, in the order of getBannerIcons().
    const std::vector<int>& getBannerSlots() const { return bannerSlots_; }
    bool isSwarmSlot(int slot) const;
    engine::Point getLiftOffset() const { return lift_; }
    // Returns the stored count without working it out again, so it is as old as the last update.
    int getLastRemainingSeconds() const { return lastRemaining_; }
    int getRespecShortfall() const { return respecShortfall_; }
    int getReplenishShortfall() const { return replenishShortfall_; }
    const ListScroller& getScroller() const { return scroller_; }

private:
    BrigadeSummary();

    void setCloseEnabled(bool enabled);
    void setProgressMenusEnabled(bool enabled);
    void pulsePromoteLabel();
    // Takes Node pointers, and a vector of Sprite pointers does not convert to that. Lists such as
    // bannerIcons_ or medals_ must first be copied into a Node list.
    void pageFade(const std::vector<engine::Node*>& nodes, float time, bool in);
    void stopCooldownTick();
    engine::Node* threeLinePrompt(int cost) const;
    engine::Node* linePrompt(const std::string& line, const std::string& rowFormat, int value,
                             engine::Node* icon) const;
    void showBuySilverPrompt(int shortfall, bool noRemovesBusy);
    void showBuyLodestonesPrompt(int shortfall);
    bool inTouchArea(engine::Touch* touch) const;
    void applyScrollBounds();
    engine::Sprite* thumbnailOf(int slot) const;
    float plateWidth() const;
    float plateHeight() const;

    int typeId_ = 0;
    int progressId_ = 0;
    // Points to const data, so the panel can read the record but not alter it through here. Null
    // until set.
    const BrigadeData* data_ = nullptr;
    float s_ = 1;
    engine::Size win_;
    int page_ = 0;
    bool expanded_ = false;
    // Kept apart from expanded_, which alone does not tell whether the formation has come to rest.
    bool animating_ = false;
    float d_ = kAnimationTime;

    engine::LayerGradient* plate_ = nullptr;
    engine::LayerColor* dim_ = nullptr;
    engine::Node* gridNode_ = nullptr;
    engine::Node* unitNode_ = nullptr;
    engine::Point collapsedCentre_;
    engine::Point expandedCentre_;
    // Indexed by slot, like expandedPos_ below: five rows of five. Operator [] on std::array does
    // no range check, so the slot must be checked before it gets here.
    std::array<engine::Point, 25> collapsed_{};
    std::array<engine::Point, 25> expandedPos_{};
    engine::Point lift_;
    float tw_ = 0;
    float th_ = 0;
    // Look slots up with find: operator [] would insert a null unit for a slot that has none.
    std::map<int, const UnitData*> unitsBySlot_;

    std::vector<engine::Node*> firstPage_;      // not retained: children of the panel's tree
    std::vector<engine::Node*> progressNodes_;  // the same
    // The vectors from here on hold plain pointers too, so removing a node from the tree means
    // dropping it from its list as well.
    std::vector<engine::Node*> descriptionNodes_;
    std::vector<engine::Sprite*> bannerIcons_;
    // Runs parallel to bannerIcons_: entry i is the slot of icon i, so add to, reorder or clear
    // both together.
    std::vector<int> bannerSlots_;
    std::vector<engine::Sprite*> medals_;
    std::vector<engine::Node*> ribbons_;
    // Keyed by the node's address, with opacity in the range 0 to 255. An entry means something
    // only while that node lives, since a later node may get the same address.
    std::map<engine::Node*, std::uint8_t> pageOpacity_;

    // The menus and buttons start as null, and so do their getters' results until the panel has
    // been built.
    MenuWithPriority* closeMenu_ = nullptr;
    engine::MenuItem* closeButton_ = nullptr;
    MenuWithPriority* arrowsMenu_ = nullptr;
    MenuWithPriority* commanderMenu_ = nullptr;
    MenuWithPriority* expandMenu_ = nullptr;
    engine::MenuItem* expandButton_ = nullptr;
    MenuWithPriority* infoMenu_ = nullptr;
    MenuWithPriority* replenishMenu_ = nullptr;
    MenuWithPriority* promoteMenu_ = nullptr;
    MenuWithPriority* respecMenu_ = nullptr;
    engine::LabelTTF* promoteLabel_ = nullptr;
    ClippingLayer* descriptionClip_ = nullptr;
    ClippingLayer* sideClip_ = nullptr;

    engine::Sprite* base_ = nullptr;
    engine::Point baseRest_;
    engine::Sprite* bottomPlate_ = nullptr;
    engine::LabelTTF* tapHint_ = nullptr;
    engine::MenuItem* unitInfoButton_ = nullptr;
    engine::LabelTTF* unitName_ = nullptr;
    engine::MenuItem* attachmentInfoButton_ = nullptr;
    engine::LabelTTF* attachmentName_ = nullptr;

    ListScroller scroller_;
    bool scrollTouch_ = false;
    // The starting 0 is also the value for nothing counting down, so it does not show whether the
    // countdown has been worked out yet.
    int lastRemaining_ = 0;
    // Respec and replenish each keep their own shortfall, so one does not overwrite the other.
    int respecShortfall_ = 0;
    int replenishShortfall_ = 0;
    // Receives this while the panel is still being constructed. Being declared last, it is
    // initialised after the members above it, an order that moving the declaration would change.
    // Both selectors name methods that take a single Ref pointer, and changing those signatures
    // breaks the binding.
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&BrigadeSummary::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&BrigadeSummary::returnToLoginScene)};
};
