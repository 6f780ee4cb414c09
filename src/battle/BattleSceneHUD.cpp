// The HUD category: the battle's buttons and labels, and its own touch
// handling with the camera (one finger pans, two pinch-zoom, a tap picks a
// tile).
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "battle/ReplaySequencer.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/SpriteFrame.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kSplashFont = "8-BIT WONDER.ttf";
constexpr const char* kClick = "BRFD_SFX_Click_Select.caf";
constexpr const char* kBattleSpeedChanged = "BattleSpeedChanged";
const engine::Color3B kBrown{80, 40, 0};
const engine::Color3B kDisabledTint{166, 166, 166};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// An image button whose disabled picture is its normal one tinted grey. Items
// retain a target; the handler is a callback so the scene stays free to go.
engine::MenuItemSprite* imageButton(const char* normal, const char* selected, std::function<void(engine::MenuItem*)> handler) {
    engine::Sprite* disabled = engine::Sprite::create(normal);
    disabled->setColor(kDisabledTint);
    engine::MenuItemSprite* item =
        engine::MenuItemSprite::create(engine::Sprite::create(normal), engine::Sprite::create(selected), disabled);
    item->setCallback(std::move(handler));
    return item;
}

void click() { MusicManager::sharedInstance()->playSoundEffect(kClick); }

// A label with a black outline centred behind it.
engine::LabelTTF* outlinedLabel(const std::string& string, const char* font, float size, float stroke) {
    engine::LabelTTF* label = engine::LabelTTF::create(string, font, size);
    label->setAnchorPoint({0.5f, 0.5f});
    if (engine::Sprite* outline = KVGlobals::createStroke(label, stroke, {0, 0, 0})) {
        outline->setPosition(label->getContentSize().width / 2, label->getContentSize().height / 2);
        label->addChild(outline, -1);
    }
    return label;
}

}  // namespace

// --- buttons and labels ---

