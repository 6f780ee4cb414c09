#include "devserver/ops/LobbyOperations.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "devserver/ops/AccountStore.h"
#include "devserver/ops/GameOperations.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/world/WorldLobby.h"
#include "devserver/world/WorldMatches.h"
#include "devserver/world/WorldPlayer.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

// Request parameters.
constexpr RT::nByte kName = 102;
constexpr RT::nByte kRequestId = 102;
constexpr RT::nByte kDivision = 103;
constexpr RT::nByte kBuff = 104;
constexpr RT::nByte kFacebookToken = 103;
// Reply parameters.
constexpr RT::nByte kList = 'f';
constexpr RT::nByte kServerTime = 'g';
constexpr RT::nByte kRandomCount = 'h';

// Keys of a match-list entry.
constexpr int kStatus = 1;
constexpr int kOpponent = 2;
constexpr int kId = 3;
constexpr int kSecondsLeft = 4;
constexpr int kBanner = 5;
constexpr int kAge = 6;
constexpr int kTurn = 9;
constexpr int kUnseen = 10;
constexpr int kEntryRequestId = 11;
constexpr int kUnread = 12;
constexpr int kNoView = 13;
// Keys of the stat table, a division and a slot.
constexpr int kStatLevel = 20;
constexpr int kStatDivisions = 13;
constexpr int kDivisionSlots = 2;
constexpr int kInMatchKey = 3;
constexpr int kOnContractKey = 4;
constexpr int kSlotBrigade = 1;
// Keys of a friend.
constexpr int kFriendName = 1;
constexpr int kFriendNumber = 2;
constexpr int kFriendBanner = 3;
// Keys of the match table and of a faction.
constexpr int kFactions = 6;
constexpr int kRound = 7;
constexpr int kMatchId = 8;
constexpr int kMatchStatus = 10;
constexpr int kDeployedDivision = 18;
constexpr int kMatchType = 21;
constexpr int kMatchSeconds = 22;
constexpr int kFactionName = 1;
constexpr int kFactionPlayer = 2;

constexpr int kStatusSent = 1;
constexpr int kStatusReceived = 2;
constexpr int kStatusMyTurn = 3;
constexpr int kStatusTheirTurn = 4;
constexpr int kStatusDeclined = 9;
constexpr int kStatusDeclinedOpponent = 10;
constexpr int kStatusRetracted = 11;
constexpr int kStatusRetractedOpponent = 12;
constexpr int kMultiplayerMatch = 1;

double now() { return engine::platform::wallSeconds(); }

