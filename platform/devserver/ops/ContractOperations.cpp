/*
 * Lays each account's contract progress, gains and costs over the sample player's replies. A start
 * reads the world's row through contract(), checks it against what the account holds, and then
 * either settles it with rewards or copies a match for it; the results go into accounts_. install
 * wraps the contracts and stat handlers that are already there, so answerContracts and addToStats
 * work on a finished reply, and a start that asks for the stats sees the effect of earlier starts.
 * A contract in progress becomes done when the match operations report its match's reward
 * collected.
 */
#include "devserver/ops/ContractOperations.h"

#include "devserver/ops/GameOperations.h"
#include "devserver/ops/MatchOperations.h"
#include "devserver/ops/PlayerOperations.h"
#include "devserver/world/WorldMatches.h"
#include "devserver/world/WorldPlayer.h"
#include "net/game/OperationTable.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

constexpr RT::nByte kList = 'f';
constexpr RT::nByte kResetFlag = 106;
constexpr RT::nByte kContractParameter = 103;
constexpr RT::nByte kDivisionParameter = 102;
constexpr RT::nByte kTutorialStateParameter = 102;

// The contract row.
constexpr int kType = 6;
constexpr int kState = 15;
constexpr int kNation = 16;
constexpr int kSilverCost = 18;
constexpr int kMatch = 22;
// First of the keys meant for the server; answerContracts strips 40 to 49 from each row before it
// is answered, so a new server key must stay in that range.
constexpr int kFirstWorldKey = 40;
constexpr int kResolves = 40;
constexpr int kTemplate = 41;
constexpr int kScriptedCode = 42;
constexpr int kLodestoneCost = 43;
constexpr int kResting = 44;
constexpr int kResultPicture = 46;
constexpr int kResultText = 47;

// The stat table.
constexpr int kStatFavours = 5;
constexpr int kStatLodestones = 9;
constexpr int kStatSilver = 10;
constexpr int kStatCampaignCompleted = 11;
constexpr int kStatBrigades = 12;
constexpr int kFavourNation = 1;
constexpr int kFavourAmount = 2;

// The match table.
constexpr int kMatchId = 8;
constexpr int kMatchType = 21;
constexpr int kMatchRewardCollected = 19;

// What a contract settled at once pays; silver is its cost, paid.
constexpr int kFavourReward = 5;
constexpr int kPlayerXPReward = 40;
constexpr int kBrigadeXPReward = 30;
constexpr int kLodestoneReward = 2;
constexpr int kSilverWhenFree = 25;

int intAt(const RT::Hashtable& t, int key) { return RT::readValue<int>(t, RT::KeyObject<int>(key), 0); }
bool boolAt(const RT::Hashtable& t, int key) { return RT::readValue<bool>(t, RT::KeyObject<int>(key), false); }
std::string stringAt(const RT::Hashtable& t, int key) {
    const RT::Object* v = t.getValue(RT::KeyObject<int>(key));
    if (!v || v->getType() != RT::TypeCode::STRING || v->getDimensions() != 0) return "";
    return RT::readValue<RT::JString>(t, RT::KeyObject<int>(key)).UTF8Representation().cstr();
}
// The pointer leads into the value, so a change through it lands in the reply that holds the
// table.
RT::Hashtable* tableIn(RT::Object* v) {
    return v && v->getType() == RT::TypeCode::HASHTABLE && v->getDimensions() == 0 ? v->elements<RT::Hashtable>()
                                                                                   : nullptr;
}
void setInt(RT::Hashtable& t, int key, int value) { t.put(RT::KeyObject<int>(key), RT::ValueObject<int>(value)); }
void putBool(RT::Hashtable& p, RT::nByte key, bool value) {
    p.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<bool>(value));
}
void putTable(RT::Hashtable& p, RT::nByte key, const RT::Hashtable& value) {
    p.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<RT::Hashtable>(value));
}
// Numbers the values from key 1: reward({2, nation, 5}) becomes 1 = 2, 2 = nation, 3 = 5.
RT::Hashtable reward(std::initializer_list<int> values) {
    RT::Hashtable entry;
    int key = 1;
    for (int v : values) setInt(entry, key++, v);
    return entry;
}

}  // namespace

