/*
 * Lets an account rename its divisions, fill their brigade slots and buy new ones, and shows the
 * outcome in its stat replies. The changes do not touch the player data: they collect in memory
 * under the user id, in armies_ and accounts_, and applyTo lays them over the stat table that the
 * wrapped handler has just built. Each update asks for that overlaid table first, checks the
 * request against it and records its change only when the checks pass, so a later request sees the
 * effect of the earlier ones.
 */
#include "devserver/ops/DivisionOperations.h"

#include <algorithm>
#include <cctype>

#include "devserver/world/WorldPlayer.h"
#include "net/game/OperationTable.h"
#include "net/realtime/JString.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

// Byte keys of requests and replies. Several share a value because a key has a meaning only within
// its own operation and direction: 'f' is 102 in ASCII, so a reply's table, one request's slots,
// another's name and a third's number all sit under the same byte.
constexpr RT::nByte kReplyTable = 'f';
constexpr RT::nByte kSlotsKey = 102;
constexpr RT::nByte kDivisionKey = 103;
constexpr RT::nByte kNameKey = 102;
constexpr RT::nByte kNumberKey = 102;
constexpr RT::nByte kSilverKey = 103;
constexpr RT::nByte kLodestonesKey = 105;
constexpr RT::nByte kPriceTableKey = 'h';
constexpr RT::nByte kMissingKey = 'k';
// From here on the keys are ints, not bytes: they index the tables nested inside a request or
// reply, which at() looks up with KeyObject<int>. The groups belong to the stat table, a division,
// a slot and a price entry, so equal numbers in different groups are unrelated.
constexpr int kStatLodestones = 9;
constexpr int kStatSilver = 10;
constexpr int kStatBrigades = 12;
constexpr int kStatDivisions = 13;
constexpr int kDivisionSlots = 2;
constexpr int kDivisionInMatch = 3;
constexpr int kDivisionOnContract = 4;
constexpr int kSlotBrigade = 1;
constexpr int kDivisionName = 1;
constexpr int kPriceSilver = 2;
constexpr int kPriceLodestones = 3;

// Null, another type and an array of tables all give nullptr, so a lookup can be passed straight
// in, as in asTable(at(...)), with one check at the end.
RT::Hashtable* asTable(RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
const RT::Hashtable* asTable(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
// Leaves out untouched on failure, so a caller can tell a missing value from a stored 0. Callers
// for whom both mean the same use intAt.
bool intOf(const RT::Object* value, int& out) {
    if (!value || value->getType() != RT::TypeCode::INTEGER || value->getDimensions() != 0) return false;
    out = *value->elements<int>();
    return true;
}
bool boolOf(const RT::Object* value) {
    return value && value->getType() == RT::TypeCode::BOOLEAN && value->getDimensions() == 0 &&
           *value->elements<bool>();
}
// A key that is not an int reads as 0, which updateBrigades then refuses as a slot number below 1.
int keyOf(const RT::Hashtable& table, unsigned i) {
    const RT::Object& key = table.getKeyAt(i);
    return key.getType() == RT::TypeCode::INTEGER ? *key.elements<int>() : 0;
}
const RT::Object* at(const RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }
RT::Object* at(RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }

int intAt(const RT::Hashtable& table, int key) {
    int value = 0;
    return intOf(at(table, key), value) ? value : 0;
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes, whose top two bits are 10.
// For the two bytes C3 A9, C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is
// 1.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 7F have where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool busy(const RT::Hashtable& division) {
    return boolOf(at(division, kDivisionInMatch)) || boolOf(at(division, kDivisionOnContract));
}

// The only caller passes ids above 0, so an empty slot, stored as 0, cannot match.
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

DivisionOperations::DivisionOperations(const WorldPlayer& player) : player_(player) {}

void DivisionOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    // Fetched before add replaces it: looking the handler up inside the lambda would find the
    // lambda itself and recurse without end. The lambdas here capture this, so the object must
    // live as long as the handlers can be called.
    GameOperations::Handler before = ops.handler(OpCode::RetrieveStat);
    ops.add({OpCode::RetrieveStat}, [this, before](const Request& r, OperationReply& reply) {
        if (before) before(r, reply);
        // A failed stat reply goes out as the earlier handler left it.
        if (reply.returnCode != 1) return;
        if (RT::Hashtable* stats = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            applyTo(r.userId, *stats);
    });
    // Taken after the add above, so it includes applyTo. The checks of the updates depend on that:
    // a division bought a moment ago must count as held when it is renamed or filled.
    stats_ = ops.handler(OpCode::RetrieveStat);
    ops.add({OpCode::DivisionUpdateBrigades}, [this](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(updateBrigades(r.userId, r.parameters));
    });
    ops.add({OpCode::DivisionSetName}, [this](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(setName(r.userId, r.parameters));
    });
    ops.add({OpCode::DivisionUnlock}, [this](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(unlock(r.userId, r.parameters, reply));
    });
}

// Runs the stat handler directly, with an empty request and the return code preset to 1 as
// GameOperations::handle does. Returns a copy because the table belongs to the local reply. On
// failure the copy is empty, so callers find no divisions in it and answer -1.
RT::Hashtable DivisionOperations::currentStats(const std::string& userId) const {
    RT::Hashtable request;
    OperationReply current;
    current.returnCode = 1;
    if (stats_) stats_({0, static_cast<RT::nByte>(OpCode::RetrieveStat), request, userId}, current);
    const RT::Hashtable* stats = asTable(current.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable)));
    return current.returnCode == 1 && stats ? *stats : RT::Hashtable();
}