void BattleScene::initHUDCategory() {
    const float s = uiScale_, W = winSize_.width, H = winSize_.height;
    const float k = s == 2 ? 0.8f : 1.0f;
    statusLabelVisible_ = false;
    submitEnabled_ = false;
    touchMoved_ = pinching_ = false;
    cameraLock = true;
    skipImpassableTiles = true;
    rangeDisplayMovement = true;
    dropdownOpen_ = dropdownMoving_ = false;
    shakeEndTime = -2147483648.0;

    // Written by the touch handling, never shown.
    const char* diagnostics[3] = {"Tile X: 0", "Tile Y: 0", "Zoom: 0"};
    const float diagnosticY[3] = {0.0938f, 0.0469f, 0.1407f};
    for (int i = 0; i < 3; ++i) {
        diagnosticLabels_[i] = engine::LabelTTF::create(diagnostics[i], kFont, 12 * s);
        diagnosticLabels_[i]->setAnchorPoint({0, 0.5f});
        diagnosticLabels_[i]->setPosition(0.229f * W, diagnosticY[i] * H);
        diagnosticLabels_[i]->setOpacity(0);
        addChild(diagnosticLabels_[i], 11);
    }

    topRow_ = engine::Node::create();
    topRow_->setPosition(0, 0);
    addChild(topRow_, kHUDZ);
    bottomRow_ = engine::Node::create();
    bottomRow_->setPosition(0, 0);
    addChild(bottomRow_, kHUDZ);

    buildDropdown(s, k);

    submitMenu_ = MenuWithPriority::create(kHUDMenuPriority);
    submitMenu_->setPosition(0, 0);
    submitButton_ = imageButton("Battlescene_Start-Normal.png", "Battlescene_Start-Selected.png",
                                [this](engine::MenuItem* item) { submitTurnBtnTapped(item); });
    submitButton_->setAnchorPoint({1, 1});
    submitButton_->setPosition(W + 2 * s, H + 4 * s);
    submitMenu_->addChild(submitButton_);
    // The hardware back key: the Exit item's prompt.
    engine::MenuItem* backKey = engine::MenuItem::create();
    backKey->setCallback([this](engine::MenuItem* item) { exitToLobbyBtnTapped(item); });
    submitMenu_->addChild(backKey);
    submitMenu_->setTouchEnabled(false);
    topRow_->addChild(submitMenu_, 16);
    submitButton_->setEnabled(false);

    roundCounter_ = engine::Sprite::create("Battlescene_RoundCounterBG.png");
    roundCounter_->setScale(k);
    roundCounter_->setAnchorPoint({0.5f, 0});
    roundCounter_->setPosition(W / 2, -1.15f * roundCounter_->getContentSize().height);
    bottomRow_->addChild(roundCounter_, 11, kRoundCounterTag);
    roundLabel_ = engine::LabelTTF::create("", kFont, 16 * s);
    roundLabel_->setColor(kBrown);
    roundLabel_->setAnchorPoint({0.5f, 0.46f});
    const engine::Size counter = roundCounter_->getContentSize();
    roundLabel_->setPosition(counter.width / 2, 0.55f * counter.height);
    roundCounter_->addChild(roundLabel_);
    buildTimerTab(s);

    buildToggles(s);

    statusLabel_ = engine::LabelTTF::create(text("BattleScene", "WaitingForOpponent"), kFont, 16 * s);
    statusLabel_->setAnchorPoint({0.5f, 1});
    statusLabel_->setPosition(W / 2, H - 15 * s);
    statusLabel_->setVisible(false);
    addChild(statusLabel_, kStatusLabelZ);

    infoBar_ = engine::Sprite::create("Battlescene_TopBarBG.png");
    infoBar_->setAnchorPoint({0.5f, 0});
    infoBar_->setPosition(W / 2, H);
    addChild(infoBar_, kInfoBarZ);

    replayControls_ = MenuWithPriority::create(kHUDMenuPriority);
    replayControls_->setPosition(0, 0);
    engine::MenuItemSprite* fastForward =
        imageButton("Battlescene_FastForward-Normal.png", "Battlescene_FastForward-Selected.png",
                    [this](engine::MenuItem* item) { fastForwardBtnTapped(item); });
    fastForward->setScale(k);
    fastForward->setAnchorPoint({0, 0});
    fastForward->setPosition(5 * s, 5 * s);
    replayControls_->addChild(fastForward, 0, kFastForwardTag);
    buildReplayControls();
    replayControls_->setVisible(false);
    addChild(replayControls_, 16);

    rangeToggleMenu_ = MenuWithPriority::create(kHUDMenuPriority);
    rangeToggleMenu_->setPosition(0, -60 * s);
    rangeToggleButton_ = engine::MenuItemSprite::create(engine::Sprite::create("radialmenu_move.png"),
                                                        engine::Sprite::create("radialmenu_target.png"),
                                                        engine::Sprite::create("radialmenu_move.png"));
    rangeToggleButton_->setCallback([this](engine::MenuItem* item) { toggleMovementBtnTapped(item); });
    rangeToggleButton_->setScale(0.5f * k);
    rangeToggleButton_->setAnchorPoint({1, 0});
    rangeToggleButton_->setPosition(W - 5 * s, 5 * s);
    rangeToggleMenu_->addChild(rangeToggleButton_);
    rangeToggleMenu_->setVisible(false);
    addChild(rangeToggleMenu_, 16);

    unreadBadge_ = nullptr;
    updateUnreadMessagesIndicator();

    adTouchLayer_ = TouchCaptureLayerColor::create({0, 0, 0, 0});
    adTouchLayer_->setHandlerPriority(kAdTouchPriority);
    adTouchLayer_->setVisible(false);
    adTouchLayer_->setTouchEnabled(false);
    addChild(adTouchLayer_, kHUDZ);

    submitMenu_->setKeyBackMenuItem(backKey);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&BattleScene::OnBattleSpeedChanged), kBattleSpeedChanged, nullptr);
    observingBattleSpeed_ = true;
    setTouchEnabled(true);

    const int tutorialState = PlayerStatLayer::sharedLayer()->tutorialState;
    if (tutorialState == 200 || tutorialState == 400) {
        dropdownToggleMenu_->setVisible(false);
        stopReplay = true;
    }
    for (engine::Sprite* label : dropdownLabels_) label->setOpacity(0);
}

