#pragma once

#include <vector>

#include "engine/Layer.h"

namespace engine {
class Sprite;
}
class BattleScene;
class MenuWithPriority;

// The popup with which the player brings his division's second brigade onto
// the field: one row per brigade of the division's slots 2 to 4, a deploy
// button (asked again before it deploys) and a look at the brigade's codex
// picture. The scene reads the chosen area and slot back from it.
class BrigadeSelectionLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -900;
    static constexpr int kMenuPriority = -902;
    static constexpr int kPreviewMenuPriority = -903;
    static constexpr int kFirstSlot = 2;
    static constexpr int kLastSlot = 4;

    // Null when it cannot be made.
    static BrigadeSelectionLayer* create(BattleScene* scene, int deploymentAreaID);
    ~BrigadeSelectionLayer() override;
    using engine::Layer::init;
    virtual bool init(BattleScene* scene, int deploymentAreaID);

    int getDeploymentAreaID() const { return deploymentAreaID_; }
    // The division slot chosen; -1 until a deploy button is tapped.
    int getDeploymentSlotID() const { return deploymentSlotID_; }

    void cancelBtnTapped(engine::Ref* sender);
    void deployBtnTapped(engine::Ref* sender);
    void infoBtnTapped(engine::Ref* sender);
    void removePreview(engine::Ref* sender);
    void confirmDeployBrigade(engine::Ref* box);

    MenuWithPriority* getMenu() const { return menu_; }
    engine::Sprite* getPreview() const { return preview_; }
    engine::Sprite* getFrame() const { return frame_; }
    // The deploy buttons by slot (null for a slot without a brigade).
    engine::Node* getDeployButton(int slot) const;
    engine::Node* getInfoButton(int slot) const;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

private:
    BrigadeSelectionLayer() = default;
    void setShownNodesVisible(bool visible);

    float uiScale_ = 1;
    BattleScene* scene_ = nullptr;  // not retained: the scene outlives its popup
    int deploymentAreaID_ = 0;
    int deploymentSlotID_ = -1;
    MenuWithPriority* menu_ = nullptr;
    MenuWithPriority* previewMenu_ = nullptr;
    engine::Sprite* preview_ = nullptr;
    engine::Sprite* frame_ = nullptr;
    std::vector<engine::Node*> shownNodes_;  // children, not retained
    engine::Node* deployButtons_[kLastSlot + 1] = {};
    engine::Node* infoButtons_[kLastSlot + 1] = {};
};
