/*
 * Keeps a ledger per user of what was spent and changed, and lays it over the player's stats
 * instead of editing their source. install wraps the RetrieveStat handler so that applyTo adjusts
 * each successful reply, and registers the four operations that spend silver or lodestones. Each
 * of them reads currentStats, which runs the wrapped handler and so already counts earlier
 * spending, then checks state and price, and only then enters the cost in accounts_. The next
 * stats reply shows the effect. Refusals are negative codes, some with the missing amount in the
 * reply.
 */
#include "devserver/ops/ArmyOperations.h"

#include <cmath>

#include "devserver/world/WorldCatalogs.h"
#include "devserver/world/WorldPlayer.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

constexpr RT::nByte kReplyTable = 'f';
constexpr RT::nByte kIdKey = 102;
constexpr RT::nByte kMissingKey = 1;
constexpr RT::nByte kMissingLodestonesKey = 'h';
// Integer keys of the stats table. The fields inside its rows have integer keys too, written as
// plain numbers where they are used.
constexpr int kStatLodestones = 9;
constexpr int kStatSilver = 10;
constexpr int kStatBrigades = 12;
constexpr int kStatDivisions = 13;
constexpr int kStatBrigadeTypes = 14;

RT::Object* intKeyed(RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }
const RT::Object* intKeyed(const RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }

// Gives a pointer into the value itself, so that applyTo can change nested rows in place. Null,
// another type or an array of tables gives nullptr, which lets callers chain lookups and test
// once.
RT::Hashtable* asTable(RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
const RT::Hashtable* asTable(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
// A missing or differently typed value counts as 0, so an absent price costs nothing and an absent
// balance buys nothing.
int intOf(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::INTEGER || value->getDimensions() != 0) return 0;
    return *value->elements<int>();
}
bool boolOf(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::BOOLEAN || value->getDimensions() != 0) return false;
    return *value->elements<bool>();
}
// Reads the key of the i-th entry, not its value; a key that is not an int gives 0.
int keyOf(const RT::Hashtable& table, unsigned i) {
    const RT::Object& key = table.getKeyAt(i);
    return key.getType() == RT::TypeCode::INTEGER ? *key.elements<int>() : 0;
}
void putMissing(OperationReply& reply, RT::nByte key, int amount) {
    reply.parameters.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<int>(amount));
}
// A record of a patch reply: by its entry key, or by key 1 of the record.
const RT::Hashtable* record(const RT::Hashtable* patch, int id, bool byKeyOne) {
    const RT::Hashtable* records = patch ? asTable(patch->getValue(RT::KeyObject<RT::nByte>('f'))) : nullptr;
    if (!records) return nullptr;
    for (unsigned i = 0; i < records->size(); ++i) {
        const RT::Hashtable* row = asTable(&(*records)[i]);
        // With byKeyOne the id is compared with field 1 inside the row, otherwise with the key the
        // row is stored under. The result points into patch and is valid only as long as patch is.
        if (row && (byKeyOne ? intOf(intKeyed(*row, 1)) : keyOf(*records, i)) == id) return row;
    }
    return nullptr;
}

}  // namespace

ArmyOperations::ArmyOperations(const WorldCatalogs& catalogs, const WorldPlayer& player)
    : catalogs_(catalogs), player_(player) {}

void ArmyOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    // The earlier handler has to be fetched before the add below registers the wrapper for the
    // same code. It may be empty, in which case only the adjustment runs.
    GameOperations::Handler before = ops.handler(OpCode::RetrieveStat);
    ops.add({OpCode::RetrieveStat}, [this, before](const Request& r, OperationReply& reply) {
        if (before) before(r, reply);
        // A failed reply is passed on unchanged.
        if (reply.returnCode != 1) return;
        if (RT::Hashtable* stats = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            applyTo(r.userId, *stats);
    });
    // Fetched after the add, so that currentStats goes through the wrapper and sees balances with
    // earlier spending taken off.
    stats_ = ops.handler(OpCode::RetrieveStat);
    const auto add = [this, &ops](int code, int (ArmyOperations::*handle)(const std::string&, int, OperationReply&)) {
        // The handlers capture this, so the object has to outlive their use in ops. The method's
        // result becomes the return code, and the id comes from the request's kIdKey parameter.
        ops.add({code}, [this, handle](const Request& r, OperationReply& reply) {
            reply.returnCode = static_cast<short>((this->*handle)(r.userId, intParameter(r.parameters, kIdKey), reply));
        });
    };
    add(OpCode::RemoveCooldownBrigade, &ArmyOperations::removeCooldown);
    add(OpCode::RespecBrigade, &ArmyOperations::respec);
    add(OpCode::PurchaseBrigadeShop, &ArmyOperations::hireBrigade);
    add(OpCode::AdvisorPurchase, &ArmyOperations::hireAdvisor);
}

// Maps advisor ids to the wall time of the hire, as a copy. Expired hires stay in it, since
// nothing here removes them.
std::map<int, double> ArmyOperations::hiredAdvisors(const std::string& userId) const {
    const auto it = accounts_.find(userId);
    return it != accounts_.end() ? it->second.advisors : std::map<int, double>{};
}