void BattleScene::deallocHUDCategory() {
    if (observingBattleSpeed_) engine::NotificationCenter::getInstance()->removeObserver(this, kBattleSpeedChanged);
    observingBattleSpeed_ = false;
    for (ActiveTouch& active : activeTouches_) active.touch->release();
    activeTouches_.clear();
    for (engine::SpriteFrame*& frame : sidebarFrames_) {
        if (frame) frame->release();
        frame = nullptr;
    }
    countdownLabel_ = nullptr;
    topRow_ = bottomRow_ = nullptr;
    submitMenu_ = nullptr;
    submitButton_ = nullptr;
    statusLabel_ = roundLabel_ = nullptr;
    roundCounter_ = nullptr;
    replayControls_ = rangeToggleMenu_ = nullptr;
    rangeToggleButton_ = nullptr;
    dropdownToggleMenu_ = dropdownMenu_ = togglesMenu_ = nullptr;
    dropdownToggle_ = chatItem_ = updateItem_ = replayItem_ = exitItem_ = nullptr;
    initiativeButton_ = gridButton_ = pauseButton_ = speedDownButton_ = speedUpButton_ = nullptr;
    dropdownPanel_ = timerTab_ = infoBar_ = nullptr;
    dropdownLabels_.clear();
    adTouchLayer_ = nullptr;
    unreadBadge_ = nullptr;
    for (engine::LabelTTF*& label : diagnosticLabels_) label = nullptr;
}

void BattleScene::setHUDMenusTouch(bool enabled) {
    for (MenuWithPriority* menu : {dropdownToggleMenu_, dropdownMenu_, submitMenu_, togglesMenu_})
        if (menu) menu->setTouchEnabled(enabled);
}

void BattleScene::showHUDButtons(float duration) {
    hudShown_ = true;
    if (!topRow_ || !bottomRow_) return;
    const engine::Point top(0, 0), bottom(0, board_.gridHeight / 2);
    topRow_->stopAllActions();
    bottomRow_->stopAllActions();
    if (duration > 0) {
        topRow_->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, top)));
        bottomRow_->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, bottom)));
        runAction(engine::Sequence::create(engine::DelayTime::create(duration),
                                           engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::endShowHUDButtons))));
    } else {
        topRow_->setPosition(top);
        bottomRow_->setPosition(bottom);
        endShowHUDButtons();
    }
    if (engine::Node* bubble = getRoundEndedBubble()) KVGlobals::fadeToRecurse(bubble, duration / 5, 255);
}

void BattleScene::endShowHUDButtons() {
    // A hide that came after the show wins.
    if (hudShown_) setHUDMenusTouch(true);
}

void BattleScene::hideHUDButtons(float duration) {
    hudShown_ = false;
    if (!topRow_ || !bottomRow_) return;
    const float s = uiScale_;
    const engine::Point top(0, 80 * s), bottom(0, -80 * s);
    topRow_->stopAllActions();
    bottomRow_->stopAllActions();
    engine::Node* bubble = getRoundEndedBubble();
    if (duration > 0) {
        hideDropdownMenu();
        topRow_->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, top)));
        bottomRow_->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, bottom)));
        if (bubble) KVGlobals::fadeToRecurse(bubble, duration / 5, 0);
    } else {
        topRow_->setPosition(top);
        bottomRow_->setPosition(bottom);
        if (bubble) KVGlobals::fadeToRecurse(bubble, 0, 0);
    }
    setHUDMenusTouch(false);
    if (replayControls_)
        if (engine::Node* fastForward = replayControls_->getChildByTag(kFastForwardTag)) fastForward->setVisible(true);
}

void BattleScene::setStatusLabelVisible(bool visible) {
    statusLabelVisible_ = visible;
    if (statusLabel_) statusLabel_->setVisible(visible);
}

