/*
 * Runs the battle screen from the match reply to the first playable moment, and restarts a round's
 * replay on request. init() reads the reply, shows the loading overlay and queues a chain of
 * loading steps, each of which sets the progress and queues the next. endLoadSequence() then opens
 * the command phase with the saved orders put back, or replays the previous round if the player
 * has not seen it. On the first load a curtain hides the change from overlay to battlefield. The
 * reply in match_ lasts only until the sixth step, so later code must use the members copied from
 * it.
 */
#include "battle/BattleScene.h"

#include <algorithm>
#include <cmath>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/BattleReplayPresenter.h"
#include "battle/ReplaySequencer.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Ability.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetUnit.h"
#include "battle/model/Buff.h"
#include "battle/model/CommandID.h"
#include "battle/model/Formation.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/Unit.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "net/game/SentOperation.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/DissolveCurtain.h"
#include "ui/KVGlobals.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "BattleScene";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kGroundMarkerSheet = "GroundMarkers.plist";
const engine::Color3B kBrown{80, 40, 0};

constexpr const char* kAdRemovedWithPlayback = "AdRemovedWithPlayback";
constexpr const char* kAdRemovedWithoutPlayback = "AdRemovedWithoutPlayback";
constexpr const char* kInHouseAdRemovedWithPlayback = "InHouseAdRemovedWithPlayback";
constexpr const char* kInHouseAdRemovedWithoutPlayback = "InHouseAdRemovedWithoutPlayback";
constexpr const char* kPushNotificationChat = "PushNotificationChat";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

}  // namespace

// The scene is returned even when the layer cannot be made; it is then empty.
engine::Scene* BattleScene::scene(SentOperation* operation) {
    engine::Scene* scene = engine::Scene::create();
    if (BattleScene* layer = create(operation)) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

BattleScene* BattleScene::create(SentOperation* operation) {
    return createWith(new BattleScene(), [&](BattleScene* layer) { return layer->init(operation); });
}

// The board receives the scene while the scene is still being constructed, so members declared
// after board_ do not exist yet at that moment.
BattleScene::BattleScene() : board_(*this) {}

BattleScene::~BattleScene() {
    // Children go first, while the members they may refer to are still there. The categories below
    // are then torn down in the exact reverse of their loading order, from tutorial back to HUD.
    // Loading may have been cut short, so each of these calls must cope with a category that was
    // never set up.
    removeAllChildrenWithCleanup(true);
    if (dialogueDict_) dialogueDict_->release();
    dialogueDict_ = nullptr;
    deallocTutorialCategory();
    deallocUnitBannerCategory();
    deallocNetworkCategory();
    deallocCombatCategory();
    deallocTurnsCategory();
    deallocMapDataCategory();
    deallocTriggersCategory();
    deallocHUDCategory();
    // The flag is set by the first loading step; without it the sheet was not loaded here and must
    // not be unloaded.
    if (mapData_.groundMarkerSheetLoaded) SpriteSheetManager::unloadSpriteSheet(kGroundMarkerSheet);
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    for (const char* name : {kPushNotificationChat, kAdRemovedWithPlayback, kAdRemovedWithoutPlayback,
                             kInHouseAdRemovedWithPlayback, kInHouseAdRemovedWithoutPlayback})
        centre->removeObserver(this, name);
    // Comes after the children and the sheet are gone, since textures they still hold would count
    // as used.
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    MusicManager::sharedInstance()->unloadUnusedSoundEffects();
}

bool BattleScene::init(SentOperation* operation) {
    if (!engine::Layer::init()) return false;
    loadingStepDelay_ = 0;

    // Stands in for the parameters when the operation or its table is null, so the reply is read
    // from an empty table. It is static because the reference below is bound to it.
    static const RT::Hashtable kEmpty;
    const RT::Hashtable& parameters = operation && operation->parameters ? *operation->parameters : kEmpty;
    match_ = MatchTable::readReply(parameters, PlayerStatLayer::sharedLayer()->getPlayerID());
    mapName_ = match_.mapName;
    board_.setFactions(match_.factions);

    resigned_ = false;
    loadedOnce_ = false;
    // The camera ignores touches until endLoadSequence() turns them on again.
    camera_.setTouchInputEnabled(false);
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    winSize_ = engine::Director::sharedDirector()->getWinSize();

    buildLoadingOverlay();
    buildCurtain();
    // The first step is queued as an action and not called directly, so init() returns with the
    // overlay in place before the loading work begins.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(loadingStepDelay_),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::loadSequencePart1))));

    setTouchEnabled(true);
    MusicManager::sharedInstance()->stopBackgroundMusicWithFade();
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    // The four ad notices are observed from the start, while chat notices wait for the sixth
    // loading step. The destructor removes all five.
    centre->addObserver(this, engine::callfuncO_selector(&BattleScene::OnAdRemovedWithPlayback), kAdRemovedWithPlayback,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&BattleScene::OnAdRemovedWithoutPlayback),
                        kAdRemovedWithoutPlayback, nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&BattleScene::OnInHouseAdRemovedWithPlayback),
                        kInHouseAdRemovedWithPlayback, nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&BattleScene::OnInHouseAdRemovedWithoutPlayback),
                        kInHouseAdRemovedWithoutPlayback, nullptr);
    return true;
}

