/*
 * Keeps the process-wide table that turns an ability's class name into a new object, and fills
 * such an object from the server's round data. Registration has to come before the first lookup.
 * BattleBoard then creates each ability by name, copies its values in and hands it to a unit.
 */
#include "battle/model/Ability.h"

#include <map>

#include "battle/model/Formation.h"
#include "battle/model/RoundState.h"
#include "battle/model/Unit.h"

namespace {

// Made on first use, so registration works from any start-up order.
std::map<std::string, Ability::Factory>& registry() {
    static std::map<std::string, Ability::Factory> factories;
    return factories;
}

}  // namespace

bool Ability::registerAbility(const std::string& name, Factory factory) {
    registry()[name] = factory;
    return true;
}

Ability* Ability::createWithTemplate(const std::string& name) {
    const auto it = registry().find(name);
    // An entry that holds a null factory counts as missing, so a null function pointer is not
    // called.
    return it != registry().end() && it->second ? it->second() : nullptr;
}

std::vector<std::string> Ability::registeredNames() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : registry()) names.push_back(name);
    return names;
}

void Ability::clearRegistry() { registry().clear(); }

bool Ability::isUsable() const {
    const Formation* f = owner ? owner->getFormation() : nullptr;
    // Without an owner or a formation the count is 0, which passes only when minFormationSize is 0
    // or less.
    const long long units = f ? static_cast<long long>(f->getUnitCount()) : 0;
    return units >= minFormationSize && cooldownRemaining < 1;
}

// Leaves className, owner and replayDuration alone: the name is fixed at construction and the
// other two are not part of the round state.
void Ability::setFromRoundState(const RoundStateAbility& v) {
    abilityID = v.abilityID;
    displayName = v.displayName;
    description = v.description;
    for (int i = 0; i < 5; ++i) flags[i] = v.flags[i];
    value10 = v.value10;
    cooldownRounds = v.cooldownRounds;
    minFormationSize = v.minFormationSize;
    range = v.range;
    flag14 = v.flag14;
    requiresAllUnits = v.requiresAllUnits;
    primaryValue = v.primaryValue;
    secondaryValue = v.secondaryValue;
    value18 = v.value18;
    value19 = v.value19;
    text20 = v.text20;
    flag21 = v.flag21;
    cooldownRemaining = v.cooldownRemaining;
}
