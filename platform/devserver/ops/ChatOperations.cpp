/*
 * Keeps a match's chat inside the match tables themselves: a new message is written into each copy
 * that copiesOf gives, under one shared id, while reads, the clearing of the unread count and a
 * resignation work on the single table that playTable gives. The write times stay outside the
 * tables in written_, keyed by account, match and message id, so that chatGet can work out an age
 * at the moment of asking. The handlers hold a pointer to this object, which must therefore
 * outlive their use.
 */
#include "devserver/ops/ChatOperations.h"

#include <algorithm>

#include "devserver/ops/GameOperations.h"
#include "devserver/ops/MatchOperations.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

// Request parameters.
constexpr RT::nByte kMatchId = 102;
constexpr RT::nByte kText = 103;
constexpr RT::nByte kHeldOfGet = 104;
// Reply parameters.
constexpr RT::nByte kMessages = 103;
constexpr RT::nByte kUnreadOfGet = 105;
constexpr RT::nByte kUnreadOfResign = 103;

// Keys of the match table, a faction and a message.
constexpr int kFactions = 6;
constexpr int kStatus = 10;
constexpr int kChat = 11;
constexpr int kUnreadChat = 20;
constexpr int kFactionPlayer = 2;
constexpr int kSender = 2;
constexpr int kMessageText = 3;
constexpr int kAge = 4;

int intAt(const RT::Hashtable& t, int key) { return RT::readValue<int>(t, RT::KeyObject<int>(key), 0); }
void putInt(RT::Hashtable& t, int key, int value) { t.put(RT::KeyObject<int>(key), RT::ValueObject<int>(value)); }
// Gives a pointer into the value itself, so edits through it change the stored table; null for a
// missing value, another type or an array.
RT::Hashtable* tableIn(RT::Object* v) {
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
RT::Hashtable* tableAt(RT::Hashtable& t, int key) { return tableIn(t.getValue(RT::KeyObject<int>(key))); }
// A value under the key that is not a single table is replaced by an empty one. The table is
// looked up again after the put, because the caller must write to the stored one and not to the
// temporary.
RT::Hashtable& tableOrNew(RT::Hashtable& t, int key) {
    if (RT::Hashtable* existing = tableAt(t, key)) return *existing;
    t.put(RT::KeyObject<int>(key), RT::ValueObject<RT::Hashtable>(RT::Hashtable()));
    return *tableAt(t, key);
}
bool intKey(const RT::Object& key, int& out) {
    if (key.getType() != RT::TypeCode::INTEGER || key.getDimensions() != 0) return false;
    out = *key.elements<int>();
    return true;
}

// The faction id of the player's side in the copy, or of the first other
// side; 0 when there is none.
int factionOf(RT::Hashtable& table, int playerId, bool own) {
    RT::Hashtable* factions = tableAt(table, kFactions);
    if (!factions) return 0;
    for (unsigned i = 0; i < factions->size(); ++i) {
        RT::Hashtable* faction = tableIn(&(*factions)[i]);
        int id = 0;
        if (!faction || !intKey(factions->getKeyAt(i), id)) continue;
        // Both sides of the comparison are yes or no: with own false, the first faction whose
        // player differs from playerId matches.
        if ((intAt(*faction, kFactionPlayer) == playerId) == own) return id;
    }
    return 0;
}

long now() { return static_cast<long>(engine::platform::wallSeconds()); }

}  // namespace

void ChatOperations::store(const std::string& userId, const std::string& writer, int matchId, int senderFaction,
                           const std::string& text) {
    const auto copies = matches_.copiesOf(userId, matchId);
    // The id runs on from the highest one in the copies, so that the message has the same id in
    // each and overwrites none: copies ending at 3 and 5 both get 6, and a match without messages
    // starts at 1.
    int id = 0;
    for (const auto& copy : copies) {
        RT::Hashtable& messages = tableOrNew(*copy.second, kChat);
        for (unsigned i = 0; i < messages.size(); ++i) {
            int key = 0;
            if (intKey(messages.getKeyAt(i), key)) id = std::max(id, key);
        }
    }
    ++id;
    for (const auto& [owner, table] : copies) {
        // The stored age stays 0; chatGet replaces it from this time.
        written_[{owner, matchId, id}] = now();
        RT::Hashtable message;
        putInt(message, kSender, senderFaction);
        message.put(RT::KeyObject<int>(kMessageText), RT::ValueObject<RT::JString>(RT::JString(text)));
        putInt(message, kAge, 0);
        tableOrNew(*table, kChat).put(RT::KeyObject<int>(id), RT::ValueObject<RT::Hashtable>(message));
        if (owner != writer) putInt(*table, kUnreadChat, intAt(*table, kUnreadChat) + 1);
    }
}

