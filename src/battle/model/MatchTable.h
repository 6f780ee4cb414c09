#pragma once

#include <string>
#include <vector>

#include "battle/model/DeploymentArea.h"
#include "battle/model/Faction.h"
#include "battle/model/MapArray.h"
#include "battle/model/OrdersTable.h"
#include "battle/model/RoundLog.h"
#include "battle/model/RoundState.h"
#include "net/realtime/Hashtable.h"

// One chat message of a match.
struct ChatMessage {
    int sender = 0;  // key 2: the writer's faction id
    std::string text;
    int age = 0;         // key 4: seconds since it was written, when fetched
    long fetchTime = 0;  // wall-clock second it reached this client
    int messageId = 0;   // its key in the server's table

    bool operator==(const ChatMessage&) const = default;
    // The newest message leads every list.
    static bool newestFirst(const ChatMessage& a, const ChatMessage& b) { return a.messageId > b.messageId; }
};

// The match table: the get-match reply's parameter 103, and the get-refresh
// reply's, as plain records.
class MatchTable {
public:
    static constexpr int kMaxMapSize = 256;

    std::string mapName;
    int mapWidth = 0;
    int mapHeight = 0;
    // Of the map's size; the server's arrays copied where they overlap it.
    MapArray heightMap;
    MapArray terrainMap;
    MapArray doodadMap;
    // In the order of the table's keys.
    std::vector<Faction> factions;
    int roundNumber = 0;
    int matchId = 0;
    RoundState currentRoundState;
    int matchStatus = 0;  // a MatchStatus
    std::vector<ChatMessage> chat;
    RoundState previousRoundState;
    RoundLog roundLog;
    std::vector<OrderEntry> pendingOrders;
    // Every entry of key 16, areas of id 0 too: they mark the deployment map
    // but are not kept by the battle.
    std::vector<DeploymentArea> deploymentAreas;
    bool secondBrigadeDeployed = false;
    int deployedDivisionId = 0;
    bool rewardCollected = false;
    int unreadChatCount = 0;
    int matchType = 0;
    int secondsRemaining = 0;

    // The reward is pending unless key 19 is present and true.
    bool isRewardPending() const { return !rewardCollected; }
    // The faction of the local player, or null.
    const Faction* getOwnerFaction() const;

    // localPlayerId decides which faction is the local player's. A map size
    // below 0 or above 256 reads as 0 (logged).
    static MatchTable read(const RT::Hashtable& table, int localPlayerId);
    // From a reply's parameters: the table under 103, an empty one when that
    // is not a table.
    static MatchTable readReply(const RT::Hashtable& parameters, int localPlayerId);
    static Faction readFaction(int factionId, const RT::Hashtable& table, int localPlayerId);
    // A message table (key 11, and the chat-get reply's 103): one message per
    // entry, its key the message id, in the table's order; entries whose key
    // is not an int are skipped (logged).
    static std::vector<ChatMessage> readChat(const RT::Hashtable& messages, long fetchTime);
};
