#pragma once

#include "ui/ClippingLayer.h"

namespace engine {
class MenuItem;
class Scene;
}  // namespace engine
class CodexMenuCategoryLayer;
class CodexInfoLayer;
class MenuWithPriority;

// The codex: a top bar with a button per faction and a help button over the
// unit list. Inside the main menu the sidebar replaces it; pushed over a
// battle it pops itself with its close button or the back key.
class CodexMenuLayer : public ClippingLayer {
public:
    static constexpr int kSceneLayerTag = 100;
    static constexpr int kMainMenuPriority = -40;
    static constexpr int kPushedPriority = -1100;
    static constexpr int kFactionMenuPriority = -1100;
    static constexpr int kHelpZOrder = 2147483647;
    static constexpr float kCloseSeconds = 0.6f;
    static constexpr int kOstrelButtonTag = 1;
    static constexpr int kZirazorButtonTag = 2;

    // The top-bar flag lengthens the top bar (the codex pushed as a scene).
    static CodexMenuLayer* create(const engine::Size& size, bool topBar);
    // Opens straight on that unit's article.
    static CodexMenuLayer* create(const engine::Size& size, int unitId, bool topBar);
    // A new scene holding a new codex with tag 100.
    static engine::Scene* scene(const engine::Size& size, bool topBar);
    static engine::Scene* scene(const engine::Size& size, int unitId, bool topBar);

    ~CodexMenuLayer() override;
    bool initWithUnit(const engine::Size& size, int unitId, bool topBar);

    int getMyTouchPriority() const { return touchPriority_; }
    void closeTapped(engine::Ref* sender);
    void updateCategories(engine::Ref* sender);
    void infoTapped(engine::Ref* sender);

    void onEnter() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    CodexMenuCategoryLayer* getUnitList() const { return unitList_; }
    engine::MenuItem* getCloseButton() const { return closeButton_; }
    MenuWithPriority* getCloseMenu() const { return closeMenu_; }
    MenuWithPriority* getFactionMenu() const { return factionMenu_; }
    CodexInfoLayer* getInfoLayer() const;

private:
    CodexMenuLayer() = default;
    bool insideMainMenu() const;

    float scale_ = 1;
    engine::Size size_;
    int touchPriority_ = kMainMenuPriority;
    engine::MenuItem* closeButton_ = nullptr;
    MenuWithPriority* closeMenu_ = nullptr;
    MenuWithPriority* factionMenu_ = nullptr;
    CodexMenuCategoryLayer* unitList_ = nullptr;
};
