#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "devserver/ops/GameOperations.h"
#include "net/realtime/Hashtable.h"

class WorldCatalogs;
class WorldPlayer;

namespace devserver {

// The brigade and advisor purchases of an account, kept in memory for the
// server's run: end a brigade's cooldown for silver (82), clear a brigade
// type's medals for lodestones (73), hire a brigade (24) and an advisor (93).
// What they change shows in the account's stat replies (14), which must be
// installed before.
//
// 82: 1 ends the cooldown and takes ceil(1.5 x s^0.62) silver for the s
//     seconds left; -4 with the silver missing under 1; -2 when the brigade
//     is not cooling down; -1 for a brigade the account does not own.
// 73: -3 with the lodestones missing under 'h' for the brigade the player
//     file's "reply RespecBrigade" names ('g'), and when the rank's respec
//     costs more than the account has; -4 at the first rank; -2 for a
//     brigade of a division in a match; else 1: the medals go and the
//     lodestones are taken.
// 24: the offers are the player file's "reply PurchaseBrigadeShop" ('f', by
//     type id: 2 lodestones, 3 silver besides). -5 lodestones short, -4 with
//     the silver missing under 1, -3 no such template, -2 not offered; else 1
//     and the account owns a new brigade of that type (ids from 1001).
// 93: -4 with the silver missing under 1, -2 while the advisor's hire runs,
//     -1 no such advisor; else 1: the silver is taken and the hire starts.
class ArmyOperations {
public:
    static constexpr int kFirstNewBrigade = 1001;

    ArmyOperations(const WorldCatalogs& catalogs, const WorldPlayer& player);
    void install(GameOperations& operations);

    // Advisors an account has hired, by id, with the wall-clock hire time.
    std::map<int, double> hiredAdvisors(const std::string& userId) const;

private:
    struct Account {
        int silverSpent = 0;
        int lodestonesSpent = 0;
        std::set<int> rested;         // brigades whose cooldown was ended
        std::set<int> respecced;      // brigade types without medals now
        std::vector<int> hiredTypes;  // new brigades, in order
        std::map<int, double> advisors;
    };

    void applyTo(const std::string& userId, RT::Hashtable& stats) const;
    // The account's stat table as the client would get it now.
    RT::Hashtable currentStats(const std::string& userId) const;
    int removeCooldown(const std::string& userId, int progressId, OperationReply& reply);
    int respec(const std::string& userId, int progressId, OperationReply& reply);
    int hireBrigade(const std::string& userId, int typeId, OperationReply& reply);
    int hireAdvisor(const std::string& userId, int advisorId, OperationReply& reply);

    const WorldCatalogs& catalogs_;
    const WorldPlayer& player_;
    GameOperations::Handler stats_;
    std::map<std::string, Account> accounts_;
};

}  // namespace devserver
