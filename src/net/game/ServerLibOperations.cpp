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
    // Returns the object itself so calls chain; a chain runs left to right, which makes the
    // written order the order of the puts. Overloads are picked by the value's C++ type, and that
    // type fixes the wrapper the value travels in, so changing a parameter's type also changes
    // what is sent.
    Params& put(RT::nByte k, int value) {
        table_.put(RT::KeyObject<RT::nByte>(k), RT::ValueObject<int>(value));
        return *this;
    }
    // The text is converted to a JString before wrapping, so string parameters go into the table
    // as JString values and not as std::string.
    Params& put(RT::nByte k, const std::string& value) {
        table_.put(RT::KeyObject<RT::nByte>(k), RT::ValueObject<RT::JString>(RT::JString(value)));
        return *this;
    }
    // Taken by string literals; it forwards to the std::string overload so that a literal ends up
    // as a JString as well. The pointer must not be null, because a std::string cannot be built
    // from a null pointer.
    Params& put(RT::nByte k, const char* value) { return put(k, std::string(value)); }
    // Nests a whole table as one parameter value, which is how the division slots and the turn
    // orders are sent.
    Params& put(RT::nByte k, const RT::Hashtable& value) {
        table_.put(RT::KeyObject<RT::nByte>(k), RT::ValueObject<RT::Hashtable>(value));
        return *this;
    }
    // Hands out a reference to the member, so the Params object has to outlive its use. The call
    // functions meet this by keeping p as a local until callOperation has returned.
    RT::Hashtable& table() { return table_; }

private:
    RT::Hashtable table_;
};

// Reads the session key anew on every call instead of keeping a copy, so a request carries the key
// that is current when its table is filled.
std::string facebookToken() { return FacebookWrapper::FBSessionKey(); }
// Like facebookToken, this is looked up at call time; both login variants send the result under
// key 104.
std::string pushId() { return SettingsManager::sharedInstance()->APNToken(); }

// The start notification of the few operations that announce themselves.
void announce(OpCode::Code code) {
    // A null name means the operation has no start notification and nothing is posted, so the call
    // does no harm for a code without one.
    if (const char* name = OperationTable::startNotification(code))
        engine::NotificationCenter::getInstance()->postNotification(name);
}

}  // namespace

// Shared path for operations that have no parameters of their own: it passes an empty table,
// leaving the operation code as the one thing that tells such requests apart. An operation that
// gains a parameter has to move from here to a Params table.
void ServerLib::callBare(unsigned char code, Ref* target, SEL_CallFuncO callback) {
    RT::Hashtable table;
    callOperation(table, code, target, callback);
}

// ---- account

void ServerLib::callRegisterOperationWithCommanderName(const std::string& name, const std::string& email,
                                                       const std::string& password, Ref* target,
                                                       SEL_CallFuncO callback) {
    Params p;
    // Keys have a meaning per operation, not a global one: 101 is the email here but the password
    // in callLoginOperation. The puts run 100, 103, 101, so the order is not numeric; keep it when
    // adding a field.
    p.put(100, name).put(103, password).put(101, email);
    callOperation(p.table(), OpCode::RegisterOperation, target, callback);
}

// Uses the same operation code as registration by commander name. The two requests differ in their
// keys: this one carries the session key under 99 and leaves out 100 and 103.
void ServerLib::callRegisterFacebookOperation(Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(101, "").put(99, facebookToken());
    callOperation(p.table(), OpCode::RegisterOperation, target, callback);
}

void ServerLib::callLoginOperation(const std::string& email, const std::string& password, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    // The email sits under 100 and the password under 101, unlike registration, where the email is
    // 101 and the password 103. The push token goes along with each login.
    p.put(100, email).put(101, password).put(104, pushId());
    callOperation(p.table(), OpCode::LoginOperation, target, callback);
}

// Shares LoginOperation with the email login. The session key under 99 takes the place of a
// password, so key 101 is absent, while the push token keeps its key 104.
void ServerLib::callLoginFacebookOperation(Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(99, facebookToken()).put(100, "").put(104, pushId());
    callOperation(p.table(), OpCode::LoginOperation, target, callback);
}

void ServerLib::callRetrievePassword(const std::string& email, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The email has a third key here: 102, against 100 for login and 101 for registration.
    p.put(102, email);
    callOperation(p.table(), OpCode::RetrievePassword, target, callback);
}

