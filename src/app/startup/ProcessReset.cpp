#include "app/startup/ProcessReset.h"

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/ShellHooks.h"
#include "app/SpriteSheetManager.h"
#include "app/StoreWrapper_Cpp.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/ApplicationBase.h"
#include "app/startup/GameApplication.h"
#include "battle/BattleScreens.h"
#include "battle/model/Unit.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "frontend/StorePurchaseVerifier.h"
#include "net/game/ServerLib.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/CatalogFiles.h"
#include "profile/DivisionUnlockData.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/SidePlist.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"
#include "profile/sidebar/LoginSequence.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "profile/sidebar/SidebarScreens.h"
#include "ui/ClippingLayer.h"
#include "ui/KVGlobals.h"
#include "ui/UiHooks.h"

namespace {

template <class... Catalogs>
void clearCatalogs() {
    (GameDataCatalog<Catalogs>::clear(), ...);
}

}  // namespace

void resetProcessStateForTests() {
    // Top down: what a layer holds may still point into the layers below.
    delete ApplicationBase::sharedApplication();
    GameApplication::resolutionMultiplier = 1.0f;
    ClippingLayer::setResolutionMultiplier(1.0f);

    ServerLib::purgeInstance();
    StorePurchaseVerifier::reset();
    KVGlobals::setCacheBannerFlag(false);
    KVGlobals::setBrigadeSummaryFactory(nullptr);
    PlayerStatLayer::purgeSharedLayer();
    SidebarScreens::reset();
    BattleScreens::reset();
    clearCatalogs<AbilityData, AdvisorsData, AttachmentData, BrigadeData, BrigadeRank, DivisionUnlockData,
                  IAPProduct, MedalData, PlayerLevelData, TraitsData, UnitData>();
    GameDataCatalog<IAPProduct>::setReplacedHandler(nullptr);
    SidePlist::forgetAll();
    Unit::setUnitSounds(nullptr);
    CatalogFiles::setCacheFolderProvider(nullptr);

    UiHooks::reset();
    LoginSequence::screens() = {};
    ShellHooks::reset();
    StoreWrapper_Cpp::purgeSharedInstance();
    StoreWrapper_JNI::reset();
    MusicManager::purgeSharedInstance();
    SettingsManager::purgeSharedInstance();
    JavaWrapperJNI::resetCachesFolderPath();
    Localization::purge();
    SpriteSheetManager::reset();
    SpriteSheetManager::setCaches(nullptr);

    engine::Director::resetForTests();
    engine::NotificationCenter::getInstance()->reset();
    engine::AudioEngine::sharedEngine()->reset();
    engine::AnimationCache::sharedAnimationCache()->removeAllAnimations();
    engine::SpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    engine::TextureCache::sharedTextureCache()->resetForTests();
    engine::AutoreleasePool::current().drain();
}
