/*
 * Takes the player from the server's patch list to the first screen in three stages. OnPatchList
 * checks the protocol, loads the listed catalogs and requests those that are outdated; the account
 * requests follow once all those patches are stored; the last account reply leads to
 * endLoginSequence, which picks the screen. The first two stages share repliesDone_ and
 * expectedReplies_, and only successes are counted, so one failure holds the sequence where it is.
 * errorShown_ limits a round of parallel requests to one error box.
 */
#include "profile/sidebar/LoginSequence.h"

#include <string>
#include <vector>

#include "app/Localization.h"
#include "app/StoreWrapper_Cpp.h"
#include "app/TextUtils.h"
#include "engine/Director.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/TransitionScene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/DivisionUnlockData.h"
#include "profile/GameDataCatalog.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/ScreenFactory.h"

namespace {

constexpr const char* kLogTag = "LoginSequence";
// The patch-list kind whose version is the server's protocol and not a catalog's; the catalogs
// have kinds 2 to 12.
constexpr int kProtocolKind = 1;

void log(engine::platform::LogLevel level, const std::string& line) { engine::platform::log(level, kLogTag, line); }

// The cast is unchecked, so the handlers that use it may be registered only with calls that pass a
// SentOperation as sender.
SentOperation* answerOf(engine::Ref* sender) { return static_cast<SentOperation*>(sender); }

// Where OK leads from every box of the sequence: the login screen back.
engine::SEL_CallFuncO giveBack() { return engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene); }

// The patch list's entries {1: kind, 2: data version}, in the table's order.
struct PatchEntry {
    int kind = 0;
    int version = 0;
};
std::vector<PatchEntry> patchEntries(const SentOperation* answer) {
    std::vector<PatchEntry> entries;
    // A reply without parameters, or without a table under 'f', gives an empty list. OnPatchList
    // then finds no protocol entry and no catalog to patch, and goes straight on to the account
    // stage.
    if (!answer->parameters) return entries;
    const RT::Hashtable* list = CatalogReply::asTable(CatalogReply::byteKeyed(*answer->parameters, 'f'));
    if (!list) return entries;
    for (unsigned i = 0; i < list->size(); ++i) {
        const RT::Hashtable* entry = CatalogReply::asTable(&(*list)[i]);
        // An element that is not a table is skipped, and the entries after it still count.
        if (!entry) continue;
        entries.push_back({CatalogReply::intAt(*entry, 1), CatalogReply::intAt(*entry, 2)});
    }
    return entries;
}

// Loads the catalog from its cache and asks for its patch when the cache is
// older than the server's; true when it asked.
template <class Catalog>
bool patchWhenOutdated(int serverVersion, const char* name,
                       void (ServerLib::*call)(engine::Ref*, engine::SEL_CallFuncO), LoginSequence* target,
                       void (LoginSequence::*callback)(engine::Ref*)) {
    // The cache must be loaded before its version is read, because the version decides whether to
    // ask. It is loaded even when no patch turns out to be needed.
    Catalog::loadDataFromFile();
    const int held = Catalog::getDataVersion();
    // With version 4 held and 5 on the server a patch is requested; with 5 or 6 held nothing is
    // sent and the caller must not wait for a reply.
    if (held >= serverVersion) return false;
    log(engine::platform::LogLevel::Info,
        std::string(name) + " " + std::to_string(held) + " is behind " + std::to_string(serverVersion) + ": patching");
    (ServerLib::getInstance()->*call)(target, static_cast<engine::SEL_CallFuncO>(callback));
    return true;
}

}  // namespace

void LoginSequence::enableEditBoxes(engine::Ref* /*sender*/) {}

std::string LoginSequence::text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// Puts up a blocking layer with an empty text, then the message box over it. A null onOk falls
// back to removing that layer, so each box has a way back to the login screen; a caller that
// passes its own callback must see to that itself.
void LoginSequence::showError(const std::string& message, engine::SEL_CallFuncO onOk) {
    // The screen stays blocked under the box until it is dismissed.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
    KVGlobals::messageBox(this, message, "OkBtn.png", "OkBtn_selected.png", this,
                          onOk ? onOk : engine::callfuncO_selector(&LoginSequence::removeBusyLayerFromRunningScene));
}