int intAt(const RT::Hashtable& t, int key) { return RT::readValue<int>(t, RT::KeyObject<int>(key), 0); }
bool boolAt(const RT::Hashtable& t, int key) { return RT::readValue<bool>(t, RT::KeyObject<int>(key), false); }
std::string stringAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    if (!v || v->getType() != RT::TypeCode::STRING || v->getDimensions() != 0) return "";
    return RT::readValue<RT::JString>(t, RT::KeyObject<int>(key)).UTF8Representation().cstr();
}
const RT::Hashtable* tableIn(const RT::Object* v) {
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
const RT::Hashtable* tableAt(const RT::Hashtable& t, int key) { return tableIn(t.getValue(RT::KeyObject<int>(key))); }
RT::Hashtable* tableAt(RT::Hashtable& t, int key) {
    RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
const RT::Hashtable* parameterTable(const RT::Hashtable& parameters, RT::nByte key) {
    return tableIn(parameters.getValue(RT::KeyObject<RT::nByte>(key)));
}

void setInt(RT::Hashtable& t, int key, int value) { t.put(RT::KeyObject<int>(key), RT::ValueObject<int>(value)); }
void setBool(RT::Hashtable& t, int key, bool value) { t.put(RT::KeyObject<int>(key), RT::ValueObject<bool>(value)); }
void setString(RT::Hashtable& t, int key, const std::string& value) {
    t.put(RT::KeyObject<int>(key), RT::ValueObject<RT::JString>(RT::JString(value)));
}
void setTable(RT::Hashtable& t, int key, const RT::Hashtable& value) {
    t.put(RT::KeyObject<int>(key), RT::ValueObject<RT::Hashtable>(value));
}
void putTable(RT::Hashtable& parameters, RT::nByte key, const RT::Hashtable& value) {
    parameters.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<RT::Hashtable>(value));
}

// The values of an int-keyed table that are tables, in order.
std::vector<RT::Hashtable> tablesOf(const RT::Hashtable* t) {
    std::vector<RT::Hashtable> out;
    if (!t) return out;
    for (unsigned i = 0; i < t->size(); ++i)
        if (const RT::Hashtable* v = tableIn(&(*t)[i])) out.push_back(*v);
    return out;
}

// Commander names are unique whatever their letter case.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The accept answers the challenge's division refusals one lower.
int acceptCode(int challengeCode) {
    switch (challengeCode) {
        case LobbyOperations::kDivisionNotFound: return LobbyOperations::kAcceptDivisionNotFound;
        case LobbyOperations::kDivisionInMatch: return LobbyOperations::kAcceptDivisionInMatch;
        case LobbyOperations::kBuffNotFound: return LobbyOperations::kAcceptBuffNotFound;
        case LobbyOperations::kDivisionInvalid: return LobbyOperations::kAcceptDivisionInvalid;
        case LobbyOperations::kDivisionOnContract: return LobbyOperations::kAcceptDivisionOnContract;
        default: return challengeCode;
    }
}

}  // namespace

LobbyOperations::LobbyOperations(const WorldLobby& lobby, const WorldPlayer& player, const WorldMatches& matches,
                                 AccountStore& accounts, MatchOperations& matchOperations)
    : lobby_(lobby), player_(player), worldMatches_(matches), accounts_(accounts), matchOperations_(matchOperations),
      retractDelay_(lobby.retractDelay()), nextRequestId_(lobby.firstRequestId()) {
    matchOperations_.reserveMatchIdsFrom(lobby.firstMatchId());
    matchOperations_.setTurnMadeListener([this](const std::string& userId, int matchId, const RT::Hashtable& table) {
        matchPlayed(userId, matchId, table);
    });
    RT::Hashtable reply;
    if (player_.reply("RetrieveStat", 0, reply))
        if (const RT::Hashtable* stats = parameterTable(reply, 'f')) {
            if (const RT::Hashtable* divisions = tableAt(*stats, kStatDivisions)) divisions_ = *divisions;
            level_ = intAt(*stats, kStatLevel);
        }
    // Every account flies the world player's banner: its eight values in order.
    if (player_.reply("BannerRetrieve", 0, reply))
        for (int i = 0; i < 8; ++i)
            setInt(banner_, 102 + i,
                   RT::readValue<int>(reply, RT::KeyObject<RT::nByte>(static_cast<RT::nByte>('f' + i)), 0));
}

void LobbyOperations::addSampleAccounts() {
    for (const WorldLobby::Account& a : lobby_.accounts()) {
        const int rc = accounts_.registerWithEmail(a.email, a.password, a.commanderName);
        if (rc != AccountStore::kOk && rc != AccountStore::kEmailInUse)
            engine::platform::log(engine::platform::LogLevel::Warn, "devserver",
                                  "the sample account " + a.commanderName + " cannot be made (" + std::to_string(rc) +
                                      "): its commander name may be in use");
    }
}

