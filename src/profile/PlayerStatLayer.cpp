#include "profile/PlayerStatLayer.h"

namespace {
PlayerStatLayer* g_shared = nullptr;
}

PlayerStatLayer* PlayerStatLayer::sharedLayer() {
    if (!g_shared) {
        // Kept for the whole run: the reference of `new` is never given back.
        g_shared = new PlayerStatLayer();
        g_shared->init();
    }
    return g_shared;
}

void PlayerStatLayer::purgeSharedLayer() { engine::releaseAndNull(g_shared); }

void PlayerStatLayer::setSceneTarget(SceneTarget target, int data) {
    sceneTarget_ = target;
    sceneTargetData_ = data;
}

// Nothing to ask yet: there is no login, so no match-list server time.
void PlayerStatLayer::updateMatchMakingGameListRefreshSilent() {}
