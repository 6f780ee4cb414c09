/*
 * Decodes the nested tables of a round boundary into formations, their units, and each unit's
 * abilities and buffs. RoundState::read walks the formations and calls readUnit for each entry
 * under key 2, which in turn calls readAbility and readBuff. Nothing is sorted: formations, units
 * and buffs keep table order, while abilities follow their keys.
 */
#include "battle/model/RoundState.h"

#include "battle/model/BattleTable.h"
#include "engine/Platform.h"

namespace {

using T = BattleTable;

RoundStateAbility readAbility(const RT::Hashtable& t) {
    RoundStateAbility a;
    a.abilityID = T::intAt(t, 1);
    a.className = T::stringAt(t, 2);
    a.displayName = T::stringAt(t, 3);
    a.description = T::stringAt(t, 4);
    // Keys 5 to 9 land in flags[0] to flags[4], so key 7 becomes flags[2].
    for (int i = 0; i < 5; ++i) a.flags[i] = T::boolAt(t, 5 + i);
    a.value10 = T::intAt(t, 10);
    a.cooldownRounds = T::intAt(t, 11);
    a.minFormationSize = T::intAt(t, 12);
    a.range = T::intAt(t, 13);
    a.flag14 = T::boolAt(t, 14);
    a.requiresAllUnits = T::boolAt(t, 15);
    a.primaryValue = T::intAt(t, 16);
    a.secondaryValue = T::intAt(t, 17);
    a.value18 = T::intAt(t, 18);
    a.value19 = T::intAt(t, 19);
    a.text20 = T::stringAt(t, 20);
    a.flag21 = T::boolAt(t, 21);
    a.cooldownRemaining = T::intAt(t, 22);
    return a;
}

// This key numbering belongs to the round state alone: the count is under 5 here, but under 19 in
// a round log step.
BuffRecord readBuff(const RT::Hashtable& t) {
    BuffRecord b;
    b.buffId = T::intAt(t, 1);
    b.title = T::stringAt(t, 2);
    b.description = T::stringAt(t, 3);
    b.icon = T::stringAt(t, 4);
    b.count = T::intAt(t, 5);
    b.stun = T::boolAt(t, 6);
    b.initiativeModifier = T::intAt(t, 7);
    b.movementModifier = T::intAt(t, 8);
    b.type = T::intAt(t, 9);
    return b;
}

const RT::Hashtable& tableOrEmpty(const RT::Object& value) {
    static const RT::Hashtable empty;
    const RT::Hashtable* t = T::asTable(&value);
    return t ? *t : empty;
}

// Key 7 is not read. The unit's id comes from key 18, not from the key of its entry.
RoundStateUnit readUnit(const RT::Hashtable& t) {
    RoundStateUnit u;
    u.unitDataID = T::intAt(t, 1);
    u.x = T::intAt(t, 2);
    u.y = T::intAt(t, 3);
    u.health = T::floatAt(t, 4);
    u.factionID = T::intAt(t, 5);
    u.facing = T::intAt(t, 6);
    u.value8 = T::intAt(t, 8);
    u.initiativeTieBreak = T::intAt(t, 9);
    u.maxFormationSize = T::intAt(t, 10);
    u.movement = T::intAt(t, 11);
    u.initiative = T::intAt(t, 12);
    u.maxHealth = T::floatAt(t, 13);
    u.range = T::intAt(t, 14);
    const RT::Hashtable& abilities = T::tableAt(t, 15);
    // Reading by key keeps ability n at index n - 1 even with gaps. If the size is 3 and key 2 is
    // absent, index 1 still gets an entry; key 4 would not be read.
    for (int n = 1; n <= static_cast<int>(abilities.size()); ++n)
        u.abilities.push_back(readAbility(T::tableAt(abilities, n)));
    const RT::Hashtable& buffs = T::tableAt(t, 16);
    // Buffs are taken by position and their keys ignored, so gaps in the numbering lose nothing.
    for (unsigned i = 0; i < buffs.size(); ++i) u.buffs.push_back(readBuff(tableOrEmpty(buffs[i])));
    u.deploymentIndex = T::intAt(t, 17);
    u.gameID = T::intAt(t, 18);
    u.attachmentID = T::intAt(t, 19);
    return u;
}

}  // namespace

RoundState RoundState::read(const RT::Hashtable& table) {
    RoundState state;
    for (unsigned i = 0; i < table.size(); ++i) {
        RoundStateFormation f;
        if (!T::intKeyOf(table.getKeyAt(i), f.formationID)) {
            engine::platform::log(engine::platform::LogLevel::Warn, "RoundState",
                                  "a formation whose key is not an int is skipped");
            continue;
        }
        const RT::Hashtable& ft = tableOrEmpty(table[i]);
        const RT::Hashtable& units = T::tableAt(ft, 2);
        // An entry that is not a table still adds a unit, so the unit count equals the table's
        // size.
        for (unsigned u = 0; u < units.size(); ++u) f.units.push_back(readUnit(tableOrEmpty(units[u])));
        f.action = T::intAt(ft, 3);
        f.order = T::intAt(ft, 4);
        f.targetX = T::intAt(ft, 5);
        f.targetY = T::intAt(ft, 6);
        f.targetUnitGameID = T::intAt(ft, 7);
        state.formations.push_back(std::move(f));
    }
    return state;
}
