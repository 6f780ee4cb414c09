#include "devserver/ops/DivisionOperations.h"

#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

constexpr RT::nByte kReplyTable = 'f';
constexpr RT::nByte kSlotsKey = 102;
constexpr RT::nByte kDivisionKey = 103;
constexpr int kStatBrigades = 12;
constexpr int kStatDivisions = 13;
constexpr int kDivisionSlots = 2;
constexpr int kDivisionInMatch = 3;
constexpr int kDivisionOnContract = 4;
constexpr int kSlotBrigade = 1;

RT::Hashtable* asTable(RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
const RT::Hashtable* asTable(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
bool intOf(const RT::Object* value, int& out) {
    if (!value || value->getType() != RT::TypeCode::INTEGER || value->getDimensions() != 0) return false;
    out = *value->elements<int>();
    return true;
}
bool boolOf(const RT::Object* value) {
    return value && value->getType() == RT::TypeCode::BOOLEAN && value->getDimensions() == 0 &&
           *value->elements<bool>();
}
int keyOf(const RT::Hashtable& table, unsigned i) {
    const RT::Object& key = table.getKeyAt(i);
    return key.getType() == RT::TypeCode::INTEGER ? *key.elements<int>() : 0;
}
const RT::Object* at(const RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }
RT::Object* at(RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }

bool busy(const RT::Hashtable& division) {
    return boolOf(at(division, kDivisionInMatch)) || boolOf(at(division, kDivisionOnContract));
}

bool holdsBrigade(const RT::Hashtable& division, int progressId) {
    const RT::Hashtable* slots = asTable(at(division, kDivisionSlots));
    for (unsigned i = 0; slots && i < slots->size(); ++i) {
        const RT::Hashtable* slot = asTable(&(*slots)[i]);
        int id = 0;
        if (slot && intOf(at(*slot, kSlotBrigade), id) && id == progressId) return true;
    }
    return false;
}

}  // namespace

void DivisionOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    GameOperations::Handler before = ops.handler(OpCode::RetrieveStat);
    ops.add({OpCode::RetrieveStat}, [this, before](const Request& r, OperationReply& reply) {
        if (before) before(r, reply);
        if (reply.returnCode != 1) return;
        if (RT::Hashtable* stats = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            applyTo(r.userId, *stats);
    });
    stats_ = ops.handler(OpCode::RetrieveStat);
    ops.add({OpCode::DivisionUpdateBrigades}, [this](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(updateBrigades(r.userId, r.parameters));
    });
}

void DivisionOperations::applyTo(const std::string& userId, RT::Hashtable& stats) const {
    const auto account = accounts_.find(userId);
    RT::Hashtable* divisions = asTable(at(stats, kStatDivisions));
    if (account == accounts_.end() || !divisions) return;
    for (const auto& [divisionId, slots] : account->second) {
        RT::Hashtable* division = asTable(at(*divisions, divisionId));
        if (!division) continue;
        RT::Hashtable table;
        if (const RT::Hashtable* old = asTable(at(*division, kDivisionSlots))) table = *old;
        for (const auto& [slot, progressId] : slots) {
            RT::Hashtable row;
            row.put(RT::KeyObject<int>(kSlotBrigade), RT::ValueObject<int>(progressId));
            table.put(RT::KeyObject<int>(slot), RT::ValueObject<RT::Hashtable>(row));
        }
        division->put(RT::KeyObject<int>(kDivisionSlots), RT::ValueObject<RT::Hashtable>(table));
    }
}

int DivisionOperations::updateBrigades(const std::string& userId, const RT::Hashtable& parameters) {
    int divisionId = 0;
    const RT::Hashtable* wanted = asTable(parameters.getValue(RT::KeyObject<RT::nByte>(kSlotsKey)));
    if (!intOf(parameters.getValue(RT::KeyObject<RT::nByte>(kDivisionKey)), divisionId) || !wanted || !stats_)
        return -1;
    RT::Hashtable request;
    OperationReply current;
    current.returnCode = 1;
    stats_({0, static_cast<RT::nByte>(OpCode::RetrieveStat), request, userId}, current);
    const RT::Hashtable* stats = asTable(current.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable)));
    const RT::Hashtable* divisions = stats ? asTable(at(*stats, kStatDivisions)) : nullptr;
    const RT::Hashtable* brigades = stats ? asTable(at(*stats, kStatBrigades)) : nullptr;
    const RT::Hashtable* division = divisions ? asTable(at(*divisions, divisionId)) : nullptr;
    if (current.returnCode != 1 || !division || !brigades || busy(*division)) return -1;
    Slots slots = accounts_[userId][divisionId];
    for (unsigned i = 0; i < wanted->size(); ++i) {
        const int slot = keyOf(*wanted, i);
        int progressId = 0;
        if (slot < 1 || slot > 4 || !intOf(&(*wanted)[i], progressId)) return -1;
        if (progressId == -1) continue;
        if (progressId > 0) {
            if (!at(*brigades, progressId)) return -1;
            for (unsigned d = 0; d < divisions->size(); ++d) {
                const RT::Hashtable* other = asTable(&(*divisions)[d]);
                if (other && keyOf(*divisions, d) != divisionId && busy(*other) && holdsBrigade(*other, progressId))
                    return -1;
            }
        }
        slots[slot] = progressId < 0 ? 0 : progressId;
    }
    accounts_[userId][divisionId] = slots;
    return 1;
}

}  // namespace devserver
