/*
 * Decides hostility from the faction ids and this faction's own allied list; a null faction counts
 * as hostile, whereas id 0 does not.
 */
#include "battle/model/Faction.h"

#include <algorithm>

namespace {

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

bool Faction::isHostileOnFaction(const Faction* other) const {
    if (other == this) return false;
    if (!other) return true;
    return other->factionId != factionId && !contains(alliedFactionIds, other->factionId);
}

bool Faction::isHostileOnFactionID(int id) const {
    return id != factionId && id != 0 && !contains(alliedFactionIds, id);
}
