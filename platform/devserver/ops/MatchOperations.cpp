/*
 * Plays each account's copy of a match along a script of prepared answers. A request finds its
 * copy through play, which builds it from the world on first use, is recorded, and then takes the
 * next scripted answer. That answer goes into the reply, and on success its values are also copied
 * into the match table, so later requests see the new state. Matches put in through hold run the
 * same way, with the script of another match. Listeners are called last, once the table is
 * complete.
 */
#include "devserver/ops/MatchOperations.h"

#include <charconv>

#include "devserver/ops/GameOperations.h"
#include "devserver/world/WorldMatches.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

// Request parameters.
constexpr RT::nByte kMatchIdOfGet = 102;
// Parameter keys belong to one operation: 102 is the orders of a turn, the slot of a deployment
// and the match id of a get or a collect.
constexpr RT::nByte kOrders = 102;
constexpr RT::nByte kMatchIdOfTurn = 103;
constexpr RT::nByte kRound = 104;
constexpr RT::nByte kSlotOfDeploy = 102;
constexpr RT::nByte kAreaOfDeploy = 103;
constexpr RT::nByte kMatchIdOfDeploy = 104;
constexpr RT::nByte kMatchIdOfCollect = 102;
// Reply parameters.
constexpr RT::nByte kMatchTable = 103;
constexpr RT::nByte kTurnReply = 105;

// Keys of the match table.
constexpr int kFactions = 6;
constexpr int kRoundNumber = 7;
constexpr int kCurrentState = 9;
constexpr int kStatus = 10;
constexpr int kPreviousState = 12;
constexpr int kRoundLog = 13;
constexpr int kPendingOrders = 14;
constexpr int kSecondBrigadeDeployed = 17;
constexpr int kRewardCollected = 19;
constexpr int kUnreadChat = 20;
constexpr int kSecondsRemaining = 22;
// Keys of a faction and of the turn reply.
constexpr int kFactionPlayer = 2;
constexpr int kFactionSeen = 3;
constexpr int kMatchStatusOpponentsTurn = 4;
constexpr int kMatchStatusWon = 5;
constexpr short kDeployRefused = -1;

const RT::Object* at(const RT::Hashtable& t, int key) { return t.getValue(RT::KeyObject<int>(key)); }
int intAt(const RT::Hashtable& t, int key, int fallback = 0) {
    return RT::readValue<int>(t, RT::KeyObject<int>(key), fallback);
}
void putInt(RT::Hashtable& t, int key, int value) { t.put(RT::KeyObject<int>(key), RT::ValueObject<int>(value)); }
void putTable(RT::Hashtable& t, int key, const RT::Hashtable& value) {
    t.put(RT::KeyObject<int>(key), RT::ValueObject<RT::Hashtable>(value));
}
// The nested table in place, or null.
RT::Hashtable* tableAt(RT::Hashtable& t, int key) {
    RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    // An array of tables has the same type code but a dimension count above 0, so both are tested
    // before the value is read as one table.
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
const RT::Hashtable* parameterTable(const RT::Hashtable& parameters, RT::nByte key) {
    const RT::Object* v = parameters.getValue(RT::KeyObject<RT::nByte>(key));
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
void putParameter(RT::Hashtable& parameters, RT::nByte key, const RT::Hashtable& value) {
    parameters.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<RT::Hashtable>(value));
}

// Copies a value of the turn reply into the match table when the reply has it.
void copyIfPresent(RT::Hashtable& table, int tableKey, const RT::Hashtable& reply, int replyKey) {
    // A key the reply lacks leaves the table's old value standing.
    if (const RT::Object* v = at(reply, replyKey)) table.put(RT::KeyObject<int>(tableKey), *v);
}

// Whether the requesting player's faction has seen the latest round.
void markSeen(RT::Hashtable& table, int playerId, bool seen = true) {
    RT::Hashtable* factions = tableAt(table, kFactions);
    if (!factions) return;
    for (unsigned i = 0; i < factions->size(); ++i) {
        // Taken by reference, so the put below changes the faction inside the match table and not
        // a copy of it.
        RT::Object& value = (*factions)[i];
        if (value.getType() != RT::TypeCode::HASHTABLE || value.getDimensions() != 0) continue;
        RT::Hashtable* faction = value.elements<RT::Hashtable>();
        if (faction && intAt(*faction, kFactionPlayer) == playerId)
            faction->put(RT::KeyObject<int>(kFactionSeen), RT::ValueObject<bool>(seen));
    }
}

}  // namespace