bool ChatOperations::opponentSays(const std::string& userId, int matchId, const std::string& text) {
    RT::Hashtable* table = matches_.playTable(userId, matchId);
    if (!table) return false;
    const int opponent = factionOf(*table, MatchOperations::playerIdOf(userId), false);
    // No account of the world writes it, so every copy counts it unread.
    store(userId, "", matchId, opponent, text);
    return true;
}

void ChatOperations::chat(const std::string& userId, const RT::Hashtable& parameters, short& returnCode) {
    const int matchId = intParameter(parameters, kMatchId);
    RT::Hashtable* table = matches_.playTable(userId, matchId);
    if (!table) {
        returnCode = kMatchNotFound;
        return;
    }
    const int sender = factionOf(*table, MatchOperations::playerIdOf(userId), true);
    store(userId, userId, matchId, sender, stringParameter(parameters, kText));
    returnCode = 1;
}

void ChatOperations::chatGet(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                             RT::Hashtable& reply) {
    const int matchId = intParameter(parameters, kMatchId);
    RT::Hashtable* table = matches_.playTable(userId, matchId);
    if (!table) {
        returnCode = kMatchNotFound;
        return;
    }
    const int held = intParameter(parameters, kHeldOfGet);
    RT::Hashtable answer;
    if (RT::Hashtable* messages = tableAt(*table, kChat)) {
        for (unsigned i = 0; i < messages->size(); ++i) {
            int id = 0;
            RT::Hashtable* message = tableIn(&(*messages)[i]);
            // Ids up to the held one are left out: with 4 held, messages 3 and 4 are skipped and 5
            // is answered.
            if (!message || !intKey(messages->getKeyAt(i), id) || id <= held) continue;
            // Work on a copy, so the age goes into the answer and the stored message stays as it
            // was. A message with no entry in written_, such as one that came with the match
            // table, keeps its own age.
            RT::Hashtable out = *message;
            if (const auto it = written_.find({userId, matchId, id}); it != written_.end())
                putInt(out, kAge, static_cast<int>(now() - it->second));
            answer.put(RT::KeyObject<int>(id), RT::ValueObject<RT::Hashtable>(out));
        }
    }
    reply.put(RT::KeyObject<RT::nByte>(kMessages), RT::ValueObject<RT::Hashtable>(answer));
    // The qualified name takes the putInt of devserver itself rather than the int-key helper
    // above. The count is answered and not cleared; chat-read does that.
    devserver::putInt(reply, kUnreadOfGet, intAt(*table, kUnreadChat));
    returnCode = 1;
}

void ChatOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    ops.add({OpCode::MatchChat},
            [this](const Request& r, OperationReply& reply) { chat(r.userId, r.parameters, reply.returnCode); });
    ops.add({OpCode::MatchChatGet}, [this](const Request& r, OperationReply& reply) {
        chatGet(r.userId, r.parameters, reply.returnCode, reply.parameters);
    });
    ops.add({OpCode::MatchChatRead}, [this](const Request& r, OperationReply& reply) {
        RT::Hashtable* table = matches_.playTable(r.userId, intParameter(r.parameters, kMatchId));
        if (!table) {
            reply.returnCode = kMatchNotFound;
            return;
        }
        putInt(*table, kUnreadChat, 0);
        reply.returnCode = 1;
    });
    ops.add({OpCode::MatchResign}, [this](const Request& r, OperationReply& reply) {
        RT::Hashtable* table = matches_.playTable(r.userId, intParameter(r.parameters, kMatchId));
        if (!table) {
            reply.returnCode = kMatchNotFound;
            return;
        }
        // The unread count is left as it is for chat-read to clear.
        putInt(*table, kStatus, kStatusSurrendered);
        devserver::putInt(reply.parameters, kUnreadOfResign, intAt(*table, kUnreadChat));
        reply.returnCode = 1;
    });
}

}  // namespace devserver
