#pragma once

#include <vector>

#include "engine/Callbacks.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "profile/Division.h"

namespace engine {
class LayerColor;
class Sprite;
}  // namespace engine

// The choice between the player's first two divisions by id for a battle:
// two nation icons, the lowest id at the bottom and the next one at the top.
// The parent learns of each choice through the select callback.
//
// Touches: priority -53, swallowing, claiming only touches that begin inside
// the picker. The picker scrolls no list, but a drag still counts as one, so
// a dragged touch is no tap.
class MultiplayerSelectDivisionLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -53;
    // The keys of the icon pictures.
    static constexpr int kOstrelIcon = 10;
    static constexpr int kZirazorIcon = 12;
    static constexpr int kIconZ = 15;

    // The content size; the anchor places the picker.
    static MultiplayerSelectDivisionLayer* create(const engine::Size& size);
    ~MultiplayerSelectDivisionLayer() override;
    bool initWithSize(const engine::Size& size);

    // The icons again from the player's divisions, with no selection.
    void refreshDivisions();

    // Called with the picker after every tap that selects, and when a refresh
    // drops a selection. The target is not retained: it is the parent.
    void setSelectDivisionCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    // The division behind the selected icon, -1 without one.
    int getSelectedDivisionProgressID() const;
    // Kept for the parent; the picker never calls it.
    void setEditDivisionTappedCallback(engine::Ref* target, engine::SEL_CallFuncO selector);
    int getTappedEditDivisionProgressID() const { return -1; }

    // Index 0 the bottom icon, 1 the top one.
    const std::vector<engine::Sprite*>& getIcons() const { return icons_; }
    int getSelectedIndex() const { return selectedIndex_; }
    engine::LayerColor* getBacking() const { return backing_; }
    const ListScroller& scroller() const { return scroller_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void updateScrollingButtons(float elapsed);

private:
    MultiplayerSelectDivisionLayer();
    void tapAt(const engine::Point& point);
    void callSelect();

    float uiScale_ = 1;
    float topMargin_ = 0;
    ListScroller scroller_;
    std::vector<engine::Sprite*> icons_;  // children
    int selectedIndex_ = -1;
    std::vector<Division> divisions_;
    engine::Ref* selectTarget_ = nullptr;
    engine::SEL_CallFuncO selectSelector_ = nullptr;
    engine::Ref* editTarget_ = nullptr;
    engine::SEL_CallFuncO editSelector_ = nullptr;
    engine::LayerColor* backing_ = nullptr;
};
