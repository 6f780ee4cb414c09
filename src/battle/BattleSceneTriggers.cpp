// The Triggers category: the map's scripted triggers, read by the map set-up,
// and the walk over them at the two check points of a round.
#include "battle/BattleScene.h"

void BattleScene::initTriggersCategory() { triggers_.reset(); }

void BattleScene::deallocTriggersCategory() { triggers_.clear(); }

void BattleScene::showBattlePhaseMenuAfterTriggers() {
    if (getBattleScenePhase() == BattleScenePhaseBattle) setReplayControlsVisible(true);
}
