#pragma once

#include <vector>

#include "engine/Layer.h"
#include "profile/Brigade.h"
#include "profile/BrigadeType.h"
#include "profile/Division.h"

// The screen the main menu is to open next, as the launch options name it.
enum SceneTarget {
    SceneTargetNone = 0,
    SceneTargetMultiplayerLobby = 1,   // data: a request id
    SceneTargetMultiplayerMatch = 2,   // data: a match id
};

// The player's profile and the main-menu sidebar: one object for the whole
// run, made at start-up.
class PlayerStatLayer : public engine::Layer {
public:
    static PlayerStatLayer* sharedLayer();
    // Drops the singleton (tests).
    static void purgeSharedLayer();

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

    // Asks for the match list silently when the player is logged in and a
    // match-list server time is known.
    void updateMatchMakingGameListRefreshSilent();

private:
    PlayerStatLayer() = default;

    SceneTarget sceneTarget_ = SceneTargetNone;
    int sceneTargetData_ = 0;
    int statUpdateTime_ = 0;
};
