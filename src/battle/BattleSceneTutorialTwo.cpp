// Tutorial two, on "VoskCampaignGamingTableMap1". Until its scenes exist a
// battle on that map gets the ordinary command phase.
#include "battle/BattleScene.h"

void BattleScene::setupTutorial2() { startTurnPart4(); }

void BattleScene::setupTutorial2a() { startTurnPart4(); }

void BattleScene::showTutorial2Part24() { startTurnPart4(); }

void BattleScene::checkRequirementsForTutorial2Part12() {}

void BattleScene::checkRequirementsForTutorial2Part21() {}