void BattleScene::setSubmitEnabled(bool enabled) {
    submitEnabled_ = enabled;
    if (submitButton_) submitButton_->setEnabled(enabled);
}

void BattleScene::setSubmitVisible(bool visible) {
    if (submitButton_) submitButton_->setVisible(visible);
}

bool BattleScene::isSubmitVisible() const { return submitButton_ && submitButton_->isVisible(); }

void BattleScene::updateRoundLabel() {
    if (!roundLabel_) return;
    roundLabel_->setString(cutUtf8(Localization::format(text("BattleScene", "RoundX"), getRoundNum()), 255));
}

void BattleScene::setReplayControlsVisible(bool visible) {
    replayControlsShown_ = visible;
    if (replayControls_) replayControls_->setVisible(visible);
}

void BattleScene::setRangeToggleVisible(bool visible) {
    rangeToggleShown_ = visible;
    if (rangeToggleMenu_) rangeToggleMenu_->setVisible(visible);
}

void BattleScene::setRangeTogglePictures(bool movement) {
    if (!rangeToggleButton_) return;
    const char* normal = movement ? "radialmenu_move.png" : "radialmenu_target.png";
    const char* selected = movement ? "radialmenu_target.png" : "radialmenu_move.png";
    rangeToggleButton_->setNormalImage(engine::Sprite::create(normal));
    rangeToggleButton_->setSelectedImage(engine::Sprite::create(selected));
    rangeToggleButton_->setDisabledImage(engine::Sprite::create(normal));
}

void BattleScene::resetRangeToggle() {
    rangeDisplayMovement = true;
    setRangeTogglePictures(true);
}

void BattleScene::updateTileLabels(int x, int y) {
    char line[32];
    std::snprintf(line, sizeof line, "Tile X: %.0f", static_cast<double>(x));
    if (diagnosticLabels_[0]) diagnosticLabels_[0]->setString(line);
    std::snprintf(line, sizeof line, "Tile Y: %.0f", static_cast<double>(y));
    if (diagnosticLabels_[1]) diagnosticLabels_[1]->setString(line);
}

void BattleScene::hideTouchCaptureLayer() {
    if (!adTouchLayer_) return;
    adTouchLayer_->setTouchCallback(nullptr, nullptr);
    adTouchLayer_->setVisible(false);
    adTouchLayer_->setTouchEnabled(false);
}

// --- control handlers ---

void BattleScene::submitTurnBtnTapped(engine::Ref* /*sender*/) {
    click();
    KVGlobals::messageBox(this, text("BattleScene", "SubmitCommandsPrompt"), "NoBtn.png", "NoBtn_selected.png", nullptr,
                          nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BattleScene::submitTurn), 1);
}

void BattleScene::refreshBtnTapped(engine::Ref* /*sender*/) {
    click();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("BattleScene", "CheckingForUpdates"), true);
    ServerLib::getInstance()->callMatchGetStatus(getMatchID(), this, engine::callfuncO_selector(&BattleScene::onMatchGetStatus));
    removeRefreshBtnTappedText();
}

