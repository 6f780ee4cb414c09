/*
 * Converts orders between a vector and the server's table of tables. write() and read() share the
 * key numbers 1 to 7, so a field changed in one must change in the other.
 */
#include "battle/model/OrdersTable.h"

#include "battle/model/BattleTable.h"

RT::Hashtable OrdersTable::write(const std::vector<OrderEntry>& entries) {
    RT::Hashtable table;
    int key = 0;
    for (const OrderEntry& e : entries) {
        RT::Hashtable t;
        BattleTable::putInt(t, 1, e.formationID);
        BattleTable::putInt(t, 2, e.command);
        BattleTable::putInt(t, 3, e.x);
        BattleTable::putInt(t, 4, e.y);
        BattleTable::putInt(t, 5, e.unitGameID);
        BattleTable::putInt(t, 6, e.secondUnitGameID);
        BattleTable::putString(t, 7, e.abilityName);
        // Numbering starts at 1, which read() counts on.
        BattleTable::putTable(table, ++key, t);
    }
    return table;
}

std::vector<OrderEntry> OrdersTable::read(const RT::Hashtable& table) {
    std::vector<OrderEntry> entries;
    // Entries are fetched by key and not by position, so the written order comes back whatever
    // order the table holds them in.
    for (int n = 1; n <= static_cast<int>(table.size()); ++n) {
        const RT::Hashtable& t = BattleTable::tableAt(table, n);
        // Each field is assigned below, so the -1 defaults do not mark a missing int.
        OrderEntry e;
        e.formationID = BattleTable::intAt(t, 1);
        e.command = BattleTable::intAt(t, 2);
        e.x = BattleTable::intAt(t, 3);
        e.y = BattleTable::intAt(t, 4);
        e.unitGameID = BattleTable::intAt(t, 5);
        e.secondUnitGameID = BattleTable::intAt(t, 6);
        e.abilityName = BattleTable::stringAt(t, 7);
        entries.push_back(std::move(e));
    }
    return entries;
}
