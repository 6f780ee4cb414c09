// The operation table against the catalogue as written down here, code by
// code: the lists below are the catalogue's, not read from the table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "devserver/world/WorldCatalogs.h"
#include "net/game/OperationTable.h"

namespace {

// Codes whose answer reaches the callback together with its parameter table. The set must not
// overlap with kCodeOnly, because the test looks here first and would take a code in both as
// Parameters.
const std::set<int> kParameters{14, 16, 19, 23, 24, 25, 26, 27, 28, 30, 34, 38, 40, 41, 44, 46,
                                48, 50, 51, 53, 54, 55, 56, 57, 58, 59, 61, 63, 64, 65, 68, 69,
                                72, 73, 74, 77, 78, 79, 81, 82, 87, 88, 89, 90, 92, 93};
// Codes whose callback learns the return code but gets no table. Code 5 is in neither set because
// it has the Login group, and 60 is in neither because it belongs to no group.
const std::set<int> kCodeOnly{1,  7,  8,  10, 11, 12, 13, 15, 29, 31, 32, 35, 37, 42, 43,
                              45, 47, 49, 52, 62, 67, 75, 76, 80, 83, 84, 85, 86, 91, 94};
// Codes sent without user id and session key. Every other value from 0 to 255 is expected to send
// them, even one that has no row in the table.
const std::set<int> kWithoutCredentials{1, 5, 8, 10, 15};
// Each of these is in kParameters too. Code 26 is left out in spite of its name, PatchList: it is
// not expected to count as a patch operation.
const std::set<int> kPatches{27, 28, 40, 41, 54, 61, 64, 65, 72, 81, 92};

// The call functions without "call"; registration and login have two each,
// and the row takes their common name.
const std::map<int, std::string> kNames{
    {1, "RegisterOperation"},
    {5, "LoginOperation"},
    {10, "RetrievePassword"},
    {11, "CheckTokenValidity"},
    {12, "ACSetCommanderName"},
    {13, "ACSelectNation"},
    {14, "RetrieveStat"},
    {15, "ChangePassword"},
    {16, "GetContracts"},
    {19, "StartContract"},
    {24, "PurchaseBrigadeShop"},
    {25, "VerifyPurchase"},
    {26, "PatchList"},
    {27, "PatchBrigadeRanks"},
    {28, "PatchIapList"},
    {29, "PromoteBrigade"},
    {30, "GetAllIAPPurchased"},
    {31, "DivisionSetName"},
    {32, "DivisionUpdateBrigades"},
    {34, "BannerRetrieve"},
    {35, "BannerUpdate"},
    {37, "MatchMakingRequest"},
    {38, "BannerRetrieveItems"},
    {40, "PatchBrigadeList"},
    {41, "PatchUnitList"},
    {42, "MatchMakingAcceptGame"},
    {43, "FriendListAdd"},
    {44, "FriendListGetList"},
    {45, "FriendListRemove"},
    {46, "FriendListGetListFacebook"},
    {47, "MatchMakingRetract"},
    {48, "MatchMakeTurn"},
    {49, "MatchMakingDecline"},
    {50, "MatchGet"},
    {51, "MatchResign"},
    {52, "MatchChat"},
    {53, "MatchChatGet"},
    {54, "PatchAbilityList"},
    {55, "MatchDeployBrigade"},
    {56, "MatchCollectReward"},
    {57, "MatchMakingGameListRefresh"},
    {58, "MatchGetRefresh"},
    {59, "MatchGetStatus"},
    {60, "PushRegisterDevice"},
    {61, "PatchAttachmentList"},
    {62, "MatchChatRead"},
    {63, "DivisionUnlock"},
    {64, "PatchDivisionPrice"},
    {65, "PatchPlayerLvl"},
    {67, "TraitListAdd"},
    {68, "TraitListRemove"},
    {69, "TraitListGetList"},
    {72, "PatchMedalList"},
    {73, "RespecBrigade"},
    {74, "TutorialGetState"},
    {75, "TutorialSetState"},
    {76, "TutorialSetNationCommanderNameAndTutorialState"},
    {77, "TutorialGetBattleTutorialPartOneMatch"},
    {78, "TutorialGetBattleTutorialPartTwoMatch"},
    {79, "TutorialGetBattleTutorialPartThreeMatch"},
    {80, "TutorialSetEndOfPhaseOneTutorialState"},
    {81, "PatchCommanderTraits"},
    {82, "RemoveCooldownBrigade"},
    {83, "TutorialSetEndOfBattleTutorialPartOne"},
    {84, "TutorialSetEndOfBattleTutorialPartTwo"},
    {85, "TutorialSetEndOfBattleTutorialPartThree"},
    {86, "VorkLinkZKNToFacebook"},
    {87, "IAPGetPurchasableItems"},
    {88, "HeraldGetList"},
    {89, "ArenaRequest"},
    {90, "ArenaGetLeaderboard"},
    {91, "ArenaRequestRetract"},
    {92, "PatchAdvisors"},
    {93, "AdvisorPurchase"},
    {94, "ConvertCurrency"},
};

// The names posted when a request starts, is answered and times out. Two of them may be equal:
// code 53 posts one name for both endings, so an observer can't tell them apart by the name.
struct Notifications {
    std::string start, answered, timedOut;
};
// A code without an entry here is expected to post nothing at all; the test then compares with
// "(none)" three times.
const std::map<int, Notifications> kNotifications{
    {14, {"RetrieveStatStart", "RetrieveStatEnd", "RetrieveStatTimeout"}},
    {53, {"MatchChatGetStart", "MatchChatGetEndOrTimeOut", "MatchChatGetEndOrTimeOut"}},
    {57, {"MatchmakingGameListStart", "MatchmakingGameListEnd", "MatchmakingGameListTimeout"}},
};

// Passwords, Facebook tokens and the push registration id the call functions
// send, by code; the session key (100) comes with the credentials, and code
// 8's 100 is hidden as if it were one.
const std::map<int, std::set<int>> kSecretRequestKeys{
    {1, {103, 99}}, {5, {101, 99}}, {8, {100}}, {15, {102, 103}}, {46, {103}}, {60, {102}}, {86, {102}},
};

// The table returns a null pointer where there is no notification. A std::string must not be built
// from null, so null becomes a word that can be compared and printed.
std::string text(const char* s) { return s ? s : "(none)"; }

// Walks through all values a byte can hold, so the answers for codes without a row are pinned down
// as well: group None, credentials sent, not a patch.
TEST(OperationTableTest, EveryCodeHasTheCataloguesFacts) {
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        // The order of the conditions decides the group. For example, 14 stops at Parameters, 52
        // at CodeOnly, 5 at Login, and 60 falls through to None although it has a call function.
        const AnswerGroup group = kParameters.count(code) ? AnswerGroup::Parameters
                                  : kCodeOnly.count(code) ? AnswerGroup::CodeOnly
                                  : code == 5             ? AnswerGroup::Login
                                                          : AnswerGroup::None;
        EXPECT_EQ(OperationTable::answerGroup(code), group);
        EXPECT_EQ(OperationTable::sendsCredentials(code), kWithoutCredentials.count(code) == 0);
        EXPECT_EQ(OperationTable::isPatch(code), kPatches.count(code) == 1);

        const auto posted = kNotifications.find(code);
        const Notifications none{"(none)", "(none)", "(none)"};
        const Notifications& expected = posted == kNotifications.end() ? none : posted->second;
        EXPECT_EQ(text(OperationTable::startNotification(code)), expected.start);
        EXPECT_EQ(text(OperationTable::answerNotification(code)), expected.answered);
        EXPECT_EQ(text(OperationTable::timeoutNotification(code)), expected.timedOut);

        // A row for every code with a call function or an answer group of its own.
        const OperationInfo* row = OperationTable::find(code);
        const auto name = kNames.find(code);
        // There are three outcomes: a named row, a row with an empty name, or no row. Code 60 has
        // a name and so needs a row despite its group None, while 23 has a group but no call
        // function and so gets a row without a name.
        if (name != kNames.end()) {
            // An ASSERT rather than an EXPECT, because the next line reads through the pointer.
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(std::string(row->name), name->second);
        } else if (group != AnswerGroup::None) {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(std::string(row->name), "");
        } else {
            EXPECT_EQ(row, nullptr);
        }
    }
    // The values just outside the byte range must give null too.
    EXPECT_EQ(OperationTable::find(-1), nullptr);
    EXPECT_EQ(OperationTable::find(256), nullptr);
    // The loop looks up one row per code and would not notice a second row for the same code or a
    // row outside 0 to 255; the total does.
    EXPECT_EQ(OperationTable::rows().size(), kNames.size() + 3);  // and 7, 8, 23
}

