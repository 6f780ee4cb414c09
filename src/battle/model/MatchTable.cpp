/*
 * Builds the full record of a match from the server's table of numbered keys. readReply() unwraps
 * the reply and calls read(), which fixes the map size first, then fills the maps, factions, round
 * states, chat, orders and deployment areas, leaving nested tables to their own readers. Entries
 * of the faction and chat lists take their id from the table key, so one without an int key is
 * dropped.
 */
#include "battle/model/MatchTable.h"

#include <cstdint>

#include "battle/model/BattleTable.h"
#include "engine/Platform.h"

namespace {

using T = BattleTable;
constexpr RT::nByte kMatchParameter = 103;

const RT::Hashtable& tableOrEmpty(const RT::Object& value) {
    static const RT::Hashtable empty;
    const RT::Hashtable* t = T::asTable(&value);
    return t ? *t : empty;
}

// Bounds a size before memory is taken for it: at most 256 by 256, or 65536 cells, per map. One
// rejected side empties the maps but leaves the other side's number: 300 by 40 gives mapWidth 0,
// mapHeight 40 and maps of 0 by 0.
int mapSize(const RT::Hashtable& t, int key, const char* name) {
    const int size = T::intAt(t, key);
    if (size >= 0 && size <= MatchTable::kMaxMapSize) return size;
    engine::platform::logf(engine::platform::LogLevel::Warn, "MatchTable", "map %s %d is out of range; read as 0", name,
                           size);
    return 0;
}

}  // namespace

// The pointer leads into factions, so it is invalid once that vector grows, is reassigned or goes
// away. The first match wins.
const Faction* MatchTable::getOwnerFaction() const {
    for (const Faction& f : factions)
        if (f.isLocalPlayer) return &f;
    return nullptr;
}

Faction MatchTable::readFaction(int factionId, const RT::Hashtable& t, int localPlayerId) {
    Faction f;
    f.factionId = factionId;
    f.name = T::stringAt(t, 1);
    f.playerId = T::intAt(t, 2);
    f.isLocalPlayer = Faction::isLocalPlayerId(f.playerId, localPlayerId);
    f.latestRoundSeen = T::boolAt(t, 3);
    f.alliedFactionIds = T::intListAt(t, 4);
    // The casts keep the low eight bits, so 300 would become 44.
    f.colour = {static_cast<std::uint8_t>(T::intAt(t, 5)), static_cast<std::uint8_t>(T::intAt(t, 6)),
                static_cast<std::uint8_t>(T::intAt(t, 7))};
    const RT::Hashtable& banner = T::tableAt(t, 8);
    // The eight banner values lie under the keys 102 to 109.
    for (int i = 0; i < 8; ++i) f.banner.values[static_cast<std::size_t>(i)] = T::intAt(banner, 102 + i);
    f.nation = T::intAt(t, 9);
    f.hardenedValue = T::floatAt(t, 10);
    return f;
}

std::vector<ChatMessage> MatchTable::readChat(const RT::Hashtable& messages, long fetchTime) {
    std::vector<ChatMessage> chat;
    for (unsigned i = 0; i < messages.size(); ++i) {
        int id = 0;
        if (!T::intKeyOf(messages.getKeyAt(i), id)) {
            engine::platform::log(engine::platform::LogLevel::Warn, "MatchTable",
                                  "a chat message whose key is not an int is skipped");
            continue;
        }
        const RT::Hashtable& c = tableOrEmpty(messages[i]);
        chat.push_back(ChatMessage{T::intAt(c, 2), T::stringAt(c, 3), T::intAt(c, 4), fetchTime, id});
    }
    return chat;
}

MatchTable MatchTable::read(const RT::Hashtable& t, int localPlayerId) {
    MatchTable m;
    m.mapName = T::stringAt(t, 1);
    m.mapWidth = mapSize(t, 2, "width");
    m.mapHeight = mapSize(t, 3, "height");
    // The grids need their size before the copies below, which fill them without resizing.
    m.heightMap = MapArray(m.mapWidth, m.mapHeight);
    m.terrainMap = MapArray(m.mapWidth, m.mapHeight);
    m.doodadMap = MapArray(m.mapWidth, m.mapHeight);
    T::copyIntGridAt(t, 4, m.heightMap);
    T::copyIntGridAt(t, 5, m.terrainMap);
    T::copyIntGridAt(t, 15, m.doodadMap);

    const RT::Hashtable& factions = T::tableAt(t, 6);
    for (unsigned i = 0; i < factions.size(); ++i) {
        int id = 0;
        if (!T::intKeyOf(factions.getKeyAt(i), id)) {
            engine::platform::log(engine::platform::LogLevel::Warn, "MatchTable",
                                  "a faction whose key is not an int is skipped");
            continue;
        }
        m.factions.push_back(readFaction(id, tableOrEmpty(factions[i]), localPlayerId));
    }

    m.roundNumber = T::intAt(t, 7);
    m.matchId = T::intAt(t, 8);
    m.currentRoundState = RoundState::read(T::tableAt(t, 9));
    m.matchStatus = T::intAt(t, 10);
    // The clock is read once, so every message of this table gets the same fetch time.
    m.chat = readChat(T::tableAt(t, 11), static_cast<long>(engine::platform::wallSeconds()));
    m.previousRoundState = RoundState::read(T::tableAt(t, 12));
    m.roundLog = RoundLog::read(T::tableAt(t, 13));
    m.pendingOrders = OrdersTable::read(T::tableAt(t, 14));

    const RT::Hashtable& areas = T::tableAt(t, 16);
    for (unsigned i = 0; i < areas.size(); ++i) {
        const RT::Hashtable& a = tableOrEmpty(areas[i]);
        // Key 2 goes in before key 1; the constructor's argument order differs from the key order.
        m.deploymentAreas.emplace_back(T::intAt(a, 2), T::intAt(a, 1), T::intAt(a, 3), T::intAt(a, 4),
                                       static_cast<UnitFacing>(T::intAt(a, 5)));
    }
    m.secondBrigadeDeployed = T::boolAt(t, 17);
    m.deployedDivisionId = T::intAt(t, 18);
    m.rewardCollected = T::boolAt(t, 19);
    m.unreadChatCount = T::intAt(t, 20);
    m.matchType = T::intAt(t, 21);
    m.secondsRemaining = T::intAt(t, 22);
    return m;
}

MatchTable MatchTable::readReply(const RT::Hashtable& parameters, int localPlayerId) {
    return read(T::parameterTable(parameters, kMatchParameter), localPlayerId);
}
