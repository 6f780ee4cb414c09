#pragma once

#include <vector>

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

private:
    SceneTarget sceneTarget_ = SceneTargetNone;
    int sceneTargetData_ = 0;
    int statUpdateTime_ = 0;
};
