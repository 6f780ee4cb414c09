/*
 * Clears process-wide state in a fixed order: the application and its services, then static tables
 * and installed handlers, then the engine's singletons, and the autorelease pool at the end. State
 * that is global and not owned by the run needs its own line here, or it carries over from one
 * test to the next.
 */
#include "app/startup/ProcessReset.h"

#include "app/AppServices.h"
#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/SpriteSheetManager.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/ApplicationBase.h"
#include "app/startup/GameApplication.h"
#include "battle/model/Unit.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "frontend/StorePurchaseVerifier.h"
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
#include "ui/ClippingLayer.h"
#include "ui/KVGlobals.h"

namespace {

// The fold over the comma operator clears the catalogs from left to right: clearCatalogs<A, B>()
// clears A, then B.
template <class... Catalogs>
void clearCatalogs() {
    (GameDataCatalog<Catalogs>::clear(), ...);
}

}  // namespace

void resetProcessStateForTests() {
    // The run first: what it holds may still point into the tables below.
    delete ApplicationBase::sharedApplication();
    AppServices::endUnowned();
    GameApplication::resolutionMultiplier = 1.0f;
    // The clipping layer has its own copy of the multiplier, so both go back to 1 together.
    ClippingLayer::setResolutionMultiplier(1.0f);

    // What lives outside the run.
    StorePurchaseVerifier::reset();
    KVGlobals::setCacheBannerFlag(false);
    clearCatalogs<AbilityData, AdvisorsData, AttachmentData, BrigadeData, BrigadeRank, DivisionUnlockData, IAPProduct,
                  MedalData, PlayerLevelData, TraitsData, UnitData>();
    // StartupHooks::install() points this at StoreWrapper_JNI::reset; left in place, a later test
    // that replaces the catalog would still reach the billing bridge.
    GameDataCatalog<IAPProduct>::setReplacedHandler(nullptr);
    SidePlist::forgetAll();
    Unit::setUnitSounds(nullptr);
    CatalogFiles::setCacheFolderProvider(nullptr);

    StoreWrapper_JNI::reset();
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
    // Last, so that it also releases whatever the steps above put into the pool.
    engine::AutoreleasePool::current().drain();
}
