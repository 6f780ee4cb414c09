#pragma once

#include <string>
#include <vector>

#include "engine/Color.h"
#include "profile/BannerData.h"
#include "profile/Brigade.h"
#include "profile/BrigadeType.h"
#include "profile/Division.h"

// The screen the main menu is to open next, as the launch options name it.
enum SceneTarget {
    SceneTargetNone = 0,
    SceneTargetMultiplayerLobby = 1,   // data: a request id
    SceneTargetMultiplayerMatch = 2,   // data: a match id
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

    // The commander name (stat key 1).
    const std::string& getCommanderName() const { return commanderName_; }
    void setCommanderName(const std::string& name) { commanderName_ = name; }

    // The company banner's eight values, as the banner reply sets them; the
    // sidebar sets each to 1 when it is made.
    BannerData companyBanner;

    void setSceneTarget(SceneTarget target, int data);
    SceneTarget getSceneTarget() const { return sceneTarget_; }
    int getSceneTargetData() const { return sceneTargetData_; }

    // The account lists the stat reply fills; screens read them directly.
    std::vector<Brigade> brigades;
    std::vector<BrigadeType> brigadeTypes;
    std::vector<Division> divisions;  // ordered by id

    // The first entry with that id, or null; valid until the list is next
    // replaced.
    Brigade* getBrigadeWithID(int progressId);
    BrigadeType* getBrigadeTypeWithID(int brigadeTypeId);
    Division* getDivisionWithID(int divisionId);

    // Wall-clock seconds of the last stat reply; brigade cooldowns count down
    // from it.
    int getStatUpdateTime() const { return statUpdateTime_; }
    void setStatUpdateTime(int seconds) { statUpdateTime_ = seconds; }
    // Wall-clock seconds of the last match-list reply; the entries' ages and
    // countdowns are as of then.
    int getMatchSummariesUpdateTime() const { return matchSummariesUpdateTime_; }
    void setMatchSummariesUpdateTime(int seconds) { matchSummariesUpdateTime_ = seconds; }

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

private:
    std::string commanderName_;
    SceneTarget sceneTarget_ = SceneTargetNone;
    int sceneTargetData_ = 0;
    int statUpdateTime_ = 0;
    int matchSummariesUpdateTime_ = 0;
    int lodestoneToSilverValue_ = 0;
    int silverToLodestoneValue_ = 0;
    bool campaignCompleted_ = false;
};