bool BattleScene::isTutorialMap() const { return mapName_ == kWelcomeMap || mapName_ == kGamingTableMap; }

// Status 7 is also what onEnterTransitionDidFinish() sets after a resignation, so a resigned match
// counts as over.
bool BattleScene::isMatchOverStatus(int status) {
    return status == 5 || status == 6 || status == 7 || status == 8 || status == 13;
}

bool BattleScene::isMatchOver() const { return isMatchOverStatus(matchStatus_); }

// --- the loading overlay ---

void BattleScene::buildLoadingOverlay() {
    // The welcome map gets just the splash picture, the bar and the loading text. Other maps also
    // get a title, a preview, both sides' banners and a tip. The bar and the text carry tags
    // because setLoadingProgress() finds them that way.
    const float W = winSize_.width, H = winSize_.height, s = uiScale_;
    const bool welcome = mapName_ == kWelcomeMap;
    engine::LayerColor* overlay = engine::LayerColor::create({192, 136, 72, 255}, W, H);
    overlay->setAnchorPoint({0, 0});
    overlay->setPosition(0, 0);

    engine::Sprite* background = engine::Sprite::create(welcome ? "LoginSplashFrame1.png" : "MainLayerBG.png");
    background->setAnchorPoint({0.5f, 0.5f});
    background->setPosition(W / 2, H / 2);
    const engine::Size bg = background->getContentSize();
    // The picture is enlarged until it covers the window and is never shrunk. For a 1024 by 768
    // window and a 960 by 640 picture the ratios are 1.07 and 1.2; the larger, 1.2, gives 1152 by
    // 768, which fills the height and overhangs the sides. A picture with no size keeps scale 1
    // and avoids a division by zero.
    float scale = 1;
    if (bg.width > 0) scale = std::max(scale, W / bg.width);
    if (bg.height > 0) scale = std::max(scale, H / bg.height);
    background->setScale(scale);
    overlay->addChild(background);

    if (!welcome) {
        engine::LabelTTF* title = engine::LabelTTF::create(text("Maps", mapName_.c_str()), kFont, 20 * s);
        title->setAnchorPoint({0.5f, 1});
        title->setPosition(W / 2, H - 15 * s);
        title->setColor(kBrown);
        overlay->addChild(title, 10);

        engine::Sprite* preview = nullptr;
        // The map name becomes part of a file name, so it is checked first. A name that fails the
        // check shows the loading wheel, as does a map without a preview.
        if (isSafeMapName(mapName_)) {
            engine::FileUtils* files = engine::FileUtils::getInstance();
            // The file popup is switched off while looking for the preview, because a map may have
            // none, and then put back to its earlier setting.
            const bool notify = files->isPopupNotify();
            files->setPopupNotify(false);
            const std::string name = mapName_ + "Preview.png";
            if (files->isFileExist(name)) preview = engine::Sprite::create(name);
            files->setPopupNotify(notify);
        }
        if (!preview) preview = engine::Sprite::create("Loading Wheel.png");
        preview->setPosition(W / 2, 0.55f * H);
        // Scales the picture to 60 percent of the window width, whatever its own size; the test
        // avoids dividing by zero.
        if (preview->getContentSize().width > 0) preview->setScale(0.6f * W / preview->getContentSize().width);
        overlay->addChild(preview, 1);

        addLoadingSide(overlay, getOwnerFaction(), 0.1f * W, false);
        const Faction* opponent = getOpponentPlayerFaction();
        // Without an opposing player the right side shows the faction whose player ID is -1. If
        // that is absent too, addLoadingSide() draws nothing.
        if (!opponent) opponent = getFactionWithPlayerID(-1);
        addLoadingSide(overlay, opponent, 0.9f * W, true);

        auto* tips = dynamic_cast<engine::Array*>(Localization::lookupObject({"BattleScene", "Tips"}));
        // An empty list must be kept out, as its upper bound for the random pick would be -1.
        if (tips && tips->count() > 0) {
            const int pick = engine::platform::randomInt(0, static_cast<int>(tips->count()) - 1);
            auto* tip = dynamic_cast<engine::String*>(tips->objectAtIndex(static_cast<std::size_t>(pick)));
            engine::LabelTTF* label = engine::LabelTTF::create(tip ? tip->getString() : std::string(), kFont, 10 * s,
                                                               {0.5f * W, 0}, engine::kTextAlignmentCenter);
            label->setAnchorPoint({0.5f, 0.5f});
            label->setPosition(W / 2, 0.2f * H);
            label->setColor(kBrown);
            overlay->addChild(label, 7);
        }
    }

    engine::ProgressTimer* bar = engine::ProgressTimer::create(engine::Sprite::create("ProgressBar.png"));
    bar->setType(engine::kProgressTimerTypeBar);
    // The midpoint at the left edge and a change rate in x alone make the bar grow from left to
    // right at full height.
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setAnchorPoint({0.5f, 0});
    bar->setPosition(W / 2, 10 * s);
    bar->setPercentage(0);
    overlay->addChild(bar, 5, kProgressBarTag);

    engine::LabelTTF* loading = engine::LabelTTF::create(text("BattleScene", "LoadingMatch"), kFont, 12 * s);
    loading->setColor(welcome ? engine::Color3B{255, 255, 255} : kBrown);
    loading->setAnchorPoint({0.5f, 0});
    // Both nodes are anchored at their bottom edge, so 1.2 bar heights leave a gap of a fifth of
    // the bar. With a UI scale of 1 and a bar 20 high, the bar spans 10 to 30 and the text starts
    // at 34.
    loading->setPosition(W / 2, bar->getPositionY() + 1.2f * bar->getContentSize().height);
    overlay->addChild(loading, 6, kLoadingTextTag);

    addChild(overlay, kLoadingOverlayZ, kLoadingOverlayTag);
}