// Several requests run at once and more than one may fail. The first failure gets true and may
// open a box; later ones get false and must stay quiet until OnPatchList clears the flag.
bool LoginSequence::claimError() {
    if (errorShown_) return false;
    errorShown_ = true;
    return true;
}

// The sender is ignored, so this serves both as the OK callback of a box and as a direct call with
// null, as replaceRunningScene makes it.
void LoginSequence::removeBusyLayerFromRunningScene(engine::Ref* /*sender*/) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    enableEditBoxes(nullptr);
}

void LoginSequence::redirectToAppStore(engine::Ref* /*sender*/) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    enableEditBoxes(nullptr);
}

// ---- the patch stage

void LoginSequence::OnPatchList(engine::Ref* sender) {
    // A new patch list starts a new round. Counts left from an earlier attempt, such as 2 of 3
    // replies, would make the completion test wrong, and an old errorShown_ would silence this
    // round's first error.
    expectedReplies_ = 0;
    repliesDone_ = 0;
    errorShown_ = false;
    SentOperation* answer = answerOf(sender);
    if (answer->returnCode != 1) {
        // A code the patch list has no case for would leave the login
        // screen blocked for ever: it fails like -1.
        if (answer->returnCode != -1 && !ReplyOutcomes::isStandard(answer->returnCode))
            log(engine::platform::LogLevel::Warn,
                "patch list answered " + std::to_string(answer->returnCode) + ": taken as a failure");
        replies_.show(answer->returnCode, {{ReplyCase::kOtherCodes, {"Login", "PatchRetrieveFailed"}, giveBack()}});
        return;
    }

    const std::vector<PatchEntry> entries = patchEntries(answer);
    // The protocol is checked in a pass of its own, before any catalog is loaded or requested,
    // because its entry may stand anywhere in the list. The first entry of that kind decides and
    // later ones are not looked at; a list without one goes on to patching.
    for (const PatchEntry& entry : entries) {
        if (entry.kind != kProtocolKind) continue;
        if (entry.version < kProtocolVersion) {
            log(engine::platform::LogLevel::Warn, "server protocol " + std::to_string(entry.version) + " is older");
            showError(text("Login", "ServerUpdateNeeded"));
            return;
        }
        if (entry.version > kProtocolVersion) {
            log(engine::platform::LogLevel::Warn, "server protocol " + std::to_string(entry.version) + " is newer");
            // Unlike the box for an older server, this one passes its own OK callback.
            showError(text("Login", "ClientUpdateNeeded"),
                      engine::callfuncO_selector(&LoginSequence::redirectToAppStore));
            return;
        }
        break;
    }

    // Each known kind is tied to its catalog, its server call and the handler of the reply. These
    // three must belong together, since the handler stores the reply in the catalog named by its
    // own template argument. Unknown kinds, and the protocol entry itself, fall to the default and
    // ask for nothing.
    for (const PatchEntry& entry : entries) {
        bool asked = false;
        switch (entry.kind) {
            case 2:
                asked = patchWhenOutdated<BrigadeRank>(entry.version, "BrigadeRank", &ServerLib::callPatchBrigadeRanks,
                                                       this, &LoginSequence::OnPatchBrigadeRank);
                break;
            case 3:
                asked = patchWhenOutdated<IAPProduct>(entry.version, "IAPProduct", &ServerLib::callPatchIapList, this,
                                                      &LoginSequence::OnPatchIapList);
                break;
            case 4:
                asked = patchWhenOutdated<BrigadeData>(entry.version, "BrigadeData", &ServerLib::callPatchBrigadeList,
                                                       this, &LoginSequence::OnPatchBrigadeList);
                break;
            case 5:
                asked = patchWhenOutdated<UnitData>(entry.version, "UnitData", &ServerLib::callPatchUnitList, this,
                                                    &LoginSequence::OnPatchUnitList);
                break;
            case 6:
                asked = patchWhenOutdated<AbilityData>(entry.version, "AbilityData", &ServerLib::callPatchAbilityList,
                                                       this, &LoginSequence::OnPatchAbilityList);
                break;
            case 7:
                asked = patchWhenOutdated<AttachmentData>(entry.version, "AttachmentData",
                                                          &ServerLib::callPatchAttachmentList, this,
                                                          &LoginSequence::OnPatchAttachment);
                break;
            case 8:
                asked = patchWhenOutdated<DivisionUnlockData>(entry.version, "DivisionUnlockData",
                                                              &ServerLib::callPatchDivisionPrice, this,
                                                              &LoginSequence::OnPatchDivisionPrice);
                break;
            case 9:
                asked =
                    patchWhenOutdated<PlayerLevelData>(entry.version, "PlayerLevelData", &ServerLib::callPatchPlayerLvl,
                                                       this, &LoginSequence::OnPatchPlayerLvl);
                break;
            case 10:
                asked = patchWhenOutdated<MedalData>(entry.version, "MedalData", &ServerLib::callPatchMedalList, this,
                                                     &LoginSequence::OnPatchMedalList);
                break;
            case 11:
                asked = patchWhenOutdated<TraitsData>(entry.version, "TraitsData", &ServerLib::callPatchCommanderTraits,
                                                      this, &LoginSequence::OnPatchTraitsList);
                break;
            case 12:
                asked = patchWhenOutdated<AdvisorsData>(entry.version, "AdvisorsData", &ServerLib::callPatchAdvisors,
                                                        this, &LoginSequence::OnPatchAdvisorsList);
                break;
            default: break;
        }
        // Counts requests and not list entries: with eleven catalogs listed and two outdated,
        // expectedReplies_ ends at 2.
        if (asked) ++expectedReplies_;
    }
    errorShown_ = false;
    // Needed even when nothing was requested: the counts are then 0 and 0, which match, and the
    // account stage starts at once. Otherwise this call shows the first progress text.
    checkIfPatchingFinished();
}

