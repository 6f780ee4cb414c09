#pragma once

#include <vector>

#include "battle/model/AbilityActive.h"
#include "net/realtime/Hashtable.h"

class MapArray;

// Ordered by the player; aimed at a unit.
class AbilityActiveTargetUnit : public AbilityActive {
public:
    // Marks the tiles in the ability's reach with values above 0.
    virtual void getUsableMap(MapArray* map) const = 0;
    // The units the player may aim it at.
    virtual std::vector<Unit*> getUsableUnits() const = 0;
    virtual void executeOnUnit(Unit* /*target*/, const RT::Hashtable& /*results*/) {}

    // Removes, from the last to the first, every unit that is dead, stands
    // off the map's 1 cells (a swarm unit counts when any of its block does),
    // or fails the faction switches against the caster; the rest keep their
    // order.
    static void keepOnlyUnits(std::vector<Unit*>& units, const Unit* caster, const MapArray* map, bool hostileOnly,
                              bool nonHostileOnly, bool ownFactionOnly);

protected:
    using AbilityActive::AbilityActive;

    // The ranged reach: every unit of the owner's formation takes the
    // ability's range for a moment, the formation draws its ranged attack
    // map, and every unit gets the owner's range back.
    void getRangedUsableMap(MapArray* map) const;
    // Every unit of the battle filtered against this ability's usable map,
    // the owner removed when asked.
    std::vector<Unit*> usableUnits(bool hostileOnly, bool ownFactionOnly, bool withoutOwner) const;
};