void BattleScene::replayBtnTapped(engine::Ref* /*sender*/) {
    click();
    removeReplayBtnTappedText();
    removeDeploymentAreaButtons();
    if (board_.getPreCommands().empty() && board_.getOrderedFormations().empty()) {
        endLoadSequence();
        return;
    }
    KVGlobals::messageBox(this, text("BattleScene", "ReplayPrompt"), "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr,
                          "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BattleScene::endLoadSequenceFromPrompt), 1);
}

void BattleScene::endLoadSequenceFromPrompt(engine::Ref* /*box*/) { endLoadSequence(); }

void BattleScene::toggleMovementBtnTapped(engine::Ref* /*sender*/) {
    click();
    Unit* selected = getSelectedUnit();
    if (!selected) return;
    rangeDisplayMovement = !rangeDisplayMovement;
    setRangeTogglePictures(rangeDisplayMovement);
    if (rangeDisplayMovement) showExtendedMovementRadius(selected->getFormation());
    else showExtendedAttackRadius(selected->getFormation());
}

void BattleScene::fastForwardBtnTapped(engine::Ref* /*sender*/) {
    click();
    setPaused(false);
    stopReplay = true;
    if (ReplaySequencer* replay = getReplay()) replay->stop();
    hideCombatMaskWithUnits();
    startTurn();
}

// --- the round splash ---

void BattleScene::playCommandPhaseSound() { MusicManager::sharedInstance()->playSoundEffect("BRFD_SFX_Command_Transition.caf"); }

void BattleScene::playBattlePhaseSound() { MusicManager::sharedInstance()->playSoundEffect("BRFD_SFX_Battle_Transition.caf"); }

void BattleScene::showRoundSplash(int phase, int round, engine::Ref* target, engine::SEL_CallFunc selector) {
    const float s = uiScale_, W = winSize_.width, H = winSize_.height;
    const std::string roundText = cutUtf8(Localization::format(text("BattleScene", "RoundX"), round), 255);
    const char* word = phase == BattleScenePhaseBattle ? "BATTLE" : phase == BattleScenePhaseCommand ? "COMMAND" : "";
    engine::SEL_CallFunc sound = phase == BattleScenePhaseBattle    ? engine::callfunc_selector(&BattleScene::playBattlePhaseSound)
                                 : phase == BattleScenePhaseCommand ? engine::callfunc_selector(&BattleScene::playCommandPhaseSound)
                                                                    : nullptr;
    engine::LabelTTF* measure = engine::LabelTTF::create("W", kSplashFont, 25);
    const float d = 1.05f * measure->getContentSize().width;

    // A word as a row of letters, each flying off on its own later.
    auto letters = [&](const std::string& string, float startY, float flyBase, float flyStep) {
        engine::Node* node = engine::Node::create();
        const int n = static_cast<int>(string.size());
        for (int i = 0; i < n; ++i) {
            engine::LabelTTF* letter = outlinedLabel(std::string(1, string[static_cast<std::size_t>(i)]), kSplashFont, 25, 2 * s);
            letter->setPosition(d * i - d * n / 2 + 20 * s, 0);
            node->addChild(letter);
            const float angle = static_cast<float>(static_cast<std::uint32_t>(engine::platform::randomU32() * 4294966336u));
            const double turn = engine::platform::randomInt(0, 359);
            const engine::Point away(static_cast<float>(W * std::cos(turn) - H * std::sin(turn)),
                                     static_cast<float>(W * std::sin(turn) + H * std::cos(turn)));
            letter->runAction(engine::Sequence::create(
                engine::DelayTime::create((n - i) * flyStep + flyBase),
                engine::Spawn::create(engine::RotateBy::create(0.7f, angle), engine::MoveBy::create(0.7f, away)),
                engine::RemoveSelf::create()));
        }
        node->setPosition(W / 2, startY);
        addChild(node, kSplashZ);
        return node;
    };
    engine::Node* wordNode = letters(word, 1.5f * H, 1.4f, 0.015f);
    wordNode->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.2f),
        engine::EaseExponentialOut::create(engine::MoveTo::create(0.4f, {W / 2, H / 2 + d})),
        engine::DelayTime::create(3), engine::RemoveSelf::create()));
    engine::Node* phaseNode = letters("PHASE", -0.5f * H, 1.4f, 0.02f);
    phaseNode->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.4f),
        engine::EaseExponentialOut::create(engine::MoveTo::create(0.4f, {W / 2, H / 2 - d})),
        engine::DelayTime::create(3), engine::RemoveSelf::create()));

    engine::LabelTTF* roundLabel = outlinedLabel(roundText, kSplashFont, 25, 2 * s);
    roundLabel->setPosition(1.5f * W, H / 2);
    addChild(roundLabel, kSplashZ);
    roundLabel->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.25f), engine::MoveTo::create(0.2f, {W / 2 + 8 * s, H / 2}),
        engine::DelayTime::create(0.8f),
        engine::EaseExponentialIn::create(engine::MoveTo::create(0.2f, {-W / 2 - 20 * s, H / 2})),
        engine::RemoveSelf::create()));

    std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(0.3f)};
    if (sound) {
        steps.push_back(engine::CallFunc::create(this, sound));
        steps.push_back(engine::DelayTime::create(kSplashDuration - 0.3f));
        if (target && selector) steps.push_back(engine::CallFunc::create(target, selector));
    }
    runAction(engine::Sequence::createWithActions(steps));
}

