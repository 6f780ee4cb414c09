// The operation catalogue: one call function per server operation. Each puts
// its own parameters in wire order and hands the table to callOperation.
#include "app/FacebookWrapper.h"
#include "app/SettingsManager.h"
#include "engine/NotificationCenter.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using engine::Ref;
using engine::SEL_CallFuncO;

// A request table being filled: put(key, value) in wire order.
class Params {
public:
    Params& put(RT::nByte k, int value) {
        table_.put(RT::KeyObject<RT::nByte>(k), RT::ValueObject<int>(value));
        return *this;
    }
    Params& put(RT::nByte k, const std::string& value) {
        table_.put(RT::KeyObject<RT::nByte>(k), RT::ValueObject<RT::JString>(RT::JString(value)));
        return *this;
    }
    Params& put(RT::nByte k, const char* value) { return put(k, std::string(value)); }
    Params& put(RT::nByte k, const RT::Hashtable& value) {
        table_.put(RT::KeyObject<RT::nByte>(k), RT::ValueObject<RT::Hashtable>(value));
        return *this;
    }
    RT::Hashtable& table() { return table_; }

private:
    RT::Hashtable table_;
};

std::string facebookToken() { return FacebookWrapper::FBSessionKey(); }
std::string pushId() { return SettingsManager::sharedInstance()->APNToken(); }

void post(const char* name) { engine::NotificationCenter::getInstance()->postNotification(name); }

}  // namespace

void ServerLib::callBare(unsigned char code, Ref* target, SEL_CallFuncO callback) {
    RT::Hashtable table;
    callOperation(table, code, target, callback);
}

// ---- account

void ServerLib::callRegisterOperationWithCommanderName(const std::string& name, const std::string& email,
                                                       const std::string& password, Ref* target,
                                                       SEL_CallFuncO callback) {
    Params p;
    p.put(100, name).put(103, password).put(101, email);
    callOperation(p.table(), 1, target, callback);
}

void ServerLib::callRegisterFacebookOperation(Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(101, "").put(99, facebookToken());
    callOperation(p.table(), 1, target, callback);
}

void ServerLib::callLoginOperation(const std::string& email, const std::string& password, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    p.put(100, email).put(101, password).put(104, pushId());
    callOperation(p.table(), 5, target, callback);
}

void ServerLib::callLoginFacebookOperation(Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(99, facebookToken()).put(100, "").put(104, pushId());
    callOperation(p.table(), 5, target, callback);
}

void ServerLib::callRetrievePassword(const std::string& email, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, email);
    callOperation(p.table(), 10, target, callback);
}

void ServerLib::callCheckTokenValidity(Ref* target, SEL_CallFuncO callback) { callBare(11, target, callback); }

void ServerLib::callACSetCommanderName(const std::string& a, const std::string& b, Ref* target,
                                       SEL_CallFuncO callback) {
    Params p;
    p.put(102, a).put(103, b);
    callOperation(p.table(), 12, target, callback);
}

void ServerLib::callACSelectNation(int nation, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, nation);
    callOperation(p.table(), 13, target, callback);
}

void ServerLib::callRetrieveStat(Ref* target, SEL_CallFuncO callback) {
    post("RetrieveStatStart");
    callBare(14, target, callback);
}

void ServerLib::callChangePassword(const std::string& current, const std::string& replacement, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    p.put(101, SettingsManager::sharedInstance()->ZKNUserId()).put(102, current).put(103, replacement);
    callOperation(p.table(), 15, target, callback);
}

// ---- contracts, purchases, patches

void ServerLib::callGetContracts(int reset, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(106, reset);
    callOperation(p.table(), 16, target, callback);
}

void ServerLib::callStartContract(int contractId, int divisionProgressId, int third, Ref* target,
                                  SEL_CallFuncO callback) {
    Params p;
    p.put(103, contractId).put(102, divisionProgressId).put(112, third);
    callOperation(p.table(), 19, target, callback);
}

void ServerLib::callPurchaseBrigadeShop(int a, int b, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a).put(103, b);
    callOperation(p.table(), 24, target, callback);
}

void ServerLib::callVerifyPurchase(const std::string& productId, const std::string& transactionId, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    p.put(102, productId).put(103, transactionId);
    callOperation(p.table(), 25, target, callback);
}

void ServerLib::callPatchList(Ref* target, SEL_CallFuncO callback) { callBare(26, target, callback); }
void ServerLib::callPatchBrigadeRanks(Ref* target, SEL_CallFuncO callback) { callBare(27, target, callback); }
void ServerLib::callPatchIapList(Ref* target, SEL_CallFuncO callback) { callBare(28, target, callback); }

void ServerLib::callPromoteBrigade(int a, int b, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a).put(103, b);
    callOperation(p.table(), 29, target, callback);
}

