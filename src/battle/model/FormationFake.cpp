/*
 * Groups units without taking them from their real formations: adding retains and sorts them by
 * position, but sets no back pointer and resets no orders. Removing one never splits the rest.
 */
#include "battle/model/FormationFake.h"

#include <algorithm>

#include "battle/model/BattleBoard.h"
#include "battle/model/Unit.h"

FormationFake* FormationFake::create(BattleBoard* board, int formationID) {
    FormationFake* f = new FormationFake();
    if (f->init(board, formationID)) return engine::autoreleased(f);
    delete f;
    return nullptr;
}

bool FormationFake::canAddUnit(Unit* unit) const {
    if (!Formation::canAddUnit(unit)) return false;
    const Formation* own = unit->getFormation();
    const Unit* selected = getBoard() ? getBoard()->getSelectedUnit() : nullptr;
    // Beyond the base rules, the unit must come from the selected unit's formation or stand alone
    // in its own.
    return (own && selected && own == selected->getFormation()) || (own && own->getUnitCount() == 1);
}

bool FormationFake::addUnit(Unit* unit) {
    if (!unit) return false;
    unit->retain();
    units_.push_back(unit);
    std::sort(units_.begin(), units_.end(), Unit::sortByPosition);
    return true;
}

void FormationFake::removeUnit(Unit* unit) {
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (it == units_.end()) return;
    units_.erase(it);
    unit->release();
    std::sort(units_.begin(), units_.end(), Unit::sortByPosition);
}
