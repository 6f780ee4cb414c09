#pragma once

#include "battle/model/Formation.h"

// The formation the replay builds while it presents a join: it holds units
// without becoming their formation, sorted by position.
class FormationFake : public Formation {
public:
    static FormationFake* create(BattleBoard* board, int formationID);

    // A unit that a formation could take in, of the selected unit's
    // formation or standing alone.
    bool canAddUnit(Unit* unit) const override;
    bool addUnit(Unit* unit) override;
    void removeUnit(Unit* unit) override;

protected:
    FormationFake() = default;
};
