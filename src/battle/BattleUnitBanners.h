#pragma once

#include "battle/model/Pathnode.h"

namespace engine {
class LabelTTF;
class LayerColor;
class MenuItemSprite;
class Node;
class Sprite;
}  // namespace engine
class MenuWithPriority;
enum UnitBannerDisplayState : int;

// What the battle screen's selection shows: the radial menu over the selected
// unit's banner, the ability panel, the pursue circles and tile banners of
// the orders, the movement nodes, and how the formations' ribbons draw. The
// screen builds and moves them; the menu and the panel are its children
// (borrowed here), the circles and tile banners are retained here.
class BattleUnitBanners {
public:
    UnitBannerDisplayState bannerDisplayState{};
    bool menuShownBeforeZoom = false;
    MenuWithPriority* radialMenu = nullptr;
    engine::MenuItemSprite* radialButtons[4] = {};
    engine::MenuItemSprite* radialClose = nullptr;
    engine::MenuItemSprite* radialCodex = nullptr;
    PathnodeList movementNodes;
    engine::Sprite* pursueIndicators[3] = {};  // retained
    engine::Node* tileBanners[4] = {};         // retained
    float tileBannerPhase = 0;
    bool tileBannerBounce = false;
    engine::LayerColor* abilityPanel = nullptr;
    engine::LabelTTF* abilityTitle = nullptr;
    engine::LabelTTF* abilityCooldown = nullptr;
    engine::LabelTTF* abilityDescription = nullptr;
    float abilityCloseHeight = 0;
    bool drawRibbons = true;
    bool dimRibbons = false;
    // Index into the selected formation's distinct active abilities; -1 after leaving the ability state.
    int chosenAbilityIndex = 0;
};
