/*
 * Records purchases and banners in a SQLite database and lays them over the world's replies. The
 * constructor takes each product's worth from the world, and open must succeed before anything can
 * be stored or read back. verifyPurchase adds the rows, and the add methods read them again for
 * each reply, so no running totals are kept. install wraps the handlers it finds, so those giving
 * the world's answers must already be registered.
 */
#include "devserver/ops/StoreOperations.h"

#include <sqlite3.h>

#include "devserver/ops/GameOperations.h"
#include "devserver/world/WorldCatalogs.h"
#include "devserver/world/WorldPlayer.h"
#include "engine/Platform.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace devserver {
namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "StoreOperations";

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS purchases (
    transaction_id TEXT PRIMARY KEY,
    user_id        TEXT NOT NULL,
    product_id     TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS banners (
    user_id TEXT PRIMARY KEY,
    v1 INTEGER, v2 INTEGER, v3 INTEGER, v4 INTEGER, v5 INTEGER, v6 INTEGER, v7 INTEGER, v8 INTEGER
);
)";

// Request and reply keys.
constexpr RT::nByte kProductKey = 102;
constexpr RT::nByte kTransactionKey = 103;
constexpr RT::nByte kVerifiedProductKey = 104;
constexpr RT::nByte kBannerFirstKey = 102;  // 102 to 109: banner values 1 to 8
constexpr RT::nByte kReplyTable = 'f';
constexpr RT::nByte kPurchasableTable = 'g';
constexpr RT::nByte kBannerReplyFirstKey = 'f';  // 'f' to 'm'
constexpr int kStatLodestones = 9;
constexpr int kStatSilver = 10;

// IAPProduct record fields.
constexpr int kProductId = 1;
constexpr int kProductSilver = 6;
constexpr int kProductLodestones = 7;

const RT::Object* intKeyed(const RT::Hashtable& table, int key) { return table.getValue(RT::KeyObject<int>(key)); }

// Takes null and gives null, so a lookup can be passed straight in and only the final result needs
// a test.
const RT::Hashtable* asTable(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}
RT::Hashtable* asTable(RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::HASHTABLE || value->getDimensions() != 0) return nullptr;
    return value->elements<RT::Hashtable>();
}

// A missing or differently typed value counts as 0, so sums can start from a stat the world does
// not give.
int intOf(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::INTEGER || value->getDimensions() != 0) return 0;
    return *value->elements<int>();
}

std::string stringOf(const RT::Object* value) {
    if (!value || value->getType() != RT::TypeCode::STRING || value->getDimensions() != 0) return {};
    return value->elements<RT::JString>()->UTF8Representation().cstr();
}

// The largest int key of a table, so appended entries follow the world's.
int lastKey(const RT::Hashtable& table) {
    int last = 0;
    for (unsigned i = 0; i < table.size(); ++i) {
        const RT::Object& key = table.getKeyAt(i);
        if (key.getType() == RT::TypeCode::INTEGER && *key.elements<int>() > last) last = *key.elements<int>();
    }
    return last;
}

