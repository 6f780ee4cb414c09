#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// What the client and the development server know about each operation
// code, in one place: its name, what its answer delivers, whether the stored
// credentials go with it, whether it is a catalog patch, the notifications
// around it and which of its values are secret. Standard library only, so
// the development server and the log form can read it without the rest of
// the operation layer.

// The codes of the call functions, named as they are.
namespace OpCode {
enum Code : std::uint8_t {
    RegisterOperation = 1,
    LoginOperation = 5,
    RetrievePassword = 10,
    CheckTokenValidity = 11,
    ACSetCommanderName = 12,
    ACSelectNation = 13,
    RetrieveStat = 14,
    ChangePassword = 15,
    GetContracts = 16,
    StartContract = 19,
    PurchaseBrigadeShop = 24,
    VerifyPurchase = 25,
    PatchList = 26,
    PatchBrigadeRanks = 27,
    PatchIapList = 28,
    PromoteBrigade = 29,
    GetAllIAPPurchased = 30,
    DivisionSetName = 31,
    DivisionUpdateBrigades = 32,
    BannerRetrieve = 34,
    BannerUpdate = 35,
    MatchMakingRequest = 37,
    BannerRetrieveItems = 38,
    PatchBrigadeList = 40,
    PatchUnitList = 41,
    MatchMakingAcceptGame = 42,
    FriendListAdd = 43,
    FriendListGetList = 44,
    FriendListRemove = 45,
    FriendListGetListFacebook = 46,
    MatchMakingRetract = 47,
    MatchMakeTurn = 48,
    MatchMakingDecline = 49,
    MatchGet = 50,
    MatchResign = 51,
    MatchChat = 52,
    MatchChatGet = 53,
    PatchAbilityList = 54,
    MatchDeployBrigade = 55,
    MatchCollectReward = 56,
    MatchMakingGameListRefresh = 57,
    MatchGetRefresh = 58,
    MatchGetStatus = 59,
    PushRegisterDevice = 60,
    PatchAttachmentList = 61,
    MatchChatRead = 62,
    DivisionUnlock = 63,
    PatchDivisionPrice = 64,
    PatchPlayerLvl = 65,
    TraitListAdd = 67,
    TraitListRemove = 68,
    TraitListGetList = 69,
    PatchMedalList = 72,
    RespecBrigade = 73,
    TutorialGetState = 74,
    TutorialSetState = 75,
    TutorialSetNationCommanderNameAndTutorialState = 76,
    TutorialGetBattleTutorialPartOneMatch = 77,
    TutorialGetBattleTutorialPartTwoMatch = 78,
    TutorialGetBattleTutorialPartThreeMatch = 79,
    TutorialSetEndOfPhaseOneTutorialState = 80,
    PatchCommanderTraits = 81,
    RemoveCooldownBrigade = 82,
    TutorialSetEndOfBattleTutorialPartOne = 83,
    TutorialSetEndOfBattleTutorialPartTwo = 84,
    TutorialSetEndOfBattleTutorialPartThree = 85,
    VorkLinkZKNToFacebook = 86,
    IAPGetPurchasableItems = 87,
    HeraldGetList = 88,
    ArenaRequest = 89,
    ArenaGetLeaderboard = 90,
    ArenaRequestRetract = 91,
    PatchAdvisors = 92,
    AdvisorPurchase = 93,
    ConvertCurrency = 94,
};
}  // namespace OpCode

// What the caller's callback gets from an answer: the answer's table, the
// return code only, the return code after the session is stored (login), or
// no call at all.
enum class AnswerGroup : std::uint8_t { Parameters, CodeOnly, Login, None };

// One operation code. Built with the modifiers below, which return a copy.
struct OperationInfo {
    // The keys the request path adds: the request id, and with the
    // credentials the stored user id and session key.
    static constexpr std::uint8_t kRequestIdKey = 90;
    static constexpr std::uint8_t kSessionKeyKey = 100;
    static constexpr std::uint8_t kUserIdKey = 101;

    std::uint8_t code = 0;
    // The call function's name without "call"; "" for codes no call function sends.
    const char* name = "";
    AnswerGroup answer = AnswerGroup::None;
    bool credentials = true;
    bool patch = false;
    // Posted by the call function before it queues, after the callback of an
    // answer of the parameters group, and after the callback of a time-out.
    const char* startNotification = nullptr;
    const char* answerNotification = nullptr;
    const char* timeoutNotification = nullptr;
    // Request keys holding passwords or tokens, beyond the session key the
    // credentials add; 0 marks an unused place.
    std::array<std::uint8_t, 2> secretRequestKeys{};
    std::uint8_t secretAnswerKey = 0;

