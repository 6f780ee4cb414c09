#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"

struct sqlite3;
class WorldCatalogs;
class WorldPlayer;

namespace devserver {

class GameOperations;

// Purchases and the company banner: verify purchase (25) and banner update
// (35). A verified purchase is kept in SQLite by its transaction id and
// credits its product to the account: the pack's silver and lodestones in
// the player stats (14), the product in the purchased list (30) and a banner
// pack's items in the banner items (38). A saved banner replaces the world's
// in the banner reply (34).
//
// Verification answers -4 for a product not in the IAPProduct catalog, -2
// for a transaction verified before, -1 for a product the world's player file
// lists under "reply VerifyPurchase" as unverifiable, else 1 with the product
// id under 104.
class StoreOperations {
public:
    static constexpr int kCannotVerify = -1;
    static constexpr int kTransactionUsed = -2;
    static constexpr int kNotInDatabase = -4;
    static constexpr int kBannerItemTypeSigil = 3;

    StoreOperations(const WorldCatalogs& catalogs, const WorldPlayer& player);
    ~StoreOperations();
    StoreOperations(const StoreOperations&) = delete;
    StoreOperations& operator=(const StoreOperations&) = delete;

    // A database file or ":memory:". False, with the reason, when it cannot
    // be opened or set up.
    bool open(const std::string& path, std::string* error = nullptr);
    // Handles 25 and 35 and adds the credits to the answers of 14, 30, 34 and
    // 38, which must be installed before.
    void install(GameOperations& operations);

    int verifyPurchase(const std::string& userId, const std::string& productId, const std::string& transactionId);
    // The product ids the account bought here, oldest first.
    std::vector<std::string> purchases(const std::string& userId);

private:
    struct Product {
        int silver = 0;
        int lodestones = 0;
        // Banner items (type, id) a banner pack unlocks.
        std::vector<std::pair<int, int>> bannerItems;
    };

    void addCredits(const std::string& userId, RT::Hashtable& stats);
    void addPurchases(const std::string& userId, RT::Hashtable& products);
    void addBannerItems(const std::string& userId, RT::Hashtable& items);
    bool savedBanner(const std::string& userId, int (&values)[8]);
    void saveBanner(const std::string& userId, const int (&values)[8]);

    std::map<std::string, Product> products_;
    std::set<std::string> unverifiable_;
    sqlite3* db_ = nullptr;
};

}  // namespace devserver