void BattleScene::addLoadingSide(engine::Node* overlay, const Faction* faction, float x, bool opponent) {
    if (!faction) return;
    const float s = uiScale_;
    engine::Sprite* background = engine::Sprite::create("CompanyBannerBG.png");
    background->setScale(0.7f);
    background->setPosition(x, 0.55f * winSize_.height);
    overlay->addChild(background, 2);
    const engine::Size size = background->getContentSize();

    engine::Sprite* banner = nullptr;
    // An opponent whose banner data is not valid gets a fixed banner. The player's own side is
    // drawn from its data without this test.
    if (opponent && !faction->banner.isBannerDataValid()) {
        banner = KVGlobals::bannerIcon(1, 1, 1, 1, 1, 1, 1, 1, 0.9f * size.width, false);
    } else {
        banner = KVGlobals::bannerIcon(faction->banner, 0.75f * size.width, false);
    }
    if (banner) {
        // The banner is a child of the background, so it is placed in the background's unscaled
        // size and shrinks along with it.
        banner->setPosition(size.width / 2, size.height / 2);
        background->addChild(banner);
    }

    // The name is a child of the overlay, so it needs the size as seen on the screen. A background
    // 200 wide at scale 0.7 covers 140, and the name wraps at 1.25 times that, 175.
    const float scaledWidth = size.width * background->getScale();
    const float scaledHeight = size.height * background->getScale();
    engine::LabelTTF* name =
        engine::LabelTTF::create(faction->name, kFont, 12 * s, {1.25f * scaledWidth, 0}, engine::kTextAlignmentCenter);
    name->setAnchorPoint({0.5f, 1});
    name->setPosition(background->getPositionX(), background->getPositionY() - scaledHeight / 2 - 3 * s);
    name->setColor(kBrown);
    overlay->addChild(name, 3);
}

