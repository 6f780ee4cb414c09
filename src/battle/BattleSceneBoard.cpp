/*
 * Passes the rules model's changes to formations, units and rounds on to the battle screen
 * unchanged, and returns the scene's own pointers, so the rules work on the very objects the scene
 * makes.
 */
#include "battle/BattleSceneBoard.h"

#include "battle/BattleScene.h"

// The screen's versions call back into the board's own.

void BattleSceneBoard::addFormation(Formation* formation) { scene_.addFormation(formation); }

void BattleSceneBoard::removeFormation(Formation* formation) { scene_.removeFormation(formation); }

void BattleSceneBoard::reloadRoundData(const RoundState& state) { scene_.reloadRoundData(state); }

Unit* BattleSceneBoard::createUnit(int unitDataID, Faction* faction) { return scene_.createUnit(unitDataID, faction); }

Formation* BattleSceneBoard::createFormation(int formationID) { return scene_.createFormation(formationID); }