LobbyOperations::Account& LobbyOperations::account(const std::string& userId) {
    if (const auto it = accountsById_.find(userId); it != accountsById_.end()) return it->second;
    Account& a = accountsById_[userId];
    const int playerId = MatchOperations::playerIdOf(userId);
    RT::Hashtable reply;
    if (player_.reply("MatchMakingGameListRefresh", playerId, reply)) {
        for (RT::Hashtable& t : tablesOf(parameterTable(reply, kList))) {
            Entry e;
            e.requestId = intAt(t, kEntryRequestId) != 0 ? intAt(t, kEntryRequestId) : intAt(t, kId);
            e.table = std::move(t);
            a.matches.push_back(std::move(e));
        }
        a.randomPending = RT::readValue<int>(reply, RT::KeyObject<RT::nByte>(kRandomCount), 0);
    }
    const std::string self = accounts_.commanderName(userId);
    if (player_.reply("FriendListGetList", playerId, reply))
        for (RT::Hashtable& t : tablesOf(parameterTable(reply, kList)))
            if (self.empty() || !sameName(stringAt(t, kFriendName), self)) a.friends.push_back(std::move(t));
    return a;
}

LobbyOperations::Entry* LobbyOperations::entry(const std::string& userId, int requestId) {
    for (Entry& e : account(userId).matches)
        if (e.requestId == requestId) return &e;
    return nullptr;
}

int LobbyOperations::randomPending(const std::string& userId) const {
    const auto it = accountsById_.find(userId);
    return it == accountsById_.end() ? 0 : it->second.randomPending;
}

RT::Hashtable LobbyOperations::matchList(const std::string& userId) {
    const double t = now();
    RT::Hashtable list;
    int key = 1;
    for (const Entry& e : account(userId).matches) {
        RT::Hashtable table = e.table;
        const int status = intAt(table, kStatus);
        if (e.retractAt >= 0 && (status == kStatusSent || status == kStatusReceived))
            setInt(table, kSecondsLeft, static_cast<int>(std::max(0.0, std::ceil(e.retractAt - t))));
        if (e.updatedAt >= 0) setInt(table, kAge, static_cast<int>(std::max(0.0, t - e.updatedAt)));
        setTable(list, key++, table);
    }
    return list;
}

int LobbyOperations::checkDivision(int division, int buff) const {
    const RT::Hashtable* d = tableAt(divisions_, division);
    if (!d) return kDivisionNotFound;
    if (boolAt(*d, kInMatchKey)) return kDivisionInMatch;
    if (boolAt(*d, kOnContractKey)) return kDivisionOnContract;
    const RT::Hashtable* slots = tableAt(*d, kDivisionSlots);
    const RT::Hashtable* first = slots ? tableAt(*slots, 1) : nullptr;
    if (!first || intAt(*first, kSlotBrigade) <= 0) return kDivisionInvalid;
    if (buff != 0) return kBuffNotFound;
    return 1;
}

RT::Hashtable LobbyOperations::newEntry(int status, const std::string& opponent, int id) const {
    RT::Hashtable t;
    setInt(t, kStatus, status);
    setString(t, kOpponent, opponent);
    setInt(t, kId, id);
    setInt(t, kSecondsLeft, 0);
    setTable(t, kBanner, banner_);
    setInt(t, kAge, 0);
    for (int key = 7; key <= kTurn; ++key) setInt(t, key, 0);
    setBool(t, kUnseen, false);
    setInt(t, kUnread, 0);
    setBool(t, kNoView, false);
    return t;
}

void LobbyOperations::setStatus(const std::string& userId, int requestId, int status) {
    if (Entry* e = entry(userId, requestId)) {
        setInt(e->table, kStatus, status);
        e->updatedAt = now();
    }
}

void LobbyOperations::matchPlayed(const std::string& userId, int matchId, const RT::Hashtable& table) {
    for (Entry& e : account(userId).matches) {
        if (intAt(e.table, kEntryRequestId) == 0 || intAt(e.table, kId) != matchId) continue;
        setInt(e.table, kStatus, intAt(table, kMatchStatus));
        setInt(e.table, kTurn, intAt(table, kRound));
        setBool(e.table, kUnseen, false);
        e.updatedAt = now();
    }
}