// Called once after the patch list and again after each stored patch. With three patches requested
// it shows progress at 0, 1 and 2 replies, and at 3 it starts the account stage. A failed patch
// adds nothing to repliesDone_, so the counts cannot meet and the account requests are not sent on
// top of an incomplete set of catalogs.
void LoginSequence::checkIfPatchingFinished() {
    if (repliesDone_ == expectedReplies_) {
        // The counters are reused for the account stage and are set before its requests go out.
        // kAccountRequests must equal the number of calls below whose handlers go through
        // onAccountReply: a larger value would leave the login waiting, a smaller one would end it
        // before every reply is in.
        expectedReplies_ = kAccountRequests;
        repliesDone_ = 0;
        ServerLib* lib = ServerLib::getInstance();
        lib->callRetrieveStat(this, engine::callfuncO_selector(&LoginSequence::OnRetrieveStat));
        lib->callGetContracts(0, this, engine::callfuncO_selector(&LoginSequence::OnGetContracts));
        lib->callGetAllIAPPurchased(this, engine::callfuncO_selector(&LoginSequence::OnGetAllIAPPurchased));
        lib->callBannerRetrieve(this, engine::callfuncO_selector(&LoginSequence::OnBannerRetrieve));
        lib->callBannerRetrieveItems(this, engine::callfuncO_selector(&LoginSequence::OnBannerRetrieveItems));
        lib->callMatchMakingGameListRefresh(0, this, engine::callfuncO_selector(&LoginSequence::OnMatchMakingGameList));
        lib->callIAPGetPurchasableItems("", this, engine::callfuncO_selector(&LoginSequence::OnIAPGetPurchasableItems));
        PlayerStatLayer::sharedLayer()->clearMatchSummaries();
        StoreWrapper_Cpp::sharedInstance()->syncPricesToIAPProductsList();
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Login", "RetrievingCommander"), true);
        return;
    }
    // Patches still on their way may succeed after another has failed. They are stored and
    // counted, but the progress text must not replace what the player sees with the error box.
    if (errorShown_) return;
    const std::string progress =
        Localization::format(text("Login", "DownloadingPatches"), repliesDone_, expectedReplies_);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, cutUtf8(progress, 254), true);
}

