/*
 * Works out which units an ability may be aimed at: a reach map is drawn first, then a list of the
 * board's units is thinned against that map and the faction switches. usableUnits drives both
 * steps through the virtual getUsableMap, which a derived kind can answer with getRangedUsableMap.
 */
#include "battle/model/AbilityActiveTargetUnit.h"

#include <algorithm>

#include "battle/model/BattleBoard.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/MapArray.h"
#include "battle/model/Unit.h"

void AbilityActiveTargetUnit::keepOnlyUnits(std::vector<Unit*>& units, const Unit* caster, const MapArray* map,
                                            bool hostileOnly, bool nonHostileOnly, bool ownFactionOnly) {
    const Faction* own = caster ? caster->getFaction() : nullptr;
    // A caster without a side is hostile to nobody.
    auto hostile = [own](const Unit* u) { return own && own->isHostileOnFaction(u->getFaction()); };
    // Counting down keeps the indices still to be visited valid after an erase. The test runs
    // before the decrement, so index 0 is handled and an empty list ends at once.
    for (std::size_t i = units.size(); i-- > 0;) {
        const Unit* u = units[i];
        bool drop = !u || u->getHealth() <= 0;
        if (!drop && map && map->get(u->getX(), u->getY()) != 1) {
            bool blockInRange = false;
            if (u->swarm) {
                const int x = u->getX();
                const int y = u->getY();
                // For a swarm at (4, 7) these are (5, 7), (4, 8) and (5, 8); a single 1 among them
                // keeps it.
                for (const auto& [bx, by] : {std::pair{x + 1, y}, std::pair{x, y + 1}, std::pair{x + 1, y + 1}})
                    blockInRange = blockInRange || (map->isValid(bx, by) && map->get(bx, by) == 1);
            }
            drop = !blockInRange;
        }
        if (!drop && hostileOnly && !hostile(u)) drop = true;
        if (!drop && nonHostileOnly && hostile(u)) drop = true;
        if (!drop && ownFactionOnly && u->getFaction() != own) drop = true;
        if (drop) units.erase(units.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void AbilityActiveTargetUnit::getRangedUsableMap(MapArray* map) const {
    map->clearMap(0);
    Formation* f = owner ? owner->getFormation() : nullptr;
    if (!f) return;
    // Read before the loop, which overwrites the field on the formation's units.
    const int ownerRange = owner->range;
    for (Unit* u : f->getUnits()) u->range = range;
    f->getRangedAttackMap(map);
    for (Unit* u : f->getUnits()) u->range = ownerRange;
}

std::vector<Unit*> AbilityActiveTargetUnit::usableUnits(bool hostileOnly, bool ownFactionOnly,
                                                        bool withoutOwner) const {
    if (!owner || !owner->getBoard()) return {};
    const BattleBoard& board = *owner->getBoard();
    // The filter erases from this local copy, so the board keeps its own list.
    std::vector<Unit*> units = board.getUnitArray();
    MapArray map = board.makeMap();
    getUsableMap(&map);
    keepOnlyUnits(units, owner, &map, hostileOnly, false, ownFactionOnly);
    if (withoutOwner) std::erase(units, owner);
    return units;
}