void BattleScene::buildCurtain() {
    // The curtain is a borrowed child of the scene. endTransitionToBattlescene() removes it and
    // clears the pointer, so later users must test for null.
    curtain_ = DissolveCurtain::create({{0, 0}, winSize_}, kCurtainSquare * uiScale_);
    addChild(curtain_, kCurtainZ);
}

const std::vector<engine::LayerColor*>& BattleScene::getCurtainSquares() const {
    // Static, so the returned reference stays valid when there is no curtain.
    static const std::vector<engine::LayerColor*> kNone;
    return curtain_ ? curtain_->getTiles() : kNone;
}

void BattleScene::setLoadingProgress(const char* textKey, float percent) {
    engine::Node* overlay = getChildByTag(kLoadingOverlayTag);
    // Does nothing once the overlay has been taken away. A null text key moves the bar and leaves
    // the text as it is.
    if (!overlay) return;
    if (textKey) {
        if (auto* label = dynamic_cast<engine::LabelTTF*>(overlay->getChildByTag(kLoadingTextTag)))
            label->setString(text("BattleScene", textKey));
    }
    if (auto* bar = dynamic_cast<engine::ProgressTimer*>(overlay->getChildByTag(kProgressBarTag)))
        bar->setPercentage(percent);
}

void BattleScene::runNextLoadingStep(engine::SEL_CallFunc categoryInit, engine::SEL_CallFunc step) {
    // Queues the delay, then the optional category set-up, then the next step, as one sequence.
    // The order matters: the next step may rely on the category being ready. Since the calling
    // step has already set its progress, the text shown names the work about to be done.
    std::vector<engine::FiniteTimeAction*> actions{engine::DelayTime::create(loadingStepDelay_)};
    if (categoryInit) actions.push_back(engine::CallFunc::create(this, categoryInit));
    actions.push_back(engine::CallFunc::create(this, step));
    runAction(engine::Sequence::createWithActions(actions));
}

// --- the loading steps ---

void BattleScene::loadSequencePart1() {
    setLoadingProgress("LoadingHUD", 10);
    // Copies out of the reply what the battle needs later, as match_ is emptied in the sixth step.
    matchId_ = match_.matchId;
    board_.setMatchType(match_.matchType);
    secondsRemaining_ = match_.secondsRemaining;
    // secondsRemaining_ was right when the reply came, so the moment of copying is noted with it
    // for working out later how much is left.
    timeRemainUpdateTime_ = static_cast<int>(engine::platform::wallSeconds());
    matchStatus_ = match_.matchStatus;
    rewardPending_ = match_.isRewardPending();
    unreadMessages_ = match_.unreadChatCount;
    PlayerStatLayer::sharedLayer()->updateMatchWithNewUnreadMessageCount(matchId_, unreadMessages_);
    SpriteSheetManager::loadSpriteSheet(kGroundMarkerSheet);
    mapData_.groundMarkerSheetLoaded = true;
    runNextLoadingStep(engine::callfunc_selector(&BattleScene::initHUDCategory),
                       engine::callfunc_selector(&BattleScene::loadSequencePart2));
}

void BattleScene::loadSequencePart2() {
    setLoadingProgress("LoadingBattlefield", 25);
    // Runs directly in this step, after the HUD set-up queued by the first step and before the map
    // data queued below.
    initTriggersCategory();
    runNextLoadingStep(engine::callfunc_selector(&BattleScene::initMapDataCategory),
                       engine::callfunc_selector(&BattleScene::loadSequencePart3));
}

void BattleScene::loadSequencePart3() {
    setLoadingProgress("LoadingOrders", 55);
    initTurnsCategory();
    runNextLoadingStep(nullptr, engine::callfunc_selector(&BattleScene::loadSequencePart4));
}

void BattleScene::loadSequencePart4() {
    setLoadingProgress("LoadingCombat", 70);
    runNextLoadingStep(engine::callfunc_selector(&BattleScene::initCombatCategory),
                       engine::callfunc_selector(&BattleScene::loadSequencePart5));
}

void BattleScene::loadSequencePart5() {
    setLoadingProgress("LoadingBanners", 85);
    initNetworkCategory();
    runNextLoadingStep(engine::callfunc_selector(&BattleScene::initUnitBannerCategory),
                       engine::callfunc_selector(&BattleScene::loadSequencePart6));
}