void ServerLib::callGetAllIAPPurchased(Ref* target, SEL_CallFuncO callback) { callBare(30, target, callback); }

// ---- divisions and banner

void ServerLib::callDivisionSetName(int divisionId, const std::string& name, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, divisionId).put(102, name);
    callOperation(p.table(), 31, target, callback);
}

void ServerLib::callDivisionUpdateBrigades(int divisionId, const std::map<int, int>& slots, Ref* target,
                                           SEL_CallFuncO callback) {
    RT::Hashtable brigades;
    for (const auto& [slot, brigadeProgressId] : slots)
        brigades.put(RT::KeyObject<int>(slot), RT::ValueObject<int>(brigadeProgressId));
    Params p;
    p.put(103, divisionId).put(102, brigades);
    callOperation(p.table(), 32, target, callback);
}

void ServerLib::callBannerRetrieve(Ref* target, SEL_CallFuncO callback) { callBare(34, target, callback); }

void ServerLib::callBannerUpdate(int first, int second, int third, int fourth, int fifth, int sixth, int seventh,
                                 int eighth, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(109, eighth).put(102, first).put(103, second).put(106, fifth).put(105, fourth).put(104, third);
    p.put(107, sixth).put(108, seventh);
    callOperation(p.table(), 35, target, callback);
}

void ServerLib::callBannerRetrieveItems(Ref* target, SEL_CallFuncO callback) { callBare(38, target, callback); }
void ServerLib::callPatchBrigadeList(Ref* target, SEL_CallFuncO callback) { callBare(40, target, callback); }
void ServerLib::callPatchUnitList(Ref* target, SEL_CallFuncO callback) { callBare(41, target, callback); }

// ---- match making and friends

void ServerLib::callMatchMakingRequest(const std::string& opponent, int divisionProgressId, int third, Ref* target,
                                       SEL_CallFuncO callback) {
    Params p;
    p.put(102, opponent).put(103, divisionProgressId).put(104, third);
    callOperation(p.table(), 37, target, callback);
}

void ServerLib::callMatchMakingAcceptGame(int requestId, int divisionProgressId, int third, Ref* target,
                                          SEL_CallFuncO callback) {
    Params p;
    p.put(102, requestId).put(103, divisionProgressId).put(104, third);
    callOperation(p.table(), 42, target, callback);
}

void ServerLib::callFriendListAdd(const std::string& name, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, name);
    callOperation(p.table(), 43, target, callback);
}

void ServerLib::callFriendListGetList(Ref* target, SEL_CallFuncO callback) { callBare(44, target, callback); }

void ServerLib::callFriendListRemove(const std::string& name, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, name);
    callOperation(p.table(), 45, target, callback);
}

void ServerLib::callFriendListGetListFacebook(Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, facebookToken());
    callOperation(p.table(), 46, target, callback);
}

void ServerLib::callMatchMakingRetract(int requestId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, requestId);
    callOperation(p.table(), 47, target, callback);
}

void ServerLib::callMatchMakingDecline(int requestId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, requestId);
    callOperation(p.table(), 49, target, callback);
}

void ServerLib::callMatchMakingGameListRefresh(int serverTime, Ref* target, SEL_CallFuncO callback) {
    post("MatchmakingGameListStart");
    Params p;
    p.put(103, serverTime);
    callOperation(p.table(), 57, target, callback);
}

// ---- matches

void ServerLib::callMatchMakeTurn(int matchId, const RT::Hashtable& orders, int round, Ref* target,
                                  SEL_CallFuncO callback) {
    Params p;
    p.put(102, orders).put(103, matchId).put(104, round);
    callOperation(p.table(), 48, target, callback);
}

void ServerLib::callMatchGet(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), 50, target, callback);
}

void ServerLib::callMatchResign(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), 51, target, callback);
}

void ServerLib::callMatchChat(int matchId, const std::string& text, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId).put(103, text);
    callOperation(p.table(), 52, target, callback);
}

void ServerLib::callMatchChatGet(int matchId, int held, Ref* target, SEL_CallFuncO callback) {
    post("MatchChatGetStart");
    Params p;
    p.put(102, matchId).put(104, held);
    callOperation(p.table(), 53, target, callback);
}

void ServerLib::callPatchAbilityList(Ref* target, SEL_CallFuncO callback) { callBare(54, target, callback); }

void ServerLib::callMatchDeployBrigade(int matchId, int slotId, int areaId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(104, matchId).put(102, slotId).put(103, areaId);
    callOperation(p.table(), 55, target, callback);
}

void ServerLib::callMatchCollectReward(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), 56, target, callback);
}

void ServerLib::callMatchGetRefresh(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), 58, target, callback);
}

