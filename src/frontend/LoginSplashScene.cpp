/*
 * Builds the start screen and routes its two choices. init lays out a backdrop, a decorative frame
 * and a menu of two image buttons, and a tap on a button replaces the running scene with the
 * chosen account scene through a fade. The screen takes the touches that the menu leaves, and the
 * back key opens a quit prompt whose two buttons call back into this class. Images that fail to
 * load are skipped, so the screen still opens without them.
 */
#include "frontend/LoginSplashScene.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TransitionScene.h"
#include "frontend/LoginCreateAccountScene.h"
#include "frontend/LoginExistingAccountScene.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

engine::Scene* LoginSplashScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    // When the layer can't be created, the caller still gets a scene, only an empty one.
    if (auto* layer = LoginSplashScene::create()) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

LoginSplashScene::~LoginSplashScene() {
    // The children go first because they hold references to their textures; the purge after it
    // drops just those textures that nothing uses any more.
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool LoginSplashScene::init() {
    if (!Layer::init()) return false;
    winSize_ = engine::Director::sharedDirector()->getWinSize();
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float w = winSize_.width;
    const float h = winSize_.height;

    backdrop_ = engine::Sprite::create("LoginSplashFrame1.png");
    if (backdrop_) {
        backdrop_->setAnchorPoint({0.5f, 0.5f});
        backdrop_->setPosition(w / 2, h / 2);
        const engine::Size size = backdrop_->getContentSize();
        // The larger ratio wins, so the picture fills the window and may overflow on one axis. A
        // 1024x768 picture in a 2048x1152 window gives 2 and 1.5, so it is drawn at 2 as
        // 2048x1536. Starting at 1 means it is never shrunk, and the size checks avoid dividing by
        // zero.
        float cover = 1.0f;
        if (size.width > 0) cover = std::max(cover, w / size.width);
        if (size.height > 0) cover = std::max(cover, h / size.height);
        backdrop_->setScale(cover);
        addChild(backdrop_, 0);
    }
    if (auto* frame = engine::Sprite::create("InvisibleFrame.png")) {
        frame->setAnchorPoint({0.5f, 0.5f});
        frame->setPosition(w / 2, 0.7f * h);
        addChild(frame, 5);
    }

    // Items retain their target: callbacks keep the screen free to go.
    auto* newAccount =
        engine::MenuItemImage::create("LoginLayer-NewAccount-Unselected.png", "LoginLayer-NewAccount-Selected.png");
    auto* login = engine::MenuItemImage::create("LoginLayer-Login-Unselected.png", "LoginLayer-Login-Selected.png");
    if (newAccount) newAccount->setCallback([this](engine::MenuItem* item) { newAccountTapped(item); });
    if (login) login->setCallback([this](engine::MenuItem* item) { loginTapped(item); });
    MenuWithPriority* menu = MenuWithPriority::create(kMenuPriority);
    menu->setPosition(0, 0);
    if (newAccount) {
        newAccount->setAnchorPoint({1.0f, 1.0f});
        // The top right corner is the anchor, so this button ends 5 scaled units left of the
        // centre and its twin starts 5 to the right. With h = 800 and a button 60 high, the top
        // edge lies at 384 - 60 = 324.
        newAccount->setPosition(w / 2 - 5 * scale_, 0.48f * h - newAccount->getContentSize().height);
        menu->addChild(newAccount);
    }
    if (login) {
        login->setAnchorPoint({0.0f, 1.0f});
        login->setPosition(w / 2 + 5 * scale_, 0.48f * h - login->getContentSize().height);
        menu->addChild(login);
    }
    menu->setTapDownSound("BRFD_SFX_Click_Select.caf");
    addChild(menu, 10);

    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void LoginSplashScene::onEnter() {
    Layer::onEnter();
    MusicManager::sharedInstance()->crossFadeBackgroundMusic("BRFD_BGM_Main.mp3", true);
}

void LoginSplashScene::newAccountTapped(engine::Ref* /*sender*/) {
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(kFadeSeconds, LoginCreateAccountScene::scene()));
}

void LoginSplashScene::loginTapped(engine::Ref* /*sender*/) {
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(kFadeSeconds, LoginExistingAccountScene::scene()));
}

void LoginSplashScene::exitVorks(engine::Ref* /*sender*/) { engine::Director::sharedDirector()->end(); }

void LoginSplashScene::closePrompt(engine::Ref* /*sender*/) {}

void LoginSplashScene::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool LoginSplashScene::ccTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/) { return true; }

bool LoginSplashScene::keyBackClicked() {
    // Cancel comes first and leads to closePrompt, which changes nothing; OK leads to exitVorks.
    KVGlobals::messageBox(this, Localization()("PlayerStat", "ExitPrompt", nullptr), "CancelBtn.png",
                          "CancelBtn_selected.png", this, engine::callfuncO_selector(&LoginSplashScene::closePrompt),
                          "OkBtn.png", "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&LoginSplashScene::exitVorks), 1);
    return true;
}