void BattleScene::loadSequencePart6() {
    setLoadingProgress(nullptr, 100);
    initTutorialCategory();
    chat_ = match_.chat;
    // A stable sort, so messages that compare as equal keep the order the reply had.
    std::stable_sort(chat_.begin(), chat_.end(), ChatMessage::newestFirst);
    hideHUDButtons(0);
    updateGridState();
    // The countdown is started only for these two match types, with a reward pending and a label
    // to show it on.
    if ((getMatchType() == 1 || getMatchType() == 5) && rewardPending_ && countdownLabel_) {
        setTimerTabVisible(true);
        countdownLabel_->startCooldownUpdatesForBattle(this);
    }
    // Drops the reply now that its last parts, the chat and the reward flag, have been copied and
    // used.
    match_ = MatchTable();
    // Observed only now that chat_ has been filled, so a notice cannot arrive while the list is
    // still waiting to be overwritten by the reply's.
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&BattleScene::OnPushNotificationChat), kPushNotificationChat, nullptr);
    runNextLoadingStep(nullptr, engine::callfunc_selector(&BattleScene::endLoadSequence));
}

// --- the end of loading ---

void BattleScene::endLoadSequence() {
    setGameTimeScaleWithSetting(0);
    // Two ways in. If the player's faction has seen the latest round, the current state is loaded
    // and the command phase opens. Otherwise, and also when there is no owner faction, the
    // previous state is loaded and endTurn() plays the round.
    const Faction* owner = getOwnerFaction();
    if (owner && owner->latestRoundSeen) {
        MusicManager::sharedInstance()->crossFadeBackgroundMusic("BRFD_BGM_Voskans.mp3", true);
        reloadRoundData(turns_.currentRoundState);
        // The units are quiet only while the saved orders are applied again; the flag must be
        // cleared afterwards, as is done below.
        setUnitsQuiet(true);
        // Needs the formations that reloadRoundData() has just built, since the orders find them
        // by ID. The goal markers follow because they depend on the restored orders.
        restorePendingOrders();
        updateMovementGoalMarkers();
        board_.setBattleScenePhase(BattleScenePhaseCommand);
        camera_.cameraLock = false;
        camera_.inputLocked = false;
        setStatusLabelVisible(true);
        showHUDButtons(0.3f);
        setUnitsQuiet(false);
        setSubmitEnabled(false);
        if (getRoundNum() == 1) showDeploymentAreas();
        // The curtain exists for the first load only, so a later load goes straight to the check.
        // The same choice is made for endTurn() below.
        if (loadedOnce_) checkEndGameStatus();
        else startTransitionToBattlescene(engine::callfunc_selector(&BattleScene::checkEndGameStatus));
    } else {
        // Tests the round number before it is lowered on the next line.
        if (getRoundNum() <= 1) showDeploymentAreas();
        // The replay belongs to the round before, and its end raises the number again. In round 5
        // the number becomes 4, the state before the replay is loaded, and the replay brings it
        // back to 5.
        board_.setRoundNum(getRoundNum() - 1);
        board_.setBattleScenePhase(BattleScenePhaseCommand);
        reloadRoundData(turns_.previousRoundState);
        if (loadedOnce_) endTurn();
        else startTransitionToBattlescene(engine::callfunc_selector(&BattleScene::endTurn));
    }
    // Set after both branches, which read it to tell the first load from later ones.
    loadedOnce_ = true;
    camera_.setTouchInputEnabled(true);
}

void BattleScene::restorePendingOrders() {
    // The list's order must be kept: a join or a break changes the formations that later entries
    // refer to.
    for (const OrderEntry& entry : turns_.pendingOrders) applyPendingOrder(entry);
}

