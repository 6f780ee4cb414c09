#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "profile/PlayerProfile.h"

// The main-menu sidebar: one layer for the whole run, made at start-up. It
// shows the run's PlayerProfile and answers for it under the profile's names,
// so screens reach the account through sharedLayer().
class PlayerStatLayer : public engine::Layer {
public:
    static PlayerStatLayer* sharedLayer();
    // Drops the singleton and resets the profile (tests).
    static void purgeSharedLayer();

    // The run's profile; purgeSharedLayer resets it with the layer.
    PlayerProfile& profile() const { return PlayerProfile::sharedProfile(); }

    void setSceneTarget(SceneTarget target, int data) { profile().setSceneTarget(target, data); }
    SceneTarget getSceneTarget() const { return profile().getSceneTarget(); }
    int getSceneTargetData() const { return profile().getSceneTargetData(); }

    const std::string& getCommanderName() const { return profile().getCommanderName(); }
    void setCommanderName(const std::string& name) { profile().setCommanderName(name); }
    int getPlayerID() const { return profile().getPlayerID(); }
    void setPlayerID(int id) { profile().setPlayerID(id); }
    int getNation() const { return profile().getNation(); }
    void setNation(int nation) { profile().setNation(nation); }
    int getSilver() const { return profile().getSilver(); }
    void setSilver(int silver) { profile().setSilver(silver); }
    int getCrests() const { return profile().getCrests(); }
    void setCrests(int crests) { profile().setCrests(crests); }
    int getFavourForNation(int nation) const { return profile().getFavourForNation(nation); }
    void setFavourForNation(int favour, int nation) { profile().setFavourForNation(favour, nation); }
    int getPlayerLevel() const { return profile().getPlayerLevel(); }
    void setPlayerLevel(int level) { profile().setPlayerLevel(level); }
    int getPlayerXP() const { return profile().getPlayerXP(); }
    void setPlayerXP(int xp) { profile().setPlayerXP(xp); }

    // The profile's account lists and values, which screens read directly.
    std::vector<Brigade>& brigades = PlayerProfile::sharedProfile().brigades;
    std::vector<BrigadeType>& brigadeTypes = PlayerProfile::sharedProfile().brigadeTypes;
    std::vector<Division>& divisions = PlayerProfile::sharedProfile().divisions;
    std::vector<Contract>& contracts = PlayerProfile::sharedProfile().contracts;
    int& completedSkirmishes = PlayerProfile::sharedProfile().completedSkirmishes;
    int& secondsToSkirmishReset = PlayerProfile::sharedProfile().secondsToSkirmishReset;
    int& secondsToMinorContractReset = PlayerProfile::sharedProfile().secondsToMinorContractReset;
    std::vector<MatchSummary>& matchSummaries = PlayerProfile::sharedProfile().matchSummaries;
    int& randomChallengesInProgress = PlayerProfile::sharedProfile().randomChallengesInProgress;
    std::vector<std::string>& purchasedProductIds = PlayerProfile::sharedProfile().purchasedProductIds;
    bool& hasPremiumPurchase = PlayerProfile::sharedProfile().hasPremiumPurchase;
    std::map<std::string, std::set<int>>& purchasableItems = PlayerProfile::sharedProfile().purchasableItems;
    BannerData& companyBanner = PlayerProfile::sharedProfile().companyBanner;
    std::vector<BrigadeRecruitable>& recruitableBrigades = PlayerProfile::sharedProfile().recruitableBrigades;
    std::vector<int>& traitIds = PlayerProfile::sharedProfile().traitIds;
    std::string& linkedFacebookId = PlayerProfile::sharedProfile().linkedFacebookId;
    int& statRequestsInFlight = PlayerProfile::sharedProfile().statRequestsInFlight;
    int& matchListRequestsInFlight = PlayerProfile::sharedProfile().matchListRequestsInFlight;

    Brigade* getBrigadeWithID(int progressId) { return profile().getBrigadeWithID(progressId); }
    BrigadeType* getBrigadeTypeWithID(int brigadeTypeId) { return profile().getBrigadeTypeWithID(brigadeTypeId); }
    Division* getDivisionWithID(int divisionId) { return profile().getDivisionWithID(divisionId); }
    Contract* getContractWithID(int contractId) { return profile().getContractWithID(contractId); }
    int getContractsUpdateTime() const { return profile().getContractsUpdateTime(); }
    int getMatchSummariesServerTime() const { return profile().getMatchSummariesServerTime(); }