// Puts no token into the table itself; the request goes through callBare with an empty one.
void ServerLib::callCheckTokenValidity(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::CheckTokenValidity, target, callback);
}

void ServerLib::callACSetCommanderName(const std::string& value102, const std::string& value103, Ref* target,
                                       SEL_CallFuncO callback) {
    // Both values are strings, so the compiler cannot catch a swapped pair; the number in each
    // parameter's name is the key it is sent under.
    Params p;
    p.put(102, value102).put(103, value103);
    callOperation(p.table(), OpCode::ACSetCommanderName, target, callback);
}

void ServerLib::callACSelectNation(int nation, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, nation);
    callOperation(p.table(), OpCode::ACSelectNation, target, callback);
}

void ServerLib::callRetrieveStat(Ref* target, SEL_CallFuncO callback) {
    // Announced before the request is handed over, so the start notification is posted before
    // callOperation can do anything with the request.
    announce(OpCode::RetrieveStat);
    callBare(OpCode::RetrieveStat, target, callback);
}

void ServerLib::callChangePassword(const std::string& current, const std::string& replacement, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    // The user id comes from the settings at call time, so callers supply just the two passwords.
    // The current one must come first: both are strings, and a swap would compile.
    p.put(101, SettingsManager::sharedInstance()->ZKNUserId()).put(102, current).put(103, replacement);
    callOperation(p.table(), OpCode::ChangePassword, target, callback);
}

// ---- contracts, purchases, patches

void ServerLib::callGetContracts(int reset, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The flag is an int passed on unchanged under 106; this operation uses no key 102.
    p.put(106, reset);
    callOperation(p.table(), OpCode::GetContracts, target, callback);
}

void ServerLib::callStartContract(int contractId, int divisionProgressId, int value112, Ref* target,
                                  SEL_CallFuncO callback) {
    Params p;
    // The argument order and the key order differ: a call with contract 7, division progress 40
    // and value 1 puts 103=7, then 102=40, then 112=1.
    p.put(103, contractId).put(102, divisionProgressId).put(112, value112);
    callOperation(p.table(), OpCode::StartContract, target, callback);
}

void ServerLib::callPurchaseBrigadeShop(int brigadeTypeId, int amount, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // Type first, amount second, the same layout callAdvisorPurchase uses for its own item id and
    // amount.
    p.put(102, brigadeTypeId).put(103, amount);
    callOperation(p.table(), OpCode::PurchaseBrigadeShop, target, callback);
}

void ServerLib::callVerifyPurchase(const std::string& productId, const std::string& transactionId, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    // Two strings again, so the order of the arguments matters: product id under 102, transaction
    // id under 103.
    p.put(102, productId).put(103, transactionId);
    callOperation(p.table(), OpCode::VerifyPurchase, target, callback);
}

// The Patch calls that go through callBare send no parameters, so adding another of that kind
// takes just a new operation code and a one-line function.
void ServerLib::callPatchList(Ref* target, SEL_CallFuncO callback) { callBare(OpCode::PatchList, target, callback); }
void ServerLib::callPatchBrigadeRanks(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchBrigadeRanks, target, callback);
}
void ServerLib::callPatchIapList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchIapList, target, callback);
}

void ServerLib::callPromoteBrigade(int value102, int value103, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, value102).put(103, value103);
    callOperation(p.table(), OpCode::PromoteBrigade, target, callback);
}

void ServerLib::callGetAllIAPPurchased(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::GetAllIAPPurchased, target, callback);
}

// ---- divisions and banner

void ServerLib::callDivisionSetName(int divisionId, const std::string& name, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The division id is put first although its key, 103, is the higher one; the name follows
    // under 102. callDivisionUpdateBrigades uses the same layout.
    p.put(103, divisionId).put(102, name);
    callOperation(p.table(), OpCode::DivisionSetName, target, callback);
}

