#include "frontend/MainMenuScene.h"

#include <cmath>

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Platform.h"
#include "engine/TextureCache.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/TouchCaptureLayerColor.h"

MainMenuScene::~MainMenuScene() {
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
    const float side = kSquareSide * uiScale_;
    const float left = sidebar->getContentSize().width;
    const int columns = side > 0 ? std::max(0, static_cast<int>(std::ceil((win.width - left) / side))) : 0;
    const int rows = side > 0 ? std::max(0, static_cast<int>(std::ceil(win.height / side))) : 0;
    squares_.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            engine::LayerColor* square = engine::LayerColor::create({0, 0, 0, 255}, side, side);
            square->setVisible(false);
            square->ignoreAnchorPointForPosition(false);
            square->setAnchorPoint({0, 1});
            square->setPosition(left + column * side, win.height - row * side);
            captureLayer_->addChild(square, 1);
            squares_.push_back(square);
        }
    }

    // The sidebar lives for the run and moves from scene to scene with its
    // actions and schedules running.
    sidebar->retain();
    sidebar->removeFromParentAndCleanup(false);
    addChild(sidebar, kSidebarZOrder);
    sidebar->release();
    return true;
}

void MainMenuScene::runSquares(bool show) {
    for (engine::LayerColor* square : squares_) {
        const int k = static_cast<int>(engine::platform::randomU32() % kSquareDelaySteps);
        engine::FiniteTimeAction* toggle = show ? static_cast<engine::FiniteTimeAction*>(engine::Show::create())
                                                : static_cast<engine::FiniteTimeAction*>(engine::Hide::create());
        square->runAction(engine::Sequence::create(engine::DelayTime::create(k * kSquareDelay), toggle));
    }
}

void MainMenuScene::transitionToMainLayer(engine::Node* layer) {
    if (!layer || layer == mainLayer_ || layer == pendingLayer_) return;
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    layer->setPosition(sidebar->getContentSize().width, 0);
    if (!mainLayer_) {
        mainLayer_ = layer;
        addChild(layer, kMainLayerZOrder);
        return;
    }
    sidebar->setTouchEnabled(false);
    captureLayer_->setVisible(true);
    runSquares(true);
    captureLayer_->runAction(engine::Sequence::create(
        engine::DelayTime::create(kSwapStep),
        engine::CallFunc::create(this, static_cast<engine::SEL_CallFunc>(&MainMenuScene::midTransitionToMainLayer))));
    if (pendingLayer_) pendingLayer_->release();
    pendingLayer_ = layer;
    pendingLayer_->retain();
    captureLayer_->setTouchEnabled(true);
}

void MainMenuScene::midTransitionToMainLayer() {
    // A second swap begun before the first one's step leaves this step of
    // the first with nothing to show: the shown screen stays.
    if (pendingLayer_) {
        if (mainLayer_) mainLayer_->removeFromParentAndCleanup(true);
        mainLayer_ = pendingLayer_;
        addChild(mainLayer_, kMainLayerZOrder);
        pendingLayer_->release();
        pendingLayer_ = nullptr;
    }
    runSquares(false);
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
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
    MusicManager::sharedInstance()->crossFadeBackgroundMusic(kMusic, true);
}

void MainMenuScene::onExit() {
    engine::Director::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    Scene::onExit();
}

bool MainMenuScene::ccTouchBegan(engine::Touch*, engine::Event*) { return false; }
