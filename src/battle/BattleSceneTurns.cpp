// The Turns category: the round, the phases and the turn cycle. A command
// phase is started by startTurn and is ready after startTurnPart4; a battle
// phase is started by endTurn and replays the round from endTurnPart2 on.
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "battle/BattleSceneOutlineOverlay.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Unit.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/TextureCache.h"
#include "net/game/ServerLib.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kCommandMusic = "BRFD_BGM_Voskans.mp3";
constexpr const char* kBattleMusic = "BRFD_BGM_Battle_Short.mp3";
constexpr std::size_t kMaxEndTextLength = 254;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The cast yields null for a null unit as well as for one that is no BattleUnit, so callers need
// just the one test on the banner.
UnitBanner* bannerOf(Unit* u) {
    auto* unit = dynamic_cast<BattleUnit*>(u);
    return unit ? unit->getBanner() : nullptr;
}

}  // namespace

// The round number is taken as the match table has it. startTurn adds one before it shows the
// round, so a table at 0 leads to a splash for round 1.
void BattleScene::initTurnsCategory() {
    board_.setRoundNum(getMatchTable().roundNumber);
    updateRoundLabel();
    board_.setBattleScenePhase(BattleScenePhaseCommand);
    camera_.inputLocked = false;
    replay_.stopReplay = false;
    combat_.killedUnits.clear();
}

void BattleScene::deallocTurnsCategory() {
    clearReplayCommandArrays();
    combat_.killedUnits.clear();
}