// 0 also stands for a contract that the sample player's reply does not hold.
int ContractOperations::stateOf(const std::string& userId, int contractId) const {
    RT::Hashtable row;
    return contract(userId, contractId, row) ? intAt(row, kState) : 0;
}

int ContractOperations::resetsOf(const std::string& userId) const {
    const auto it = accounts_.find(userId);
    return it != accounts_.end() ? it->second.resets : 0;
}

// Copies the row out of a fresh reply and lays the account's state and match id over it; without
// progress the row's own state stands. The keys from 40 up are kept here, since start decides by
// them. On false, row is untouched.
bool ContractOperations::contract(const std::string& userId, int contractId, RT::Hashtable& row) const {
    RT::Hashtable reply;
    if (!player_.reply("GetContracts", MatchOperations::playerIdOf(userId), reply)) return false;
    RT::Hashtable* list = tableIn(reply.getValue(RT::KeyObject<RT::nByte>(kList)));
    if (!list) return false;
    RT::Hashtable* found = tableIn(list->getValue(RT::KeyObject<int>(contractId)));
    if (!found) return false;
    row = *found;
    const auto account = accounts_.find(userId);
    if (account != accounts_.end()) {
        const auto progress = account->second.contracts.find(contractId);
        if (progress != account->second.contracts.end()) {
            setInt(row, kState, progress->second.state);
            setInt(row, kMatch, progress->second.matchId);
        }
    }
    return true;
}

void ContractOperations::answerContracts(const std::string& userId, bool reset, RT::Hashtable& reply) {
    RT::Hashtable* list = tableIn(reply.getValue(RT::KeyObject<RT::nByte>(kList)));
    if (!list) return;
    Account& account = accounts_[userId];
    if (reset) {
        // Old progress is dropped first, and the loop below then stores each row as startable with
        // no match, so a later start finds the same state that this reply shows.
        ++account.resets;
        account.contracts.clear();
    }
    for (unsigned i = 0; i < list->size(); ++i) {
        RT::Hashtable* row = tableIn(&(*list)[i]);
        if (!row) continue;
        int id = 0;
        if (const RT::Object& key = list->getKeyAt(i); key.getType() == RT::TypeCode::INTEGER)
            id = *key.elements<int>();
        if (reset) {
            account.contracts[id] = {kStateStartable, 0};
        }
        const auto progress = account.contracts.find(id);
        if (progress != account.contracts.end()) {
            setInt(*row, kState, progress->second.state);
            setInt(*row, kMatch, progress->second.matchId);
        }
        for (int key = kFirstWorldKey; key < kFirstWorldKey + 10; ++key) row->remove(RT::KeyObject<int>(key));
    }
}

