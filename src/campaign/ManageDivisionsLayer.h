/*
 * Declares a touch-driven screen that is both a layer and the delegate of its text box, so
 * touches, the end of a name edit and server replies all arrive as callbacks on one object.
 * Renaming and buying are split over several methods, and what has to last from one callback to
 * the next is held in members such as newName_, purchaseDivision_ and purchaseShortfall_. Both
 * tabs share one scroller and one press tracker, while each has its own field for a scroll
 * position.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/EditBox.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"
#include "profile/Brigade.h"

namespace engine {
class Array;
class LayerColor;
class Sprite;
}  // namespace engine
class ClippingLayer;
class ManageDivisionsEditLayer;
class Tab;
class TouchCaptureLayerColor;

// The player's army in two tabs: a carousel of twenty division plates (the
// divisions held, then the slots not yet bought with their prices) and a
// two-column list of every brigade by name. From here a division is
// renamed, opened in the division editor or bought.
class ManageDivisionsLayer : public engine::Layer, public engine::EditBoxDelegate {
public:
    // The values double as indexes into tabs_: getDivisionsTabButton() reads entry 0 and
    // getBrigadesTabButton() entry 1, so renumbering them means changing the getters too.
    enum ManageDivTabState { kDivisionsTab = 0, kBrigadesTab = 1 };

    static constexpr int kPlateCount = 20;
    static constexpr int kEditDivisionTag = 225;
    static constexpr int kEditNameTag = 95719;
    static constexpr int kPurchaseTag = 57184;
    static constexpr int kBrigadeButtonTag = 207;
    static constexpr int kBrigadeOverlayTag = 211;
    static constexpr int kFirstSlotTag = 302;
    static constexpr int kNameLabelTag = 221;
    static constexpr int kNameBoxTag = 24745;
    static constexpr int kScrollActionTag = 75710;
    static constexpr int kFadeActionTag = 61957;
    // The touch dispatcher serves lower numbers first: the tabs at -41 come just before the
    // layer's own -40, and the capture layer's -150 comes before both. Keep that order when
    // changing one of them.
    static constexpr int kTouchPriority = -40;
    static constexpr int kTabPriority = -41;
    static constexpr int kCapturePriority = -150;
    static constexpr int kMaxNameLength = 50;
    static constexpr std::size_t kMaxPromptBytes = 355;
    static constexpr float kDivisionDamping = 0.95f;
    // Marks a scroll position that has not been set yet; divisionX_ and brigadeTop_ both start
    // with it. Zero would not do, since it is an ordinary coordinate.
    static constexpr float kUnsetScroll = -10000;

    static ManageDivisionsLayer* create();
    // The index does not change what the screen shows.
    static ManageDivisionsLayer* createWithStartIndex(unsigned index);
    ~ManageDivisionsLayer() override;
    // The parameter makes this a different function from Layer's init() without arguments, which
    // it hides by name instead of overriding. Code that wants the base version has to write
    // Layer::init().
    virtual bool init(unsigned index);
    void onEnter() override;

    void selectTab(ManageDivTabState tab, float seconds, bool force);
    void divisionsTabTapped(engine::Ref* sender);
    void brigadesTabTapped(engine::Ref* sender);
    void refreshContents();
    void helpTapped(engine::Ref* sender);

    // The carousel: where the first plate stands when plate `index` is centred.
    float getXOffsetForIndex(unsigned index) const;
    void scrollToIndex(unsigned index, float seconds);
    void endScrollToIndex();
    void stopScroll();
    // max(0.9, 1 - 0.3 |x - W/2| / W) for a plate at x in the layer.
    float carouselScaleAt(float x) const;

    // Touches.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void updateScrollingButtons(float dt);
    engine::Node* getTappedButton(engine::Touch* touch) const;
    void highlightButton(engine::Node* button);
    void unhighlightAllButtons();

    // The division editor.
    void fadeInDivisionEditLayer(unsigned index);
    void fadeOutDivisionEditLayer();
    // The four transition steps take no argument, which is the shape of the callback that
    // startFade() accepts. Each direction has its own middle and end step, so a change to one
    // direction needs its counterpart checked.
    void midTransitionToDivisionEditLayer();
    void endTransitionToDivisionEditLayer();
    void midTransitionFromDivisionEditLayer();
    void endTransitionFromDivisionEditLayer();
    void onEditLayerOK(engine::Ref* sender);
    void onEditLayerCancel(engine::Ref* sender);

    // Rename.
    void startEditDivisionName(unsigned index);
    void startEditDivisionNamePart2();
    void editBoxReturn(engine::EditBox* box) override;
    // The float gives this the signature of a scheduled callback, and the default value lets it be
    // called directly as well.
    void cleanupEditBox(float dt = 0);
    void onRenameConfirmYes(engine::Ref* sender);
    void onDivisionSetName(engine::Ref* sentOperation);

    // Purchase of division slot `number` (1-based).
    void buyDivision(int number);
    void buyDivisionConfirmTapped(engine::Ref* sender);
    void onDivisionUnlock(engine::Ref* sentOperation);
    void priceMismatchOKTapped(engine::Ref* sender);
    void openSilverStoreTapped(engine::Ref* sender);
    void openLodestoneStoreTapped(engine::Ref* sender);
    void openSilverStorePopup(int unused);
    void openLodestoneStorePopup(int unused);

    // Statistics.
    void onRetrieveStat(engine::Ref* sentOperation);
    void onRetrieveStatEnd(engine::Ref* object);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);

    ManageDivTabState getTab() const { return tab_; }
    // The vector getters return references to the members themselves, so a caller sees later
    // changes and must not keep the reference beyond the layer's life. Copy the vector before
    // starting anything that may rebuild the plates.
    const std::vector<engine::Node*>& getDivisionPlates() const { return divisionPlates_; }
    const std::vector<engine::Node*>& getBrigadePlates() const { return brigadePlates_; }
    const std::vector<Brigade>& getSortedBrigades() const { return sortedBrigades_; }
    const std::vector<engine::Node*>& getEditButtons() const { return editButtons_; }
    const std::vector<engine::Node*>& getTitleButtons() const { return titleButtons_; }
    const std::vector<engine::Node*>& getPressedButtons() const { return presses_.pressed(); }
    engine::Node* getPurchaseButton() const { return purchaseButton_; }
    ManageDivisionsEditLayer* getEditLayer() const { return editLayer_; }
    TouchCaptureLayerColor* getCaptureLayer() const { return capture_; }
    ClippingLayer* getClip() const { return clip_; }
    Tab* getDivisionsTabButton() const { return tabs_[0]; }
    Tab* getBrigadesTabButton() const { return tabs_[1]; }
    const std::string& getNewName() const { return newName_; }
    int getPurchaseDivision() const { return purchaseDivision_; }
    int getPurchaseShortfall() const { return purchaseShortfall_; }
    const ListScroller& scroller() const { return scroller_; }
    float getSpacing() const { return spacing_; }
    float getWorkingWidth() const { return W_; }

private:
    ManageDivisionsLayer();
    bool inTouchArea(engine::Touch* touch) const;
    // By the rule given at carouselScaleAt(), with W = 480 a plate at x = 240 has scale 1, one at
    // 320 has 1 - 0.3 * 80 / 480 = 0.95, and from 400 on the floor of 0.9 holds.
    void rescalePlates();
    void buildBrigades();
    void buildDivisions();
    void addPrices(engine::Node* plate, int number, bool withPurchase);
    void tap(engine::Node* button);
    int plateIndexOf(engine::Node* node) const;
    void startFade(engine::SEL_CallFunc then);
    void offerShortfall(bool silver, int amount, bool fromServer);

    float W_ = 0;
    float H_ = 0;
    float s_ = 1;
    ManageDivTabState tab_ = kDivisionsTab;
    bool tabChosen_ = false;
    float spacing_ = 0;
    float divisionX_ = kUnsetScroll;
    float brigadeTop_ = kUnsetScroll;
    engine::LayerColor* header_ = nullptr;
    ClippingLayer* clip_ = nullptr;
    // Members are constructed in the order of their declaration, so the scroller already exists
    // when presses_, further down, is built.
    ListScroller scroller_;
    std::vector<engine::Node*> divisionPlates_;
    std::vector<engine::Node*> editButtons_;
    std::vector<engine::Node*> titleButtons_;
    std::vector<engine::Node*> brigadePlates_;
    PressTracker presses_;
    engine::Array* brigadeButtons_ = nullptr;
    std::vector<Brigade> sortedBrigades_;
    engine::Node* purchaseButton_ = nullptr;
    TouchCaptureLayerColor* capture_ = nullptr;
    ManageDivisionsEditLayer* editLayer_ = nullptr;
    Tab* tabs_[2] = {nullptr, nullptr};
    // Minus one stands for no plate, because 0 is the index of the first one.
    int nameEditPlate_ = -1;
    int renamedDivision_ = 0;
    std::string newName_;
    // Slot numbers start at 1, so the initial 0 cannot be mistaken for a slot.
    int purchaseDivision_ = 0;
    int purchaseShortfall_ = 0;
    // A scroll to a plate is running: a touch then only stops it.
    bool scrollRunning_ = false;
    bool interrupted_ = false;
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&ManageDivisionsLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&ManageDivisionsLayer::returnToLoginScene)};
};
