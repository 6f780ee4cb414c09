/*
 * Declares an editor layer that works on its own Division value and its own list of brigades, so a
 * drag changes nothing in the player's profile by itself. The four touch handlers and the private
 * drop and slide helpers share one drag record: the state, the dragged node, its index and the
 * touch being followed. The server replies come back through the selector methods that take a sent
 * operation. The opener creates the layer, sets both callbacks and only then adds it as a child.
 */
#pragma once

#include <vector>

#include "engine/Callbacks.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"
#include "profile/Brigade.h"
#include "profile/Division.h"

namespace engine {
// Array appears below only as a pointer, so a forward declaration is enough and the container
// header stays out of this one.
class Array;
class Sprite;
}  // namespace engine

// Which brigades fill the four slots of one division: the division's plate on
// the left, the player's brigades as a pool on the right. Brigades are dragged
// from the pool onto a slot, between slots (they swap) or back to the pool.
// OK saves and reloads the account; the parent hears of the end through the
// OK or the cancel callback and removes the editor.
class ManageDivisionsEditLayer : public engine::Layer {
public:
    enum DragState {
        kIdle = 0,
        kUndecided = 1,
        kSlotDrag = 2,
        kPoolDrag = 3,
        kScrolling = 4,
        kIgnored = 5,
        kDropping = 6
    };
    // Touch dispatchers of the cocos2d kind ask lower numbers first, so a menu at -65 gets a touch
    // before this layer at -60. Keep the menu value the lower of the two, or the layer could claim
    // taps meant for the buttons.
    static constexpr int kTouchPriority = -60;
    static constexpr int kMenuPriority = -65;
    static constexpr int kDisabledOverlayTag = 205;
    static constexpr int kPlateButtonTag = 207;
    static constexpr int kPlateOverlayTag = 211;
    static constexpr int kFirstSlotTag = 302;
    static constexpr int kDragZOrder = 25;
    static constexpr float kDropSeconds = 0.2f;
    static constexpr float kPickUpSlope = 0.84f;

    // Null for a division the player does not hold.
    static ManageDivisionsEditLayer* create(int divisionId);
    ~ManageDivisionsEditLayer() override;
    virtual bool init(int divisionId);

    // Target and selector are stored as a plain pointer pair. The list layer passes itself as
    // target and is also the parent, so the target outlives the editor.
    void setOKCallback(engine::Ref* target, engine::SEL_CallFuncO callback);
    void setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO callback);

    void okBtnTapped(engine::Ref* sender);
    void cancelBtnTapped(engine::Ref* sender);
    void confirmAbandonChangesTapped(engine::Ref* sender);
    bool didDivisionChange() const;
    bool areDivisionChangesValid() const;

    void refreshBrigadeListing();
    void updateDivisionUnderlay();
    void updateDivisionEditLayer();
    void endDrag();
    void OnRetrieveStatEnd(engine::Ref* object);

    bool isTouchInBrigadePoolArea(engine::Touch* touch, bool previous) const;
    int getTouchedDivisionSlot(engine::Touch* touch, bool previous) const;
    int getTouchedBrigadeInPool(engine::Touch* touch, bool previous) const;
    bool isBrigadeInEditingDivision(int index) const;

    void onDivisionUpdateBrigades(engine::Ref* sentOperation);
    void refreshData(engine::Ref* sender);
    void onRetrieveStat(engine::Ref* sentOperation);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);

    void updateScrollingButtons(float dt);
    engine::Node* getTappedButton(engine::Touch* touch) const;
    void highlightButton(engine::Node* button);
    void unhighlightAllButtons();

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    // Returned as int because dragState_ is stored as int; compare it with the DragState names.
    int getDragState() const { return dragState_; }
    int getDraggedIndex() const { return draggedIndex_; }
    const Division& getEditedDivision() const { return edited_; }
    // This and the next getter hand out references to the live vectors, so positions and iterators
    // taken from them do not survive a change of the vectors.
    const std::vector<Brigade>& getPool() const { return pool_; }
    const std::vector<engine::Node*>& getPoolPlates() const { return poolPlates_; }
    engine::Node* getDivisionPlate() const { return divisionPlate_; }
    engine::Node* getDraggedNode() const { return dragged_; }
    // The row of slot 1 to 4 on the division plate, or null.
    engine::Node* getSlotRow(int slot) const;

private:
    // Private, so outside code has to go through create, which can answer null.
    ManageDivisionsEditLayer();
    engine::Point layerPoint(engine::Touch* touch, bool previous) const;
    engine::Point slotPosition(int slot) const;
    engine::Node* liftSlotRow(int slot);
    int poolIndexOf(int progressId) const;
    void slide(engine::Node* node, const engine::Point& to, bool ends);
    void decide(engine::Touch* touch);
    void dropSlotBrigade(engine::Touch* touch);
    void dropPoolBrigade(engine::Touch* touch);
    void call(engine::Ref* target, engine::SEL_CallFuncO callback);

    float s_ = 1;
    engine::Size view_;
    float topBar_ = 0;
    float plateWidth_ = 0;
    engine::Ref* okTarget_ = nullptr;
    engine::SEL_CallFuncO okCallback_ = nullptr;
    engine::Ref* cancelTarget_ = nullptr;
    engine::SEL_CallFuncO cancelCallback_ = nullptr;
    ListScroller scroller_;
    PressTracker presses_;
    std::vector<Brigade> pool_;
    std::vector<engine::Node*> poolPlates_;
    engine::Array* plateButtons_ = nullptr;
    // Held by value: assigning brigades to slots here leaves the profile's own Division as it was.
    Division edited_;
    engine::Node* divisionPlate_ = nullptr;
    engine::Node* dragged_ = nullptr;
    engine::Node* secondMoving_ = nullptr;
    // Starts at -1, which cannot be a valid index.
    int draggedIndex_ = -1;
    engine::Touch* tracked_ = nullptr;
    engine::Point start_;
    int dragState_ = kIdle;
    // Stays the last member: members are set up in declaration order, so the fields above already
    // have their values when this is handed over.
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&ManageDivisionsEditLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&ManageDivisionsEditLayer::returnToLoginScene)};
};