// Reads the leading number only: "12ab" gives 12. Text with no number at its start, an empty id,
// or a number too large for an int gives 0.
int MatchOperations::playerIdOf(const std::string& userId) {
    int id = 0;
    const auto r = std::from_chars(userId.data(), userId.data() + userId.size(), id);
    return r.ec == std::errc() ? id : 0;
}

MatchOperations::MatchOperations(const WorldMatches& world) : world_(world), nextMatchId_(world.highestId() + 1) {}

// Looks among the existing copies first, so a held match is found although the world does not know
// its id. Null means that neither has it. Map entries stay where they are when others are added,
// so the returned pointer survives later inserts.
MatchOperations::Play* MatchOperations::play(const std::string& userId, int matchId) {
    const auto key = std::make_pair(userId, matchId);
    if (const auto it = plays_.find(key); it != plays_.end()) return &it->second;
    const WorldMatches::Match* m = world_.match(matchId);
    if (!m) return nullptr;
    Play& p = plays_[key];
    p.table = WorldMatches::build(m->table, playerIdOf(userId));
    p.scriptMatchId = matchId;
    // A copy made from the world lists its own account alone, which is what keeps copiesOf from
    // joining two accounts' copies of one world match.
    p.players = {userId};
    return &p;
}

void MatchOperations::hold(const std::string& userId, int matchId, RT::Hashtable table, int scriptMatchId,
                           std::vector<std::string> players) {
    Play& p = plays_[std::make_pair(userId, matchId)];
    p.table = std::move(table);
    p.nextTurn = 0;
    p.scriptMatchId = scriptMatchId;
    // copiesOf walks this list, so a caller that passes players must include the account itself
    // for its own copy to be found there.
    p.players = players.empty() ? std::vector<std::string>{userId} : std::move(players);
}

// Only looks; unlike playTable it never makes a copy, so asking does not start a match.
const RT::Hashtable* MatchOperations::matchTable(const std::string& userId, int matchId) const {
    const auto it = plays_.find(std::make_pair(userId, matchId));
    return it == plays_.end() ? nullptr : &it->second.table;
}

RT::Hashtable* MatchOperations::playTable(const std::string& userId, int matchId) {
    Play* p = play(userId, matchId);
    return p ? &p->table : nullptr;
}

// Both sides must list each other. If A's copy lists A and B, but B's copy of that id came from
// the world and lists B alone, the result holds A's copy only. Accounts without a copy are left
// out, and none is made for them.
std::vector<std::pair<std::string, RT::Hashtable*>> MatchOperations::copiesOf(const std::string& userId, int matchId) {
    std::vector<std::pair<std::string, RT::Hashtable*>> copies;
    const auto own = plays_.find(std::make_pair(userId, matchId));
    if (own == plays_.end()) return copies;
    for (const std::string& player : own->second.players) {
        const auto it = plays_.find(std::make_pair(player, matchId));
        // Only a copy that names the account back is of the same match.
        if (it != plays_.end() &&
            std::find(it->second.players.begin(), it->second.players.end(), userId) != it->second.players.end())
            copies.emplace_back(player, &it->second.table);
    }
    return copies;
}