int DivisionOperations::setName(const std::string& userId, const RT::Hashtable& parameters) {
    const int divisionId = intParameter(parameters, kDivisionKey);
    const std::string name = stringParameter(parameters, kNameKey);
    const RT::Hashtable stats = currentStats(userId);
    const RT::Hashtable* divisions = asTable(at(stats, kStatDivisions));
    if (!divisions || !asTable(at(*divisions, divisionId))) return -1;
    if (name.empty() || characters(name) > kMaxNameCharacters) return -1;
    RT::Hashtable blocked;
    // Without such a reply in the player data there is no word list, and the name goes through on
    // length alone.
    if (player_.reply("DivisionSetName", 0, blocked)) {
        const RT::Hashtable* words = asTable(blocked.getValue(RT::KeyObject<RT::nByte>(kReplyTable)));
        const std::string lowered = lower(name);
        for (unsigned i = 0; words && i < words->size(); ++i) {
            const RT::Object& word = (*words)[i];
            if (word.getType() != RT::TypeCode::STRING || word.getDimensions() != 0) continue;
            const std::string w = lower(word.elements<RT::JString>()->UTF8Representation().cstr());
            // The match is on any part of the name, so the word "Ram" also refuses "Program". An
            // empty word is skipped because find would report it in every name.
            if (!w.empty() && lowered.find(w) != std::string::npos) return -2;
        }
    }
    // Only the override is kept; applyTo puts it over the division's own name in each later stat
    // table. A second rename replaces the first.
    armies_[userId].names[divisionId] = name;
    return 1;
}

int DivisionOperations::unlock(const std::string& userId, const RT::Hashtable& parameters, OperationReply& reply) {
    const int number = intParameter(parameters, kNumberKey);
    RT::Hashtable world;
    // The price pointers found below point into world, so it has to stay in scope until the
    // function returns.
    const RT::Hashtable* prices = player_.reply("DivisionUnlock", 0, world)
                                      ? asTable(world.getValue(RT::KeyObject<RT::nByte>(kPriceTableKey)))
                                      : nullptr;
    const RT::Hashtable* price = nullptr;
    for (unsigned i = 0; prices && i < prices->size() && !price; ++i) {
        const RT::Hashtable* entry = asTable(&(*prices)[i]);
        if (entry && intAt(*entry, 1) == number) price = entry;
    }
    const RT::Hashtable stats = currentStats(userId);
    const RT::Hashtable* divisions = asTable(at(stats, kStatDivisions));
    // The number is a position, not an id: an account with 3 divisions can ask only for number 4.
    // Bought divisions are in the table too, so after that purchase the next number is 5.
    if (!price || !divisions || number != static_cast<int>(divisions->size()) + 1) return -1;
    const int silver = intAt(*price, kPriceSilver);
    const int lodestones = intAt(*price, kPriceLodestones);
    // The client must quote the price it showed the user. An amount left out of the request reads
    // as 0 and so agrees only with a price of 0.
    if (intParameter(parameters, kSilverKey) != silver || intParameter(parameters, kLodestonesKey) != lodestones) {
        reply.parameters.put(RT::KeyObject<RT::nByte>(kPriceTableKey), RT::ValueObject<RT::Hashtable>(*prices));
        return -4;
    }
    const int haveSilver = intAt(stats, kStatSilver);
    const int haveLodestones = intAt(stats, kStatLodestones);
    // Silver is tested first and only one shortage is reported. With a price of 500 silver and 20
    // lodestones, an account holding 300 and 5 gets -2 and 200; once it has the silver it gets -3
    // and 15.
    if (haveSilver < silver || haveLodestones < lodestones) {
        const bool silverShort = haveSilver < silver;
        reply.parameters.put(RT::KeyObject<RT::nByte>(kMissingKey),
                             RT::ValueObject<int>(silverShort ? silver - haveSilver : lodestones - haveLodestones));
        return silverShort ? -2 : -3;
    }
    // One above the highest id held, but at least kFirstNewDivision: ids 1, 2, 3 give 16, the next
    // purchase gives 17, and an account that already has 20 gets 21.
    int next = kFirstNewDivision;
    for (unsigned i = 0; i < divisions->size(); ++i) next = std::max(next, keyOf(*divisions, i) + 1);
    // Reached only after every check, so a refusal costs nothing. The totals only grow here;
    // applyTo takes them off the balance when a stat table is built.
    Army& army = armies_[userId];
    army.silverSpent += silver;
    army.lodestonesSpent += lodestones;
    army.bought.push_back(next);
    return 1;
}

