/*
 * Hosts the shared sidebar and one screen layer, and swaps that layer under a curtain of squares.
 * A swap runs in three steps, transitionToMainLayer, midTransitionToMainLayer and
 * endTransitionToMainLayer, chained by delayed actions on the capture layer, with pendingLayer_
 * carrying the new screen from the first step to the second. On every enter the scene also looks
 * at the profile's tutorial state and may open a message box. Confirming a box that has a callback
 * asks the server to reset the state, and the local copy is cleared only once the reply reports
 * success.
 */
#include "frontend/MainMenuScene.h"

#include <cmath>

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Platform.h"
#include "engine/TextureCache.h"
#include "app/Localization.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/PlayerProfile.h"
#include "ui/KVGlobals.h"
#include "ui/ReplyOutcomes.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/TouchCaptureLayerColor.h"

MainMenuScene::~MainMenuScene() {
    // pendingLayer_ is held by a reference of its own and has no parent here yet, so a scene
    // destroyed in the middle of a swap must give that reference back itself.
    if (pendingLayer_) pendingLayer_->release();
    pendingLayer_ = nullptr;
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool MainMenuScene::init() {
    if (!Scene::init()) return false;
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    setContentSize(win);

    captureLayer_ = TouchCaptureLayerColor::create();
    captureLayer_->setHandlerPriority(kCapturePriority);
    captureLayer_->setTouchEnabled(false);
    captureLayer_->setVisible(false);
    captureLayer_->setAnchorPoint({0, 0});
    captureLayer_->setPosition(0, 0);
    addChild(captureLayer_, kCaptureZOrder);

    tutorialLayer_ = engine::Layer::create();
    tutorialLayer_->setAnchorPoint({0, 0});
    tutorialLayer_->setPosition(0, 0);
    addChild(tutorialLayer_, kTutorialZOrder);

    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    const float left = sidebar->getContentSize().width;
    // The curtain covers what the sidebar leaves free: in a window 1024 wide with a sidebar of 300
    // it starts at x = 300 and is 724 wide. As a child of the capture layer it is shown and hidden
    // together with it.
    squares_ = DissolveCurtain::create({{left, 0}, {win.width - left, win.height}}, kSquareSide * uiScale_);
    captureLayer_->addChild(squares_, 1);

    // The sidebar lives for the run and moves from scene to scene with its
    // actions and schedules running.
    sidebar->retain();
    // The extra reference taken above keeps the sidebar alive while it has no parent. It is given
    // back only after addChild has made this scene an owner.
    sidebar->removeFromParentAndCleanup(false);
    addChild(sidebar, kSidebarZOrder);
    sidebar->release();
    return true;
}

void MainMenuScene::transitionToMainLayer(engine::Node* layer) {
    // Null, the layer already shown and the layer already waiting are ignored, so repeating a
    // request does not start a second swap.
    if (!layer || layer == mainLayer_ || layer == pendingLayer_) return;
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    layer->setPosition(sidebar->getContentSize().width, 0);
    if (!mainLayer_) {
        mainLayer_ = layer;
        addChild(layer, kMainLayerZOrder);
        return;
    }
    // The sidebar stays deaf until endTransitionToMainLayer, so it can't ask for another screen by
    // touch during the swap.
    sidebar->setTouchEnabled(false);
    captureLayer_->setVisible(true);
    squares_->show();
    captureLayer_->runAction(engine::Sequence::create(
        engine::DelayTime::create(kSwapStep),
        engine::CallFunc::create(this, static_cast<engine::SEL_CallFunc>(&MainMenuScene::midTransitionToMainLayer))));
    // A newer request replaces a waiting one, whose layer is then never shown. With requests at 0
    // s and 0.1 s, the step at 0.2 s already shows the second layer and the step at 0.3 s finds
    // nothing pending.
    if (pendingLayer_) pendingLayer_->release();
    pendingLayer_ = layer;
    pendingLayer_->retain();
    captureLayer_->setTouchEnabled(true);
}

void MainMenuScene::midTransitionToMainLayer() {
    // A second swap begun before the first one's step leaves this step of
    // the first with nothing to show: the shown screen stays.
    if (pendingLayer_) {
        // The old screen is removed with cleanup, which stops its actions and schedules. The new
        // one is added before its waiting reference is released, so it always has an owner.
        if (mainLayer_) mainLayer_->removeFromParentAndCleanup(true);
        mainLayer_ = pendingLayer_;
        addChild(mainLayer_, kMainLayerZOrder);
        pendingLayer_->release();
        pendingLayer_ = nullptr;
    }
    squares_->hide();
    // The squares get 0.2 s to clear before the capture layer is hidden; only then does the last
    // step hand touches back.
    captureLayer_->runAction(engine::Sequence::create(
        engine::DelayTime::create(kSwapStep), engine::Hide::create(),
        engine::CallFunc::create(this, static_cast<engine::SEL_CallFunc>(&MainMenuScene::endTransitionToMainLayer))));
}

void MainMenuScene::endTransitionToMainLayer() {
    captureLayer_->setTouchEnabled(false);
    PlayerStatLayer::sharedLayer()->setTouchEnabled(true);
}

void MainMenuScene::onEnter() {
    Scene::onEnter();
    // A scene is not registered for touches by the engine's layer code, so it does this itself on
    // each enter, and onExit undoes it.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
    MusicManager::sharedInstance()->crossFadeBackgroundMusic(kMusic, true);
    runTutorial();
}

void MainMenuScene::tutorialBox(const std::string& text, engine::SEL_CallFuncO action) {
    // Without an action the target is null as well, so the box has no callback into this scene.
    KVGlobals::messageBox(this, text, "OkBtn.png", "OkBtn_selected.png", action ? this : nullptr, action);
}

void MainMenuScene::runTutorial() {
    KVGlobals::checkGCAchievements();
    const PlayerProfile& profile = PlayerProfile::sharedProfile();
    // A player with any renown at all gets no tutorial box, whatever the stored state says.
    if (profile.getRenown()) return;
    const auto end = static_cast<engine::SEL_CallFuncO>(&MainMenuScene::endTutorial);
    switch (profile.tutorialState) {
        // This box has no callback, so confirming it leaves the state at 300 and the box comes
        // back on the next enter. The other states lead to endTutorial.
        case 300: tutorialBox(Localization::lookup({"Menus", "TutorialState300"}), nullptr); break;
        case 500: tutorialBox(Localization::lookup({"Menus", "TutorialState500"}), end); break;
        case 600:
            tutorialBox("The mariachi band is done serenading us about the Ostrel conquest. If you\u2019d like to "
                        "request another song, there\u2019s a bard from the Zirazors awaiting the stage\u2026",
                        end);
            break;
        case 700:
            tutorialBox("Congratulations, skipper, you\u2019ve completed the campaign mode for Brassfield! If "
                        "you\u2019re feeling mental, head over to Multiplayer to test your mettle!",
                        end);
            tutorialBox(Localization::lookup({"Menus", "TutorialState600"}), end);
            break;
        default: break;
    }
}

void MainMenuScene::endTutorial(engine::Ref*) {
    // The busy layer stays up through timeouts and is taken down in onTutorialSetState once a
    // final answer is in.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, Localization::lookup({"BattleScene", "CheckingForUpdates"}),
                                                      true);
    ServerLib::getInstance()->callTutorialSetState(
        0, this, static_cast<engine::SEL_CallFuncO>(&MainMenuScene::onTutorialSetState));
}