// Answers one turn and moves the account's copy on. Return code 1 means the orders are stored and
// the round is still open, 2 means the round is resolved, and any other scripted code is a
// refusal.
void MatchOperations::makeTurn(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                               RT::Hashtable& reply) {
    const int matchId = intParameter(parameters, kMatchIdOfTurn);
    Play* p = play(userId, matchId);
    if (!p) {
        returnCode = kMatchNotFound;
        return;
    }
    const RT::Hashtable* orders = parameterTable(parameters, kOrders);
    const int round = intParameter(parameters, kRound);
    // Recorded before the round is checked, so a turn refused for its round is listed too, while
    // one for an unknown match is not.
    received_.push_back({userId, matchId, round, orders ? *orders : RT::Hashtable()});
    // This also stops a repeated request: once round 3 is resolved the table says 4, and a second
    // turn for 3 is refused without using up a scripted answer.
    if (round != intAt(p->table, kRoundNumber)) {
        returnCode = kInvalidMove;
        return;
    }

    // The file's next answer; past its script the orders are stored and the
    // opponent is to play.
    const int playerId = playerIdOf(userId);
    const WorldMatches::Match* scripted = world_.match(p->scriptMatchId);
    // Static, so the reference below has an empty list to bind to when the script's match is
    // unknown, and the script itself need not be copied.
    static const std::vector<WorldMatches::Turn> kNoScript;
    const std::vector<WorldMatches::Turn>& script = scripted ? scripted->turns : kNoScript;
    RT::Hashtable answer;
    returnCode = 1;
    if (p->nextTurn < script.size()) {
        // The position moves on whatever the entry's code is. With a script of -4 then 2, the
        // first try fails, and sending the same round again resolves it.
        const WorldMatches::Turn& turn = script[p->nextTurn++];
        returnCode = static_cast<short>(turn.returnCode);
        answer = WorldMatches::build(turn.reply, playerId);
    } else {
        putInt(answer, 1, kMatchStatusOpponentsTurn);
    }
    // Put in before the code is looked at, so a scripted failure carries its answer as well.
    putParameter(reply, kTurnReply, answer);

    RT::Hashtable& table = p->table;
    if (returnCode == 1) {
        copyIfPresent(table, kStatus, answer, 1);
        // The round number and the states stay; only the status and the waiting orders change.
        putTable(table, kPendingOrders, orders ? *orders : RT::Hashtable());
    } else if (returnCode == 2) {
        copyIfPresent(table, kStatus, answer, 1);
        copyIfPresent(table, kCurrentState, answer, 2);
        copyIfPresent(table, kPreviousState, answer, 3);
        copyIfPresent(table, kRoundLog, answer, 4);
        // The resolved round gives way to the next, 3 to 4 for example, and the waiting orders are
        // emptied because they have been played.
        putInt(table, kRoundNumber, round + 1);
        putTable(table, kPendingOrders, RT::Hashtable());
    } else {
        return;  // a scripted failure leaves the match as it was
    }
    copyIfPresent(table, kUnreadChat, answer, 5);
    copyIfPresent(table, kSecondsRemaining, answer, 6);
    // Done before the listeners run, so the table they can see is finished.
    markSeen(table, playerId);
    if (turnMade_) turnMade_(userId, matchId, table);
    // The status is read from the table after the turn listener has run, so the win is reported
    // second.
    if (intAt(table, kStatus) == kMatchStatusWon && matchWon_) matchWon_(userId, matchId);
}

// Answers the second brigade from a script of its own. Success replaces the states as a resolved
// turn does, but leaves the round number alone, so the next turn must still name the same round.
void MatchOperations::deployBrigade(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                                    RT::Hashtable& reply) {
    const int matchId = intParameter(parameters, kMatchIdOfDeploy);
    Play* p = play(userId, matchId);
    if (!p) {
        returnCode = kMatchNotFound;
        return;
    }
    // Listed even when the deployment is refused below; only an unknown match leaves no record.
    receivedDeploys_.push_back(
        {userId, matchId, intParameter(parameters, kSlotOfDeploy), intParameter(parameters, kAreaOfDeploy)});
    const WorldMatches::Match* scripted = world_.match(p->scriptMatchId);
    RT::Hashtable& table = p->table;
    // One second brigade a match, and only where the file scripts its answer.
    if (RT::readValue<bool>(table, RT::KeyObject<int>(kSecondBrigadeDeployed), false) || !scripted ||
        p->nextDeploy >= scripted->deploys.size()) {
        returnCode = kDeployRefused;
        return;
    }
    // Deployments have their own position, so one does not use up a scripted turn. A failed entry
    // is passed over too, and as the deployed flag is then still unset, another request can reach
    // the entry after it.
    const WorldMatches::Turn& deploy = scripted->deploys[p->nextDeploy++];
    const int playerId = playerIdOf(userId);
    const RT::Hashtable answer = WorldMatches::build(deploy.reply, playerId);
    returnCode = static_cast<short>(deploy.returnCode);
    putParameter(reply, kTurnReply, answer);
    if (returnCode != 1 && returnCode != 2) return;
    // The brigade stands in the round being ordered: the round stays.
    copyIfPresent(table, kStatus, answer, 1);
    copyIfPresent(table, kCurrentState, answer, 2);
    copyIfPresent(table, kPreviousState, answer, 3);
    copyIfPresent(table, kRoundLog, answer, 4);
    copyIfPresent(table, kUnreadChat, answer, 5);
    copyIfPresent(table, kSecondsRemaining, answer, 6);
    // Set only after code 1 or 2; from here on each further deployment in this copy is refused.
    table.put(RT::KeyObject<int>(kSecondBrigadeDeployed), RT::ValueObject<bool>(true));
    putTable(table, kPendingOrders, RT::Hashtable());
    markSeen(table, playerId);
}

