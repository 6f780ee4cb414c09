/*
 * Declares a clipping layer that holds a map node with its tiles and pins, one bubble at a time,
 * and the pickers and editor shown over them. Many of its methods take an engine::Ref* and return
 * nothing, the shape of the engine's callbacks, so a longer sequence is split over several methods
 * and its state waits in fields between them: bubbleState_ for the bubble, picker_ and
 * divisionEditor_ for what lies on top, touches_ for the fingers. Nodes are kept as raw pointers,
 * which keep nothing alive by themselves, so a field must be reset when its node leaves the tree.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "ui/ClippingLayer.h"
#include "ui/DissolveCurtain.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
// Pointers to these types need no full definition here; a caller that uses the result of a getter
// such as getAcceptButton() must include that type's own header.
class LabelTTF;
class LayerColor;
class MenuItem;
class MenuItemImage;
class Sprite;
class Touch;
}  // namespace engine
class Bubble;
class Contract;
class ManageDivisionsEditLayer;
class MenuWithPriority;
class MultiplayerSelectDivisionLayer;
class TouchCaptureLayerColor;

// The campaign map beside the sidebar: the profile's contracts as pins on a
// four-tile map that one finger pans and two zoom. A pin opens a bubble with
// the contract and, when it can be started or resumed, an accept button. The
// map starts, resumes and fights contracts, shows the panel of a contract
// resolved at once, counts down the resets, offers the reset of a completed
// campaign and runs the map tutorial of tutorial state 300.
class ContractsLayer : public ClippingLayer {
public:
    // Holds a single tab value. addPinsOfTab() takes a plain int, so the compiler does not check
    // that its argument is one of these.
    enum ContractsTabState { ContractsTabAll = 0 };
    // Values for bubbleState_, which is a plain int and starts as BubbleNone.
    enum BubbleState { BubbleNone = 0, BubbleDescription = 1, BubbleBrigadePicker = 2, BubbleDivisionPicker = 3 };

    static constexpr int kTileTag = 34351;
    static constexpr int kAcceptMenuTag = 34593;
    static constexpr int kCancelMenuTag = 34594;
    static constexpr int kAcceptItemTag = 62245;
    static constexpr int kCancelItemTag = 19485;
    // The two arrays run in parallel: each outline tag is its countdown tag plus one, as 24875 and
    // 24876, so a new countdown tag must leave the next number free.
    static constexpr int kCountdownTags[3] = {24875, 10395, 19745};
    static constexpr int kCountdownOutlineTags[3] = {24876, 10396, 19746};
    static constexpr int kResultPanelTag = 82451;
    static constexpr int kShowDivisionActionTag = 247948;
    static constexpr int kTutorialPin = 109;
    static constexpr int kTutorialOpeningPin = 113;
    // The priorities form one order, and changing a value means checking its neighbours: map -40,
    // reset menu -41, dimming -48, bubble menus -50, picker cancel -54, picker done -55, fade
    // layer -66, and the tutorial blocker far below them all.
    static constexpr int kTouchPriority = -40;
    static constexpr int kResetMenuPriority = -41;
    static constexpr int kDimmingPriority = -48;
    static constexpr int kBubbleMenuPriority = -50;
    static constexpr int kFadeLayerPriority = -66;
    static constexpr int kPickerDoneMenuPriority = -55;
    static constexpr int kPickerCancelMenuPriority = -54;
    static constexpr int kTutorialBlockerPriority = -100000;
    // These sit at the top of the int range: the square is two above the blocker, and the dissolve
    // and the store share 2147483647, the largest 32-bit value. Nothing can be placed above those
    // two by z, and adding to them would overflow.
    static constexpr int kTutorialBlockerZ = 2147483642;
    static constexpr int kTutorialSquareZ = 2147483644;
    static constexpr int kDissolveZ = 2147483647;
    static constexpr int kStoreZ = 2147483647;
    static constexpr int kResultPanelZ = 25;
    static constexpr int kDimmingZ = 15;
    static constexpr int kPickerZ = 50;
    static constexpr int kFadeLayerZ = 60;
    static constexpr int kDivisionEditorZ = 50;
    static constexpr float kPickerFadeSeconds = 0.1f;
    static constexpr float kEditorFadeSeconds = 0.3f;
    static constexpr float kMaxScale = 2.0f;
    static constexpr int kTutorialState = 300;

    static ContractsLayer* create();
    // Opens on the contract pin (-1: none; 113 in the campaign tutorial).
    static ContractsLayer* create(int pinId);
    static ContractsLayer* create(int pinId, float width, float height);
    virtual bool init(int pinId, float width, float height);
    ~ContractsLayer() override;

    // Reads the starting pin, not the pin of the bubble that is open now.
    int getPinId() const { return initialPinId_; }
    std::string describe() const override;

    // --- the map ---
    void selectTab(float unused, bool rebuildPins);
    // Goes through selectTab() with a rebuild of the pins; the first parameter there is declared
    // unused, so the 0 carries no meaning.
    void refreshContents() { selectTab(0, true); }
    void addPinsOfTab(int tab);
    void updateSkirmishText();
    void OnContractsUpdate(engine::Ref* object);

    // --- the bubble ---
    void OnPinTouch(engine::Node* node);
    void closePinBubbleTapped(engine::Ref* sender);
    void endClosePinBubbleTapped();
    void removeContractsMenuBar(float time);
    void removeItemFromParent(engine::Node* node, void* data);

    // --- refresh, reset and the tutorial ---
    void refreshData(engine::Ref* sender);
    void OnRetrieveStat(engine::Ref* sentOperation);
    void OnRetrieveContracts(engine::Ref* sentOperation);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);
    void refreshBtnPressed(engine::Ref* sender);
    void resetCampaign(engine::Ref* sender);
    void runTutorialSequence1();
    void runTutorialSequence2();
    void runTutorialSequence3();
    void showTutorialStatePopups();
    void setTutorialStateComplete(engine::Ref* sender);
    void onTutorialSetState(engine::Ref* sentOperation);

    // --- start, resume and results ---
    void acceptPinBubbleTapped(engine::Ref* sender);
    void startContractConfirmedPart2(engine::Ref* sender);
    void showDivisionLayer();
    void midTransitionShowDivisionSelectLayer();
    void endTransitionShowDivisionSelectLayer();
    void showDissolve();
    void hideDissolve();
    // The default argument allows a direct call without a sender. It is not part of the function's
    // type, so a pointer to this method still has the engine::Ref* parameter and fits a callback.
    void hideDivisionLayer(engine::Ref* sender = nullptr);
    void onDivisionSelect(engine::Ref* picker);
    void startSkirmish(engine::Ref* sender);
    void OnContractStarted(engine::Ref* sentOperation);
    void openSilverStoreTapped(engine::Ref* sender);
    void openSilverStorePopup(int);
    void openLodestoneStorePopup(int);
    void onMatchPrompt(engine::Ref* sender);
    void OnMatchGet(engine::Ref* sentOperation);
    void OnMatchConcluded(engine::Ref* object);

    // --- the contract pickers; nothing in the game calls
    // proceedContractConfirmed ---
    void proceedContractConfirmed(engine::Ref* sender);
    void midFadeToBrigadeSelectLayer();
    void endFadeToBrigadeSelectLayer();
    void midFadeToDivisionSelectLayer();
    void endFadeToDivisionSelectLayer();
    void OnBrigadeSelected(engine::Ref* picker);
    void OnDivisionSelected(engine::Ref* picker);
    void midFadeToInfoLayer();
    void endFadeToInfoLayer();
    void OnDivisionEditTapped(engine::Ref* picker);
    void onEditDivisionOK(engine::Ref* editor);
    void onEditDivisionCancel(engine::Ref* editor);
    void midTransitionToDivisionEditLayer();
    void endTransitionToDivisionEditLayer();
    void midTransitionFromDivisionEditLayer();
    void endTransitionFromDivisionEditLayer();

    // --- what tests look at ---
    const engine::Size& getViewSize() const { return viewSize_; }
    engine::Node* getMapNode() const { return map_; }
    // Returns the live vector, so anything that rebuilds the pins also changes what the caller is
    // looping over; copy it first if the loop may cause a rebuild.
    const std::vector<engine::Sprite*>& getPins() const { return pins_; }
    engine::Sprite* pinWithId(int contractId) const;
    Bubble* getBubble() const { return bubble_; }
    int getBubbleState() const { return bubbleState_; }
    int getPendingReplies() const { return pendingReplies_; }
    engine::MenuItem* getResetButton() const { return resetButton_; }
    TouchCaptureLayerColor* getDimmingLayer() const { return dimming_; }
    TouchCaptureLayerColor* getTutorialBlocker() const { return tutorialBlocker_; }
    TouchCaptureLayerColor* getTutorialSquare() const { return tutorialSquare_; }
    bool isReturnedFromBattle() const { return returnedFromBattle_; }
    bool isRatingDue() const { return ratingDue_; }
    bool isRefreshOnReturn() const { return refreshOnReturn_; }
    // May be called only once dissolve_ has been set, as it starts as null. The reference must not
    // outlive the curtain.
    const std::vector<engine::LayerColor*>& getDissolveSquares() const { return dissolve_->getTiles(); }
    MultiplayerSelectDivisionLayer* getDivisionPicker() const { return picker_; }
    engine::MenuItem* getPickerDoneButton() const { return pickerDone_; }
    engine::MenuItem* getPickerCancelButton() const { return pickerCancel_; }
    MenuWithPriority* getPickerDoneMenu() const { return pickerDoneMenu_; }
    MenuWithPriority* getPickerCancelMenu() const { return pickerCancelMenu_; }
    float getMinimumScale() const;
    TouchCaptureLayerColor* getFadeLayer() const { return fadeLayer_; }
    ManageDivisionsEditLayer* getDivisionEditor() const { return divisionEditor_; }
    // The accept button of the open bubble, or null.
    engine::MenuItem* getAcceptButton() const;

    void onEnter() override;
    void cleanup() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    // Private, so that instances come from the static create() functions.
    ContractsLayer() = default;
    bool isTracked(engine::Touch* touch) const;
    void keepMapInView();
    void closeBubble();
    void refreshCompleted();
    void sendRefresh(int reset);
    void startContract(int divisionArgument);
    void buildDivisionPicker();
    Contract* bubbleContract() const;
    void dropBusyLayer(engine::Ref* sender);
    void setBubbleMenusEnabled(bool enabled);
    // The follow-up step is a pointer to a member without parameters, such as
    // endFadeToInfoLayer(); a method that takes an engine::Ref* does not fit here.
    void swapBubbleContent(engine::Node* content, int state, void (ContractsLayer::*then)());
    int bubblePick() const;

    float ui_ = 1;
    engine::Size viewSize_;
    engine::Node* map_ = nullptr;
    std::vector<engine::Sprite*> tiles_;
    std::vector<engine::Sprite*> pins_;
    TouchCaptureLayerColor* dimming_ = nullptr;
    TouchCaptureLayerColor* fadeLayer_ = nullptr;
    Bubble* bubble_ = nullptr;
    engine::Sprite* topBar_ = nullptr;
    engine::LabelTTF* bubbleTitle_ = nullptr;
    engine::MenuItem* resetButton_ = nullptr;
    TouchCaptureLayerColor* tutorialBlocker_ = nullptr;
    TouchCaptureLayerColor* tutorialSquare_ = nullptr;  // retained: its pin may go first
    int bubbleState_ = BubbleNone;
    int pendingReplies_ = 0;
    int initialPinId_ = -1;
    bool tutorialRun_ = false;
    bool returnedFromBattle_ = false;
    bool ratingDue_ = false;
    bool refreshOnReturn_ = false;
    MultiplayerSelectDivisionLayer* picker_ = nullptr;
    ManageDivisionsEditLayer* divisionEditor_ = nullptr;  // a child while shown
    MenuWithPriority* pickerDoneMenu_ = nullptr;
    MenuWithPriority* pickerCancelMenu_ = nullptr;
    engine::MenuItem* pickerDone_ = nullptr;
    engine::MenuItem* pickerCancel_ = nullptr;
    DissolveCurtain* dissolve_ = nullptr;  // child
    // Raw pointers: an entry must go when its touch ends or is cancelled, or isTracked() could
    // match a later touch at the same address.
    std::vector<engine::Touch*> touches_;
    engine::Point firstPoint_;
    engine::Point secondPoint_;
    bool moved_ = false;
    bool pinched_ = false;
    // The initializer binds both callbacks to this very object, so the two methods must stay
    // members with a single engine::Ref* parameter.
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&ContractsLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&ContractsLayer::returnToLoginScene)};
};
