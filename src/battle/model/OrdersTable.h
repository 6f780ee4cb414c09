#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"

// One entry of the orders table: what the player orders a formation, or a
// formation change, sent with the make-turn operation; the server returns
// the same layout as the pending orders of a match.
struct OrderEntry {
    int formationID = 0;
    int command = -1;  // a CommandID
    int x = -1;
    int y = -1;
    int unitGameID = -1;
    int secondUnitGameID = -1;
    std::string abilityName;

    bool operator==(const OrderEntry&) const = default;
};

// The orders table: entries under the keys 1 to n, each a table of keys 1 to 7.
class OrdersTable {
public:
    static RT::Hashtable write(const std::vector<OrderEntry>& entries);
    // Entries 1 to n, n the table's own size; an absent entry, or an int
    // that is missing, reads 0, a missing name "".
    static std::vector<OrderEntry> read(const RT::Hashtable& table);
};