// Pays a match's reward once per copy. The flag that guards this lives in the match table, so a
// table that arrives with it set counts as collected already.
void MatchOperations::collectReward(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                                    RT::Hashtable& reply) {
    const int matchId = intParameter(parameters, kMatchIdOfCollect);
    Play* p = play(userId, matchId);
    if (!p) {
        returnCode = kMatchNotFound;
        return;
    }
    // Repeated and refused requests are listed as well, so a match id can appear more than once.
    receivedCollects_.push_back(matchId);
    RT::Hashtable& table = p->table;
    if (RT::readValue<bool>(table, RT::KeyObject<int>(kRewardCollected), false)) {
        returnCode = kNothingToCollect;
        return;
    }
    // The file's reward, its int keys as the reply's byte keys; without one
    // an empty reward.
    const WorldMatches::Match* scripted = world_.match(p->scriptMatchId);
    returnCode = 1;
    if (scripted && !scripted->rewards.empty()) {
        // Only the first reward entry is used; there is no position to move on, and a retry after
        // a failure gets the same entry.
        const WorldMatches::Turn& reward = scripted->rewards.front();
        returnCode = static_cast<short>(reward.returnCode);
        const RT::Hashtable answer = WorldMatches::build(reward.reply, playerIdOf(userId));
        for (unsigned i = 0; i < answer.size(); ++i) {
            const int* key =
                answer.getKeyAt(i).getType() == RT::TypeCode::INTEGER ? answer.getKeyAt(i).elements<int>() : nullptr;
            // The range is checked before the cast, which would otherwise wrap: 300 would become
            // 44 and land on an unrelated reply key. Keys that are not ints are skipped.
            if (key && *key >= 0 && *key <= 255)
                reply.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(*key)), answer[i]);
        }
    }
    // A scripted refusal leaves the flag unset, so the reward can be asked for again.
    if (returnCode != 1) return;
    // Set before the listener is told, so a listener that looks at the table finds the reward
    // collected.
    table.put(RT::KeyObject<int>(kRewardCollected), RT::ValueObject<bool>(true));
    if (rewardCollected_) rewardCollected_(userId, matchId);
}

bool MatchOperations::opponentPlays(const std::string& userId, int matchId) {
    Play* p = play(userId, matchId);
    if (!p || intAt(p->table, kStatus) != kMatchStatusOpponentsTurn) return false;
    const WorldMatches::Match* scripted = world_.match(p->scriptMatchId);
    // Checked before the position moves, so an entry that is not a resolved round stays in place
    // for the next make-turn.
    if (!scripted || p->nextTurn >= scripted->turns.size() || scripted->turns[p->nextTurn].returnCode != 2)
        return false;
    const int playerId = playerIdOf(userId);
    const RT::Hashtable answer = WorldMatches::build(scripted->turns[p->nextTurn++].reply, playerId);
    RT::Hashtable& table = p->table;
    copyIfPresent(table, kStatus, answer, 1);
    copyIfPresent(table, kCurrentState, answer, 2);
    copyIfPresent(table, kPreviousState, answer, 3);
    copyIfPresent(table, kRoundLog, answer, 4);
    copyIfPresent(table, kUnreadChat, answer, 5);
    copyIfPresent(table, kSecondsRemaining, answer, 6);
    // No request names a round here, so the number comes from the table itself, 3 becoming 4.
    putInt(table, kRoundNumber, intAt(table, kRoundNumber) + 1);
    putTable(table, kPendingOrders, RT::Hashtable());
    // Clears the seen mark; an accepted turn or deployment sets it again through markSeen.
    markSeen(table, playerId, false);
    return true;
}

// The handlers keep a pointer to this object, so it must live as long as they can be called.
void MatchOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    ops.add({OpCode::MatchGet, OpCode::MatchGetRefresh}, [this](const Request& r, OperationReply& reply) {
        Play* p = play(r.userId, intParameter(r.parameters, kMatchIdOfGet));
        if (!p) reply.returnCode = kMatchNotFound;
        else putParameter(reply.parameters, kMatchTable, p->table);
    });
    ops.add({OpCode::MatchGetStatus}, [this](const Request& r, OperationReply& reply) {
        Play* p = play(r.userId, intParameter(r.parameters, kMatchIdOfGet));
        if (!p) {
            reply.returnCode = kMatchNotFound;
            return;
        }
        // Sent under the same parameter as the full table, but with the status alone, under key 1.
        RT::Hashtable status;
        putInt(status, 1, intAt(p->table, kStatus));
        putParameter(reply.parameters, kMatchTable, status);
    });
    ops.add({OpCode::MatchMakeTurn}, [this](const Request& r, OperationReply& reply) {
        makeTurn(r.userId, r.parameters, reply.returnCode, reply.parameters);
    });
    ops.add({OpCode::MatchDeployBrigade}, [this](const Request& r, OperationReply& reply) {
        deployBrigade(r.userId, r.parameters, reply.returnCode, reply.parameters);
    });
    ops.add({OpCode::MatchCollectReward}, [this](const Request& r, OperationReply& reply) {
        collectReward(r.userId, r.parameters, reply.returnCode, reply.parameters);
    });
}

}  // namespace devserver