void ContractOperations::start(const std::string& userId, const RT::Hashtable& parameters, short& returnCode,
                               RT::Hashtable& reply, GameOperations& operations) {
    const int contractId = intParameter(parameters, kContractParameter);
    const int division = intParameter(parameters, kDivisionParameter);
    // Recorded before the checks, so refused starts are listed too.
    starts_.push_back({userId, contractId, division});
    RT::Hashtable row;
    if (!contract(userId, contractId, row) || intAt(row, kState) != kStateStartable) {
        returnCode = kNotStartable;
        return;
    }
    // A scripted code ends the start before cooldown and cost are looked at, and no progress is
    // stored.
    if (const int scripted = intAt(row, kScriptedCode); scripted != 0) {
        returnCode = static_cast<short>(scripted);
        return;
    }
    if (boolAt(row, kResting)) {
        returnCode = kOnCooldown;
        return;
    }

    // What the account holds, as its stat reply says.
    int silver = 0;
    int lodestones = 0;
    int rewardBrigade = kRewardBrigade;
    // The handler is looked up at each start, so silver and lodestones include what addToStats
    // puts on top. Without a handler both stay 0, and a contract with a cost is refused.
    if (GameOperations::Handler stats = operations.handler(OpCode::RetrieveStat)) {
        OperationReply statReply;
        // The stat wrapper adds the account's changes only on code 1, so it is set before the
        // call.
        statReply.returnCode = 1;
        stats(GameOperations::Request{0, OpCode::RetrieveStat, parameters, userId}, statReply);
        if (RT::Hashtable* table = tableIn(statReply.parameters.getValue(RT::KeyObject<RT::nByte>(kList)))) {
            silver = intAt(*table, kStatSilver);
            lodestones = intAt(*table, kStatLodestones);
            // A brigade picked for a minor or major contract earns the experience.
            const int type = intAt(row, kType);
            RT::Hashtable* brigades = tableIn(table->getValue(RT::KeyObject<int>(kStatBrigades)));
            // For another type, or an id the account does not hold, the experience goes to brigade
            // 201.
            if ((type == 2 || type == 4) && brigades && tableIn(brigades->getValue(RT::KeyObject<int>(division))))
                rewardBrigade = division;
        }
    }
    const int cost = intAt(row, kSilverCost);
    // 'q' carries the silver missing: a cost of 120 with 100 held gives 20.
    if (cost > silver) {
        returnCode = kNotEnoughSilver;
        reply.put(RT::KeyObject<RT::nByte>('q'), RT::ValueObject<int>(cost - silver));
        return;
    }
    if (intAt(row, kLodestoneCost) > lodestones) {
        returnCode = kNotEnoughLodestones;
        return;
    }

    Account& account = accounts_[userId];
    // The step to 400 is taken just from 300, so starting contract 109 at another tutorial state
    // leaves that state alone.
    if (contractId == kTutorialContract && players_.tutorialStateOf(userId) == kMapTutorialState)
        players_.setTutorialState(userId, kAfterMapTutorialState);

    if (boolAt(row, kResolves)) {
        const int nation = intAt(row, kNation);
        // The reward entry and the account's balance use the same signed amount: a cost of 30
        // gives -30, a free contract gives 25.
        const int silverReward = cost > 0 ? -cost : kSilverWhenFree;
        RT::Hashtable rewards;
        rewards.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(reward({1, silverReward})));
        rewards.put(RT::KeyObject<int>(2), RT::ValueObject<RT::Hashtable>(reward({2, nation, kFavourReward})));
        rewards.put(RT::KeyObject<int>(3), RT::ValueObject<RT::Hashtable>(reward({3, kPlayerXPReward, 0, 0})));
        rewards.put(RT::KeyObject<int>(4),
                    RT::ValueObject<RT::Hashtable>(reward({4, kBrigadeXPReward, rewardBrigade})));
        putBool(reply, 'l', true);
        putString(reply, 'j', stringAt(row, kResultPicture));
        putString(reply, 'k', stringAt(row, kResultText));
        putTable(reply, 'h', rewards);
        putInt(reply, 'n', rewardBrigade);
        putInt(reply, 'm', kLodestoneReward);
        account.silver += silverReward;
        account.lodestones += kLodestoneReward;
        account.favour[nation] += kFavourReward;
        // No match belongs to it, and the done state keeps it from being started again until a
        // reset.
        account.contracts[contractId] = {kStateDone, 0};
        return;
    }

    const int templateId = intAt(row, kTemplate);
    const WorldMatches::Match* source = matches_.match(templateId);
    // Checked before a match id is drawn and silver is taken, so a missing match file costs
    // nothing.
    if (!source) {
        returnCode = kNotStartable;
        return;
    }
    const int matchId = matchOperations_.newMatchId();
    // Built as a new table for this player, so the id, type and reward flag set below do not reach
    // the source match.
    RT::Hashtable table = WorldMatches::build(source->table, MatchOperations::playerIdOf(userId));
    setInt(table, kMatchId, matchId);
    setInt(table, kMatchType, intAt(row, kType) == 3 ? kSkirmishMatch : kCampaignMatch);
    // A new match's reward is still to win.
    table.put(RT::KeyObject<int>(kMatchRewardCollected), RT::ValueObject<bool>(false));
    matchOperations_.hold(userId, matchId, std::move(table), templateId);
    // The cost is kept as a negative change, which the next stat answer shows. The match id stored
    // with the progress is what the reward listener in install looks for.
    account.silver -= cost;
    account.contracts[contractId] = {kStateInProgress, matchId};
    putInt(reply, 'o', matchId);
}

