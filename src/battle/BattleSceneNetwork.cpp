// The Network category: the battle's server callbacks (make turn, deploy,
// status, refresh, collect reward).
#include "battle/BattleScene.h"

void BattleScene::initNetworkCategory() {}

void BattleScene::deallocNetworkCategory() {}