// Sends the slot assignment as a table within the table. For slots {0: 31, 2: 45} the inner table
// holds 0=31 and 2=45 and sits under key 102, next to the division id under 103; slot 1 is not
// mentioned at all. An empty map still sends key 102, with an empty inner table.
void ServerLib::callDivisionUpdateBrigades(int divisionId, const std::map<int, int>& slots, Ref* target,
                                           SEL_CallFuncO callback) {
    // The inner table is keyed by int, not by byte as the outer one is, so it is filled directly:
    // Params can write byte keys only.
    RT::Hashtable brigades;
    // std::map iterates in ascending key order, so slots are put from lowest to highest whatever
    // order the caller inserted them in.
    for (const auto& [slot, brigadeProgressId] : slots)
        brigades.put(RT::KeyObject<int>(slot), RT::ValueObject<int>(brigadeProgressId));
    Params p;
    p.put(103, divisionId).put(102, brigades);
    callOperation(p.table(), OpCode::DivisionUpdateBrigades, target, callback);
}

void ServerLib::callBannerRetrieve(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::BannerRetrieve, target, callback);
}

// The eight values map to keys 102 to 109 in argument order: backingColour is 102, sigil is 104
// and bannerValue8 is 109. They are all ints, so a misplaced argument compiles and merely changes
// the banner that is sent.
void ServerLib::callBannerUpdate(int backingColour, int bannerValue2, int sigil, int sigilLayout, int sigilColour,
                                 int pattern, int patternColour, int bannerValue8, Ref* target,
                                 SEL_CallFuncO callback) {
    Params p;
    // The puts do not follow the key numbers: 109 goes first, then 102, 103, 106, 105, 104, 107
    // and 108. Check each key against its own argument, not against its neighbours.
    p.put(109, bannerValue8).put(102, backingColour).put(103, bannerValue2).put(106, sigilColour).put(105, sigilLayout);
    p.put(104, sigil).put(107, pattern).put(108, patternColour);
    callOperation(p.table(), OpCode::BannerUpdate, target, callback);
}

void ServerLib::callBannerRetrieveItems(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::BannerRetrieveItems, target, callback);
}
void ServerLib::callPatchBrigadeList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchBrigadeList, target, callback);
}
void ServerLib::callPatchUnitList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchUnitList, target, callback);
}

// ---- match making and friends

void ServerLib::callMatchMakingRequest(const std::string& opponent, int divisionProgressId, int value104, Ref* target,
                                       SEL_CallFuncO callback) {
    Params p;
    // Key 102 holds the opponent as a string here, while accepting a game puts an int request id
    // under the same key; 103 and 104 are laid out alike in both.
    p.put(102, opponent).put(103, divisionProgressId).put(104, value104);
    callOperation(p.table(), OpCode::MatchMakingRequest, target, callback);
}

void ServerLib::callMatchMakingAcceptGame(int requestId, int divisionProgressId, int value104, Ref* target,
                                          SEL_CallFuncO callback) {
    Params p;
    p.put(102, requestId).put(103, divisionProgressId).put(104, value104);
    callOperation(p.table(), OpCode::MatchMakingAcceptGame, target, callback);
}

void ServerLib::callFriendListAdd(const std::string& name, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // Friends are added and removed by name under the same key, so the operation code alone
    // separates the two requests.
    p.put(102, name);
    callOperation(p.table(), OpCode::FriendListAdd, target, callback);
}

void ServerLib::callFriendListGetList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::FriendListGetList, target, callback);
}

void ServerLib::callFriendListRemove(const std::string& name, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, name);
    callOperation(p.table(), OpCode::FriendListRemove, target, callback);
}

void ServerLib::callFriendListGetListFacebook(Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The session key is under 103 for this operation, but under 99 for login and registration and
    // 102 for linking an account.
    p.put(103, facebookToken());
    callOperation(p.table(), OpCode::FriendListGetListFacebook, target, callback);
}

void ServerLib::callMatchMakingRetract(int requestId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // Retract and decline build identical tables from a request id; what differs is the operation
    // code, so take care when copying one from the other.
    p.put(102, requestId);
    callOperation(p.table(), OpCode::MatchMakingRetract, target, callback);
}

void ServerLib::callMatchMakingDecline(int requestId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, requestId);
    callOperation(p.table(), OpCode::MatchMakingDecline, target, callback);
}

void ServerLib::callMatchMakingGameListRefresh(int serverTime, Ref* target, SEL_CallFuncO callback) {
    // Posts the start notification ahead of the request, as callRetrieveStat and callMatchChatGet
    // do.
    announce(OpCode::MatchMakingGameListRefresh);
    Params p;
    p.put(103, serverTime);
    callOperation(p.table(), OpCode::MatchMakingGameListRefresh, target, callback);
}

// ---- matches

