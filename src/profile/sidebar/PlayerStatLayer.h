#pragma once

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

    // The profile's account lists, which screens read directly.
    std::vector<Brigade>& brigades = PlayerProfile::sharedProfile().brigades;
    std::vector<BrigadeType>& brigadeTypes = PlayerProfile::sharedProfile().brigadeTypes;
    std::vector<Division>& divisions = PlayerProfile::sharedProfile().divisions;

    Brigade* getBrigadeWithID(int progressId) { return profile().getBrigadeWithID(progressId); }
    BrigadeType* getBrigadeTypeWithID(int brigadeTypeId) { return profile().getBrigadeTypeWithID(brigadeTypeId); }
    Division* getDivisionWithID(int divisionId) { return profile().getDivisionWithID(divisionId); }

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

    // Empties the match list and sets its server time to 0 (on the way back
    // to the login screen). The list arrives with the match-list replies;
    // until they are read there is nothing to empty.
    void clearMatchSummaries() {}
    // Moves every scrolling node up by the top edge of the first one; the
    // sidebar has no scrolling node yet.
    void resetScrollOffsets() {}

    // Asks for the match list silently when the player is logged in and a
    // match-list server time is known. The sidebar's: its answer comes back
    // to this layer.
    void updateMatchMakingGameListRefreshSilent();

private:
    PlayerStatLayer() = default;
};