void ContractOperations::addToStats(const std::string& userId, RT::Hashtable& stats) const {
    // Set before the account lookup, since an account can have completed the campaign without
    // having an entry in accounts_.
    if (completed_.count(userId)) setInt(stats, kStatCampaignCompleted, 1);
    const auto it = accounts_.find(userId);
    if (it == accounts_.end()) return;
    const Account& account = it->second;
    // The balance is the value in the table plus the change: 100 with a change of -30 is answered
    // as 70. The table must be a newly built one, or the changes would be added again.
    setInt(stats, kStatSilver, intAt(stats, kStatSilver) + account.silver);
    setInt(stats, kStatLodestones, intAt(stats, kStatLodestones) + account.lodestones);
    RT::Hashtable* favours = tableIn(stats.getValue(RT::KeyObject<int>(kStatFavours)));
    if (!favours) return;
    for (unsigned i = 0; i < favours->size(); ++i) {
        RT::Hashtable* entry = tableIn(&(*favours)[i]);
        if (!entry) continue;
        // A nation that has no entry in the reply's table gets none here.
        const auto gained = account.favour.find(intAt(*entry, kFavourNation));
        if (gained != account.favour.end())
            setInt(*entry, kFavourAmount, intAt(*entry, kFavourAmount) + gained->second);
    }
}

void ContractOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    // A contract's match is done once its reward is collected.
    matchOperations_.setRewardCollectedListener([this](const std::string& userId, int matchId) {
        // Both state and match id must fit, so the reward of a match that belongs to no contract
        // changes nothing.
        const auto it = accounts_.find(userId);
        if (it == accounts_.end()) return;
        for (auto& [id, progress] : it->second.contracts)
            if (progress.state == kStateInProgress && progress.matchId == matchId) progress.state = kStateDone;
    });
    // The handler is copied before the wrapper is added under the same code; looked up inside the
    // wrapper, it would be the wrapper itself and the call would never end.
    const GameOperations::Handler contracts = ops.handler(OpCode::GetContracts);
    ops.add({OpCode::GetContracts}, [this, contracts](const Request& r, OperationReply& reply) {
        if (contracts) contracts(r, reply);
        if (reply.returnCode == 1)
            answerContracts(r.userId, intParameter(r.parameters, kResetFlag) == 1, reply.parameters);
    });
    const GameOperations::Handler stats = ops.handler(OpCode::RetrieveStat);
    ops.add({OpCode::RetrieveStat}, [this, stats](const Request& r, OperationReply& reply) {
        if (stats) stats(r, reply);
        if (reply.returnCode != 1) return;
        if (RT::Hashtable* table = tableIn(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kList))))
            addToStats(r.userId, *table);
    });
    // The start reads what the account holds from the stat answer above.
    ops.add({OpCode::StartContract}, [this, &ops](const Request& r, OperationReply& reply) {
        start(r.userId, r.parameters, reply.returnCode, reply.parameters, ops);
    });
    ops.add({OpCode::TutorialSetState}, [this](const Request& r, OperationReply&) {
        players_.setTutorialState(r.userId, intParameter(r.parameters, kTutorialStateParameter));
    });
}

}  // namespace devserver