void ServerLib::callMatchMakeTurn(int matchId, const RT::Hashtable& orders, int round, Ref* target,
                                  SEL_CallFuncO callback) {
    Params p;
    // The orders table takes key 102, which pushes the match id to 103. Most other match
    // operations here have the match id under 102, so the key cannot be assumed.
    p.put(102, orders).put(103, matchId).put(104, round);
    callOperation(p.table(), OpCode::MatchMakeTurn, target, callback);
}

void ServerLib::callMatchGet(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The same one-entry table serves MatchGet, MatchGetRefresh, MatchGetStatus, MatchResign and
    // MatchCollectReward; they are told apart by operation code.
    p.put(102, matchId);
    callOperation(p.table(), OpCode::MatchGet, target, callback);
}

void ServerLib::callMatchResign(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), OpCode::MatchResign, target, callback);
}

void ServerLib::callMatchChat(int matchId, const std::string& text, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId).put(103, text);
    callOperation(p.table(), OpCode::MatchChat, target, callback);
}

void ServerLib::callMatchChatGet(int matchId, int held, Ref* target, SEL_CallFuncO callback) {
    announce(OpCode::MatchChatGet);
    Params p;
    // Here held goes under 104 and key 103 is left out, whereas callMatchChatRead sends its held
    // under 103.
    p.put(102, matchId).put(104, held);
    callOperation(p.table(), OpCode::MatchChatGet, target, callback);
}

void ServerLib::callPatchAbilityList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchAbilityList, target, callback);
}

void ServerLib::callMatchDeployBrigade(int matchId, int slotId, int areaId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The match id is put first but under the highest key: match 9, slot 2 and area 5 become
    // 104=9, 102=2, 103=5.
    p.put(104, matchId).put(102, slotId).put(103, areaId);
    callOperation(p.table(), OpCode::MatchDeployBrigade, target, callback);
}

void ServerLib::callMatchCollectReward(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), OpCode::MatchCollectReward, target, callback);
}

void ServerLib::callMatchGetRefresh(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), OpCode::MatchGetRefresh, target, callback);
}

void ServerLib::callMatchGetStatus(int matchId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId);
    callOperation(p.table(), OpCode::MatchGetStatus, target, callback);
}

// The id comes from the caller, not from pushId(), and is sent under 102 instead of the 104 that
// the logins use for the push token.
void ServerLib::callPushRegisterDevice(const std::string& id, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, id);
    callOperation(p.table(), OpCode::PushRegisterDevice, target, callback);
}

void ServerLib::callPatchAttachmentList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchAttachmentList, target, callback);
}

void ServerLib::callMatchChatRead(int matchId, int held, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, matchId).put(103, held);
    callOperation(p.table(), OpCode::MatchChatRead, target, callback);
}

void ServerLib::callDivisionUnlock(int divisionNumber, int silverPrice, int lodestonePrice, int shortfall, Ref* target,
                                   SEL_CallFuncO callback) {
    Params p;
    // The keys skip 104: division 3 with prices 500 and 20 and a shortfall of 5 is sent as 102=3,
    // 103=500, 105=20, 106=5.
    p.put(102, divisionNumber).put(103, silverPrice).put(105, lodestonePrice).put(106, shortfall);
    callOperation(p.table(), OpCode::DivisionUnlock, target, callback);
}

void ServerLib::callPatchDivisionPrice(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchDivisionPrice, target, callback);
}
void ServerLib::callPatchPlayerLvl(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchPlayerLvl, target, callback);
}

// ---- traits, brigades, tutorials

void ServerLib::callTraitListAdd(int value102, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, value102);
    callOperation(p.table(), OpCode::TraitListAdd, target, callback);
}

// Takes no trait to remove, unlike callTraitListAdd, which sends a value under 102.
void ServerLib::callTraitListRemove(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TraitListRemove, target, callback);
}
void ServerLib::callTraitListGetList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TraitListGetList, target, callback);
}
void ServerLib::callPatchMedalList(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchMedalList, target, callback);
}

void ServerLib::callRespecBrigade(int brigadeProgressId, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, brigadeProgressId);
    callOperation(p.table(), OpCode::RespecBrigade, target, callback);
}

void ServerLib::callTutorialGetState(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialGetState, target, callback);
}