    constexpr OperationInfo withoutCredentials() const {
        OperationInfo r = *this;
        r.credentials = false;
        return r;
    }
    constexpr OperationInfo asPatch() const {
        OperationInfo r = *this;
        r.patch = true;
        return r;
    }
    constexpr OperationInfo posting(const char* start, const char* answered, const char* timedOut) const {
        OperationInfo r = *this;
        r.startNotification = start;
        r.answerNotification = answered;
        r.timeoutNotification = timedOut;
        return r;
    }
    constexpr OperationInfo hiding(std::uint8_t key, std::uint8_t other = 0) const {
        OperationInfo r = *this;
        r.secretRequestKeys = {key, other};
        return r;
    }
    constexpr OperationInfo hidingInAnswer(std::uint8_t key) const {
        OperationInfo r = *this;
        r.secretAnswerKey = key;
        return r;
    }

    constexpr bool isSecretRequestKey(int key) const {
        if (key == kSessionKeyKey && credentials) return true;
        return key != 0 && (key == secretRequestKeys[0] || key == secretRequestKeys[1]);
    }
    constexpr bool isSecretAnswerKey(int key) const { return key != 0 && key == secretAnswerKey; }
};

namespace operation_table_detail {

constexpr OperationInfo op(std::uint8_t code, const char* name, AnswerGroup answer) {
    OperationInfo r;
    r.code = code;
    r.name = name;
    r.answer = answer;
    return r;
}

constexpr AnswerGroup kParameters = AnswerGroup::Parameters;
constexpr AnswerGroup kCodeOnly = AnswerGroup::CodeOnly;

// In ascending code order. Codes without a row answer to nobody, carry the
// credentials and hide nothing but the session key.
inline constexpr std::array kRows{
    // Registration by e-mail (103 the password) or by Facebook (99 the token).
    op(OpCode::RegisterOperation, "RegisterOperation", kCodeOnly).withoutCredentials().hiding(103, 99),
    // Login by e-mail (101 the password) or by Facebook (99 the token); the
    // answer's 102 is the new session key.
    op(OpCode::LoginOperation, "LoginOperation", AnswerGroup::Login)
        .withoutCredentials()
        .hiding(101, 99)
        .hidingInAnswer(102),
    op(7, "", kCodeOnly),
    // No call function sends it; its 100 is hidden as if it were the session key.
    op(8, "", kCodeOnly).withoutCredentials().hiding(OperationInfo::kSessionKeyKey),
    op(OpCode::RetrievePassword, "RetrievePassword", kCodeOnly).withoutCredentials(),
    op(OpCode::CheckTokenValidity, "CheckTokenValidity", kCodeOnly),
    op(OpCode::ACSetCommanderName, "ACSetCommanderName", kCodeOnly),
    op(OpCode::ACSelectNation, "ACSelectNation", kCodeOnly),
    op(OpCode::RetrieveStat, "RetrieveStat", kParameters)
        .posting("RetrieveStatStart", "RetrieveStatEnd", "RetrieveStatTimeout"),
    // Sends the user id itself; 102 and 103 the current and the new password.
    op(OpCode::ChangePassword, "ChangePassword", kCodeOnly).withoutCredentials().hiding(102, 103),
    op(OpCode::GetContracts, "GetContracts", kParameters),
    op(OpCode::StartContract, "StartContract", kParameters),
    op(23, "", kParameters),
    op(OpCode::PurchaseBrigadeShop, "PurchaseBrigadeShop", kParameters),
    op(OpCode::VerifyPurchase, "VerifyPurchase", kParameters),
    op(OpCode::PatchList, "PatchList", kParameters),
    op(OpCode::PatchBrigadeRanks, "PatchBrigadeRanks", kParameters).asPatch(),
    op(OpCode::PatchIapList, "PatchIapList", kParameters).asPatch(),
    op(OpCode::PromoteBrigade, "PromoteBrigade", kCodeOnly),
    op(OpCode::GetAllIAPPurchased, "GetAllIAPPurchased", kParameters),
    op(OpCode::DivisionSetName, "DivisionSetName", kCodeOnly),
    op(OpCode::DivisionUpdateBrigades, "DivisionUpdateBrigades", kCodeOnly),
    op(OpCode::BannerRetrieve, "BannerRetrieve", kParameters),
    op(OpCode::BannerUpdate, "BannerUpdate", kCodeOnly),
    op(OpCode::MatchMakingRequest, "MatchMakingRequest", kCodeOnly),
    op(OpCode::BannerRetrieveItems, "BannerRetrieveItems", kParameters),
    op(OpCode::PatchBrigadeList, "PatchBrigadeList", kParameters).asPatch(),
    op(OpCode::PatchUnitList, "PatchUnitList", kParameters).asPatch(),
    op(OpCode::MatchMakingAcceptGame, "MatchMakingAcceptGame", kCodeOnly),
    op(OpCode::FriendListAdd, "FriendListAdd", kCodeOnly),
    op(OpCode::FriendListGetList, "FriendListGetList", kParameters),
    op(OpCode::FriendListRemove, "FriendListRemove", kCodeOnly),
    // 103 the Facebook token.
    op(OpCode::FriendListGetListFacebook, "FriendListGetListFacebook", kParameters).hiding(103),
    op(OpCode::MatchMakingRetract, "MatchMakingRetract", kCodeOnly),
    op(OpCode::MatchMakeTurn, "MatchMakeTurn", kParameters),
    op(OpCode::MatchMakingDecline, "MatchMakingDecline", kCodeOnly),
    op(OpCode::MatchGet, "MatchGet", kParameters),
    op(OpCode::MatchResign, "MatchResign", kParameters),
    op(OpCode::MatchChat, "MatchChat", kCodeOnly),
    // The answer and the time-out post the same name.
    op(OpCode::MatchChatGet, "MatchChatGet", kParameters)
        .posting("MatchChatGetStart", "MatchChatGetEndOrTimeOut", "MatchChatGetEndOrTimeOut"),
    op(OpCode::PatchAbilityList, "PatchAbilityList", kParameters).asPatch(),
    op(OpCode::MatchDeployBrigade, "MatchDeployBrigade", kParameters),
    op(OpCode::MatchCollectReward, "MatchCollectReward", kParameters),
    op(OpCode::MatchMakingGameListRefresh, "MatchMakingGameListRefresh", kParameters)
        .posting("MatchmakingGameListStart", "MatchmakingGameListEnd", "MatchmakingGameListTimeout"),
    op(OpCode::MatchGetRefresh, "MatchGetRefresh", kParameters),
    op(OpCode::MatchGetStatus, "MatchGetStatus", kParameters),
    // 102 the push registration id, a device identifier.
    op(OpCode::PushRegisterDevice, "PushRegisterDevice", AnswerGroup::None).hiding(102),
    op(OpCode::PatchAttachmentList, "PatchAttachmentList", kParameters).asPatch(),
    op(OpCode::MatchChatRead, "MatchChatRead", kCodeOnly),
    op(OpCode::DivisionUnlock, "DivisionUnlock", kParameters),
    op(OpCode::PatchDivisionPrice, "PatchDivisionPrice", kParameters).asPatch(),
    op(OpCode::PatchPlayerLvl, "PatchPlayerLvl", kParameters).asPatch(),
    op(OpCode::TraitListAdd, "TraitListAdd", kCodeOnly),
    op(OpCode::TraitListRemove, "TraitListRemove", kParameters),
    op(OpCode::TraitListGetList, "TraitListGetList", kParameters),
    op(OpCode::PatchMedalList, "PatchMedalList", kParameters).asPatch(),
    op(OpCode::RespecBrigade, "RespecBrigade", kParameters),
    op(OpCode::TutorialGetState, "TutorialGetState", kParameters),
    op(OpCode::TutorialSetState, "TutorialSetState", kCodeOnly),
    op(OpCode::TutorialSetNationCommanderNameAndTutorialState, "TutorialSetNationCommanderNameAndTutorialState",
       kCodeOnly),
    op(OpCode::TutorialGetBattleTutorialPartOneMatch, "TutorialGetBattleTutorialPartOneMatch", kParameters),
    op(OpCode::TutorialGetBattleTutorialPartTwoMatch, "TutorialGetBattleTutorialPartTwoMatch", kParameters),
    op(OpCode::TutorialGetBattleTutorialPartThreeMatch, "TutorialGetBattleTutorialPartThreeMatch", kParameters),
    op(OpCode::TutorialSetEndOfPhaseOneTutorialState, "TutorialSetEndOfPhaseOneTutorialState", kCodeOnly),
    op(OpCode::PatchCommanderTraits, "PatchCommanderTraits", kParameters).asPatch(),
    op(OpCode::RemoveCooldownBrigade, "RemoveCooldownBrigade", kParameters),
    op(OpCode::TutorialSetEndOfBattleTutorialPartOne, "TutorialSetEndOfBattleTutorialPartOne", kCodeOnly),
    op(OpCode::TutorialSetEndOfBattleTutorialPartTwo, "TutorialSetEndOfBattleTutorialPartTwo", kCodeOnly),
    op(OpCode::TutorialSetEndOfBattleTutorialPartThree, "TutorialSetEndOfBattleTutorialPartThree", kCodeOnly),
    // 102 the Facebook token.
    op(OpCode::VorkLinkZKNToFacebook, "VorkLinkZKNToFacebook", kCodeOnly).hiding(102),
    op(OpCode::IAPGetPurchasableItems, "IAPGetPurchasableItems", kParameters),
    op(OpCode::HeraldGetList, "HeraldGetList", kParameters),
    op(OpCode::ArenaRequest, "ArenaRequest", kParameters),
    op(OpCode::ArenaGetLeaderboard, "ArenaGetLeaderboard", kParameters),
    op(OpCode::ArenaRequestRetract, "ArenaRequestRetract", kCodeOnly),
    op(OpCode::PatchAdvisors, "PatchAdvisors", kParameters).asPatch(),
    op(OpCode::AdvisorPurchase, "AdvisorPurchase", kParameters),
    op(OpCode::ConvertCurrency, "ConvertCurrency", kCodeOnly),
};

// Row position per code, -1 for none.
constexpr std::array<std::int16_t, 256> makeIndex() {
    std::array<std::int16_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < kRows.size(); ++i) index[kRows[i].code] = static_cast<std::int16_t>(i);
    return index;
}
inline constexpr std::array<std::int16_t, 256> kIndex = makeIndex();