// Owns one prepared statement. If preparing fails, the error is logged and the object stays
// usable: bind does nothing and step returns an error, so callers need only look at the result of
// step. Columns may be read only after step has returned a row.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (!db || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            engine::platform::logf(LogLevel::Error, kTag, "store database: cannot prepare a statement: %s",
                                   db ? sqlite3_errmsg(db) : "not open");
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // Two copies would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may go away before step
        // runs. Parameters count from 1, while result columns count from 0.
        if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, int value) {
        if (stmt_) sqlite3_bind_int(stmt_, index, value);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    int integer(int column) { return sqlite3_column_int(stmt_, column); }
    std::string text(int column) {
        // The text is fetched before its length, because fetching may convert the value and change
        // the byte count. A NULL column gives an empty string.
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

// Products are read first because the packs below only add to products already known. A product's
// worth comes from the patch list, its banner items from the purchasable packs.
StoreOperations::StoreOperations(const WorldCatalogs& catalogs, const WorldPlayer& player) {
    if (const RT::Hashtable* patch = catalogs.patchReply(OpCode::PatchIapList)) {
        if (const RT::Hashtable* records = asTable(patch->getValue(RT::KeyObject<RT::nByte>(kReplyTable)))) {
            for (unsigned i = 0; i < records->size(); ++i) {
                const RT::Hashtable* record = asTable(&(*records)[i]);
                if (!record) continue;
                const std::string id = stringOf(intKeyed(*record, kProductId));
                // Without an id nothing could buy or find the record.
                if (id.empty()) continue;
                // A later record with the same id replaces the earlier one. The item list starts
                // empty and is filled from the packs.
                products_[id] = {
                    intOf(intKeyed(*record, kProductSilver)), intOf(intKeyed(*record, kProductLodestones)), {}};
            }
        }
    }
    RT::Hashtable purchasable;
    // Asked with player id 0, since this is done once for the whole store and not for an account.
    if (player.reply("IAPGetPurchasableItems", 0, purchasable)) {
        if (const RT::Hashtable* packs = asTable(purchasable.getValue(RT::KeyObject<RT::nByte>(kPurchasableTable)))) {
            for (unsigned i = 0; i < packs->size(); ++i) {
                const RT::Hashtable* pack = asTable(&(*packs)[i]);
                if (!pack) continue;
                const auto it = products_.find(stringOf(intKeyed(*pack, 1)));
                const RT::Hashtable* items = asTable(intKeyed(*pack, 2));
                // A pack for an unlisted product is dropped, so it does not make that product
                // buyable.
                if (it == products_.end() || !items) continue;
                for (unsigned k = 0; k < items->size(); ++k) {
                    const RT::Hashtable* item = asTable(&(*items)[k]);
                    if (!item) continue;
                    // An item with no type, or one of 0 or less, is taken as a sigil.
                    const int type = intOf(intKeyed(*item, 1));
                    it->second.bannerItems.emplace_back(type > 0 ? type : kBannerItemTypeSigil,
                                                        intOf(intKeyed(*item, 2)));
                }
            }
        }
    }
    RT::Hashtable marks;
    if (player.reply("VerifyPurchase", 0, marks)) {
        // Products named here are known to the store, yet verifyPurchase answers them with
        // kCannotVerify.
        if (const RT::Hashtable* ids = asTable(marks.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            for (unsigned i = 0; i < ids->size(); ++i) unverifiable_.insert(stringOf(&(*ids)[i]));
    }
}

StoreOperations::~StoreOperations() { sqlite3_close(db_); }

// Opens the database and creates the tables if they are missing, so purchases from earlier runs
// are kept.
bool StoreOperations::open(const std::string& path, std::string* error) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // SQLite normally hands back a connection even when opening fails; the message is read
        // from it before it is closed.
        if (error) *error = std::string("store database ") + path + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        // Left null so that later statements report the database as not open and the destructor
        // does not close it twice.
        db_ = nullptr;
        return false;
    }
    return true;
}

// The order of the checks decides the answer: an unknown product comes before a used transaction,
// and that before a product that cannot be verified. A used transaction id sent with an
// unverifiable product is therefore answered kTransactionUsed.
int StoreOperations::verifyPurchase(const std::string& userId, const std::string& productId,
                                    const std::string& transactionId) {
    if (!products_.count(productId)) return kNotInDatabase;
    {
        // Looked up by transaction id alone, so an id used by one account is used for all of them.
        // The block finalizes this statement before the insert is prepared.
        Statement used(db_, "SELECT 1 FROM purchases WHERE transaction_id = ?");
        used.bind(1, transactionId);
        if (used.step() == SQLITE_ROW) return kTransactionUsed;
    }
    // Returns before the insert, so the transaction id is not used up.
    if (unverifiable_.count(productId)) return kCannotVerify;
    Statement insert(db_, "INSERT INTO purchases (transaction_id, user_id, product_id) VALUES (?, ?, ?)");
    insert.bind(1, transactionId).bind(2, userId).bind(3, productId);
    // The primary key refuses a transaction id that is already stored. With no open database the
    // lookup above finds no row, the insert fails, and the answer is kCannotVerify.
    return insert.step() == SQLITE_DONE ? 1 : kCannotVerify;
}

// Gives the account's product ids in the order their rows were added; a product bought twice is
// listed twice. An SQLite error ends the list just as the last row does.
std::vector<std::string> StoreOperations::purchases(const std::string& userId) {
    std::vector<std::string> ids;
    Statement select(db_, "SELECT product_id FROM purchases WHERE user_id = ? ORDER BY rowid");
    select.bind(1, userId);
    while (select.step() == SQLITE_ROW) ids.push_back(select.text(0));
    return ids;
}

// Adds the worth of all purchases to the figures already in stats: 100 silver and two purchases of
// 50 make 200. The table must be a fresh one from the world, as a second call on it would add
// everything again.
void StoreOperations::addCredits(const std::string& userId, RT::Hashtable& stats) {
    int silver = 0;
    int lodestones = 0;
    for (const std::string& id : purchases(userId)) {
        const auto it = products_.find(id);
        // A purchase whose product has left the catalog is worth nothing here, but its row
        // remains.
        if (it == products_.end()) continue;
        silver += it->second.silver;
        lodestones += it->second.lodestones;
    }
    stats.put(RT::KeyObject<int>(kStatSilver), RT::ValueObject<int>(intOf(intKeyed(stats, kStatSilver)) + silver));
    stats.put(RT::KeyObject<int>(kStatLodestones),
              RT::ValueObject<int>(intOf(intKeyed(stats, kStatLodestones)) + lodestones));
}

void StoreOperations::addPurchases(const std::string& userId, RT::Hashtable& products) {
    // New entries go after the largest key, so none of the world's own is overwritten.
    int key = lastKey(products);
    for (const std::string& id : purchases(userId))
        products.put(RT::KeyObject<int>(++key), RT::ValueObject<RT::JString>(RT::JString(id.c_str())));
}

void StoreOperations::addBannerItems(const std::string& userId, RT::Hashtable& items) {
    // Items are told apart by type and id together, because the same id may occur under two types.
    std::set<std::pair<int, int>> held;
    for (unsigned i = 0; i < items.size(); ++i)
        if (const RT::Hashtable* item = asTable(&items[i]))
            held.emplace(intOf(intKeyed(*item, 1)), intOf(intKeyed(*item, 2)));
    int key = lastKey(items);
    for (const std::string& id : purchases(userId)) {
        const auto it = products_.find(id);
        if (it == products_.end()) continue;
        for (const auto& [type, itemId] : it->second.bannerItems) {
            // emplace reports whether the pair is new. This skips items the world already gave as
            // well as those an earlier purchase brought, so buying a pack twice adds its items
            // once.
            if (!held.emplace(type, itemId).second) continue;
            RT::Hashtable item;
            item.put(RT::KeyObject<int>(1), RT::ValueObject<int>(type));
            item.put(RT::KeyObject<int>(2), RT::ValueObject<int>(itemId));
            items.put(RT::KeyObject<int>(++key), RT::ValueObject<RT::Hashtable>(item));
        }
    }
}

// False means there is no saved banner or it could not be read, and values is then left unset.
bool StoreOperations::savedBanner(const std::string& userId, int (&values)[8]) {
    Statement select(db_, "SELECT v1, v2, v3, v4, v5, v6, v7, v8 FROM banners WHERE user_id = ?");
    select.bind(1, userId);
    if (select.step() != SQLITE_ROW) return false;
    for (int i = 0; i < 8; ++i) values[i] = select.integer(i);
    return true;
}

// user_id is the primary key, so saving again replaces the account's row and there is never more
// than one.
void StoreOperations::saveBanner(const std::string& userId, const int (&values)[8]) {
    Statement upsert(db_, "INSERT OR REPLACE INTO banners (user_id, v1, v2, v3, v4, v5, v6, v7, v8) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    upsert.bind(1, userId);
    // Parameter 1 is the user id, so the eight values go to 2 through 9.
    for (int i = 0; i < 8; ++i) upsert.bind(i + 2, values[i]);
    upsert.step();
}

void StoreOperations::install(GameOperations& ops) {
    using Request = GameOperations::Request;
    ops.add({OpCode::VerifyPurchase}, [this](const Request& r, OperationReply& reply) {
        const std::string productId = stringParameter(r.parameters, kProductKey);
        reply.returnCode =
            static_cast<short>(verifyPurchase(r.userId, productId, stringParameter(r.parameters, kTransactionKey)));
        // The product id is sent back only for a purchase that was just stored.
        if (reply.returnCode == 1) putString(reply.parameters, kVerifiedProductKey, productId);
    });
    ops.add({OpCode::BannerUpdate}, [this](const Request& r, OperationReply&) {
        int values[8];
        // The value at index 0 comes from key 102 and the one at index 7 from key 109.
        for (int i = 0; i < 8; ++i) values[i] = intParameter(r.parameters, static_cast<RT::nByte>(kBannerFirstKey + i));
        saveBanner(r.userId, values);
    });

    // The world's answers with this account's purchases and banner on top.
    const auto wrap = [&ops](int code, std::function<void(const Request&, OperationReply&)> after) {
        // Fetched before add registers the new handler for the same code, and captured by value,
        // so the wrapper calls the earlier handler and not itself.
        GameOperations::Handler before = ops.handler(code);
        ops.add({code}, [before, after](const Request& r, OperationReply& reply) {
            if (before) before(r, reply);
            // A failed answer is passed on untouched.
            if (reply.returnCode == 1) after(r, reply);
        });
    };
    wrap(OpCode::RetrieveStat, [this](const Request& r, OperationReply& reply) {
        // Changed in place inside the reply; if the world gave no table, there is nothing to add
        // to.
        if (RT::Hashtable* stats = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            addCredits(r.userId, *stats);
    });
    wrap(OpCode::GetAllIAPPurchased, [this](const Request& r, OperationReply& reply) {
        if (RT::Hashtable* products = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            addPurchases(r.userId, *products);
    });
    wrap(OpCode::BannerRetrieveItems, [this](const Request& r, OperationReply& reply) {
        if (RT::Hashtable* items = asTable(reply.parameters.getValue(RT::KeyObject<RT::nByte>(kReplyTable))))
            addBannerItems(r.userId, *items);
    });
    wrap(OpCode::BannerRetrieve, [this](const Request& r, OperationReply& reply) {
        int values[8];
        // Without a saved banner the world's values stay in the reply.
        if (!savedBanner(r.userId, values)) return;
        for (int i = 0; i < 8; ++i)
            putInt(reply.parameters, static_cast<RT::nByte>(kBannerReplyFirstKey + i), values[i]);
    });
}

}  // namespace devserver