// --- touches ---

void BattleScene::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool BattleScene::ccTouchBegan(engine::Touch* touch, engine::Event* /*event*/) {
    // Every touch is claimed; before loading has ended and beyond two
    // fingers it is ignored.
    if (!touchInputEnabled_ || activeTouches_.size() >= 2) return true;
    touch->retain();
    activeTouches_.push_back({touch, convertToNodeSpace(touch->getLocation())});
    if (activeTouches_.size() == 2) {
        touchMoved_ = true;
        pinching_ = true;
        lastPinchA_ = lastPinchB_ = {-1e9f, -1e9f};
        if (getBattleScenePhase() == BattleScenePhaseCommand) hideUnitBannersWhileZoom();
    }
    return true;
}

BattleScene::ActiveTouch* BattleScene::findActiveTouch(engine::Touch* touch) {
    for (ActiveTouch& active : activeTouches_)
        if (active.touch == touch) return &active;
    return nullptr;
}

void BattleScene::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (!touchInputEnabled_ || !terrainNode_) return;
    ActiveTouch* moved = findActiveTouch(touch);
    if (!moved) return;
    touchMoved_ = true;
    if (getBattleScenePhase() == BattleScenePhaseBattle || cameraLock || inputLocked) {
        moved->last = convertToNodeSpace(touch->getLocation());
        return;
    }

    engine::Point position = terrainNode_->getPosition();
    if (activeTouches_.size() == 2) {
        ActiveTouch& a = activeTouches_[0];
        ActiveTouch& b = activeTouches_[1];
        const engine::Point curA = convertToNodeSpace(a.touch->getLocation());
        const engine::Point curB = convertToNodeSpace(b.touch->getLocation());
        const engine::Point prevA = a.last, prevB = b.last;
        auto same = [](engine::Point p, engine::Point q) { return std::fabs(p.x - q.x) < 0.01f && std::fabs(p.y - q.y) < 0.01f; };
        if (same(curA, lastPinchA_) && same(curB, lastPinchB_)) return;
        lastPinchA_ = a.last = curA;
        lastPinchB_ = b.last = curB;
        const float now = curA.distance(curB), before = prevA.distance(prevB);
        const float factor = now == 0 || before == 0 ? 1 : now / before;
        const float oldZoom = terrainNode_->getScale();
        const float zoom = std::clamp(oldZoom * factor, kMinZoom, kMaxPinchZoom);
        const float ratio = oldZoom != 0 ? zoom / oldZoom : 1;
        // The map stays under the fingers.
        position = ((curA + (position - prevA) * ratio) + (curB + (position - prevB) * ratio)) * 0.5f;
        terrainNode_->setScale(zoom);
        animateRadialMenu(0);
    } else {
        const engine::Point now = convertToNodeSpace(touch->getLocation());
        position = position + (now - moved->last);
        moved->last = now;
    }
    keepWithinBounds(position, terrainNode_->getScale());
    terrainNode_->setPosition(position);
}

void BattleScene::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (findActiveTouch(touch) && touchInputEnabled_ && !touchMoved_) {
        const engine::Point tile = convertTouchToMapXY(touch);
        updateTileLabels(static_cast<int>(tile.x), static_cast<int>(tile.y));
        lastTappedTile_ = tile;
        if (activeTouches_.size() == 1) mapTileTapped(static_cast<int>(tile.x), static_cast<int>(tile.y));
    }
    ccTouchCancelled(touch, event);
}

void BattleScene::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) {
    const auto it = std::find_if(activeTouches_.begin(), activeTouches_.end(),
                                 [touch](const ActiveTouch& active) { return active.touch == touch; });
    if (it == activeTouches_.end()) return;
    if (touchInputEnabled_ && activeTouches_.size() == 2) {
        pinching_ = false;
        unhideUnitBannersWhileZoom();
    }
    activeTouches_.erase(it);
    touch->release();
    if (activeTouches_.empty()) touchMoved_ = false;
}