constexpr bool isWellFormed() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const OperationInfo& r = kRows[i];
        if (i > 0 && kRows[i - 1].code >= r.code) return false;  // ascending, each code once
        if (r.patch && r.answer != AnswerGroup::Parameters) return false;
        if (r.answerNotification && r.answer != AnswerGroup::Parameters) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (*r.name && std::string_view(r.name) == kRows[j].name) return false;
    }
    return true;
}
static_assert(isWellFormed(), "operation rows must be ascending, named once, and patches and notifying answers "
                              "must deliver their parameters");

}  // namespace operation_table_detail

// Lookups by code; a code without a row gets the facts of none.
class OperationTable {
public:
    static constexpr std::span<const OperationInfo> rows() { return operation_table_detail::kRows; }

    // Null for a code without a row.
    static constexpr const OperationInfo* find(int code) {
        if (code < 0 || code > 255) return nullptr;
        const int i = operation_table_detail::kIndex[static_cast<std::size_t>(code)];
        return i < 0 ? nullptr : &operation_table_detail::kRows[static_cast<std::size_t>(i)];
    }

    static constexpr AnswerGroup answerGroup(int code) {
        const OperationInfo* r = find(code);
        return r ? r->answer : AnswerGroup::None;
    }
    static constexpr bool sendsCredentials(int code) {
        const OperationInfo* r = find(code);
        return !r || r->credentials;
    }
    static constexpr bool isPatch(int code) {
        const OperationInfo* r = find(code);
        return r && r->patch;
    }
    // Null when the operation posts none.
    static constexpr const char* startNotification(int code) {
        const OperationInfo* r = find(code);
        return r ? r->startNotification : nullptr;
    }
    static constexpr const char* answerNotification(int code) {
        const OperationInfo* r = find(code);
        return r ? r->answerNotification : nullptr;
    }
    static constexpr const char* timeoutNotification(int code) {
        const OperationInfo* r = find(code);
        return r ? r->timeoutNotification : nullptr;
    }
    static constexpr bool isSecretRequestKey(int code, int key) {
        const OperationInfo* r = find(code);
        return r ? r->isSecretRequestKey(key) : key == OperationInfo::kSessionKeyKey;
    }
    static constexpr bool isSecretAnswerKey(int code, int key) {
        const OperationInfo* r = find(code);
        return r && r->isSecretAnswerKey(key);
    }
};