// Expects stats fresh from the earlier handler: with 500 silver there and 120 spent the reply
// shows 380, and a second pass over the same table would show 260.
void ArmyOperations::applyTo(const std::string& userId, RT::Hashtable& stats) const {
    const auto it = accounts_.find(userId);
    if (it == accounts_.end()) return;
    const Account& a = it->second;
    stats.put(RT::KeyObject<int>(kStatSilver),
              RT::ValueObject<int>(intOf(intKeyed(stats, kStatSilver)) - a.silverSpent));
    stats.put(RT::KeyObject<int>(kStatLodestones),
              RT::ValueObject<int>(intOf(intKeyed(stats, kStatLodestones)) - a.lodestonesSpent));
    RT::Hashtable* brigades = asTable(intKeyed(stats, kStatBrigades));
    if (brigades) {
        for (unsigned i = 0; i < brigades->size(); ++i) {
            RT::Hashtable* row = asTable(&(*brigades)[i]);
            // Field 5 is the remaining cooldown in seconds, the value removeCooldown charges for.
            if (row && a.rested.count(keyOf(*brigades, i))) row->put(RT::KeyObject<int>(5), RT::ValueObject<int>(0));
        }
        // Hired brigades have no stored id; it follows from their place in hiredTypes. With two
        // hires they get kFirstNewBrigade and kFirstNewBrigade + 1. hiredTypes must therefore only
        // grow at the end, or ids the client already knows would move to other brigades.
        int id = kFirstNewBrigade;
        for (int type : a.hiredTypes) {
            RT::Hashtable row;
            row.put(RT::KeyObject<int>(1), RT::ValueObject<int>(type));
            row.put(RT::KeyObject<int>(2), RT::ValueObject<RT::JString>(RT::JString("New Recruits")));
            row.put(RT::KeyObject<int>(3), RT::ValueObject<bool>(false));
            row.put(RT::KeyObject<int>(4), RT::ValueObject<bool>(false));
            row.put(RT::KeyObject<int>(5), RT::ValueObject<int>(0));
            brigades->put(RT::KeyObject<int>(id++), RT::ValueObject<RT::Hashtable>(row));
        }
    }
    if (RT::Hashtable* types = asTable(intKeyed(stats, kStatBrigadeTypes))) {
        for (unsigned i = 0; i < types->size(); ++i) {
            RT::Hashtable* row = asTable(&(*types)[i]);
            // The respec is kept by brigade type, so it empties field 4 of the type's row and
            // holds for each brigade of that type.
            if (row && a.respecced.count(intOf(intKeyed(*row, 1))))
                row->put(RT::KeyObject<int>(4), RT::ValueObject<RT::Hashtable>(RT::Hashtable()));
        }
    }
}

RT::Hashtable ArmyOperations::currentStats(const std::string& userId) const {
    RT::Hashtable none;
    OperationReply reply;
    // Set beforehand because the wrapper applies the ledger only to a reply with code 1.
    reply.returnCode = 1;
    if (stats_) stats_(GameOperations::Request{0, OpCode::RetrieveStat, none, userId}, reply);
    const RT::Hashtable* stats = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable)));
    // The table is returned by value, as reply ends with this call. Without stats it is empty, and
    // the lookups made on it then find nothing.
    return stats ? *stats : RT::Hashtable();
}

int ArmyOperations::removeCooldown(const std::string& userId, int progressId, OperationReply& reply) {
    const RT::Hashtable stats = currentStats(userId);
    const RT::Hashtable* brigades = asTable(intKeyed(stats, kStatBrigades));
    const RT::Hashtable* brigade = brigades ? asTable(intKeyed(*brigades, progressId)) : nullptr;
    if (!brigade) return -1;
    const int seconds = intOf(intKeyed(*brigade, 5));
    // Also the answer to a repeated request, since applyTo shows a rested brigade with 0 seconds.
    if (seconds <= 0) return -2;
    // The price grows more slowly than the time: 1 second costs 2 silver, and 100 seconds give
    // about 26.07, rounded up to 27. With 20 silver the reply then reports 7 missing.
    const int cost = static_cast<int>(std::ceil(1.5f * std::pow(static_cast<float>(seconds), 0.62f)));
    const int silver = intOf(intKeyed(stats, kStatSilver));
    if (silver < cost) {
        putMissing(reply, kMissingKey, cost - silver);
        return -4;
    }
    Account& a = accounts_[userId];
    a.silverSpent += cost;
    a.rested.insert(progressId);
    return 1;
}