// Expects a table fresh from the wrapped handler, since it subtracts the running totals each time:
// a balance of 1000 with purchases of 300 and 200 shows 500, but applying it twice to one table
// would show 0. Bought divisions go in first because the names and slots after them are laid only
// on divisions present in the table.
void DivisionOperations::applyTo(const std::string& userId, RT::Hashtable& stats) const {
    RT::Hashtable* divisions = asTable(at(stats, kStatDivisions));
    if (const auto army = armies_.find(userId); army != armies_.end() && divisions) {
        const Army& a = army->second;
        stats.put(RT::KeyObject<int>(kStatSilver), RT::ValueObject<int>(intAt(stats, kStatSilver) - a.silverSpent));
        stats.put(RT::KeyObject<int>(kStatLodestones),
                  RT::ValueObject<int>(intAt(stats, kStatLodestones) - a.lodestonesSpent));
        for (std::size_t i = 0; i < a.bought.size(); ++i) {
            RT::Hashtable slot;
            // A new division starts with a single slot, number 1, and brigade 0 in it, which means
            // empty.
            slot.put(RT::KeyObject<int>(kSlotBrigade), RT::ValueObject<int>(0));
            RT::Hashtable slots;
            slots.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(slot));
            RT::Hashtable division;
            division.put(RT::KeyObject<int>(kDivisionName),
                         RT::ValueObject<RT::JString>(RT::JString("Division " + std::to_string(a.bought[i]))));
            division.put(RT::KeyObject<int>(kDivisionSlots), RT::ValueObject<RT::Hashtable>(slots));
            division.put(RT::KeyObject<int>(kDivisionInMatch), RT::ValueObject<bool>(false));
            division.put(RT::KeyObject<int>(kDivisionOnContract), RT::ValueObject<bool>(false));
            divisions->put(RT::KeyObject<int>(a.bought[i]), RT::ValueObject<RT::Hashtable>(division));
        }
        // Comes after the purchases so that a chosen name replaces the default "Division 16". A
        // name whose division is not in the table is passed over.
        for (const auto& [divisionId, name] : a.names)
            if (RT::Hashtable* division = asTable(at(*divisions, divisionId)))
                division->put(RT::KeyObject<int>(kDivisionName), RT::ValueObject<RT::JString>(RT::JString(name)));
    }
    const auto account = accounts_.find(userId);
    if (account == accounts_.end() || !divisions) return;
    for (const auto& [divisionId, slots] : account->second) {
        RT::Hashtable* division = asTable(at(*divisions, divisionId));
        if (!division) continue;
        RT::Hashtable table;
        // Starts from the slots already there, so those the account never changed keep their
        // content.
        if (const RT::Hashtable* old = asTable(at(*division, kDivisionSlots))) table = *old;
        for (const auto& [slot, progressId] : slots) {
            RT::Hashtable row;
            row.put(RT::KeyObject<int>(kSlotBrigade), RT::ValueObject<int>(progressId));
            table.put(RT::KeyObject<int>(slot), RT::ValueObject<RT::Hashtable>(row));
        }
        division->put(RT::KeyObject<int>(kDivisionSlots), RT::ValueObject<RT::Hashtable>(table));
    }
}

// Merges the wanted slots into those stored for the division. With 2: 9 stored, a request of 1: 7,
// 2: -1, 3: 0 stores 1: 7, 2: 9, 3: 0.
int DivisionOperations::updateBrigades(const std::string& userId, const RT::Hashtable& parameters) {
    int divisionId = 0;
    const RT::Hashtable* wanted = asTable(parameters.getValue(RT::KeyObject<RT::nByte>(kSlotsKey)));
    // Uses intOf rather than intParameter so that a request without a division id is refused
    // instead of being read as division 0.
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
    // A copy, so a slot refused halfway through the loop does not leave the earlier ones stored.
    Slots slots = accounts_[userId][divisionId];
    for (unsigned i = 0; i < wanted->size(); ++i) {
        const int slot = keyOf(*wanted, i);
        int progressId = 0;
        if (slot < 1 || slot > 4 || !intOf(&(*wanted)[i], progressId)) return -1;
        if (progressId == -1) continue;
        if (progressId > 0) {
            // The brigade table is keyed by progress id, so a plain lookup tells whether the
            // account holds the brigade.
            if (!at(*brigades, progressId)) return -1;
            for (unsigned d = 0; d < divisions->size(); ++d) {
                const RT::Hashtable* other = asTable(&(*divisions)[d]);
                // Only a busy division keeps its brigades from being used elsewhere; the division
                // being edited is skipped because it was found idle above.
                if (other && keyOf(*divisions, d) != divisionId && busy(*other) && holdsBrigade(*other, progressId))
                    return -1;
            }
        }
        // Numbers below -1 are stored as 0 and so empty the slot, just as 0 itself does.
        slots[slot] = progressId < 0 ? 0 : progressId;
    }
    accounts_[userId][divisionId] = slots;
    return 1;
}

}  // namespace devserver