bool LobbyOperations::makeMatch(const std::string& challenger, int challengerDivision, const std::string& accepter,
                                int accepterDivision, int requestId) {
    const WorldMatches::Match* source = worldMatches_.match(lobby_.templateMatch());
    if (!source) return false;
    const int matchId = matchOperations_.newMatchId();
    const int challengerId = MatchOperations::playerIdOf(challenger);
    const int accepterId = MatchOperations::playerIdOf(accepter);
    const std::string accepterName = accounts_.commanderName(accepter);
    // A world entry's challenger has no account: the name on the list plays
    // the template's other side.
    Entry* accepted = entry(accepter, requestId);
    const std::string challengerName = challenger.empty() ? (accepted ? stringAt(accepted->table, kOpponent) : "")
                                                          : accounts_.commanderName(challenger);

    // The template's `me` side is the challenger's (or, with none, the
    // accepter's); the first other side becomes the other account's.
    RT::Hashtable table = WorldMatches::build(source->table, challenger.empty() ? accepterId : challengerId);
    if (RT::Hashtable* factions = tableAt(table, kFactions)) {
        const int meId = challenger.empty() ? accepterId : challengerId;
        bool otherDone = false;
        for (unsigned i = 0; i < factions->size(); ++i) {
            RT::Object& value = (*factions)[i];
            if (value.getType() != RT::TypeCode::HASHTABLE || value.getDimensions() != 0) continue;
            RT::Hashtable& faction = *value.elements<RT::Hashtable>();
            if (intAt(faction, kFactionPlayer) == meId) {
                setString(faction, kFactionName, challenger.empty() ? accepterName : challengerName);
            } else if (!otherDone) {
                otherDone = true;
                if (!challenger.empty()) setInt(faction, kFactionPlayer, accepterId);
                setString(faction, kFactionName, challenger.empty() ? challengerName : accepterName);
            }
        }
    }
    setInt(table, kMatchId, matchId);
    setInt(table, kMatchType, kMultiplayerMatch);

    // Both accounts play this one match: what one writes in its chat the other reads.
    std::vector<std::string> players{accepter};
    if (!challenger.empty()) players.push_back(challenger);
    const int seconds = intAt(table, kMatchSeconds);
    const int round = intAt(table, kRound);
    const auto give = [&](const std::string& userId, int status, int division, const std::string& opponent) {
        RT::Hashtable copy = table;
        setInt(copy, kMatchStatus, status);
        setInt(copy, kDeployedDivision, division);
        matchOperations_.hold(userId, matchId, std::move(copy), lobby_.templateMatch(), players);
        Entry* e = entry(userId, requestId);
        if (!e) {
            Entry fresh;
            fresh.requestId = requestId;
            fresh.table = newEntry(status, opponent, matchId);
            account(userId).matches.push_back(std::move(fresh));
            e = &account(userId).matches.back();
        }
        setInt(e->table, kStatus, status);
        setString(e->table, kOpponent, opponent);
        setInt(e->table, kId, matchId);
        setInt(e->table, kEntryRequestId, requestId);
        setInt(e->table, kSecondsLeft, seconds);
        setInt(e->table, kTurn, round);
        e->retractAt = -1;
        e->updatedAt = now();
    };
    if (!challenger.empty()) give(challenger, kStatusMyTurn, challengerDivision, accepterName);
    give(accepter, kStatusTheirTurn, accepterDivision, challengerName);
    return true;
}

