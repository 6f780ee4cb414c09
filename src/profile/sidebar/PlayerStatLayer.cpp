#include "profile/sidebar/PlayerStatLayer.h"

#include "app/FacebookWrapper.h"
#include "app/JavaWrapperJNI.h"
#include "engine/NotificationCenter.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/CatalogFiles.h"

namespace {

PlayerStatLayer* g_shared = nullptr;

// The reply a callback was handed; null when the object is not one.
const SentOperation* asReply(engine::Ref* object) { return dynamic_cast<const SentOperation*>(object); }

int returnCodeOf(const SentOperation* reply) { return reply ? reply->returnCode : 0; }
const RT::Hashtable* parametersOf(const SentOperation* reply) { return reply ? reply->parameters : nullptr; }

}  // namespace

PlayerStatLayer* PlayerStatLayer::sharedLayer() {
    if (!g_shared) {
        // Kept for the whole run: the reference of `new` is never given back.
        g_shared = new PlayerStatLayer();
        g_shared->init();
        // The catalogs' cache files live in the Java side's cache folder;
        // start-up makes this layer before any login reads them.
        CatalogFiles::setCacheFolderProvider(&JavaWrapperJNI::getAndroidCachesFolderPathJni);
    }
    return g_shared;
}

void PlayerStatLayer::purgeSharedLayer() {
    engine::releaseAndNull(g_shared);
    PlayerProfile::resetSharedProfile();
}

bool PlayerStatLayer::init() {
    if (!engine::Layer::init()) return false;
    profile().loadCompanyStandard();
    profile().companyBanner.values.fill(1);
    return true;
}

int PlayerStatLayer::getApplicationBadgeCountToDisplay() const {
    return ServerLib::getInstance()->isZKNLoggedIn() ? profile().countMatchesAwaitingPlayer() : 0;
}

int PlayerStatLayer::getMultiplayerBadgeCountToDisplay() const { return getApplicationBadgeCountToDisplay(); }

void PlayerStatLayer::storeDataFromRetrieveStat(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    if (!profile().storeDataFromRetrieveStat(returnCodeOf(reply), parametersOf(reply))) return;
    // A Facebook session of another person must not stay beside this account.
    if (profile().linkedFacebookId != FacebookWrapper::FBID() && FacebookWrapper::IsFBLoggedIn())
        FacebookWrapper::LogoutFacebook();
    checkTutorialDisableInput();
}

void PlayerStatLayer::storeDataFromMatchMakingGameListRefresh(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    if (!profile().storeDataFromMatchMakingGameListRefresh(returnCodeOf(reply), parametersOf(reply))) return;
    engine::NotificationCenter::getInstance()->postNotification("MatchmakingGameListUpdated");
    // Finished matches change the currencies, brigades and divisions.
    if (profile().statRequestsInFlight <= 0)
        ServerLib::getInstance()->callRetrieveStat(
            this, engine::callfuncO_selector(&PlayerStatLayer::storeDataFromRetrieveStat));
}

void PlayerStatLayer::storeDataFromRetrieveContracts(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    if (!profile().storeDataFromRetrieveContracts(returnCodeOf(reply), parametersOf(reply))) return;
    engine::NotificationCenter::getInstance()->postNotification("ContractsUpdated");
}

void PlayerStatLayer::storeDataFromRetrievePurchasedProducts(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    profile().storeDataFromRetrievePurchasedProducts(returnCodeOf(reply), parametersOf(reply));
}

void PlayerStatLayer::storeDataFromRetrieveBanner(engine::Ref* sentOperation) {
    profile().storeDataFromRetrieveBanner(parametersOf(asReply(sentOperation)));
}

void PlayerStatLayer::storeDataFromRetrieveBannerItems(engine::Ref* sentOperation) {
    profile().storeDataFromRetrieveBannerItems(parametersOf(asReply(sentOperation)));
}

void PlayerStatLayer::storeDataFromGetAllPurchasableItems(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    profile().storeDataFromGetAllPurchasableItems(returnCodeOf(reply), parametersOf(reply));
}

void PlayerStatLayer::storeDataFromRecruitBrigade(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    profile().storeDataFromRecruitBrigade(returnCodeOf(reply), parametersOf(reply));
}

void PlayerStatLayer::storeDataFromGetTraitsList(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    profile().storeDataFromGetTraitsList(returnCodeOf(reply), parametersOf(reply));
}

void PlayerStatLayer::updateMatchMakingGameListRefreshSilent() {
    ServerLib* server = ServerLib::getInstance();
    const int serverTime = profile().getMatchSummariesServerTime();
    if (!server->isZKNLoggedIn() || serverTime <= 0 || profile().matchListRequestsInFlight > 0) return;
    server->callMatchMakingGameListRefresh(
        serverTime, this, engine::callfuncO_selector(&PlayerStatLayer::OnMatchMakingGameListRefreshSilent));
}

void PlayerStatLayer::OnMatchMakingGameListRefreshSilent(engine::Ref* sentOperation) {
    if (returnCodeOf(asReply(sentOperation)) == 1) storeDataFromMatchMakingGameListRefresh(sentOperation);
}
