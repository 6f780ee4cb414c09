#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/Ref.h"
#include "net/game/OperationTable.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/RealtimeListener.h"

class SentOperation;
class ServerConnection;

// The one gateway to the game server. A call function turns the caller's
// arguments into a request, tags it with a request id (and, for most
// operations, the stored user id and session key), records a SentOperation
// and queues it. update(), once per drawn frame, opens the connection when
// there is work, sends at most one request, lets the peer deliver answers,
// expires requests after 30 seconds and closes the connection when idle.
// Answers and time-outs reach the caller's callback as the SentOperation.
//
// Return codes a callback sees: 1 success (2 for some operations), -101 no
// answer within 30 s, -100 session refused (the stored session is cleared
// before the callback), other values per operation.
class ServerLib : public RT::RealtimeListener {
public:
    static constexpr int kTimeoutSeconds = 30;
    static constexpr int kTimeoutReturnCode = -101;
    static constexpr int kSessionRefusedReturnCode = -100;
    static constexpr const char* kApplicationId = "VOSK_CLIENT_ANDROID";

    // Parameter keys that callOperation adds.
    static constexpr unsigned char kKeyRequestId = OperationInfo::kRequestIdKey;
    static constexpr unsigned char kKeySessionKey = OperationInfo::kSessionKeyKey;
    static constexpr unsigned char kKeyUserId = OperationInfo::kUserIdKey;

    // The game's instance, over a realtime peer, made on first use.
    static ServerLib* getInstance();
    // For tests: makes the game's instance one over the given connection,
    // which must report to it, in place of any earlier one, and returns it.
    static ServerLib* installInstance(std::unique_ptr<ServerConnection> connection);
    // Destroys the game's instance (its requests and records, its address
    // replacements); the next getInstance makes a new one. Never from inside
    // update() or a callback.
    static void purgeInstance();

    // Instances of their own, for tests: over the given connection, which
    // reports to this object, or over a new realtime peer.
    explicit ServerLib(std::unique_ptr<ServerConnection> connection);
    static std::unique_ptr<ServerLib> createOverPeer();
    ~ServerLib() override;
    ServerLib(const ServerLib&) = delete;
    ServerLib& operator=(const ServerLib&) = delete;

    // The per-frame driver.
    void update();

    // The common tail of every call function: adds the request id and the
    // credentials to the caller's table, records and queues the request.
    void callOperation(RT::Hashtable& parameters, unsigned char operationCode, engine::Ref* target,
                       engine::SEL_CallFuncO callback);

    // Starts a connection to the address of the stored server type; nothing
    // for a type without one.
    void connect();

    static bool isPatchingOperationCode(int code);
    bool isZKNLoggedIn();
    // Forgets the stored session key and user id; sends nothing.
    void callLogoutZKN();
    int getLastStatusCode() const { return lastStatusCode; }
    int getLastReturnCode() const { return lastReturnCode; }

    // The server address, "host:port", per stored server type (3 live, 2 and
    // 1 the two test servers); "" for any other type.
    std::string serverAddress(int serverType) const;
    // The one way to point a server type elsewhere, such as at a local
    // development server: replaces the address of type 1, 2 or 3 for this
    // instance's life (an empty address restores the built-in one). False,
    // and nothing changed, for any other type.
    bool replaceServerAddress(int serverType, const std::string& hostAndPort);

    // Listener operations, called by the connection from inside update().
    void debugReturn(RT::RealtimePeer_DebugLevel level, const RT::JString& text) override;
    void onOperationResponse(const RT::OperationResponse& response) override;
    void onStatusChanged(int statusCode) override;
    void onEvent(const RT::EventData& eventData) override;

    // What onOperationResponse does with an answer's parts.
    void handleOperationResponse(unsigned char operationCode, int returnCode, const RT::Hashtable& parameters);
    void handleLoginOperation(int returnCode, const RT::Hashtable& parameters, SentOperation* record);

    // State for tests and the log.
    std::size_t queuedRequestCount() const { return requestQueue.size(); }
    int getPendingCount() const { return pendingCount; }
    bool isAwaitingPatchResponse() const { return awaitingPatchResponse; }

