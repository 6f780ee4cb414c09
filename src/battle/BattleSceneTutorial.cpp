// The Tutorial category: the battle tutorials of the two tutorial maps.
#include "battle/BattleScene.h"

void BattleScene::initTutorialCategory() { tutorialStep = 0; }

void BattleScene::deallocTutorialCategory() {}

void BattleScene::runTutorials() {}