    bool getBannerItemUnlock(int itemType, int itemId) const { return profile().getBannerItemUnlock(itemType, itemId); }
    void addBannerItemUnlock(int itemType, int itemId) { profile().addBannerItemUnlock(itemType, itemId); }
    bool getProductPurchased(const char* productId) const { return profile().getProductPurchased(productId); }
    void addProductPurchasedID(const std::string& productId) { profile().addProductPurchasedID(productId); }

    // Requests to answer and turns to play; 0 while logged out.
    int getApplicationBadgeCountToDisplay() const;
    int getMultiplayerBadgeCountToDisplay() const;
    // Achievements have no service on this platform.
    void updateGameCenterAchievements() {}
    void updateGameCenterFavourAchievements() {}

    void updateMatchWithNewStatus(int matchId, MatchStatus status) {
        profile().updateMatchWithNewStatus(matchId, status);
    }
    void updateMatchWithNewUnreadMessageCount(int matchId, int count) {
        profile().updateMatchWithNewUnreadMessageCount(matchId, count);
    }

    // Reply callbacks: each takes the SentOperation of its request and
    // stores its answer in the profile.
    //
    // On success also logs out of a Facebook session that is not the
    // account's linked one, and locks or frees the sidebar for the tutorial
    // state.
    void storeDataFromRetrieveStat(engine::Ref* sentOperation);
    // On success posts "MatchmakingGameListUpdated" and asks for the player
    // stats unless a stat request is in flight.
    void storeDataFromMatchMakingGameListRefresh(engine::Ref* sentOperation);
    // On success posts "ContractsUpdated".
    void storeDataFromRetrieveContracts(engine::Ref* sentOperation);
    void storeDataFromRetrievePurchasedProducts(engine::Ref* sentOperation);
    // Callers call these two on success only.
    void storeDataFromRetrieveBanner(engine::Ref* sentOperation);
    void storeDataFromRetrieveBannerItems(engine::Ref* sentOperation);
    void storeDataFromGetAllPurchasableItems(engine::Ref* sentOperation);
    void storeDataFromRecruitBrigade(engine::Ref* sentOperation);
    void storeDataFromGetTraitsList(engine::Ref* sentOperation);

    // Blocks or frees the sidebar's input for the tutorial state; the
    // sidebar has no input yet.
    void checkTutorialDisableInput() {}

    int getStatUpdateTime() const { return profile().getStatUpdateTime(); }
    void setStatUpdateTime(int seconds) { profile().setStatUpdateTime(seconds); }
    int getMatchSummariesUpdateTime() const { return profile().getMatchSummariesUpdateTime(); }
    int getLodestoneToSilverValue() const { return profile().getLodestoneToSilverValue(); }
    int getSilverToLodestoneValue() const { return profile().getSilverToLodestoneValue(); }

    int& tutorialState = PlayerProfile::sharedProfile().tutorialState;
    bool getRenown() const { return profile().getRenown(); }
    void setHasCompletedCampaign(int completed) { profile().setHasCompletedCampaign(completed); }

    // Reads the banner's sigil and colour lists into the profile.
    bool init() override;

    // Empties the match list and sets its server time to 0 (before the whole
    // list is asked for, and on the way back to the login screen).
    void clearMatchSummaries() { profile().clearMatchSummaries(); }
    // Moves every scrolling node up by the top edge of the first one; the
    // sidebar has no scrolling node yet.
    void resetScrollOffsets() {}

    // Asks for the changes to the match list when the player is logged in,
    // a list is held (its server time above 0) and no list request is in
    // flight; the answer comes back to OnMatchMakingGameListRefreshSilent.
    void updateMatchMakingGameListRefreshSilent();
    // Stores a successful answer; a failure shows nothing.
    void OnMatchMakingGameListRefreshSilent(engine::Ref* sentOperation);

private:
    PlayerStatLayer() = default;
};