void ServerLib::callMatchGetStatus(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), 59, target, callback);
}

void ServerLib::callPushRegisterDevice(const std::string& id, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, id);
    callOperation(p.table(), 60, target, callback);
}

void ServerLib::callPatchAttachmentList(Ref* target, SEL_CallFuncO callback) { callBare(61, target, callback); }

void ServerLib::callMatchChatRead(int matchId, int held, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId).put(103, held);
    callOperation(p.table(), 62, target, callback);
}

void ServerLib::callDivisionUnlock(int a, int b, int c, int d, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a).put(103, b).put(105, c).put(106, d);
    callOperation(p.table(), 63, target, callback);
}

void ServerLib::callPatchDivisionPrice(Ref* target, SEL_CallFuncO callback) { callBare(64, target, callback); }
void ServerLib::callPatchPlayerLvl(Ref* target, SEL_CallFuncO callback) { callBare(65, target, callback); }

// ---- traits, brigades, tutorials

void ServerLib::callTraitListAdd(int a, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a);
    callOperation(p.table(), 67, target, callback);
}

void ServerLib::callTraitListRemove(Ref* target, SEL_CallFuncO callback) { callBare(68, target, callback); }
void ServerLib::callTraitListGetList(Ref* target, SEL_CallFuncO callback) { callBare(69, target, callback); }
void ServerLib::callPatchMedalList(Ref* target, SEL_CallFuncO callback) { callBare(72, target, callback); }

void ServerLib::callRespecBrigade(int brigadeProgressId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, brigadeProgressId);
    callOperation(p.table(), 73, target, callback);
}

void ServerLib::callTutorialGetState(Ref* target, SEL_CallFuncO callback) { callBare(74, target, callback); }

void ServerLib::callTutorialSetState(int state, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, state);
    callOperation(p.table(), 75, target, callback);
}

void ServerLib::callTutorialSetNationCommanderNameAndTutorialState(int /*value*/, const std::string& name,
                                                                   Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, name);
    callOperation(p.table(), 76, target, callback);
}

void ServerLib::callTutorialGetBattleTutorialPartOneMatch(Ref* target, SEL_CallFuncO callback) {
    callBare(77, target, callback);
}
void ServerLib::callTutorialGetBattleTutorialPartTwoMatch(Ref* target, SEL_CallFuncO callback) {
    callBare(78, target, callback);
}
void ServerLib::callTutorialGetBattleTutorialPartThreeMatch(Ref* target, SEL_CallFuncO callback) {
    callBare(79, target, callback);
}
void ServerLib::callTutorialSetEndOfPhaseOneTutorialState(Ref* target, SEL_CallFuncO callback) {
    callBare(80, target, callback);
}
void ServerLib::callPatchCommanderTraits(Ref* target, SEL_CallFuncO callback) { callBare(81, target, callback); }

void ServerLib::callRemoveCooldownBrigade(int brigadeProgressId, int second, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, brigadeProgressId).put(103, second);
    callOperation(p.table(), 82, target, callback);
}

void ServerLib::callTutorialSetEndOfBattleTutorialPartOne(Ref* target, SEL_CallFuncO callback) {
    callBare(83, target, callback);
}
void ServerLib::callTutorialSetEndOfBattleTutorialPartTwo(Ref* target, SEL_CallFuncO callback) {
    callBare(84, target, callback);
}
void ServerLib::callTutorialSetEndOfBattleTutorialPartThree(Ref* target, SEL_CallFuncO callback) {
    callBare(85, target, callback);
}

// ---- Facebook, store, arena, advisors

void ServerLib::callVorkLinkZKNToFacebook(Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, facebookToken());
    callOperation(p.table(), 86, target, callback);
}

void ServerLib::callIAPGetPurchasableItems(const std::string& filter, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, filter);
    callOperation(p.table(), 87, target, callback);
}

void ServerLib::callHeraldGetList(int a, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a);
    callOperation(p.table(), 88, target, callback);
}

void ServerLib::callArenaRequest(int a, int b, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, a).put(104, b);
    callOperation(p.table(), 89, target, callback);
}

void ServerLib::callArenaGetLeaderboard(int a, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, a);
    callOperation(p.table(), 90, target, callback);
}

void ServerLib::callArenaRequestRetract(int a, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, a);
    callOperation(p.table(), 91, target, callback);
}

void ServerLib::callPatchAdvisors(Ref* target, SEL_CallFuncO callback) { callBare(92, target, callback); }

void ServerLib::callAdvisorPurchase(int a, int b, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a).put(103, b);
    callOperation(p.table(), 93, target, callback);
}

void ServerLib::callConvertCurrency(int a, int b, int c, int d, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, a).put(103, b).put(104, c).put(105, d);
    callOperation(p.table(), 94, target, callback);
}