void BattleScene::applyPendingOrder(const OrderEntry& entry) {
    // Puts one saved order back on its formation. An entry naming a formation, unit or command
    // that cannot be matched is logged and skipped, so one bad entry does not stop the rest.
    Formation* formation = getFormationWithID(entry.formationID);
    if (!formation) {
        engine::platform::logf(LogLevel::Warn, kTag, "pending order for formation %d, which the round lacks; skipped",
                               entry.formationID);
        return;
    }
    // Removes the formation before appending it, so it is listed once and its latest order decides
    // its place.
    auto listAsOrdered = [&] {
        std::vector<Formation*>& ordered = board_.getOrderedFormations();
        std::erase(ordered, formation);
        ordered.push_back(formation);
    };
    // Gives the unit through out and returns true, or logs and returns false; the caller must then
    // leave before it has changed the formation.
    auto unitOrSkip = [&](int gameID, Unit** out) {
        *out = getUnitWithGameID(gameID);
        if (*out) return true;
        engine::platform::logf(LogLevel::Warn, kTag,
                               "pending order for formation %d names unit %d, which the round lacks; skipped",
                               entry.formationID, gameID);
        return false;
    };
    switch (entry.command) {
        case CommandIDStandGround:
            formation->action = FormationActionNone;
            formation->order = FormationOrderStandGround;
            listAsOrdered();
            break;
        case CommandIDMove:
        case CommandIDWheel:
            // Both commands are carried out as an action, with standing ground as the order that
            // goes with it; the entry's x and y go along for either.
            formation->action = entry.command == CommandIDMove ? FormationActionMove : FormationActionWheel;
            formation->order = FormationOrderStandGround;
            formation->x = entry.x;
            formation->y = entry.y;
            listAsOrdered();
            break;
        case CommandIDFlip: {
            // A flip takes effect on the formation at once and is recorded as a pre-command, not
            // listed among the ordered formations. Orders it held are cleared, and the facing is
            // read after the flip, so the record holds the new one.
            formation->flipFormation();
            formation->removeActionsAndOrders();
            FormationPreCommand flip;
            flip.formationID = formation->getFormationID();
            flip.type = FormationPreCommand::kFlip;
            flip.facing = formation->getFacing();
            board_.getPreCommands().push_back(flip);
            break;
        }
        case CommandIDAdvance:
            formation->action = FormationActionNone;
            formation->order = FormationOrderAdvance;
            formation->x = entry.x;
            formation->y = entry.y;
            listAsOrdered();
            break;
        case CommandIDPursue: {
            Unit* target = nullptr;
            // Leaves before anything is set, so the formation keeps the order it had.
            if (!unitOrSkip(entry.unitGameID, &target)) return;
            formation->action = FormationActionNone;
            formation->order = FormationOrderPursue;
            formation->targetUnit = target;
            listAsOrdered();
            break;
        }
        case CommandIDForm: joinFormation(formation, entry); break;
        case CommandIDBreak: breakFormation(formation, entry); break;
        case CommandIDUseAbility: {
            Ability* ability = formation->getAbility(entry.abilityName);
            Unit* target = nullptr;
            // These two kinds of ability need a unit as target. For others the target stays null
            // and the entry's x and y are what is stored for them.
            if (dynamic_cast<AbilityActiveTargetSelf*>(ability) || dynamic_cast<AbilityActiveTargetUnit*>(ability)) {
                if (!unitOrSkip(entry.unitGameID, &target)) return;
            }
            formation->action = FormationActionUseAbility;
            formation->order = FormationOrderStandGround;
            formation->x = entry.x;
            formation->y = entry.y;
            formation->targetUnit = target;
            formation->abilityName = entry.abilityName;
            listAsOrdered();
            break;
        }
        default:
            engine::platform::logf(LogLevel::Warn, kTag, "pending order of command %d for formation %d; skipped",
                                   entry.command, entry.formationID);
            return;
    }
    refreshUnitBannerOrders();
    // Looked up again by ID, because a join or a break may have changed which formations exist and
    // the earlier pointer may no longer hold.
    if (Formation* still = getFormationWithID(entry.formationID)) still->updateUnitDestinations();
}

void BattleScene::moveUnitToFormation(Unit* unit, Formation* formation, UnitFacing facing) {
    // The unit leaves its old formation and turns to the new facing before it is offered to the
    // new one. If it is refused, it gets a fresh formation, so that it is not left without one.
    // The old formation may end up empty, and the caller has to clear it away.
    if (Formation* old = unit->getFormation()) old->removeUnit(unit);
    unit->setFacingWithAnim(facing, unit->getCurrentAnim());
    if (formation->addUnit(unit)) return;
    engine::platform::logf(LogLevel::Warn, kTag, "formation %d refuses unit %d; it gets a formation of its own",
                           formation->getFormationID(), unit->gameID);
    if (Formation* own = createFormation(-1)) {
        addFormation(own);
        own->addUnit(unit);
    }
}