    // ---- the operation catalogue (target and callback last). An argument
    // named valueNNN is one whose meaning nothing in the game settles (its
    // callers pass 0, or there are none); it is sent under key NNN as given.
    void callRegisterOperationWithCommanderName(const std::string& name, const std::string& email,
                                                const std::string& password, engine::Ref* target,
                                                engine::SEL_CallFuncO callback);
    void callRegisterFacebookOperation(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callLoginOperation(const std::string& email, const std::string& password, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callLoginFacebookOperation(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callRetrievePassword(const std::string& email, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callCheckTokenValidity(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callACSetCommanderName(const std::string& value102, const std::string& value103, engine::Ref* target,
                                engine::SEL_CallFuncO callback);
    void callACSelectNation(int nation, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callRetrieveStat(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callChangePassword(const std::string& current, const std::string& replacement, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callGetContracts(int reset, engine::Ref* target, engine::SEL_CallFuncO callback);
    // divisionProgressId: 1, or the chosen division's for a border skirmish.
    void callStartContract(int contractId, int divisionProgressId, int value112, engine::Ref* target,
                           engine::SEL_CallFuncO callback);
    void callPurchaseBrigadeShop(int brigadeTypeId, int amount, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callVerifyPurchase(const std::string& productId, const std::string& transactionId, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callPatchList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchBrigadeRanks(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchIapList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPromoteBrigade(int value102, int value103, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callGetAllIAPPurchased(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callDivisionSetName(int divisionId, const std::string& name, engine::Ref* target,
                             engine::SEL_CallFuncO callback);
    // slots: slot number to brigade progress id.
    void callDivisionUpdateBrigades(int divisionId, const std::map<int, int>& slots, engine::Ref* target,
                                    engine::SEL_CallFuncO callback);
    void callBannerRetrieve(engine::Ref* target, engine::SEL_CallFuncO callback);
    // The eight values of a company banner, value 1 to value 8.
    void callBannerUpdate(int backingColour, int bannerValue2, int sigil, int sigilLayout, int sigilColour, int pattern,
                          int patternColour, int bannerValue8, engine::Ref* target, engine::SEL_CallFuncO callback);
    // opponent: a commander name, or "" for a random opponent.
    void callMatchMakingRequest(const std::string& opponent, int divisionProgressId, int value104, engine::Ref* target,
                                engine::SEL_CallFuncO callback);
    void callBannerRetrieveItems(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchBrigadeList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchUnitList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchMakingAcceptGame(int requestId, int divisionProgressId, int value104, engine::Ref* target,
                                   engine::SEL_CallFuncO callback);
    void callFriendListAdd(const std::string& name, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callFriendListGetList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callFriendListRemove(const std::string& name, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callFriendListGetListFacebook(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchMakingRetract(int requestId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchMakeTurn(int matchId, const RT::Hashtable& orders, int round, engine::Ref* target,
                           engine::SEL_CallFuncO callback);
    void callMatchMakingDecline(int requestId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchGet(int matchId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchResign(int matchId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchChat(int matchId, const std::string& text, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchChatGet(int matchId, int held, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchAbilityList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchDeployBrigade(int matchId, int slotId, int areaId, engine::Ref* target,
                                engine::SEL_CallFuncO callback);
    void callMatchCollectReward(int matchId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchMakingGameListRefresh(int serverTime, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchGetRefresh(int matchId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchGetStatus(int matchId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPushRegisterDevice(const std::string& id, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchAttachmentList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchChatRead(int matchId, int held, engine::Ref* target, engine::SEL_CallFuncO callback);
    // The prices are the local catalog's; shortfall is 0 when the player can pay.
    void callDivisionUnlock(int divisionNumber, int silverPrice, int lodestonePrice, int shortfall, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callPatchDivisionPrice(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchPlayerLvl(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTraitListAdd(int value102, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTraitListRemove(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTraitListGetList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchMedalList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callRespecBrigade(int brigadeProgressId, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialGetState(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialSetState(int state, engine::Ref* target, engine::SEL_CallFuncO callback);
    // The int argument is not sent.
    void callTutorialSetNationCommanderNameAndTutorialState(int value, const std::string& name, engine::Ref* target,
                                                            engine::SEL_CallFuncO callback);
    void callTutorialGetBattleTutorialPartOneMatch(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialGetBattleTutorialPartTwoMatch(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialGetBattleTutorialPartThreeMatch(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfPhaseOneTutorialState(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchCommanderTraits(engine::Ref* target, engine::SEL_CallFuncO callback);
    // shortfall: the replenish shortfall, 0 when the player can pay.
    void callRemoveCooldownBrigade(int brigadeProgressId, int shortfall, engine::Ref* target,
                                   engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfBattleTutorialPartOne(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfBattleTutorialPartTwo(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfBattleTutorialPartThree(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callVorkLinkZKNToFacebook(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callIAPGetPurchasableItems(const std::string& filter, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callHeraldGetList(int value102, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callArenaRequest(int value103, int value104, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callArenaGetLeaderboard(int value103, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callArenaRequestRetract(int value103, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchAdvisors(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callAdvisorPurchase(int advisorId, int amount, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callConvertCurrency(int value102, int value103, int value104, int value105, engine::Ref* target,
                             engine::SEL_CallFuncO callback);

private:
    ServerLib();

    // A call function without parameters of its own.
    void callBare(unsigned char operationCode, engine::Ref* target, engine::SEL_CallFuncO callback);
    void expireRequests();
    void dropQueuedRequest(int requestId);
    // Removes the record from the map and lets it go.
    void forget(std::map<int, SentOperation*>::iterator record);

    std::unique_ptr<ServerConnection> peer;
    std::map<int, std::string> replacedAddresses;
    std::vector<std::unique_ptr<RT::OperationRequest>> requestQueue;
    std::map<int, SentOperation*> sentOperations;
    int pendingCount = 0;
    int lastRequestId = 0;
    int lastStatusCode = 0;
    int lastReturnCode = 0;
    bool awaitingPatchResponse = false;
};