// The shared body of the patch handlers. The return code is tested before the store, so a failed
// answer does not touch the catalog. After a success the catalog is saved, which lets the next
// login find the new version in the cache and skip the request. Each failure path leaves
// repliesDone_ as it is.
template <class Catalog>
void LoginSequence::onPatch(engine::Ref* sender, const char* errorKey) {
    SentOperation* answer = answerOf(sender);
    if (answer->returnCode == 1 && Catalog::storeDataFromServer(answer->parameters)) {
        Catalog::saveDataToFile();
        ++repliesDone_;
        checkIfPatchingFinished();
        return;
    }
    if (answer->returnCode == 1)
        log(engine::platform::LogLevel::Error, std::string("patch for ") + errorKey + " came without its table");
    else if (answer->returnCode != -1 && !ReplyOutcomes::isStandard(answer->returnCode))
        log(engine::platform::LogLevel::Warn,
            "patch answered " + std::to_string(answer->returnCode) + ": taken as a failure");
    // The log lines above are written for each failure, while the box is opened for the first one
    // only.
    if (!claimError()) return;
    replies_.show(answer->returnCode, {{ReplyCase::kOtherCodes, {"Login", errorKey}, giveBack()}});
}

// These handlers only choose the catalog and the text key of its error. The template argument must
// match the request made for the same kind in OnPatchList, or the reply would be stored in the
// wrong catalog.
void LoginSequence::OnPatchBrigadeRank(engine::Ref* sender) { onPatch<BrigadeRank>(sender, "PatchBrigadeRankFailed"); }
void LoginSequence::OnPatchIapList(engine::Ref* sender) { onPatch<IAPProduct>(sender, "PatchIAPListFailed"); }
void LoginSequence::OnPatchBrigadeList(engine::Ref* sender) { onPatch<BrigadeData>(sender, "PatchBrigadeListFailed"); }
void LoginSequence::OnPatchUnitList(engine::Ref* sender) { onPatch<UnitData>(sender, "PatchUnitListFailed"); }
void LoginSequence::OnPatchAbilityList(engine::Ref* sender) { onPatch<AbilityData>(sender, "PatchAbilityListFailed"); }
void LoginSequence::OnPatchAttachment(engine::Ref* sender) { onPatch<AttachmentData>(sender, "PatchAttachmentFailed"); }
void LoginSequence::OnPatchDivisionPrice(engine::Ref* sender) {
    onPatch<DivisionUnlockData>(sender, "PatchDivisionPriceFailed");
}
void LoginSequence::OnPatchPlayerLvl(engine::Ref* sender) {
    onPatch<PlayerLevelData>(sender, "PatchPlayerLevelFailed");
}
void LoginSequence::OnPatchMedalList(engine::Ref* sender) { onPatch<MedalData>(sender, "PatchMedalFailed"); }
void LoginSequence::OnPatchTraitsList(engine::Ref* sender) { onPatch<TraitsData>(sender, "PatchTraitsFailed"); }
void LoginSequence::OnPatchAdvisorsList(engine::Ref* sender) { onPatch<AdvisorsData>(sender, "PatchAdvisorsFailed"); }

// ---- the account stage

void LoginSequence::onAccountReply(engine::Ref* sender, bool success, const std::function<bool()>& parse,
                                   const char* errorTable, const char* errorKey) {
    SentOperation* answer = answerOf(sender);
    // The caller decides which codes are a success, since one request also accepts -1. The parser
    // runs only then, and its false answer turns the reply into a failure, so a reply counts only
    // when its data has been taken over.
    if (success && parse()) {
        ++repliesDone_;
        // Replies may come in any order; whichever brings the count to the expected number ends
        // the sequence. After a failed request the count stays short and the first screen is not
        // opened.
        if (repliesDone_ == expectedReplies_) endLoginSequence();
        return;
    }
    // A success whose reply the parser refused has changed nothing: the
    // profile still holds the previous login's account.
    if (success)
        log(engine::platform::LogLevel::Error, "account request " + std::to_string(answer->operationCode) +
                                                   " answered with a reply that cannot be used: taken as a failure");
    // The flag is still clear when this stage begins, because a patch failure would have kept the
    // stage from starting. The first account failure therefore gets its box.
    if (!claimError()) return;
    const ReplyCase failed{ReplyCase::kOtherCodes, {errorTable, errorKey}, giveBack()};
    // Here the return code stands for success, so it cannot choose an error text. The box is shown
    // directly instead of going through the code lookup used below.
    if (success) {
        replies_.showBox(failed);
        return;
    }
    // Only unusual codes are logged; the standard ones go on to replies_ without a line.
    if (!ReplyOutcomes::isStandard(answer->returnCode))
        log(engine::platform::LogLevel::Warn, "account request " + std::to_string(answer->operationCode) +
                                                  " answered " + std::to_string(answer->returnCode));
    replies_.show(answer->returnCode, {failed});
}