// --- touch to tile ---

engine::Point BattleScene::convertTouchToMapXY(engine::Touch* touch) const {
    // The grid lies on the terrain node as it is: without the grid's
    // pictures the terrain node answers the same.
    engine::Node* ground = gridBatch_ ? static_cast<engine::Node*>(gridBatch_) : terrainNode_;
    if (!touch || !ground) return {-1, -1};
    return convertGridPointToMapXY(ground->convertTouchToNodeSpace(touch));
}

engine::Point BattleScene::convertGridPointToMapXY(const engine::Point& p) const {
    const float W = board_.gridWidth, H = board_.gridHeight;
    if (!(W > 0) || !(H > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {-1, -1};
    const double a = p.x / W - p.y / H + 1;
    const double b = -p.x / W - p.y / H + 1;
    const double fa = a - std::floor(a), fb = b - std::floor(b);
    if (std::fabs(a) > 1e6 || std::fabs(b) > 1e6) return {-1, -1};
    const long long i0 = static_cast<long long>(std::floor(a)), j0 = static_cast<long long>(std::floor(b));
    auto hits = [&](long long i, long long j) {
        if (!isValid(static_cast<int>(i), static_cast<int>(j))) return false;
        if (skipImpassableTiles && terrainAt(static_cast<int>(i), static_cast<int>(j)) == BattleBoard::kTerrainImpassable) return false;
        const engine::Point c = positionCenterAt(static_cast<int>(i), static_cast<int>(j));
        return std::fabs(p.y - c.y) + std::fabs(p.x - c.x) / (W / H) <= H / 2;
    };
    // Steps with i + 1 or j + 1 below 0 test nothing; start past them.
    for (long long n = std::max({0LL, -1 - i0, -1 - j0});; ++n) {
        const long long i = i0 + n, j = j0 + n;
        if (i >= getMapWidth() || j >= getMapHeight()) return {-1, -1};
        if (hits(i, j)) return {static_cast<float>(i), static_cast<float>(j)};
        const long long ni = fa > fb ? i + 1 : i, nj = fa > fb ? j : j + 1;
        if (hits(ni, nj)) return {static_cast<float>(ni), static_cast<float>(nj)};
    }
}

// --- camera ---

void BattleScene::keepWithinBounds(engine::Point& position, float zoom) const {
    if (!(zoom > 0)) return;
    const float Z = zoom, U = uiScale_, M = 160 * Z * U;
    const float W = winSize_.width, H = winSize_.height;
    // The view in the terrain node's space, were the node at position.
    const float viewLeft = (M + mapLimitLeft * Z * U - position.x) / Z;
    const float viewRight = (W - (M + mapLimitRight * Z * U) - position.x) / Z;
    const float viewBottom = (M + mapLimitBottom * Z * U - position.y) / Z;
    const float viewTop = (H - (M + mapLimitTop * Z * U) - position.y) / Z;
    const int w = getMapWidth(), h = getMapHeight();
    const float mapLeft = positionAt(0, h - 1).x - board_.gridWidth / 2;
    const float mapRight = positionAt(w - 1, 0).x + board_.gridWidth / 2;
    const float mapBottom = positionAt(w - 1, h - 1).y;
    const float mapTop = positionAt(0, 0).y + board_.gridHeight;

    if (viewRight - viewLeft > mapRight - mapLeft) {
        position.x += ((viewLeft + viewRight) / 2 - (mapLeft + mapRight) / 2) * Z;
    } else if (viewLeft < mapLeft) {
        position.x += (viewLeft - mapLeft) * Z;
    } else if (viewRight > mapRight) {
        position.x += (viewRight - mapRight) * Z;
    }
    if (viewTop - viewBottom > mapTop - mapBottom) {
        position.y += ((viewBottom + viewTop) / 2 - (mapBottom + mapTop) / 2) * Z;
    } else if (viewBottom < mapBottom) {
        position.y += (viewBottom - mapBottom) * Z;
    } else if (viewTop > mapTop) {
        position.y += (viewTop - mapTop) * Z;
    }
}

engine::Point BattleScene::getTerrainPosAdjustedForLimits(const engine::Point& position) const {
    engine::Point adjusted = position;
    if (terrainNode_) keepWithinBounds(adjusted, terrainNode_->getScale());
    return adjusted;
}

void BattleScene::panCameraTo(const engine::Point& from, const engine::Point& to, float zoom, bool raise, float duration,
                              CameraPanMode mode) {
    if (!terrainNode_) return;
    const float W = winSize_.width, H = winSize_.height;
    const engine::Point middle = (from + to) * 0.5f;
    float Z = zoom;
    if (zoom < 0) {
        Z = terrainNode_->getScale();
    } else if (zoom == 0) {
        const float d = from.distance(to);
        Z = d == 0 ? 1 : W * 0.5208f / d;
        if (d != 0 && std::fabs(to.y - from.y) * Z > H * 0.53125f) Z = H * 0.53125f / d;
        Z = std::min(Z, 1.0f);
    }
    Z = std::max(Z, kMinZoom);

    engine::Point target(W / 2, H / 2);
    if (raise) target.y += 30 * uiScale_;
    engine::Point position = target - middle * Z;
    keepWithinBounds(position, Z);

    if (duration > 0) {
        engine::ActionInterval* move = engine::MoveBy::create(duration, position - terrainNode_->getPosition());
        if (mode == CameraPanModeEaseOut) move = engine::EaseExponentialOut::create(move);
        terrainNode_->runAction(engine::Spawn::create(move, engine::ScaleTo::create(duration, Z)));
    } else {
        terrainNode_->setScale(Z);
        terrainNode_->setPosition(position);
    }
}

void BattleScene::panCameraTo(int x, int y, float zoom, bool raise, float duration, CameraPanMode mode) {
    const engine::Point centre = positionCenterAt(x, y);
    panCameraTo(centre, centre, zoom, raise, duration, mode);
}

void BattleScene::panCameraTo(Formation* formation, float zoom, bool raise, float duration, CameraPanMode mode) {
    if (!formation || formation->getUnitCount() == 0) return;
    const engine::Point centre = formation->getCenterPosition() + engine::Point(0, board_.gridHeight);
    panCameraTo(centre, centre, zoom, raise, duration, mode);
}

void BattleScene::panCameraTo(Unit* unit, float zoom, bool raise, float duration, CameraPanMode mode) {
    if (!unit) return;
    const engine::Point at = unit->getPosition() + engine::Point(0, board_.gridHeight);
    panCameraTo(at, at, zoom, raise, duration, mode);
}

void BattleScene::panCameraTo(const Faction* faction, int areaId, float zoom, bool raise, float duration, CameraPanMode mode) {
    if (!faction || !terrainNode_) return;
    for (const DeploymentArea& area : board_.getDeploymentAreas()) {
        if (area.areaId != areaId || area.ownerPlayerId != faction->playerId || !area.marker) continue;
        engine::Node* marker = area.marker;
        const engine::Size size = marker->getContentSize();
        const engine::Point anchor = marker->getAnchorPoint();
        engine::Point at = marker->getPosition() +
                           engine::Point((1 - anchor.x) * size.width * marker->getScaleX(),
                                         (0.5f - anchor.y) * size.height * marker->getScaleY());
        if (engine::Node* parent = marker->getParent()) at = terrainNode_->convertToNodeSpace(parent->convertToWorldSpace(at));
        panCameraTo(at, at, zoom, raise, duration, mode);
        return;
    }
}

void BattleScene::centerOnSelectedUnit(engine::Ref* /*sender*/) {
    Unit* unit = getSelectedUnit();
    if (!unit) return;
    const engine::Point at = unit->getPosition() + engine::Point(0, 1.25f * board_.gridHeight);
    panCameraTo(at, at, -1, false, 0.2f, CameraPanModeEaseOut);
}