void LobbyOperations::challenge(const std::string& userId, const RT::Hashtable& parameters, short& returnCode) {
    // A missing or mistyped name is no random challenge: only "" is.
    const RT::Object* nameValue = parameters.getValue(RT::KeyObject<RT::nByte>(kName));
    if (!nameValue || nameValue->getType() != RT::TypeCode::STRING || nameValue->getDimensions() != 0) {
        returnCode = kFailed;
        return;
    }
    const std::string name = stringParameter(parameters, kName);
    const int division = intParameter(parameters, kDivision);
    const int buff = intParameter(parameters, kBuff);

    if (name.empty()) {
        if (account(userId).randomPending > 0) {
            returnCode = kRandomPending;
            return;
        }
        if (const int code = checkDivision(division, buff); code != 1) {
            returnCode = static_cast<short>(code);
            return;
        }
        // The longest waiting other account plays first.
        const auto partner = std::find_if(randomWaiting_.begin(), randomWaiting_.end(), [&](const std::string& id) {
            return id != userId && account(id).randomPending > 0;
        });
        if (partner == randomWaiting_.end()) {
            account(userId).randomPending = 1;
            account(userId).randomDivision = division;
            randomWaiting_.push_back(userId);
            return;
        }
        const std::string other = *partner;
        randomWaiting_.erase(partner);
        account(other).randomPending = 0;
        if (!makeMatch(other, account(other).randomDivision, userId, division, nextRequestId_++)) returnCode = kFailed;
        return;
    }

    const std::string other = accounts_.userIdOfCommander(name);
    if (other.empty()) {
        returnCode = kUnknownCommander;
        return;
    }
    if (other == userId) {
        returnCode = kFailed;
        return;
    }
    if (const int code = checkDivision(division, buff); code != 1) {
        returnCode = static_cast<short>(code);
        return;
    }
    const int id = nextRequestId_++;
    const double t = now();
    Entry sent;
    sent.table = newEntry(kStatusSent, accounts_.commanderName(other), id);
    sent.requestId = id;
    sent.division = division;
    sent.other = other;
    sent.retractAt = t + retractDelay_;
    sent.updatedAt = t;
    Entry received = sent;
    received.table = newEntry(kStatusReceived, accounts_.commanderName(userId), id);
    received.division = 0;
    received.other = userId;
    account(userId).matches.push_back(std::move(sent));
    account(other).matches.push_back(std::move(received));
}

void LobbyOperations::accept(const std::string& userId, const RT::Hashtable& parameters, short& returnCode) {
    const int requestId = intParameter(parameters, kRequestId);
    const Entry* e = entry(userId, requestId);
    if (!e || intAt(e->table, kStatus) != kStatusReceived) {
        returnCode = kFailed;
        return;
    }
    const int division = intParameter(parameters, kDivision);
    if (const int code = checkDivision(division, intParameter(parameters, kBuff)); code != 1) {
        returnCode = static_cast<short>(acceptCode(code));
        return;
    }
    const std::string challenger = e->other;
    const Entry* sent = challenger.empty() ? nullptr : entry(challenger, requestId);
    if (!makeMatch(challenger, sent ? sent->division : 0, userId, division, requestId)) returnCode = kFailed;
}

void LobbyOperations::retract(const std::string& userId, int requestId, short& returnCode) {
    const Entry* e = entry(userId, requestId);
    if (!e) {
        returnCode = kRequestNotFound;
        return;
    }
    if (intAt(e->table, kStatus) != kStatusSent) {
        returnCode = kWrongStatus;
        return;
    }
    const bool runOut = e->retractAt >= 0 ? now() >= e->retractAt : intAt(e->table, kSecondsLeft) <= 0;
    if (!runOut) {
        returnCode = kRetractTooSoon;
        return;
    }
    const std::string other = e->other;
    setStatus(userId, requestId, kStatusRetracted);
    if (!other.empty()) setStatus(other, requestId, kStatusRetractedOpponent);
}

void LobbyOperations::decline(const std::string& userId, int requestId, short& returnCode) {
    const Entry* e = entry(userId, requestId);
    if (!e) {
        returnCode = kRequestNotFound;
        return;
    }
    if (intAt(e->table, kStatus) != kStatusReceived) {
        returnCode = kWrongStatus;
        return;
    }
    const std::string other = e->other;
    setStatus(userId, requestId, kStatusDeclined);
    if (!other.empty()) setStatus(other, requestId, kStatusDeclinedOpponent);
}