// The lambda holds the bare answer pointer. That is enough because onAccountReply runs it before
// returning and does not keep it.
void LoginSequence::OnRetrieveStat(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(answer); }, "Login",
        "RetrieveCommanderFailed");
}

void LoginSequence::OnGetContracts(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromRetrieveContracts(answer); }, "Login",
        "RetrieveCommanderFailed");
}

void LoginSequence::OnGetAllIAPPurchased(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    // -1 is an account without purchases: the parser empties the list.
    onAccountReply(
        sender, answer->returnCode == 1 || answer->returnCode == -1,
        [answer] {
            // The parser has to stand first: with the -1 test in front, || would skip it and the
            // purchases of an earlier account would stay in the list. For -1 its result is
            // ignored; for 1 it decides whether the reply counts.
            return PlayerStatLayer::sharedLayer()->storeDataFromRetrievePurchasedProducts(answer) ||
                   answer->returnCode == -1;
        },
        "Login", "RetrieveCommanderFailed");
}

void LoginSequence::OnBannerRetrieve(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromRetrieveBanner(answer); }, "Login",
        "BannerRetrieveError");
}

void LoginSequence::OnBannerRetrieveItems(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromRetrieveBannerItems(answer); }, "Login",
        "BannerRetrieveItemError");
}

// Its error text comes from the "Multiplayer" table, while the other account requests sent after
// patching use "Login".
void LoginSequence::OnMatchMakingGameList(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromMatchMakingGameListRefresh(answer); },
        "Multiplayer", "ErrorRetrievingMatchList");
}

void LoginSequence::OnIAPGetPurchasableItems(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromGetAllPurchasableItems(answer); }, "Login",
        "GetPurchasableItemsError");
}

void LoginSequence::OnRecruitBrigadeShop(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromRecruitBrigade(answer); }, "RecruitBrigade",
        "ErrorRetrievingBrigadeRecruitShop");
}

void LoginSequence::OnTraitListGet(engine::Ref* sender) {
    SentOperation* answer = answerOf(sender);
    onAccountReply(
        sender, answer->returnCode == 1,
        [answer] { return PlayerStatLayer::sharedLayer()->storeDataFromGetTraitsList(answer); }, "Login",
        "GetPlayerTraitsError");
}

// Makes the same completion test as onAccountReply, but without counting a reply first.
void LoginSequence::checkIfRetrieveCommanderFinished() {
    if (repliesDone_ == expectedReplies_) endLoginSequence();
}

// ---- the first screen

void LoginSequence::replaceRunningScene(engine::Scene* scene) {
    // Screen builders report failure as null, and every path of endLoginSequence that builds a
    // screen passes its result here unchecked. Taking the busy layer away makes the login screen
    // usable again; without that the player would be stuck behind it.
    if (!scene) {
        log(engine::platform::LogLevel::Error, "the first screen could not be made; the login screen stays");
        removeBusyLayerFromRunningScene(nullptr);
        return;
    }
    engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(kFadeSeconds, scene));
}