void BattleScene::setGameTimeScaleWithSetting(int speed) {
    static constexpr float kScales[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    // An index outside the table leaves the current time scale as it is. Index 0 is normal speed
    // and index 3 gives 2.5.
    if (speed < 0 || speed > 4) return;
    engine::Director::sharedDirector()->setTimeScale(kScales[speed]);
}

// The time scale belongs to the shared director and not to this scene, so it goes back to normal
// before the pop; otherwise the next scene would run at the replay's speed.
void BattleScene::returnToMainMenuScene(engine::Ref* /*sender*/) {
    setGameTimeScaleWithSetting(0);
    engine::Director::sharedDirector()->popScene();
}

// --- the command phase ---

void BattleScene::startTurn() {
    MusicManager::sharedInstance()->crossFadeBackgroundMusic(kCommandMusic, true);
    // endTurnPart2 set the player's battle speed for the replay; the command phase runs at normal
    // speed.
    setGameTimeScaleWithSetting(0);
    setReplayControlsVisible(false);
    board_.setRoundNum(getRoundNum() + 1);
    updateRoundLabel();
    // Both locks stay on through the splash and the trigger check. startTurnPart4 lifts them; a
    // tutorial scene may free the camera earlier.
    camera_.cameraLock = true;
    camera_.inputLocked = true;
    reloadRoundData(turns_.currentRoundState);
    // The next part runs from an action and not inside this call, which is itself the callback of
    // the trigger check in endReplay.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.015f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::startTurnPart2))));
}

void BattleScene::startTurnPart2() {
    showRoundSplash(BattleScenePhaseCommand, getRoundNum(), this,
                    engine::callfunc_selector(&BattleScene::startTurnPart2b));
}

// The phase changes only once the splash has called back, and before the triggers are checked, so
// that the check and its follow-up already see the command phase.
void BattleScene::startTurnPart2b() {
    board_.setBattleScenePhase(BattleScenePhaseCommand);
    checkTriggersType(Trigger::TriggerTypeMissionWin, this, engine::callfunc_selector(&BattleScene::startTurnPart3),
                      0.015f);
}

void BattleScene::startTurnPart3() {
    // On a tutorial map the chain is handed over here: runTutorials and its scenes decide when
    // startTurnPart4 runs, so nothing below may run as well.
    if (isTutorialMap()) {
        runTutorials();
        return;
    }
    if (board_.secondBrigadeDeployed) {
        startTurnPart4();
        return;
    }
    panCameraTo(getOwnerFaction(), 2, -1, false, 0.4f, CameraPanModeLinear);
    // The wait of 0.5 s outlasts the 0.4 s pan, so the controls are unlocked after the camera has
    // arrived.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::startTurnPart4))));
}

void BattleScene::startTurnPart4() {
    showHUDButtons(0.3f);
    camera_.cameraLock = false;
    camera_.inputLocked = false;
    if (BattleSceneOutlineOverlay* outline = getOutlineOverlay()) outline->setVisible(true);
    // Undoes what endTurn did to the banners: they take touches and bounce again, and no mark of
    // an issued command is left from the round before.
    for (Unit* u : getUnitArray()) {
        UnitBanner* banner = bannerOf(u);
        if (!banner) continue;
        banner->setTouchEnabled(true);
        banner->startBannerBounce();
        banner->hideCommandIssuedOverlay();
    }
    board_.getPreCommands().clear();
    board_.getOrderedFormations().clear();
    setSubmitEnabled(true);
    // Until the second brigade is deployed the deployment buttons stand in for Submit, which is
    // enabled but hidden.
    if (!board_.secondBrigadeDeployed) {
        addDeploymentAreaButtons();
        setSubmitVisible(false);
    } else {
        setSubmitVisible(true);
    }
    // Has to follow the steps above. For a decided match it disables Submit, hides the frame and
    // removes the deployment buttons again, all of which this method has just set up.
    checkEndGameStatus();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    MusicManager::sharedInstance()->unloadUnusedSoundEffects();
}

// --- the battle phase ---

void BattleScene::endTurn() {
    board_.setBattleScenePhase(BattleScenePhaseBattle);
    camera_.cameraLock = true;
    camera_.inputLocked = true;
    setStatusLabelVisible(false);
    replay_.stopReplay = false;
    hideHUDButtons(0.3f);
    if (BattleSceneOutlineOverlay* outline = getOutlineOverlay()) outline->setVisible(false);
    for (Unit* u : getUnitArray())
        if (UnitBanner* banner = bannerOf(u)) banner->hideCommandIssuedOverlay();

    // Before round 1 there is nothing to announce: the replay follows at once,
    // after the clean-up below.
    const bool announce = getRoundNum() >= 1;
    // In round 1 or later the splash gets endTurnPart2 as its callback and the battle music
    // starts. In round 0 there is no splash, so endTurnPart2 is called directly at the bottom and
    // the command music plays.
    if (announce) {
        showRoundSplash(BattleScenePhaseBattle, getRoundNum(), this,
                        engine::callfunc_selector(&BattleScene::endTurnPart2));
        hideDeploymentAreas();
        MusicManager::sharedInstance()->crossFadeBackgroundMusic(kBattleMusic, true);
    }

    unhideUnitBannersWhileZoom();
    removeAllGroundMarkers();
    removeMovementGoalMarkers();
    board_.getPreCommands().clear();
    board_.getOrderedFormations().clear();
    // The display state is reset on every banner, but touch and bounce are stopped for living
    // units only.
    for (Unit* u : getUnitArray()) {
        UnitBanner* banner = bannerOf(u);
        if (!banner) continue;
        banner->setBannerToggleState(UnitBannerDisplayStateUnitType);
        if (u->getHealth() > 0) {
            banner->setTouchEnabled(false);
            banner->stopBannerBounce();
        }
    }
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();

    // Comes last because endTurnPart2 starts the replay, which must find the markers, orders and
    // banners already cleaned up.
    if (!announce) {
        endTurnPart2();
        MusicManager::sharedInstance()->crossFadeBackgroundMusic(kCommandMusic, true);
    }
}

// The chosen battle speed applies from here, after any splash, until startTurn resets it. The
// command arrays are emptied before the deployment replay begins, so no command of an earlier
// round is left in them.
void BattleScene::endTurnPart2() {
    setGameTimeScaleWithSetting(SettingsManager::sharedInstance()->GetBattleSpeed());
    setReplayControlsVisible(true);
    replay_.stopReplay = false;
    clearReplayCommandArrays();
    replayBrigadeDeployment();
}

// Closes the cycle: the check for elapsed-round triggers is given startTurn as its callback, which
// raises the round number and opens the next command phase.
void BattleScene::endReplay() {
    setReplayControlsVisible(false);
    checkTriggersType(Trigger::TriggerTypeRoundElapsed, this, engine::callfunc_selector(&BattleScene::startTurn),
                      0.015f);
}

// --- the end of the match ---

void BattleScene::checkEndGameStatus() {
    const Faction* opponent = getOpponentPlayerFaction();
    // Without an opponent faction the messages use a localized general name, so the format always
    // has something to insert.
    const std::string name = opponent ? opponent->name : text("BattleScene", "TheEnemy");
    std::string message;
    // The losing track is the default. Only the two winning cases, 5 and 8, replace it; a draw
    // keeps it.
    const char* music = "BRFD_SFX_Lose.mp3";
    void (BattleScene::*screen)() = nullptr;
    switch (getMatchStatus()) {
        case 5:
            message = Localization::format(text("Multiplayer", "MS_WIN"), name);
            music = "BRFD_SFX_Win.mp3";
            screen = &BattleScene::showVictoryScreen;
            break;
        case 6:
            message = Localization::format(text("Multiplayer", "MS_LOSE"), name);
            screen = &BattleScene::showLoseScreen;
            break;
        case 7:
            message = Localization::format(text("Multiplayer", "MS_SURRENDERED"), name);
            screen = &BattleScene::showLoseScreen;
            break;
        case 8:
            message = Localization::format(text("Multiplayer", "MS_SURRENDERED_OPPONENT"), name);
            music = "BRFD_SFX_Win.mp3";
            screen = &BattleScene::showVictoryScreen;
            break;
        case 13:
            // The text as it stands: it is no format.
            message = text("Multiplayer", "MS_DRAW");
            screen = &BattleScene::showDrawScreen;
            break;
        // Any other status means there is no result to show. Leaving here keeps the scene
        // untouched, which lets startTurnPart4 call this every round.
        default: return;
    }
    MusicManager::sharedInstance()->playBackgroundMusic(music, false);
    (this->*screen)();
    // The message is limited to 254, whatever the length of the opponent's name. The label may be
    // absent, and the rest of the shutdown still runs.
    if (hud_.statusLabel) hud_.statusLabel->setString(cutUtf8(message, kMaxEndTextLength));
    setStatusLabelVisible(true);
    setSubmitEnabled(false);
    // The frame marks a command phase; a decided match takes no more orders.
    if (BattleSceneOutlineOverlay* outline = getOutlineOverlay()) outline->setVisible(false);
    removeDeploymentAreaButtons();
    setTimerTabVisible(false);
    if (countdownLabel_) countdownLabel_->stopCooldownUpdates();
    removeRoundEndedBubble();
}

void BattleScene::collectRewardForMatch(engine::Ref* /*sender*/) {
    // Match type 7 changes only the text of the busy layer; the request and its handler are the
    // same for every type.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(
        this, getMatchType() == 7 ? text("Menus", "UpdatingAccount") : text("BattleScene", "CollectingReward"), true);
    ServerLib::getInstance()->callMatchCollectReward(getMatchID(), this,
                                                     engine::callfuncO_selector(&BattleScene::onMatchCollectReward));
}
