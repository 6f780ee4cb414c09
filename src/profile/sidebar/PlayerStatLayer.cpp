#include "profile/sidebar/PlayerStatLayer.h"

#include "app/JavaWrapperJNI.h"
#include "profile/CatalogFiles.h"

namespace {
PlayerStatLayer* g_shared = nullptr;
}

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
    return true;
}

// Nothing to ask yet: there is no login, so no match-list server time.
void PlayerStatLayer::updateMatchMakingGameListRefreshSilent() {}