void LoginSequence::endLoginSequence() {
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    // Any renown other than 0 overrides the stored tutorial state: renown 120 with tutorial state
    // 500 gives state 0, so the campaign map is not chosen by the 500 case.
    const int state = sidebar->getRenown() ? 0 : sidebar->tutorialState;
    // May be null. Each use below tests it and yields a null scene, which replaceRunningScene
    // handles.
    ScreenFactory* first = ScreenFactory::current();
    log(engine::platform::LogLevel::Info, "tutorial state " + std::to_string(state) + " chooses the first screen");

    // Wraps a ready-made layer in the main menu and then marks the matching sidebar button. A null
    // layer or factory gives null before anything is built, and the button is left alone when no
    // scene was made.
    auto mainMenuWith = [&](engine::Node* layer, int button) -> engine::Scene* {
        if (!layer || !first) return nullptr;
        engine::Scene* scene = first->mainMenuScene(layer);
        // The sidebar is the new scene's child by now.
        if (scene) sidebar->setSelectedButton(button);
        return scene;
    };
    auto campaignMap = [&](int pin) { return first ? first->campaignMap(pin) : nullptr; };
    auto lobby = [&] { return first ? first->multiplayerLobby(-1) : nullptr; };
    switch (state) {
        case kStateCommanderName: replaceRunningScene(first ? first->commanderNameScene() : nullptr); return;
        case kStateBattleTutorialOne:
            // Both battle tutorials drop a pending scene target, such as a match id from the
            // launch options, before they ask for their match. No scene is set here: the busy
            // layer stays until the server's answer reaches onTutorialMatch.
            sidebar->setSceneTarget(SceneTargetNone, 0);
            ServerLib::getInstance()->callTutorialGetBattleTutorialPartOneMatch(
                this, engine::callfuncO_selector(&LoginSequence::OnGetBattleTutorialPartOneMatch));
            return;
        case kStateBattleTutorialTwo:
            sidebar->setSceneTarget(SceneTargetNone, 0);
            ServerLib::getInstance()->callTutorialGetBattleTutorialPartTwoMatch(
                this, engine::callfuncO_selector(&LoginSequence::OnGetBattleTutorialPartTwoMatch));
            return;
        case kStateCampaignTutorial:
            // Opens the map at the tutorial's own pin, where the next three states pass -1.
            replaceRunningScene(mainMenuWith(campaignMap(kCampaignTutorialPin), PlayerStatLayer::PSLButtonCampaign));
            return;
        case 500:
        case 600:
        case 700: replaceRunningScene(mainMenuWith(campaignMap(-1), PlayerStatLayer::PSLButtonCampaign)); return;
        // Every state without a case of its own ends here, so an unknown number from the server
        // still leads to a usable screen, the multiplayer lobby.
        default: replaceRunningScene(mainMenuWith(lobby(), PlayerStatLayer::PSLButtonMultiplayer)); return;
    }
}

// Shared by the battle tutorial parts, which differ only in their error texts. Success opens the
// battle scene; any other code goes to replies_ with giveBack, so that OK returns to the login
// screen.
void LoginSequence::onTutorialMatch(engine::Ref* sender, const char* wrongStateKey, const char* errorKey) {
    SentOperation* answer = answerOf(sender);
    switch (answer->returnCode) {
        case 1: {
            // Both values have defaults, because a successful answer may come without parameters:
            // the scene is then asked for with match id 0 and the map not skipped.
            int matchId = 0;
            bool skipMap = false;
            if (answer->parameters) {
                CatalogReply::asInt(CatalogReply::byteKeyed(*answer->parameters, 'f'), matchId);
                const RT::Object* flag = CatalogReply::byteKeyed(*answer->parameters, 'g');
                // Type and dimensions are checked before the elements are read as bool: a number
                // or an array under 'g' is ignored and leaves skipMap false.
                if (flag && flag->getType() == RT::TypeCode::BOOLEAN && flag->getDimensions() == 0) {
                    const bool* value = flag->elements<bool>();
                    skipMap = value && *value;
                }
            }
            ScreenFactory* first = ScreenFactory::current();
            // The flag is passed inverted: 'g' true gives false as the second argument, and a
            // missing or unusable 'g' gives true.
            replaceRunningScene(first ? first->battleTutorialScene(matchId, !skipMap) : nullptr);
            return;
        }
        default:
            // Code -2 has a text of its own, that of the wrong tutorial state; the second entry
            // covers the remaining failures.
            replies_.show(answer->returnCode, {{-2, {"BattleTutorial", wrongStateKey}, giveBack()},
                                               {ReplyCase::kOtherCodes, {"BattleTutorial", errorKey}, giveBack()}});
            return;
    }
}

// Answers the request that endLoginSequence sends for kStateBattleTutorialOne; the part-two
// handler does the same for kStateBattleTutorialTwo.
void LoginSequence::OnGetBattleTutorialPartOneMatch(engine::Ref* sender) {
    onTutorialMatch(sender, "ErrorGetBattleTutorialP1WrongState", "ErrorGetBattleTutorialP1");
}

void LoginSequence::OnGetBattleTutorialPartTwoMatch(engine::Ref* sender) {
    onTutorialMatch(sender, "ErrorGetBattleTutorialP2WrongState", "ErrorGetBattleTutorialP2");
}

void LoginSequence::OnGetBattleTutorialPartThreeMatch(engine::Ref* sender) {
    onTutorialMatch(sender, "ErrorGetBattleTutorialP3WrongState", "ErrorGetBattleTutorialP3");
}