void LobbyOperations::addFriend(const std::string& userId, const std::string& name, short& returnCode) {
    const std::string other = accounts_.userIdOfCommander(name);
    if (other.empty()) {
        returnCode = kFriendUnknown;
        return;
    }
    if (other == userId) {
        returnCode = kFriendSelf;
        return;
    }
    const std::string canonical = accounts_.commanderName(other);
    std::vector<RT::Hashtable>& friends = account(userId).friends;
    if (std::any_of(friends.begin(), friends.end(),
                    [&](const RT::Hashtable& f) { return sameName(stringAt(f, kFriendName), canonical); })) {
        returnCode = kFriendListed;
        return;
    }
    RT::Hashtable f;
    setString(f, kFriendName, canonical);
    setInt(f, kFriendNumber, level_);
    setTable(f, kFriendBanner, banner_);
    friends.push_back(std::move(f));
}

void LobbyOperations::removeFriend(const std::string& userId, const std::string& name, short& returnCode) {
    const std::string other = accounts_.userIdOfCommander(name);
    if (other.empty()) {
        returnCode = kFriendUnknown;
        return;
    }
    if (other == userId) {
        returnCode = kFriendSelf;
        return;
    }
    std::vector<RT::Hashtable>& friends = account(userId).friends;
    const auto it = std::find_if(friends.begin(), friends.end(),
                                 [&](const RT::Hashtable& f) { return sameName(stringAt(f, kFriendName), name); });
    if (it == friends.end()) {
        returnCode = kFriendListed;
        return;
    }
    friends.erase(it);
}

void LobbyOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    ops.add({OpCode::MatchMakingGameListRefresh}, [this](const Request& r, OperationReply& reply) {
        // The whole list every time, whatever server time the request names.
        putTable(reply.parameters, kList, matchList(r.userId));
        putInt(reply.parameters, kRandomCount, account(r.userId).randomPending);
        putInt(reply.parameters, kServerTime, static_cast<int>(now()));
    });
    ops.add({OpCode::MatchMakingRequest},
            [this](const Request& r, OperationReply& reply) { challenge(r.userId, r.parameters, reply.returnCode); });
    ops.add({OpCode::MatchMakingAcceptGame},
            [this](const Request& r, OperationReply& reply) { accept(r.userId, r.parameters, reply.returnCode); });
    ops.add({OpCode::MatchMakingRetract}, [this](const Request& r, OperationReply& reply) {
        retract(r.userId, intParameter(r.parameters, kRequestId), reply.returnCode);
    });
    ops.add({OpCode::MatchMakingDecline}, [this](const Request& r, OperationReply& reply) {
        decline(r.userId, intParameter(r.parameters, kRequestId), reply.returnCode);
    });
    ops.add({OpCode::FriendListGetList}, [this](const Request& r, OperationReply& reply) {
        RT::Hashtable list;
        int key = 1;
        for (const RT::Hashtable& f : account(r.userId).friends) setTable(list, key++, f);
        putTable(reply.parameters, kList, list);
    });
    ops.add({OpCode::FriendListAdd}, [this](const Request& r, OperationReply& reply) {
        addFriend(r.userId, stringParameter(r.parameters, kName), reply.returnCode);
    });
    ops.add({OpCode::FriendListRemove}, [this](const Request& r, OperationReply& reply) {
        removeFriend(r.userId, stringParameter(r.parameters, kName), reply.returnCode);
    });
    ops.add({OpCode::FriendListGetListFacebook}, [this](const Request& r, OperationReply& reply) {
        const std::string token = stringParameter(r.parameters, kFacebookToken);
        if (token.empty() || token != lobby_.facebookToken()) {
            reply.returnCode = kFacebookUnknown;
            return;
        }
        if (!player_.reply("FriendListGetListFacebook", MatchOperations::playerIdOf(r.userId), reply.parameters))
            putTable(reply.parameters, kList, RT::Hashtable());
    });
}

}  // namespace devserver