int ArmyOperations::respec(const std::string& userId, int progressId, OperationReply& reply) {
    RT::Hashtable scripted;
    // A scripted reply that names this brigade under 'g' decides the outcome before any stats are
    // read: the request is refused with the amount under 'h'.
    if (player_.reply("RespecBrigade", 0, scripted) &&
        intOf(scripted.getValue(RT::KeyObject<RT::nByte>('g'))) == progressId) {
        putMissing(reply, kMissingLodestonesKey, intOf(scripted.getValue(RT::KeyObject<RT::nByte>('h'))));
        return -3;
    }
    const RT::Hashtable stats = currentStats(userId);
    const RT::Hashtable* brigades = asTable(intKeyed(stats, kStatBrigades));
    const RT::Hashtable* brigade = brigades ? asTable(intKeyed(*brigades, progressId)) : nullptr;
    if (!brigade) return -1;
    const int typeId = intOf(intKeyed(*brigade, 1));
    if (const RT::Hashtable* divisions = asTable(intKeyed(stats, kStatDivisions))) {
        for (unsigned i = 0; i < divisions->size(); ++i) {
            const RT::Hashtable* division = asTable(&(*divisions)[i]);
            const RT::Hashtable* slots = division ? asTable(intKeyed(*division, 2)) : nullptr;
            // Only divisions whose field 3 is true block a respec. A null division also gives null
            // slots, so the test of slots comes first and protects the dereference.
            if (!slots || !boolOf(intKeyed(*division, 3))) continue;
            for (unsigned k = 0; k < slots->size(); ++k)
                if (const RT::Hashtable* slot = asTable(&(*slots)[k]); slot && intOf(intKeyed(*slot, 1)) == progressId)
                    return -2;
        }
    }
    int rankId = -1;
    if (const RT::Hashtable* types = asTable(intKeyed(stats, kStatBrigadeTypes)))
        for (unsigned i = 0; i < types->size(); ++i)
            if (const RT::Hashtable* t = asTable(&(*types)[i]); t && intOf(intKeyed(*t, 1)) == typeId)
                rankId = intOf(intKeyed(*t, 3));
    // Covers a type without a row, where rankId is still -1, as well as rank 1 and below.
    if (rankId <= 1) return -4;
    const RT::Hashtable* rank = record(catalogs_.patchReply(OpCode::PatchBrigadeRanks), rankId, false);
    const int cost = rank ? intOf(intKeyed(*rank, 4)) : 0;
    const int lodestones = intOf(intKeyed(stats, kStatLodestones));
    if (lodestones < cost) {
        putMissing(reply, kMissingLodestonesKey, cost - lodestones);
        return -3;
    }
    Account& a = accounts_[userId];
    a.lodestonesSpent += cost;
    a.respecced.insert(typeId);
    return 1;
}

int ArmyOperations::hireBrigade(const std::string& userId, int typeId, OperationReply& reply) {
    // The type must be in the brigade catalog (-3) and also on offer in the player's shop (-2).
    // offer points into shop, which therefore lives until the end of the method.
    if (!record(catalogs_.patchReply(OpCode::PatchBrigadeList), typeId, false)) return -3;
    RT::Hashtable shop;
    const RT::Hashtable* offers = player_.reply("PurchaseBrigadeShop", 0, shop)
                                      ? asTable(shop.getValue(RT::KeyObject<RT::nByte>(kReplyTable)))
                                      : nullptr;
    const RT::Hashtable* offer = offers ? asTable(intKeyed(*offers, typeId)) : nullptr;
    if (!offer) return -2;
    const RT::Hashtable stats = currentStats(userId);
    const int price = intOf(intKeyed(*offer, 2));
    const int silverPrice = intOf(intKeyed(*offer, 3));
    // An offer can cost both currencies, and both are checked before either is charged. Too few
    // lodestones give -5 without an amount; for silver, a price of 200 against 150 gives -4 with
    // 50 missing.
    if (intOf(intKeyed(stats, kStatLodestones)) < price) return -5;
    const int silver = intOf(intKeyed(stats, kStatSilver));
    if (silver < silverPrice) {
        putMissing(reply, kMissingKey, silverPrice - silver);
        return -4;
    }
    Account& a = accounts_[userId];
    a.lodestonesSpent += price;
    a.silverSpent += silverPrice;
    a.hiredTypes.push_back(typeId);
    return 1;
}

int ArmyOperations::hireAdvisor(const std::string& userId, int advisorId, OperationReply& reply) {
    const RT::Hashtable* advisor = record(catalogs_.patchReply(OpCode::PatchAdvisors), advisorId, true);
    if (!advisor) return -1;
    // The reference stays usable across currentStats below, which looks accounts up but adds none.
    // The entry is made even if the hire is then refused.
    Account& a = accounts_[userId];
    const double now = engine::platform::wallSeconds();
    const auto hired = a.advisors.find(advisorId);
    // Field 6 is the length of the hire in hours: 24 blocks a new hire for 86400 seconds. Once
    // that time has fully passed, the advisor can be hired again at full price and the time starts
    // anew.
    if (hired != a.advisors.end() && now - hired->second < intOf(intKeyed(*advisor, 6)) * 3600.0) return -2;
    const int price = intOf(intKeyed(*advisor, 5));
    const int silver = intOf(intKeyed(currentStats(userId), kStatSilver));
    if (silver < price) {
        putMissing(reply, kMissingKey, price - silver);
        return -4;
    }
    a.silverSpent += price;
    a.advisors[advisorId] = now;
    return 1;
}

}  // namespace devserver
