#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/ListScroller.h"
#include "ui/ClippingLayer.h"
#include "ui/DissolveCurtain.h"

namespace engine {
class Array;
class LayerColor;
class MenuItem;
class Sprite;
}  // namespace engine
class MenuWithPriority;

// The codex's unit list: the large icons of one faction in a row dragged
// sideways; a tap on an icon swaps the row, under a curtain of black tiles,
// for that unit's article in a vertical scroll, and Back brings the row back.
class CodexMenuCategoryLayer : public ClippingLayer {
public:
    static constexpr int kArticleTag = 23467;
    static constexpr int kArticleZOrder = 2147483637;
    static constexpr int kBackMenuZOrder = 2147483639;
    static constexpr int kTileZOrder = 2147483647;
    static constexpr int kBackMenuPriority = -1102;
    static constexpr float kTileSide = DissolveCurtain::kTileSide;
    static constexpr float kCurtainStep = 0.16f;
    static constexpr float kCurtainMiddle = 0.1f;
    static constexpr int kZirazors = 2;
    static constexpr int kOstrels = 1;
    static constexpr const char* kClickSound = "BRFD_SFX_Click_Select.caf";

    static const std::vector<int>& zirazorList();
    static const std::vector<int>& ostrelList();
    // The icon files by unit-data id, filled from the unit catalog at every
    // build: ids without a record of nation 1 or 2 have none.
    static const std::map<int, std::string>& iconNames();
    static const std::map<int, std::string>& selectedIconNames();

    // -1: the row; another id opens that unit's article at once.
    static CodexMenuCategoryLayer* create(const engine::Size& size, int unitId);
    ~CodexMenuCategoryLayer() override;
    bool initWithUnit(const engine::Size& size, int unitId);

    void updateNationDisplay(int nation);
    void showCodexArticle();
    void hideCodexArticle(engine::Ref* sender = nullptr);
    void hideCodexArticleWithNation(int nation);
    void showDissolve();
    void hideDissolve();
    void showCodexArticleMid();
    void hideCodexArticleMid();
    void hideCodexArticleWithNationMid();
    void endShowCodexArticle();
    void endHideCodexArticle();

    void AddNodeToScroll(engine::Node* node, engine::Point& position, float offset, float gap);
    void AddNodeToScrollY(engine::Node* node, engine::Point& position, float offset, float gap);
    void UpdateScrollingButtons(float dt);
    void UpdateScrollingButtonsY(float dt);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    bool isArticleShown() const { return articleShown_; }
    int getUnitId() const { return unitId_; }
    // The icons of the row, or the article, as they scroll.
    const std::vector<engine::Node*>& getItems() const;
    const std::vector<engine::Node*>& getParkedIcons() const { return parked_; }
    engine::MenuItem* getBackButton() const { return backButton_; }
    engine::Sprite* getBacking() const { return backing_; }
    const std::vector<engine::LayerColor*>& getTiles() const { return curtain_->getTiles(); }
    engine::Node* getPressedIcon() const { return pressed_; }
    const ListScroller& getRowScroller() const { return row_; }
    const ListScroller& getArticleScroller() const { return article_; }
    float getLeftBound() const { return leftBound_; }
    float getRightBound() const { return rightBound_; }

private:
    CodexMenuCategoryLayer();

    void fillIconTables();
    void buildRow(int nation);
    void removeRow();
    void createArticle();
    void parkIcons();
    void runCurtain(void (CodexMenuCategoryLayer::*middle)(), void (CodexMenuCategoryLayer::*end)());
    engine::Sprite* iconUnder(engine::Touch* touch) const;
    void setIconImage(engine::Node* icon, bool selected);
    void stopGlides();

    float scale_ = 1;
    engine::Size size_;
    int unitId_ = -1;
    int pendingNation_ = kZirazors;
    bool articleShown_ = false;
    float leftBound_ = 0;
    float rightBound_ = 0;
    float topBound_ = 0;
    float bottomBound_ = 0;
    ListScroller row_;
    ListScroller article_;
    std::vector<engine::Node*> parked_;  // retained
    engine::Node* pressed_ = nullptr;
    engine::Sprite* backing_ = nullptr;
    MenuWithPriority* backMenu_ = nullptr;
    engine::MenuItem* backButton_ = nullptr;
    DissolveCurtain* curtain_ = nullptr;  // child
};
