#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "profile/BannerData.h"
#include "profile/Brigade.h"
#include "profile/BrigadeType.h"
#include "profile/Contract.h"
#include "profile/Division.h"
#include "profile/MatchSummary.h"

namespace RT {
class Hashtable;
}

// The screen the main menu is to open next, as the launch options name it.
enum SceneTarget {
    SceneTargetNone = 0,
    SceneTargetMultiplayerLobby = 1,  // data: a request id
    SceneTargetMultiplayerMatch = 2,  // data: a match id
};

// The client's copy of the logged-in player's account, and the lookups the
// records and screens make in it. Plain data: the sidebar layer shows it and
// forwards to it, and the records read it here, so it needs no engine.
class PlayerProfile {
public:
    // The run's profile, made at first use; its address never changes.
    static PlayerProfile& sharedProfile();
    // Puts the run's profile back to its values before the first reply
    // (tests), keeping its address.
    static void resetSharedProfile();

    // Nations index the favours: 0 to 4.
    static constexpr int kNationCount = 5;
    // Banner item types 1 to 8 index the unlock lists.
    static constexpr int kBannerItemTypes = 8;
    // Entries of each kind the match list keeps: finished, and declined or
    // retracted.
    static constexpr std::size_t kKeptMatchesPerKind = 10;

    void setSceneTarget(SceneTarget target, int data);
    SceneTarget getSceneTarget() const { return sceneTarget_; }
    int getSceneTargetData() const { return sceneTargetData_; }

    const std::string& getCommanderName() const { return commanderName_; }
    void setCommanderName(const std::string& name) { commanderName_ = name; }
    int getPlayerID() const { return playerId_; }
    void setPlayerID(int id) { playerId_ = id; }
    int getNation() const { return nation_; }  // a NationID
    void setNation(int nation) { nation_ = nation; }
    int getSilver() const { return silver_; }
    void setSilver(int silver) { silver_ = silver; }
    // Lodestones, the premium currency.
    int getCrests() const { return crests_; }
    void setCrests(int crests) { crests_ = crests; }
    // 0 for a nation outside 0 to 4, which is never stored.
    int getFavourForNation(int nation) const;
    void setFavourForNation(int favour, int nation);
    int getPlayerLevel() const { return playerLevel_; }
    void setPlayerLevel(int level) { playerLevel_ = level; }
    int getPlayerXP() const { return playerXP_; }
    void setPlayerXP(int xp) { playerXP_ = xp; }

    // The account lists the stat reply fills; screens read them directly.
    std::vector<Brigade> brigades;
    std::vector<BrigadeType> brigadeTypes;
    std::vector<Division> divisions;  // ordered by id

    // The first entry with that id, or null; valid until the list is next
    // replaced.
    Brigade* getBrigadeWithID(int progressId);
    BrigadeType* getBrigadeTypeWithID(int brigadeTypeId);
    Division* getDivisionWithID(int divisionId);
    Contract* getContractWithID(int contractId);

    // The contracts reply: the contracts in the server's order and its three
    // counters.
    std::vector<Contract> contracts;
    int completedSkirmishes = 0;
    int secondsToSkirmishReset = 0;       // as of getContractsUpdateTime
    int secondsToMinorContractReset = 0;  // as of getContractsUpdateTime
    int getContractsUpdateTime() const { return contractsUpdateTime_; }

    // The multiplayer match list, newest first, and what the list reply
    // says besides.
    std::vector<MatchSummary> matchSummaries;
    int randomChallengesInProgress = 0;  // the lobby refuses a new random challenge while above 0
    // Sent back with the next list request; 0 asks for the whole list.
    int getMatchSummariesServerTime() const { return matchSummariesServerTime_; }
    // Empties the list and forgets its server time.
    void clearMatchSummaries();
    // Change the last entry with that match id; nothing when none has it.
    void updateMatchWithNewStatus(int matchId, MatchStatus status);
    void updateMatchWithNewUnreadMessageCount(int matchId, int count);
    // Entries waiting for the player: requests to answer and turns to play.
    int countMatchesAwaitingPlayer() const;

    // Product ids the player owns, in the server's order, then the ones
    // bought since.
    std::vector<std::string> purchasedProductIds;
    // Set while a purchased id contains "premium".
    bool hasPremiumPurchase = false;
    bool getProductPurchased(const char* productId) const;
    void addProductPurchasedID(const std::string& productId);
    // The banner item ids each purchasable product unlocks.
    std::map<std::string, std::set<int>> purchasableItems;

    // The company banner's eight values; the sidebar's init sets each to 1.
    BannerData companyBanner;
    // Unlocked banner item ids, per item type 1 to 8 (index 0 is type 1).
    std::array<std::vector<int>, kBannerItemTypes> bannerItemUnlocks;
    // False for types outside 1 to 8.
    bool getBannerItemUnlock(int itemType, int itemId) const;
    // Types outside 1 to 8 are dropped.
    void addBannerItemUnlock(int itemType, int itemId);

