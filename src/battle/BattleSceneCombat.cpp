// The Combat category: the presentation of the round's exchanges of blows.
// Filled by the replay's own work.
#include "battle/BattleScene.h"

void BattleScene::initCombatCategory() {}

void BattleScene::deallocCombatCategory() { clearCombatPairArrays(); }

void BattleScene::clearCombatPairArrays() {}

void BattleScene::playUnitAttackSound(int /*unitDataID*/) {}

void BattleScene::playUnitAttackEffect(int /*unitDataID*/, int /*targetX*/, int /*targetY*/) {}

void BattleScene::playUnitAcknowledgeSound(int /*unitDataID*/) {}
