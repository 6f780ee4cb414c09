#pragma once

#include "engine/Layer.h"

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

    // Asks for the match list silently when the player is logged in and a
    // match-list server time is known.
    void updateMatchMakingGameListRefreshSilent();

private:
    PlayerStatLayer() = default;

    SceneTarget sceneTarget_ = SceneTargetNone;
    int sceneTargetData_ = 0;
};
