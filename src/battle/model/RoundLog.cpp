/*
 * Decodes the nested, integer-keyed tables of a round's log into commands that hold their steps.
 * RoundLog::read walks the outer table by position, fills a command from fixed keys and hands each
 * entry of the table under key 3 to readSubCommand. That method chooses the keys to read by the
 * step's type and leaves combat data to readCombatPair. Ordering comes last: the steps are sorted
 * before their command is stored, and the commands once all are read.
 */
#include "battle/model/RoundLog.h"

#include <algorithm>

#include "battle/model/BattleTable.h"
#include "engine/Platform.h"

namespace {

using T = BattleTable;

// A value that is not a table reads as an empty one, so its entry stays in the log with whatever
// the lookups give for absent keys. The empty table is static because a reference to it is
// returned.
const RT::Hashtable& tableOrEmpty(const RT::Object& value) {
    static const RT::Hashtable empty;
    const RT::Hashtable* t = T::asTable(&value);
    return t ? *t : empty;
}

// Strings under the keys 0 to n - 1, n the table's size.
std::vector<std::string> stringsInKeyOrder(const RT::Hashtable& t) {
    std::vector<std::string> out;
    // Looks keys up by number instead of walking positions, so the result follows key order. A
    // table with keys 0, 1 and 5 has size 3: keys 0, 1 and 2 are read, and 5 is not.
    for (int k = 0; k < static_cast<int>(t.size()); ++k) out.push_back(T::stringAt(t, k));
    return out;
}

void skipped(const char* what) {
    engine::platform::logf(engine::platform::LogLevel::Warn, "RoundLog", "a %s whose key is not an int is skipped",
                           what);
}

}  // namespace

CombatPair RoundLog::readCombatPair(const RT::Hashtable& t) {
    CombatPair p;
    p.attackerGameId = T::intAt(t, 3);
    p.defenderGameId = T::intAt(t, 4);
    p.abilitySide = T::intAt(t, 6);
    // Here only keys 3, 4 and 6 are read. The return comes before the ability lists and the
    // ability name, which keep their CombatPair defaults.
    if (p.abilitySide == CombatPair::kSideNotPresented) {
        p.orderingValue = -1;
        p.oneSided = true;
        p.defenderStatus = -1;
        p.flank = -1;
        p.heavyHitOnDefender = true;
        p.damageToDefender = -1;
        p.heavyHitOnAttacker = true;
        p.damageToAttacker = -1;
        return p;
    }
    p.orderingValue = T::intAt(t, 5);
    p.oneSided = T::intAt(t, 7) != 0;
    p.defenderStatus = T::intAt(t, 8);
    p.flank = T::intAt(t, 9);
    p.heavyHitOnDefender = T::intAt(t, 10) != 0;
    p.heavyHitOnAttacker = T::intAt(t, 11) != 0;
    p.damageToDefender = T::intAt(t, 12);
    p.damageToAttacker = T::intAt(t, 13);
    p.attackerAbilitiesShown = stringsInKeyOrder(T::tableAt(t, 28));
    p.defenderAbilitiesShown = stringsInKeyOrder(T::tableAt(t, 29));
    p.abilityName = T::stringAt(t, 30);
    return p;
}

ReplayFormationSubCommand RoundLog::readSubCommand(int order, const RT::Hashtable& t) {
    ReplayFormationSubCommand s;
    s.order = order;
    s.type = T::intAt(t, 0);
    // The type decides which fields are filled; a type without a case still yields a step with its
    // order and type.
    switch (s.type) {
        case ReplaySubCommandMoveStart: {
            const RT::Hashtable& path = T::tableAt(t, 17);
            // Path points are keyed from 1, unlike the string lists above, which start at 0. Both
            // coordinates are pushed together, so pathX[i] and pathY[i] are one tile.
            for (int n = 1; n <= static_cast<int>(path.size()); ++n) {
                const RT::Hashtable& point = T::tableAt(path, n);
                s.pathX.push_back(T::intAt(point, 1));
                s.pathY.push_back(T::intAt(point, 2));
            }
            break;
        }
        case ReplaySubCommandMove:
        case ReplaySubCommandWheelingStart:
            s.x = T::intAt(t, 1);
            s.y = T::intAt(t, 2);
            break;
        case ReplaySubCommandCombatPairsData: s.combatPair = readCombatPair(t); break;
        case ReplaySubCommandKillUnitsData: s.unitGameID = T::intAt(t, 16); break;
        case ReplaySubCommandFormationBreak:
            s.newFormationID = T::intAt(t, 14);
            s.unitGameID = T::intAt(t, 15);
            break;
        case ReplaySubCommandBuffAdd:
            // The buff's fields lie in the step table itself under keys 18 to 26, numbered
            // differently from the buff tables in the round state, so the two readers can't be
            // shared.
            s.unitGameID = T::intAt(t, 27);
            s.buffID = T::intAt(t, 18);
            s.hasBuff = true;
            s.buff.buffId = s.buffID;
            s.buff.type = T::intAt(t, 23);
            s.buff.count = T::intAt(t, 19);
            s.buff.icon = T::stringAt(t, 24);
            s.buff.title = T::stringAt(t, 25);
            s.buff.description = T::stringAt(t, 26);
            s.buff.stun = T::intAt(t, 20) != 0;
            s.buff.movementModifier = T::intAt(t, 21);
            s.buff.initiativeModifier = T::intAt(t, 22);
            break;
        case ReplaySubCommandBuffRemove:
            s.unitGameID = T::intAt(t, 27);
            s.buffID = T::intAt(t, 18);
            break;
        case ReplaySubCommandUseAbility:
            s.abilityUserGameID = T::intAt(t, 32);
            s.abilityResult = T::tableAt(t, 31);
            break;
        default: break;
    }
    return s;
}

RoundLog RoundLog::read(const RT::Hashtable& table) {
    RoundLog log;
    for (unsigned i = 0; i < table.size(); ++i) {
        ReplayFormationCommand c;
        // The order exists only as the entry's key, so an entry without an int key has no place in
        // the sequence.
        if (!T::intKeyOf(table.getKeyAt(i), c.order)) {
            skipped("command");
            continue;
        }
        const RT::Hashtable& ct = tableOrEmpty(table[i]);
        c.formationID = T::intAt(ct, 1);
        c.command = T::intAt(ct, 2);
        c.x = T::intAt(ct, 4);
        c.y = T::intAt(ct, 5);
        c.unitGameID = T::intAt(ct, 6);
        c.secondUnitGameID = T::intAt(ct, 7);
        c.abilityName = T::stringAt(ct, 8);
        const RT::Hashtable& steps = T::tableAt(ct, 3);
        for (unsigned s = 0; s < steps.size(); ++s) {
            int order = 0;
            if (!T::intKeyOf(steps.getKeyAt(s), order)) {
                skipped("step");
                continue;
            }
            c.subCommands.push_back(readSubCommand(order, tableOrEmpty(steps[s])));
        }
        // Table positions need not follow the keys: steps found as 3, 1, 2 become 1, 2, 3.
        std::stable_sort(
            c.subCommands.begin(), c.subCommands.end(),
            [](const ReplayFormationSubCommand& a, const ReplayFormationSubCommand& b) { return a.order < b.order; });
        log.commands.push_back(std::move(c));
    }
    std::stable_sort(
        log.commands.begin(), log.commands.end(),
        [](const ReplayFormationCommand& a, const ReplayFormationCommand& b) { return a.order < b.order; });
    return log;
}
