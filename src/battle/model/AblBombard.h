#pragma once

#include "battle/model/AbilityActiveTargetTile.h"

// Aimed at a tile in the ring between primaryValue and secondaryValue tiles
// of the caster; the result table gives each unit's damage.
class AblBombard : public AbilityActiveTargetTile {
public:
    static AblBombard* create();

    bool init() override;
    // The tiles whose distance from the nearest centre (the caster's block,
    // or every unit of its formation) is at least primaryValue and at most
    // secondaryValue.
    void getUsableMap(MapArray* map) const override;
    // (x, y) and its four neighbours, in that order.
    void getHighlightPositions(int x, int y, std::vector<int>& xs, std::vector<int>& ys) const override;
    engine::Point getCameraPanPositionForTargetTile(int x, int y) const override;

protected:
    AblBombard() : AbilityActiveTargetTile("AblBombard") {}
    friend class Ability;
};
