#pragma once

#include "battle/model/BattleBoard.h"

class BattleScene;

// The battle screen's board: the rules' model whose formations and units are
// the screen's drawing kinds, and whose changes to them reach the map.
class BattleSceneBoard final : public BattleBoard {
public:
    explicit BattleSceneBoard(BattleScene& scene) : scene_(scene) {}

    BattleScene& getScene() const { return scene_; }

    void addFormation(Formation* formation) override;
    void removeFormation(Formation* formation) override;
    void reloadRoundData(const RoundState& state) override;
    Unit* createUnit(int unitDataID, Faction* faction) override;
    Formation* createFormation(int formationID) override;

private:
    BattleScene& scene_;
};