    // The hire shop and the commander's traits.
    std::vector<BrigadeRecruitable> recruitableBrigades;
    std::vector<int> hiredAdvisorIds;
    std::vector<int> hiredAdvisorSeconds;  // parallel to hiredAdvisorIds
    std::vector<int> traitIds;             // ascending

    // The Facebook id the account is linked to (stat key 23).
    std::string linkedFacebookId;
    // Requests of each kind sent and not yet answered, kept by the sidebar
    // from the connection layer's notifications.
    int statRequestsInFlight = 0;
    int matchListRequestsInFlight = 0;

    // Wall-clock seconds of the last stat reply; brigade cooldowns count down
    // from it.
    int getStatUpdateTime() const { return statUpdateTime_; }
    void setStatUpdateTime(int seconds) { statUpdateTime_ = seconds; }
    // Wall-clock seconds of the last match-list reply; the entries' ages and
    // countdowns are as of then.
    int getMatchSummariesUpdateTime() const { return matchSummariesUpdateTime_; }
    void setMatchSummariesUpdateTime(int seconds) { matchSummariesUpdateTime_ = seconds; }
    int getRecruitListUpdateTime() const { return recruitListUpdateTime_; }

    // Silver given for one lodestone (stat key 19), and the reverse rate
    // (stat key 24).
    int getLodestoneToSilverValue() const { return lodestoneToSilverValue_; }
    void setLodestoneToSilverValue(int silver) { lodestoneToSilverValue_ = silver; }
    int getSilverToLodestoneValue() const { return silverToLodestoneValue_; }
    void setSilverToLodestoneValue(int value) { silverToLodestoneValue_ = value; }

    // Selects the first screen after login and drives the tutorials: 100 to
    // 700, 0 when done, 1000 before the first stat reply.
    int tutorialState = 1000;
    // Whether the player has completed the campaign (stat key 11); any
    // non-zero value sets it.
    bool getRenown() const { return campaignCompleted_; }
    void setHasCompletedCampaign(int completed) { campaignCompleted_ = completed != 0; }

    // The banner's lists, which banner values index from 1, in file order:
    // sigil images and colours from the company-standard file, and patterns,
    // which nothing fills.
    static constexpr const char* kCompanyStandardFile = "CompanyStandard.plist";
    std::vector<std::string> sigilTypes;
    std::vector<engine::Color3B> bannerColours;
    std::vector<std::string> bannerPatterns;
    // Replaces the sigil and colour lists with the file's "SigilTypes" and
    // "BannerColours"; a missing file or key leaves that list empty (logged).
    void loadCompanyStandard(const std::string& file = kCompanyStandardFile);

    // The reply parsers. Each takes the answer's return code and parameter
    // table (null when the request timed out) and answers whether it stored
    // the reply. A reply they cannot use, whatever its return code, leaves
    // the profile as it was (logged); rows that are not tables are skipped.
    // The times they stamp are the wall clock's.
    bool storeDataFromRetrieveStat(int returnCode, const RT::Hashtable* parameters);
    // Merges the reply into the list held (by request id), brings the ages
    // and countdowns held forward, sorts and trims the list.
    bool storeDataFromMatchMakingGameListRefresh(int returnCode, const RT::Hashtable* parameters);
    bool storeDataFromRetrieveContracts(int returnCode, const RT::Hashtable* parameters);
    // Replaced on 1, emptied on -1, kept on any other code.
    bool storeDataFromRetrievePurchasedProducts(int returnCode, const RT::Hashtable* parameters);
    // These two do not look at the return code: their callers call them on
    // success only.
    bool storeDataFromRetrieveBanner(const RT::Hashtable* parameters);
    bool storeDataFromRetrieveBannerItems(const RT::Hashtable* parameters);
    bool storeDataFromGetAllPurchasableItems(int returnCode, const RT::Hashtable* parameters);
    bool storeDataFromRecruitBrigade(int returnCode, const RT::Hashtable* parameters);
    bool storeDataFromGetTraitsList(int returnCode, const RT::Hashtable* parameters);

private:
    SceneTarget sceneTarget_ = SceneTargetNone;
    int sceneTargetData_ = 0;
    int statUpdateTime_ = 0;
    int matchSummariesUpdateTime_ = 0;
    int matchSummariesServerTime_ = 0;
    int contractsUpdateTime_ = 0;
    int recruitListUpdateTime_ = 0;
    std::string commanderName_;
    int playerId_ = -1;
    int nation_ = 0;
    int silver_ = 0;
    int crests_ = 0;
    std::array<int, kNationCount> favour_{};
    int playerLevel_ = 0;
    int playerXP_ = 0;
    int lodestoneToSilverValue_ = 0;
    int silverToLodestoneValue_ = 0;
    bool campaignCompleted_ = false;
};
