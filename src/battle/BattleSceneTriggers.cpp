// The Triggers category: the map's scripted triggers, read by the map set-up,
// and the walk over them at the two check points of a round.
#include "battle/BattleScene.h"
#include "battle/ReplaySequencer.h"

void BattleScene::initTriggersCategory() { triggers_.reset(); }

void BattleScene::deallocTriggersCategory() { triggers_.clear(); }

void BattleScene::showBattlePhaseMenuAfterTriggers() {
    if (getBattleScenePhase() == BattleScenePhaseBattle) setReplayControlsVisible(true);
}

// The deploy action walks a brigade in as the replay's deployment does.
int BattleScene::deployBrigadeContainingUnit(Unit* unit) {
    return replay_ && unit ? replay_->deployBrigadeContainingUnit(unit) : 0;
}
