// The Turns category: the round, the phases and the turn cycle. The command
// phase and the replay are filled by the turn cycle's own work.
#include "battle/BattleScene.h"
#include "engine/Director.h"

void BattleScene::initTurnsCategory() {
    setRoundNum(getMatchTable().roundNumber);
    setBattleScenePhase(BattleScenePhaseCommand);
    inputLocked = false;
    stopReplay = false;
}

void BattleScene::deallocTurnsCategory() {}

void BattleScene::endTurn() {}

void BattleScene::checkEndGameStatus() {}

void BattleScene::setGameTimeScaleWithSetting(int speed) {
    static constexpr float kScales[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    if (speed < 0 || speed > 4) return;
    engine::Director::sharedDirector()->setTimeScale(kScales[speed]);
}

void BattleScene::returnToMainMenuScene(engine::Ref* /*sender*/) {
    setGameTimeScaleWithSetting(0);
    engine::Director::sharedDirector()->popScene();
}