void BattleScene::joinFormation(Formation* formation, const OrderEntry& entry) {
    Unit* first = getUnitWithGameID(entry.unitGameID);
    // A second unit ID below 1 means that just one unit joins. An ID of 1 or more that matches no
    // unit cancels the whole join, before anything has been changed.
    Unit* second = entry.secondUnitGameID >= 1 ? getUnitWithGameID(entry.secondUnitGameID) : nullptr;
    if (!first || (entry.secondUnitGameID >= 1 && !second)) {
        engine::platform::logf(LogLevel::Warn, kTag,
                               "pending join of formation %d names a unit the round lacks (%d, %d); skipped",
                               entry.formationID, entry.unitGameID, entry.secondUnitGameID);
        return;
    }
    // For a join the entry's x and y hold a direction, not a tile. The units already there turn to
    // it first, so the newcomers join a formation that faces the same way.
    const UnitFacing facing = Pathfinder::getFacingForXY(entry.x, entry.y);
    for (Unit* u : formation->getUnits()) u->setFacingWithAnim(facing, u->getCurrentAnim());
    formation->reorderAnchorUnit();
    moveUnitToFormation(first, formation, facing);
    if (second) moveUnitToFormation(second, formation, facing);
    // The units that joined may have been the last of their old formations.
    removeEmptyFormations();
    // Covers the newcomers and the earlier members alike, as the formation's make-up has changed
    // for them all.
    for (Unit* u : formation->getUnits()) {
        for (const auto& ability : u->getAbilities()) ability->addFormationBuffsOnJoin();
        u->removeBuff(Buff::kZoneOfControlBuffId);
    }
    // Records the join as already carried out, in the same list as flips and breaks.
    FormationPreCommand form;
    form.formationID = formation->getFormationID();
    form.type = FormationPreCommand::kForm;
    form.firstUnit = first;
    form.secondUnit = second;
    form.facing = facing;
    board_.getPreCommands().push_back(form);
}

void BattleScene::breakFormation(Formation* formation, const OrderEntry& entry) {
    // A copy, because removeUnit() below changes the formation's own list while this loop walks
    // it.
    const std::vector<Unit*> units = formation->getUnits();
    // Formation buffs are taken off while the units are still together, before the split.
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        for (const auto& ability : (*it)->getAbilities()) ability->removeFormationBuffsOnBreak();
        (*it)->removeBuff(Buff::kZoneOfControlBuffId);
    }
    // For a break the entry's x and y hold the IDs of the new formations, not a tile.
    const int ids[2] = {entry.x, entry.y};
    int leaving = 0;
    // Goes from the last unit backwards, splits off two at most and stops short of the first unit,
    // which keeps the old formation. With units A, B and C, C gets the ID in x and B the one in y;
    // with A and B, B gets the ID in x and y goes unused.
    for (auto it = units.rbegin(); it != units.rend() && it + 1 != units.rend() && leaving < 2; ++it, ++leaving) {
        Formation* split = createFormation(ids[leaving]);
        // The unit stays in the old formation, and the loop goes on with the next unit and the
        // next ID.
        if (!split) continue;
        addFormation(split);
        formation->removeUnit(*it);
        if (!split->addUnit(*it))
            engine::platform::logf(LogLevel::Warn, kTag, "formation %d refuses unit %d", ids[leaving], (*it)->gameID);
    }
    FormationPreCommand split;
    split.formationID = formation->getFormationID();
    split.type = FormationPreCommand::kBreak;
    split.firstNewFormationID = entry.x;
    split.secondNewFormationID = entry.y;
    board_.getPreCommands().push_back(split);
}

// --- the curtain ---

void BattleScene::startTransitionToBattlescene(engine::SEL_CallFunc target) {
    // The first of three stages, 0.15 seconds apart: the curtain closes, the overlay is removed
    // behind it while the curtain starts to open, and then the curtain is removed and the target
    // called. The target is kept in a member because the later stages run as separate callbacks.
    transitionTarget_ = target;
    if (curtain_) curtain_->show();
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.15f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::midTransitionToBattlescene))));
}

void BattleScene::midTransitionToBattlescene() {
    // Done at the midpoint, when the curtain hides the change.
    if (getChildByTag(kLoadingOverlayTag)) removeChildByTag(kLoadingOverlayTag, true);
    // The last squares may be due this very frame: they still show first.
    if (curtain_) curtain_->hide(DissolveCurtain::Waiting::Kept);
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.15f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::endTransitionToBattlescene))));
}

