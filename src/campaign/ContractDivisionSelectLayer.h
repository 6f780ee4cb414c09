#pragma once

#include <vector>

#include "engine/Callbacks.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "profile/Division.h"
#include "ui/ClippingLayer.h"

namespace engine {
class Array;
class LabelTTF;
class Sprite;
}  // namespace engine
class Contract;

// The player's divisions as plates in a scrolling list in a contract's
// bubble; a tap selects a division that may take on a contract, and the edit
// button of a free division asks the parent to open the division editor.
//
// Touches: priority -50, swallowing, claimed only inside the picker and
// only while it is shown.
class ContractDivisionSelectLayer : public ClippingLayer {
public:
    static constexpr int kTouchPriority = -50;
    static constexpr int kEditButtonTag = 225;
    static constexpr int kItemCapacity = 10;

    static ContractDivisionSelectLayer* create(const engine::Size& size, const Contract& contract);
    using ClippingLayer::initWithClippingSize;
    virtual bool initWithClippingSize(const engine::Size& size, const Contract& contract);
    ~ContractDivisionSelectLayer() override;

    // The list again from the profile, without a selection (reported).
    void refreshContents();
    void OnRetrieveStatEnd(engine::Ref* object);

    // Both called with the picker. The targets are not retained: they are
    // the parent.
    void setSelectDivisionCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    void setEditDivisionTappedCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    // -1 without a selection.
    int getSelectedDivisionProgressID() const;
    // The division whose edit button was tapped last, -1 before any.
    int getTappedEditDivisionProgressID() const { return tappedEditId_; }

    const std::vector<Division>& getDivisions() const { return divisions_; }
    const std::vector<engine::Sprite*>& getPlates() const { return plates_; }
    // The edit button of the listed division at that index, or null.
    engine::Node* editButtonOf(int index) const;
    int getSelectedIndex() const { return selectedIndex_; }
    engine::LabelTTF* getTitle() const { return title_; }
    const ListScroller& scroller() const { return scroller_; }
    const std::vector<engine::Node*>& getPressedButtons() const { return presses_.pressed(); }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void updateScrollingButtons(float elapsed);
    engine::Node* getTappedButton(engine::Touch* touch) const;
    void highlightButton(engine::Node* button);
    void unhighlightAllButtons();

private:
    struct EditButton {
        engine::Node* button;
        int division;  // index into divisions_
    };

    ContractDivisionSelectLayer();
    bool takesTouches() const;
    void tap(engine::Touch* touch);

    float ui_ = 1;
    ListScroller scroller_;
    PressTracker presses_;
    std::vector<Division> divisions_;
    std::vector<engine::Sprite*> plates_;  // children, in list order
    engine::Array* rowButtons_ = nullptr;
    std::vector<EditButton> editButtons_;
    engine::LabelTTF* title_ = nullptr;
    int selectedIndex_ = -1;
    int tappedEditId_ = -1;
    engine::Ref* selectTarget_ = nullptr;
    engine::SEL_CallFuncO selectSelector_ = nullptr;
    engine::Ref* editTarget_ = nullptr;
    engine::SEL_CallFuncO editSelector_ = nullptr;
};
