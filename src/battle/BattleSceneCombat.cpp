// The Combat category: the exchanges' sounds, effects and the combat mask,
// the combat member's. The exchanges themselves are timed by the replay
// sequencer.
#include "battle/BattleScene.h"

void BattleScene::initCombatCategory() { combat_.load(); }

void BattleScene::deallocCombatCategory() { combat_.unload(); }
