// Every call function against the catalogue: its operation code, its own
// parameters in wire order with their types, whether the stored credentials
// follow the request id, what its answer delivers and whether it holds the
// queue as a catalog patch.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ServerLibTestSupport.h"

namespace servertest {
namespace {

// What the caller must see when the answer arrives: a callback with the table, a callback with the
// code alone, or no callback. Login is checked like CodeOnly and marks the rows whose answer also
// writes the stored session.
enum class Answer { Parameters, CodeOnly, Login, None };

using Call = std::function<void(ServerLib&, engine::Ref*, engine::SEL_CallFuncO)>;
using Param = std::pair<int, RT::Object>;

// One expected request and how its answer is delivered. To cover a new call function, add a row
// and, if its code is new, raise the count at the end of the test.
struct Row {
    const char* name;
    int code;
    Call call;
    // Holds the parameters that belong to the call itself. The test adds the request id under 90,
    // and the credentials where the row asks for them, so neither is listed here.
    std::vector<Param> params;
    // False for codes 1, 5, 10 and 15, which the dispatcher accepts without a session.
    // Registration and login use keys 100 or 101 for values of their own, so credentials added
    // there would overwrite them.
    bool credentials;
    Answer answer;
    // True for requests that hold back the queue until they are answered. Go by the behaviour and
    // not the name: PatchList, code 26, does not hold it.
    bool patch = false;
};

// These three helpers pair a parameter key with an int, string or table value. Keys are written as
// int for short rows and narrowed to a byte when the expected table is built.
Param I(int k, int v) { return {k, intValue(v)}; }
Param S(int k, const std::string& v) { return {k, stringValue(v)}; }
Param T(int k, const RT::Hashtable& v) { return {k, tableValue(v)}; }

// A nested table with int keys and mixed value types, used both as the argument of MatchMakeTurn
// and as its expected parameter. Two separate copies are built, so the comparison is by content.
RT::Hashtable orders() {
    RT::Hashtable t;
    t.put(RT::KeyObject<int>(1), stringValue("move"));
    t.put(RT::KeyObject<int>(2), intValue(9));
    return t;
}

// The expected form of the map {4: 504, 1: 501, 3: 503} given to DivisionUpdateBrigades. A
// std::map iterates by ascending key, which gives 1, 3, 4. Slot 2 is absent, so the gap must stay
// a gap and the slots must not be renumbered.
RT::Hashtable slots() {
    RT::Hashtable t;  // ascending slot order, whatever order the map was filled in
    t.put(RT::KeyObject<int>(1), intValue(501));
    t.put(RT::KeyObject<int>(3), intValue(503));
    t.put(RT::KeyObject<int>(4), intValue(504));
    return t;
}

// Wraps a member call in a lambda, so a row can hold it until the test runs it. The rows write t
// and c as the last arguments, and these names are the lambda's own parameters for the target and
// the callback. The commas of the call sit inside its parentheses, so the macro sees a single
// argument.
#define CALL(expr) [](ServerLib& l, engine::Ref* t, engine::SEL_CallFuncO c) { l.expr; }

// The test puts these three values into the settings before the first call. Rows then expect them
// in requests whose call takes no such argument: LoginFacebook, for instance, has to send the
// token under 99 and the push id under 104.
const std::string kToken = "fb-token";
const std::string kPush = "push-id";
const std::string kUser = "42";

// Builds the table on demand. Arguments within a call mostly differ from one another, so swapped
// parameters show up: BannerUpdate passes 1 to 8 and expects the last one, 8, under key 109, the
// third under 104 and the fifth under 106.
std::vector<Row> catalogue() {
    using A = Answer;
    // ChangePassword lists the user id among its own parameters, under 101, and has no
    // credentials, so its request carries no session key. DivisionUpdateBrigades has a second row
    // with an empty map, which must still send an empty table under 102 and not leave the key out.
    return {
        {"RegisterWithCommanderName",
         1,
         CALL(callRegisterOperationWithCommanderName("Name", "e@x.y", "pw", t, c)),
         {S(100, "Name"), S(103, "pw"), S(101, "e@x.y")},
         false,
         A::CodeOnly},
        {"RegisterFacebook",
         1,
         CALL(callRegisterFacebookOperation(t, c)),
         {S(101, ""), S(99, kToken)},
         false,
         A::CodeOnly},
        {"Login",
         5,
         CALL(callLoginOperation("e@x.y", "pw", t, c)),
         {S(100, "e@x.y"), S(101, "pw"), S(104, kPush)},
         false,
         A::Login},
        {"LoginFacebook",
         5,
         CALL(callLoginFacebookOperation(t, c)),
         {S(99, kToken), S(100, ""), S(104, kPush)},
         false,
         A::Login},
        {"RetrievePassword", 10, CALL(callRetrievePassword("e@x.y", t, c)), {S(102, "e@x.y")}, false, A::CodeOnly},
        {"CheckTokenValidity", 11, CALL(callCheckTokenValidity(t, c)), {}, true, A::CodeOnly},
        {"ACSetCommanderName",
         12,
         CALL(callACSetCommanderName("a", "b", t, c)),
         {S(102, "a"), S(103, "b")},
         true,
         A::CodeOnly},
        {"ACSelectNation", 13, CALL(callACSelectNation(2, t, c)), {I(102, 2)}, true, A::CodeOnly},
        {"RetrieveStat", 14, CALL(callRetrieveStat(t, c)), {}, true, A::Parameters},
        {"ChangePassword",
         15,
         CALL(callChangePassword("old", "new", t, c)),
         {S(101, kUser), S(102, "old"), S(103, "new")},
         false,
         A::CodeOnly},
        {"GetContracts", 16, CALL(callGetContracts(1, t, c)), {I(106, 1)}, true, A::Parameters},
        {"StartContract",
         19,
         CALL(callStartContract(11, 12, 13, t, c)),
         {I(103, 11), I(102, 12), I(112, 13)},
         true,
         A::Parameters},
        {"PurchaseBrigadeShop",
         24,
         CALL(callPurchaseBrigadeShop(1, 2, t, c)),
         {I(102, 1), I(103, 2)},
         true,
         A::Parameters},
        {"VerifyPurchase",
         25,
         CALL(callVerifyPurchase("prod", "tx", t, c)),
         {S(102, "prod"), S(103, "tx")},
         true,
         A::Parameters},
        {"PatchList", 26, CALL(callPatchList(t, c)), {}, true, A::Parameters},
        {"PatchBrigadeRanks", 27, CALL(callPatchBrigadeRanks(t, c)), {}, true, A::Parameters, true},
        {"PatchIapList", 28, CALL(callPatchIapList(t, c)), {}, true, A::Parameters, true},
        {"PromoteBrigade", 29, CALL(callPromoteBrigade(1, 2, t, c)), {I(102, 1), I(103, 2)}, true, A::CodeOnly},
        {"GetAllIAPPurchased", 30, CALL(callGetAllIAPPurchased(t, c)), {}, true, A::Parameters},
        {"DivisionSetName",
         31,
         CALL(callDivisionSetName(6, "First", t, c)),
         {I(103, 6), S(102, "First")},
         true,
         A::CodeOnly},
        {"DivisionUpdateBrigades",
         32,
         CALL(callDivisionUpdateBrigades(6, (std::map<int, int>{{4, 504}, {1, 501}, {3, 503}}), t, c)),
         {I(103, 6), T(102, slots())},
         true,
         A::CodeOnly},
        {"DivisionUpdateBrigadesEmpty",
         32,
         CALL(callDivisionUpdateBrigades(6, {}, t, c)),
         {I(103, 6), T(102, RT::Hashtable())},
         true,
         A::CodeOnly},
        {"BannerRetrieve", 34, CALL(callBannerRetrieve(t, c)), {}, true, A::Parameters},
        {"BannerUpdate",
         35,
         CALL(callBannerUpdate(1, 2, 3, 4, 5, 6, 7, 8, t, c)),
         {I(109, 8), I(102, 1), I(103, 2), I(106, 5), I(105, 4), I(104, 3), I(107, 6), I(108, 7)},
         true,
         A::CodeOnly},
        {"MatchMakingRequest",
         37,
         CALL(callMatchMakingRequest("Foe", 3, 0, t, c)),
         {S(102, "Foe"), I(103, 3), I(104, 0)},
         true,
         A::CodeOnly},
        {"BannerRetrieveItems", 38, CALL(callBannerRetrieveItems(t, c)), {}, true, A::Parameters},
        {"PatchBrigadeList", 40, CALL(callPatchBrigadeList(t, c)), {}, true, A::Parameters, true},
        {"PatchUnitList", 41, CALL(callPatchUnitList(t, c)), {}, true, A::Parameters, true},
        {"MatchMakingAcceptGame",
         42,
         CALL(callMatchMakingAcceptGame(21, 22, 23, t, c)),
         {I(102, 21), I(103, 22), I(104, 23)},
         true,
         A::CodeOnly},
        {"FriendListAdd", 43, CALL(callFriendListAdd("Pal", t, c)), {S(102, "Pal")}, true, A::CodeOnly},
        {"FriendListGetList", 44, CALL(callFriendListGetList(t, c)), {}, true, A::Parameters},
        {"FriendListRemove", 45, CALL(callFriendListRemove("Pal", t, c)), {S(102, "Pal")}, true, A::CodeOnly},
        {"FriendListGetListFacebook",
         46,
         CALL(callFriendListGetListFacebook(t, c)),
         {S(103, kToken)},
         true,
         A::Parameters},
        {"MatchMakingRetract", 47, CALL(callMatchMakingRetract(5, t, c)), {I(102, 5)}, true, A::CodeOnly},
        {"MatchMakeTurn",
         48,
         CALL(callMatchMakeTurn(31, orders(), 4, t, c)),
         {T(102, orders()), I(103, 31), I(104, 4)},
         true,
         A::Parameters},
        {"MatchMakingDecline", 49, CALL(callMatchMakingDecline(5, t, c)), {I(102, 5)}, true, A::CodeOnly},
        {"MatchGet", 50, CALL(callMatchGet(31, t, c)), {I(102, 31)}, true, A::Parameters},
        {"MatchResign", 51, CALL(callMatchResign(31, t, c)), {I(102, 31)}, true, A::Parameters},
        {"MatchChat", 52, CALL(callMatchChat(31, "hello", t, c)), {I(102, 31), S(103, "hello")}, true, A::CodeOnly},
        {"MatchChatGet", 53, CALL(callMatchChatGet(31, 6, t, c)), {I(102, 31), I(104, 6)}, true, A::Parameters},
        {"PatchAbilityList", 54, CALL(callPatchAbilityList(t, c)), {}, true, A::Parameters, true},
        {"MatchDeployBrigade",
         55,
         CALL(callMatchDeployBrigade(31, 2, 3, t, c)),
         {I(104, 31), I(102, 2), I(103, 3)},
         true,
         A::Parameters},
        {"MatchCollectReward", 56, CALL(callMatchCollectReward(31, t, c)), {I(102, 31)}, true, A::Parameters},
        {"MatchMakingGameListRefresh",
         57,
         CALL(callMatchMakingGameListRefresh(1234, t, c)),
         {I(103, 1234)},
         true,
         A::Parameters},
        {"MatchGetRefresh", 58, CALL(callMatchGetRefresh(31, t, c)), {I(102, 31)}, true, A::Parameters},
        {"MatchGetStatus", 59, CALL(callMatchGetStatus(31, t, c)), {I(102, 31)}, true, A::Parameters},
        {"PushRegisterDevice", 60, CALL(callPushRegisterDevice("dev", t, c)), {S(102, "dev")}, true, A::None},
        {"PatchAttachmentList", 61, CALL(callPatchAttachmentList(t, c)), {}, true, A::Parameters, true},
        {"MatchChatRead", 62, CALL(callMatchChatRead(31, 6, t, c)), {I(102, 31), I(103, 6)}, true, A::CodeOnly},
        {"DivisionUnlock",
         63,
         CALL(callDivisionUnlock(1, 2, 3, 4, t, c)),
         {I(102, 1), I(103, 2), I(105, 3), I(106, 4)},
         true,
         A::Parameters},
        {"PatchDivisionPrice", 64, CALL(callPatchDivisionPrice(t, c)), {}, true, A::Parameters, true},
        {"PatchPlayerLvl", 65, CALL(callPatchPlayerLvl(t, c)), {}, true, A::Parameters, true},
        {"TraitListAdd", 67, CALL(callTraitListAdd(8, t, c)), {I(102, 8)}, true, A::CodeOnly},
        {"TraitListRemove", 68, CALL(callTraitListRemove(t, c)), {}, true, A::Parameters},
        {"TraitListGetList", 69, CALL(callTraitListGetList(t, c)), {}, true, A::Parameters},
        {"PatchMedalList", 72, CALL(callPatchMedalList(t, c)), {}, true, A::Parameters, true},
        {"RespecBrigade", 73, CALL(callRespecBrigade(77, t, c)), {I(102, 77)}, true, A::Parameters},
        {"TutorialGetState", 74, CALL(callTutorialGetState(t, c)), {}, true, A::Parameters},
        {"TutorialSetState", 75, CALL(callTutorialSetState(300, t, c)), {I(102, 300)}, true, A::CodeOnly},
        {"TutorialSetNationCommanderNameAndTutorialState",
         76,
         CALL(callTutorialSetNationCommanderNameAndTutorialState(3, "Name", t, c)),
         {S(103, "Name")},
         true,
         A::CodeOnly},
        {"TutorialGetBattleTutorialPartOneMatch",
         77,
         CALL(callTutorialGetBattleTutorialPartOneMatch(t, c)),
         {},
         true,
         A::Parameters},
        {"TutorialGetBattleTutorialPartTwoMatch",
         78,
         CALL(callTutorialGetBattleTutorialPartTwoMatch(t, c)),
         {},
         true,
         A::Parameters},
        {"TutorialGetBattleTutorialPartThreeMatch",
         79,
         CALL(callTutorialGetBattleTutorialPartThreeMatch(t, c)),
         {},
         true,
         A::Parameters},
        {"TutorialSetEndOfPhaseOneTutorialState",
         80,
         CALL(callTutorialSetEndOfPhaseOneTutorialState(t, c)),
         {},
         true,
         A::CodeOnly},
        {"PatchCommanderTraits", 81, CALL(callPatchCommanderTraits(t, c)), {}, true, A::Parameters, true},
        {"RemoveCooldownBrigade",
         82,
         CALL(callRemoveCooldownBrigade(77, 0, t, c)),
         {I(102, 77), I(103, 0)},
         true,
         A::Parameters},
        {"TutorialSetEndOfBattleTutorialPartOne",
         83,
         CALL(callTutorialSetEndOfBattleTutorialPartOne(t, c)),
         {},
         true,
         A::CodeOnly},
        {"TutorialSetEndOfBattleTutorialPartTwo",
         84,
         CALL(callTutorialSetEndOfBattleTutorialPartTwo(t, c)),
         {},
         true,
         A::CodeOnly},
        {"TutorialSetEndOfBattleTutorialPartThree",
         85,
         CALL(callTutorialSetEndOfBattleTutorialPartThree(t, c)),
         {},
         true,
         A::CodeOnly},
        {"VorkLinkZKNToFacebook", 86, CALL(callVorkLinkZKNToFacebook(t, c)), {S(102, kToken)}, true, A::CodeOnly},
        {"IAPGetPurchasableItems", 87, CALL(callIAPGetPurchasableItems("", t, c)), {S(102, "")}, true, A::Parameters},
        {"HeraldGetList", 88, CALL(callHeraldGetList(5, t, c)), {I(102, 5)}, true, A::Parameters},
        {"ArenaRequest", 89, CALL(callArenaRequest(5, 6, t, c)), {I(103, 5), I(104, 6)}, true, A::Parameters},
        {"ArenaGetLeaderboard", 90, CALL(callArenaGetLeaderboard(5, t, c)), {I(103, 5)}, true, A::Parameters},
        {"ArenaRequestRetract", 91, CALL(callArenaRequestRetract(5, t, c)), {I(103, 5)}, true, A::CodeOnly},
        {"PatchAdvisors", 92, CALL(callPatchAdvisors(t, c)), {}, true, A::Parameters, true},
        {"AdvisorPurchase", 93, CALL(callAdvisorPurchase(1, 2, t, c)), {I(102, 1), I(103, 2)}, true, A::Parameters},
        {"ConvertCurrency",
         94,
         CALL(callConvertCurrency(1, 2, 3, 4, t, c)),
         {I(102, 1), I(103, 2), I(104, 3), I(105, 4)},
         true,
         A::CodeOnly},
    };
}

#undef CALL

// Copies the text into a std::string before the temporary strings that own the characters go away.
// It serves failure messages.
std::string describe(const RT::Hashtable& t) { return t.toString(true).UTF8Representation().cstr(); }

// Runs the rows one after another on one connection: make the call, let the request leave, compare
// it with the row, answer it and check what the caller got. A row must leave nothing pending and
// no hold on the queue, or the next one could not send.
TEST_F(ServerLibTest, EveryCallFunctionSendsItsCatalogueEntry) {
    storeSession(kUser.c_str(), "session");
    settings().setFBAccessToken(kToken.c_str());
    settings().setAPNToken(kPush.c_str());
    connectNow();

    const std::vector<Row> rows = catalogue();
    std::set<int> codes;
    // The client numbers its requests from 1 and goes on counting across rows, so the third row
    // expects id 3. A further request anywhere before or inside the loop would shift all later
    // ids.
    int expectedId = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        codes.insert(row.code);
        // Logins store whatever their answer carries; put the session back.
        storeSession(kUser.c_str(), "session");
        recorder().deliveries.clear();
        // The list of sent requests keeps growing through the loop, so the row's own request is
        // recognised by the count going up by one.
        const std::size_t sentBefore = fake().sent.size();

        row.call(lib(), &recorder(), recorder().callback());
        ++expectedId;
        // The call merely queues the request; an update sends it. Up to three updates are allowed,
        // and the loop stops at the first one that sends something.
        for (int frame = 0; frame < 3 && fake().sent.size() == sentBefore; ++frame) lib().update();
        // Fatal on purpose: if nothing was sent, back() would be the previous row's request and
        // the checks below would compare the wrong one.
        ASSERT_EQ(fake().sent.size(), sentBefore + 1);
        const RT::OperationRequest& request = fake().sent.back();
        EXPECT_EQ(request.getOperationCode(), row.code);

        RT::Hashtable expected;
        for (const Param& p : row.params) expected.put(key(static_cast<RT::nByte>(p.first)), p.second);
        // Added after the row's own parameters and before the credentials, as the request id comes
        // before them in the request.
        expected.put(key(90), intValue(expectedId));
        if (row.credentials) {
            expected.put(key(101), stringValue(kUser));
            expected.put(key(100), stringValue("session"));
        }
        // Compares whole tables, so an extra parameter fails the row just as a missing one or one
        // of the wrong type does.
        EXPECT_EQ(request.getParameters(), expected)
            << "sent " << describe(request.getParameters()) << "\nwanted " << describe(expected);

        // Checked between sending and answering, while a hold is in force. For a row without a
        // hold that follows a patch row, the same line also shows that the earlier answer lifted
        // it.
        EXPECT_EQ(lib().isAwaitingPatchResponse(), row.patch);

        // Every answer carries a table, so the answer group shows.
        RT::Hashtable reply;
        // The content does not matter. What matters is that a table is there, so that a callback
        // without one shows that the client withheld it.
        reply.put(key('f'), intValue(1));
        fake().answerLast(1, reply);
        lib().update();
        // Holds for the row without a callback too: the request is settled although its caller
        // hears nothing.
        EXPECT_EQ(lib().getPendingCount(), 0);
        // The size checks are fatal because the line after them reads the first delivery, which
        // does not exist if the callback failed to run.
        switch (row.answer) {
            case Answer::Parameters:
                ASSERT_EQ(recorder().deliveries.size(), 1u);
                EXPECT_TRUE(recorder().deliveries[0].hadParameters);
                break;
            case Answer::CodeOnly:
            case Answer::Login:
                ASSERT_EQ(recorder().deliveries.size(), 1u);
                EXPECT_FALSE(recorder().deliveries[0].hadParameters);
                break;
            // Used by PushRegisterDevice alone.
            case Answer::None: EXPECT_TRUE(recorder().deliveries.empty()); break;
        }
    }
    // One call function per code of the catalogue, two each for 1 and 5.
    EXPECT_EQ(codes.size(), 75u);
}

TEST_F(ServerLibTest, ThreeCallFunctionsAnnounceThemselves) {
    // Listens for these three names, so the later callMatchGet serves as a counter-example: if it
    // posted one of them, the list would hold a fourth entry.
    recorder().observe({"RetrieveStatStart", "MatchmakingGameListStart", "MatchChatGetStart"});
    lib().callRetrieveStat(&recorder(), recorder().callback());
    lib().callMatchMakingGameListRefresh(0, &recorder(), recorder().callback());
    lib().callMatchChatGet(1, 0, &recorder(), recorder().callback());
    lib().callMatchGet(1, &recorder(), recorder().callback());
    // No update has run at this point, so the notifications are posted inside the calls themselves
    // and in call order, not when a request is sent or answered.
    EXPECT_EQ(recorder().notifications,
              (std::vector<std::string>{"RetrieveStatStart", "MatchmakingGameListStart", "MatchChatGetStart"}));
    // All four requests still wait in the queue, the one that announces nothing included.
    EXPECT_EQ(lib().queuedRequestCount(), 4u);
}

}  // namespace
}  // namespace servertest
