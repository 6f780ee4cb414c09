// The UnitBanner category: selection, the unit banners' states and the
// radial menu. Filled by the orders' own work.
#include "battle/BattleScene.h"

void BattleScene::initUnitBannerCategory() {}

void BattleScene::deallocUnitBannerCategory() {}

void BattleScene::hideUnitBannersWhileZoom() {}

void BattleScene::unhideUnitBannersWhileZoom() {}

void BattleScene::animateRadialMenu(float /*duration*/) {}

void BattleScene::refreshRadialMenu() {}

void BattleScene::unitBannerTapped(UnitBanner* /*banner*/) {}
