#pragma once

#include <vector>

#include "battle/model/OrdersTable.h"
#include "battle/model/RoundLog.h"
#include "battle/model/RoundState.h"

// The battle screen's round tables: the state the round starts from, the one
// before it, the log that leads from one to the other, and the orders given
// but not yet sent. Loading and the refresh reply copy them out of the match
// table, a turn reply that resolved the round brings new ones; the turn cycle
// rebuilds and replays from them.
class BattleTurns {
public:
    RoundState currentRoundState;
    RoundState previousRoundState;
    RoundLog roundLog;
    std::vector<OrderEntry> pendingOrders;
};