void BattleScene::endTransitionToBattlescene() {
    if (curtain_) removeChild(curtain_, true);
    curtain_ = nullptr;
    // Copied and cleared before the call, so a target that starts another transition does not have
    // its own target wiped afterwards.
    const engine::SEL_CallFunc target = transitionTarget_;
    transitionTarget_ = nullptr;
    if (target) (this->*target)();
}

// --- restarts and notifications ---

void BattleScene::restartRoundData(float /*elapsed*/) {
    // Plays the previous round again from its starting state. The touch layer is hidden first, so
    // this happens even when a running replay makes the method return early.
    hideTouchCaptureLayer();
    // A replay already running is left to end on its own.
    if (getBattleScenePhase() == BattleScenePhaseBattle) return;
    reloadRoundData(turns_.previousRoundState);
    // The replay's end raises the round again, as after the unseen-round load.
    board_.setRoundNum(getRoundNum() - 1);
    endTurn();
}

void BattleScene::OnAdRemovedWithPlayback(engine::Ref* /*object*/) {
    MusicManager::sharedInstance()->resumeBackgroundMusic();
    MusicManager::sharedInstance()->resumeAllEffects();
    engine::Director::sharedDirector()->resume();
    // The touch layer stays up during the wait; restartRoundData() hides it. Without playback
    // there is no restart, so the next handler hides the layer itself.
    scheduleOnce(engine::schedule_selector(&BattleScene::restartRoundData), 1.25f);
}

void BattleScene::OnAdRemovedWithoutPlayback(engine::Ref* /*object*/) {
    MusicManager::sharedInstance()->resumeBackgroundMusic();
    MusicManager::sharedInstance()->resumeAllEffects();
    engine::Director::sharedDirector()->resume();
    hideTouchCaptureLayer();
}

void BattleScene::OnInHouseAdRemovedWithPlayback(engine::Ref* /*object*/) {
    // Unlike the handlers above, this one leaves the music and the director alone and just waits a
    // shorter time.
    scheduleOnce(engine::schedule_selector(&BattleScene::restartRoundData), 0.6f);
}

void BattleScene::OnInHouseAdRemovedWithoutPlayback(engine::Ref* /*object*/) { hideTouchCaptureLayer(); }

void BattleScene::resignPopCallback(engine::Ref* /*sender*/) {
    // The busy layer goes while this scene is still in place; after the pop there would be no
    // scene parent here to look it up from.
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    engine::Director::sharedDirector()->popScenes(2);
}

void BattleScene::onEnterTransitionDidFinish() {
    if (resigned_) {
        // Shown once: coming back again (from the codex, say) repeats nothing.
        resigned_ = false;
        // Set before the check, so that isMatchOver() is already true when the end of the game is
        // examined. The player's match list is told the same status afterwards.
        matchStatus_ = 7;
        checkEndGameStatus();
        PlayerStatLayer::sharedLayer()->updateMatchWithNewStatus(matchId_, static_cast<MatchStatus>(7));
    }
    engine::Layer::onEnterTransitionDidFinish();
}

void BattleScene::draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    engine::Director* director = engine::Director::sharedDirector();
    // While paused the screen is drawn every 0.25 seconds, four times a second. The comparison
    // avoids setting the interval again on each draw.
    if (director->isPaused() && director->getAnimationInterval() != 0.25) director->setAnimationInterval(0.25);
    engine::Layer::draw(renderer, nodeToWorld);
}

std::string BattleScene::describe() const {
    return engine::Layer::describe() + " map=" + mapName_ + " match=" + std::to_string(matchId_) +
           " round=" + std::to_string(getRoundNum()) + " phase=" + std::to_string(getBattleScenePhase());
}

// --- hooks for the screen halves of units ---

void BattleScene::refreshUnitBannerOrders() {
    // Units that are not screen units, or have no banner, are passed over.
    for (Unit* u : getUnitArray())
        if (auto* unit = dynamic_cast<BattleUnit*>(u); unit && unit->getBanner()) unit->getBanner()->updateOrders();
}

void BattleScene::setUnitsQuiet(bool quiet) {
    for (Unit* u : getUnitArray()) u->quiet = quiet;
}