TEST(OperationTableTest, SecretKeysPerCode) {
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        const auto listed = kSecretRequestKeys.find(code);
        for (int key = 0; key <= 255; ++key) {
            // Key 100 is secret wherever credentials are sent, and the list adds the rest. For
            // code 14, which isn't listed, only 100 is secret. For code 1, which sends no
            // credentials, 99 and 103 are secret and 100 stays readable.
            const bool secret = (key == 100 && kWithoutCredentials.count(code) == 0) ||
                                (listed != kSecretRequestKeys.end() && listed->second.count(key) == 1);
            EXPECT_EQ(OperationTable::isSecretRequestKey(code, key), secret) << "key " << key;
            // Only the login answer carries a secret: its new session key.
            EXPECT_EQ(OperationTable::isSecretAnswerKey(code, key), code == 5 && key == 102) << "key " << key;
        }
    }
}

// The development server answers the patch requests from its catalogs.
TEST(OperationTableTest, TheSampleWorldsCatalogsArePatchedByThePatchOperations) {
    // A set, so catalogs that share a patch operation count once. The comparison works both ways:
    // it fails for a patch code that no catalog answers and for a catalog whose code is not a
    // patch.
    std::set<int> patched;
    for (const WorldCatalogs::Catalog& c : WorldCatalogs::catalogs()) patched.insert(c.patchOperation);
    EXPECT_EQ(patched, kPatches);
}

}  // namespace
