#pragma once

#include <vector>

#include "engine/Callbacks.h"
#include "ui/ListScroller.h"
#include "profile/Brigade.h"
#include "ui/ClippingLayer.h"

namespace engine {
class LabelTTF;
class Sprite;
}  // namespace engine
class Contract;

// The brigades that may take on a contract, as plates in a scrolling list in
// the contract's bubble; a tap selects one that is not cooling down. A
// training-grounds contract lists every brigade template instead, owned or
// not. The parent hears of each choice through the select callback.
//
// Touches: priority -49, swallowing, claimed only inside the picker and
// only while it is shown.
class ContractBrigadeSelectLayer : public ClippingLayer {
public:
    static constexpr int kTouchPriority = -49;
    static constexpr int kTrainingGrounds = 5;
    // The room above the list, times the UI scale.
    static constexpr float kTopMargin = 65;
    static constexpr int kItemCapacity = 10;

    static ContractBrigadeSelectLayer* create(const engine::Size& size, const Contract& contract);
    using ClippingLayer::initWithClippingSize;
    virtual bool initWithClippingSize(const engine::Size& size, const Contract& contract);
    ~ContractBrigadeSelectLayer() override;

    // The list again from the profile, without a selection (reported).
    void refreshContents();
    void OnRetrieveStatEnd(engine::Ref* object);

    // Called with the picker. The target is not retained: it is the parent.
    void setSelectBrigadeCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    // -1 without a selection.
    int getSelectedBrigadeProgressID() const;
    int getSelectedBrigadeCodexID() const;
    int getContractType() const { return contractType_; }

    const std::vector<Brigade>& getBrigades() const { return brigades_; }
    const std::vector<engine::Sprite*>& getPlates() const { return plates_; }
    int getSelectedIndex() const { return selectedIndex_; }
    engine::LabelTTF* getTitle() const { return title_; }
    const ListScroller& scroller() const { return scroller_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void updateScrollingButtons(float elapsed);
    // The list has no buttons.
    engine::Node* getTappedButton(engine::Touch*) const { return nullptr; }

private:
    ContractBrigadeSelectLayer();
    bool takesTouches() const;
    void tapAt(const engine::Point& point);
    void callSelect();

    float ui_ = 1;
    ListScroller scroller_;
    std::vector<Brigade> brigades_;
    std::vector<engine::Sprite*> plates_;  // children, in list order
    engine::LabelTTF* title_ = nullptr;
    int selectedIndex_ = -1;
    int contractType_ = 0;
    engine::Ref* selectTarget_ = nullptr;
    engine::SEL_CallFuncO selectSelector_ = nullptr;
};
