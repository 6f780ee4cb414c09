#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/Ref.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/RealtimeListener.h"
#include "net/realtime/OperationRequest.h"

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
    static constexpr unsigned char kKeyRequestId = 90;
    static constexpr unsigned char kKeySessionKey = 100;
    static constexpr unsigned char kKeyUserId = 101;

    static ServerLib* getInstance();

    // Instances of their own, for tests (the game uses getInstance): over the
    // given connection, which reports to this object, or over a new realtime
    // peer.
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
    static std::string serverAddress(int serverType);
    // The one way to point a server type elsewhere, such as at a local
    // development server: replaces the address of type 1, 2 or 3 for the rest
    // of the run (an empty address restores the built-in one). False, and
    // nothing changed, for any other type.
    static bool replaceServerAddress(int serverType, const std::string& hostAndPort);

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

    // ---- the operation catalogue (target and callback last)
    void callRegisterOperationWithCommanderName(const std::string& name, const std::string& email,
                                                const std::string& password, engine::Ref* target,
                                                engine::SEL_CallFuncO callback);
    void callRegisterFacebookOperation(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callLoginOperation(const std::string& email, const std::string& password, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callLoginFacebookOperation(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callRetrievePassword(const std::string& email, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callCheckTokenValidity(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callACSetCommanderName(const std::string& a, const std::string& b, engine::Ref* target,
                                engine::SEL_CallFuncO callback);
    void callACSelectNation(int nation, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callRetrieveStat(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callChangePassword(const std::string& current, const std::string& replacement, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callGetContracts(int reset, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callStartContract(int contractId, int divisionProgressId, int third, engine::Ref* target,
                           engine::SEL_CallFuncO callback);
    void callPurchaseBrigadeShop(int a, int b, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callVerifyPurchase(const std::string& productId, const std::string& transactionId, engine::Ref* target,
                            engine::SEL_CallFuncO callback);
    void callPatchList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchBrigadeRanks(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchIapList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPromoteBrigade(int a, int b, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callGetAllIAPPurchased(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callDivisionSetName(int divisionId, const std::string& name, engine::Ref* target,
                             engine::SEL_CallFuncO callback);
    // slots: slot number to brigade progress id.
    void callDivisionUpdateBrigades(int divisionId, const std::map<int, int>& slots, engine::Ref* target,
                                    engine::SEL_CallFuncO callback);
    void callBannerRetrieve(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callBannerUpdate(int first, int second, int third, int fourth, int fifth, int sixth, int seventh,
                          int eighth, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchMakingRequest(const std::string& opponent, int divisionProgressId, int third, engine::Ref* target,
                                engine::SEL_CallFuncO callback);
    void callBannerRetrieveItems(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchBrigadeList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchUnitList(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callMatchMakingAcceptGame(int requestId, int divisionProgressId, int third, engine::Ref* target,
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
    void callDivisionUnlock(int a, int b, int c, int d, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchDivisionPrice(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchPlayerLvl(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTraitListAdd(int a, engine::Ref* target, engine::SEL_CallFuncO callback);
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
    void callRemoveCooldownBrigade(int brigadeProgressId, int second, engine::Ref* target,
                                   engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfBattleTutorialPartOne(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfBattleTutorialPartTwo(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callTutorialSetEndOfBattleTutorialPartThree(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callVorkLinkZKNToFacebook(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callIAPGetPurchasableItems(const std::string& filter, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callHeraldGetList(int a, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callArenaRequest(int a, int b, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callArenaGetLeaderboard(int a, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callArenaRequestRetract(int a, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callPatchAdvisors(engine::Ref* target, engine::SEL_CallFuncO callback);
    void callAdvisorPurchase(int a, int b, engine::Ref* target, engine::SEL_CallFuncO callback);
    void callConvertCurrency(int a, int b, int c, int d, engine::Ref* target, engine::SEL_CallFuncO callback);

private:
    ServerLib();

    // A call function without parameters of its own.
    void callBare(unsigned char operationCode, engine::Ref* target, engine::SEL_CallFuncO callback);
    void expireRequests();
    void dropQueuedRequest(int requestId);
    // Removes the record from the map and lets it go.
    void forget(std::map<int, SentOperation*>::iterator record);

    std::unique_ptr<ServerConnection> peer;
    std::vector<std::unique_ptr<RT::OperationRequest>> requestQueue;
    std::map<int, SentOperation*> sentOperations;
    int pendingCount = 0;
    int lastRequestId = 0;
    int lastStatusCode = 0;
    int lastReturnCode = 0;
    bool awaitingPatchResponse = false;
};