void ServerLib::callTutorialSetState(int state, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The state is passed on as given, with no check here that it is a known or a later one.
    p.put(102, state);
    callOperation(p.table(), OpCode::TutorialSetState, target, callback);
}

void ServerLib::callTutorialSetNationCommanderNameAndTutorialState(int /*value*/, const std::string& name, Ref* target,
                                                                   SEL_CallFuncO callback) {
    Params p;
    p.put(103, name);
    callOperation(p.table(), OpCode::TutorialSetNationCommanderNameAndTutorialState, target, callback);
}

// The tutorial part is encoded in the operation code, not in a parameter, so each part has its own
// function for fetching the match and another for ending it.
void ServerLib::callTutorialGetBattleTutorialPartOneMatch(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialGetBattleTutorialPartOneMatch, target, callback);
}
void ServerLib::callTutorialGetBattleTutorialPartTwoMatch(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialGetBattleTutorialPartTwoMatch, target, callback);
}
void ServerLib::callTutorialGetBattleTutorialPartThreeMatch(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialGetBattleTutorialPartThreeMatch, target, callback);
}
void ServerLib::callTutorialSetEndOfPhaseOneTutorialState(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialSetEndOfPhaseOneTutorialState, target, callback);
}
void ServerLib::callPatchCommanderTraits(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchCommanderTraits, target, callback);
}

void ServerLib::callRemoveCooldownBrigade(int brigadeProgressId, int shortfall, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The shortfall is under 103 here but under 106 in callDivisionUnlock.
    p.put(102, brigadeProgressId).put(103, shortfall);
    callOperation(p.table(), OpCode::RemoveCooldownBrigade, target, callback);
}

void ServerLib::callTutorialSetEndOfBattleTutorialPartOne(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialSetEndOfBattleTutorialPartOne, target, callback);
}
void ServerLib::callTutorialSetEndOfBattleTutorialPartTwo(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialSetEndOfBattleTutorialPartTwo, target, callback);
}
void ServerLib::callTutorialSetEndOfBattleTutorialPartThree(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::TutorialSetEndOfBattleTutorialPartThree, target, callback);
}

// ---- Facebook, store, arena, advisors

void ServerLib::callVorkLinkZKNToFacebook(Ref* target, SEL_CallFuncO callback) {
    Params p;
    // Sends the session key as it stands at the time of the call, under 102.
    p.put(102, facebookToken());
    callOperation(p.table(), OpCode::VorkLinkZKNToFacebook, target, callback);
}

void ServerLib::callIAPGetPurchasableItems(const std::string& filter, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, filter);
    callOperation(p.table(), OpCode::IAPGetPurchasableItems, target, callback);
}

void ServerLib::callHeraldGetList(int value102, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, value102);
    callOperation(p.table(), OpCode::HeraldGetList, target, callback);
}

void ServerLib::callArenaRequest(int value103, int value104, Ref* target, SEL_CallFuncO callback) {
    Params p;
    // The arena operations start at key 103 and leave 102 out; value103 is under that key in the
    // request, the retract and the leaderboard alike.
    p.put(103, value103).put(104, value104);
    callOperation(p.table(), OpCode::ArenaRequest, target, callback);
}

void ServerLib::callArenaGetLeaderboard(int value103, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, value103);
    callOperation(p.table(), OpCode::ArenaGetLeaderboard, target, callback);
}

void ServerLib::callArenaRequestRetract(int value103, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(103, value103);
    callOperation(p.table(), OpCode::ArenaRequestRetract, target, callback);
}

void ServerLib::callPatchAdvisors(Ref* target, SEL_CallFuncO callback) {
    callBare(OpCode::PatchAdvisors, target, callback);
}

void ServerLib::callAdvisorPurchase(int advisorId, int amount, Ref* target, SEL_CallFuncO callback) {
    Params p;
    p.put(102, advisorId).put(103, amount);
    callOperation(p.table(), OpCode::AdvisorPurchase, target, callback);
}

void ServerLib::callConvertCurrency(int value102, int value103, int value104, int value105, Ref* target,
                                    SEL_CallFuncO callback) {
    Params p;
    // Four ints in key order, 102 to 105; the numbers in the parameter names are the only guard
    // against mixing them up.
    p.put(102, value102).put(103, value103).put(104, value104).put(105, value105);
    callOperation(p.table(), OpCode::ConvertCurrency, target, callback);
}
