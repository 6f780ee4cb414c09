#include "profile/PlayerStatLayer.h"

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

void PlayerStatLayer::purgeSharedLayer() { engine::releaseAndNull(g_shared); }

void PlayerStatLayer::setSceneTarget(SceneTarget target, int data) {
    sceneTarget_ = target;
    sceneTargetData_ = data;
}

namespace {

template <class T, class Pred>
T* firstWhere(std::vector<T>& list, Pred pred) {
    for (T& item : list)
        if (pred(item)) return &item;
    return nullptr;
}

}  // namespace

Brigade* PlayerStatLayer::getBrigadeWithID(int progressId) {
    return firstWhere(brigades, [progressId](const Brigade& b) { return b.progressId == progressId; });
}

BrigadeType* PlayerStatLayer::getBrigadeTypeWithID(int brigadeTypeId) {
    return firstWhere(brigadeTypes, [brigadeTypeId](const BrigadeType& t) { return t.brigadeTypeId == brigadeTypeId; });
}

Division* PlayerStatLayer::getDivisionWithID(int divisionId) {
    return firstWhere(divisions, [divisionId](const Division& d) { return d.id == divisionId; });
}

// Nothing to ask yet: there is no login, so no match-list server time.
void PlayerStatLayer::updateMatchMakingGameListRefreshSilent() {}