void MainMenuScene::onTutorialSetState(engine::Ref* object) {
    // An object that is not a SentOperation, null included, counts as code 0 and so is never taken
    // for the success code 1.
    auto* operation = dynamic_cast<SentOperation*>(object);
    const int code = operation ? operation->returnCode : 0;
    if (code == ServerLib::kTimeoutReturnCode) {
        // A timeout sends the same request again with this method as its callback, without a limit
        // on the number of tries.
        ServerLib::getInstance()->callTutorialSetState(
            0, this, static_cast<engine::SEL_CallFuncO>(&MainMenuScene::onTutorialSetState));
        return;
    }
    if (code == ServerLib::kSessionRefusedReturnCode) {
        // Over the busy layer as it is, until OK leaves for the login scene.
        const auto toLogin = static_cast<engine::SEL_CallFuncO>(&MainMenuScene::returnToLoginScene);
        ReplyOutcomes(this, nullptr, toLogin)
            .show(code, {{ServerLib::kSessionRefusedReturnCode, ReplyOutcomes::kTokenInvalidText, toLogin, false}});
        return;
    }
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    if (code == 1) {
        // The local state follows the server's confirmation, so runTutorial has nothing to show on
        // later enters.
        PlayerProfile::sharedProfile().tutorialState = 0;
    } else {
        // Any other answer leaves the state for the next enter to ask again.
        engine::platform::logf(engine::platform::LogLevel::Warn, "MainMenuScene",
                               "tutorial state not stored: return code %d", code);
    }
}

void MainMenuScene::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void MainMenuScene::onExit() {
    engine::Director::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    Scene::onExit();
}

bool MainMenuScene::ccTouchBegan(engine::Touch*, engine::Event*) { return false; }
