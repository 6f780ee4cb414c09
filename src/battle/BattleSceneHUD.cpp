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
engine::MenuItemSprite* imageButton(const char* normal, const char* selected,
                                    std::function<void(engine::MenuItem*)> handler) {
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
    // Without an outline sprite the label is still returned, just plain. The outline is placed at
    // half the label's size because a child's position counts from the label's lower left corner.
    if (engine::Sprite* outline = KVGlobals::createStroke(label, stroke, {0, 0, 0})) {
        outline->setPosition(label->getContentSize().width / 2, label->getContentSize().height / 2);
        label->addChild(outline, -1);
    }
    return label;
}

}  // namespace

// --- buttons and labels ---

void BattleScene::initHUDCategory() {
    // Builds the whole HUD in its resting state: menus hidden or deaf to touches, and the camera
    // locked. showHUDButtons later slides the rows in and turns the menus on. The tutorial step at
    // the end reaches into menus built on the way, so it has to stay last.
    const float s = uiScale_, W = winSize_.width, H = winSize_.height;
    // At a UI scale of exactly 2 the parts scaled by k shrink to four fifths of their size; at
    // other scales they keep it.
    const float k = s == 2 ? 0.8f : 1.0f;
    hud_.statusLabelVisible = false;
    hud_.submitEnabled = false;
    camera_.resetGesture();
    camera_.cameraLock = true;
    camera_.skipImpassableTiles = true;
    hud_.rangeDisplayMovement = true;
    hud_.dropdownOpen = hud_.dropdownMoving = false;
    combat_.shakeEndTime = -2147483648.0;

    // Written by the touch handling, never shown.
    const char* diagnostics[3] = {"Tile X: 0", "Tile Y: 0", "Zoom: 0"};
    const float diagnosticY[3] = {0.0938f, 0.0469f, 0.1407f};
    for (int i = 0; i < 3; ++i) {
        hud_.diagnosticLabels[i] = engine::LabelTTF::create(diagnostics[i], kFont, 12 * s);
        hud_.diagnosticLabels[i]->setAnchorPoint({0, 0.5f});
        hud_.diagnosticLabels[i]->setPosition(0.229f * W, diagnosticY[i] * H);
        hud_.diagnosticLabels[i]->setOpacity(0);
        addChild(hud_.diagnosticLabels[i], 11);
    }

    // Both rows start at the origin, so their children can be placed in window coordinates, and
    // moving a row slides everything in it at once.
    hud_.topRow = engine::Node::create();
    hud_.topRow->setPosition(0, 0);
    addChild(hud_.topRow, kHUDZ);
    hud_.bottomRow = engine::Node::create();
    hud_.bottomRow->setPosition(0, 0);
    addChild(hud_.bottomRow, kHUDZ);

    buildDropdown(s, k);

    hud_.submitMenu = MenuWithPriority::create(kHUDMenuPriority);
    hud_.submitMenu->setPosition(0, 0);
    hud_.submitButton = imageButton("Battlescene_Start-Normal.png", "Battlescene_Start-Selected.png",
                                    [this](engine::MenuItem* item) { submitTurnBtnTapped(item); });
    hud_.submitButton->setAnchorPoint({1, 1});
    // The anchor is the button's top right corner, set a little beyond the window's corner, by 2
    // and 4 units at scale 1.
    hud_.submitButton->setPosition(W + 2 * s, H + 4 * s);
    hud_.submitMenu->addChild(hud_.submitButton);
    // The hardware back key: the Exit item's prompt.
    engine::MenuItem* backKey = engine::MenuItem::create();
    backKey->setCallback([this](engine::MenuItem* item) { exitToLobbyBtnTapped(item); });
    hud_.submitMenu->addChild(backKey);
    // The menu takes no touches yet, and the submit button is disabled separately, so turning the
    // menu on does not by itself allow a turn to be sent.
    hud_.submitMenu->setTouchEnabled(false);
    hud_.topRow->addChild(hud_.submitMenu, 16);
    hud_.submitButton->setEnabled(false);

    hud_.roundCounter = engine::Sprite::create("Battlescene_RoundCounterBG.png");
    hud_.roundCounter->setScale(k);
    hud_.roundCounter->setAnchorPoint({0.5f, 0});
    // Below the window's edge while the row is at 0: a counter 100 high at full scale reaches from
    // -115 to -15. showHUDButtons brings it up by raising the row half a grid height.
    hud_.roundCounter->setPosition(W / 2, -1.15f * hud_.roundCounter->getContentSize().height);
    hud_.bottomRow->addChild(hud_.roundCounter, 11, kRoundCounterTag);
    hud_.roundLabel = engine::LabelTTF::create("", kFont, 16 * s);
    hud_.roundLabel->setColor(kBrown);
    hud_.roundLabel->setAnchorPoint({0.5f, 0.46f});
    const engine::Size counter = hud_.roundCounter->getContentSize();
    // Measured in the counter's own space, so the label follows the counter when the row slides.
    hud_.roundLabel->setPosition(counter.width / 2, 0.55f * counter.height);
    hud_.roundCounter->addChild(hud_.roundLabel);
    buildTimerTab(s);

    buildToggles(s);

    hud_.statusLabel = engine::LabelTTF::create(text("BattleScene", "WaitingForOpponent"), kFont, 16 * s);
    hud_.statusLabel->setAnchorPoint({0.5f, 1});
    hud_.statusLabel->setPosition(W / 2, H - 15 * s);
    hud_.statusLabel->setVisible(false);
    addChild(hud_.statusLabel, kStatusLabelZ);

    hud_.infoBar = engine::Sprite::create("Battlescene_TopBarBG.png");
    hud_.infoBar->setAnchorPoint({0.5f, 0});
    // Anchored by its bottom edge at the window's top, so the bar starts just out of sight.
    hud_.infoBar->setPosition(W / 2, H);
    addChild(hud_.infoBar, kInfoBarZ);

    hud_.replayControls = MenuWithPriority::create(kHUDMenuPriority);
    hud_.replayControls->setPosition(0, 0);
    engine::MenuItemSprite* fastForward =
        imageButton("Battlescene_FastForward-Normal.png", "Battlescene_FastForward-Selected.png",
                    [this](engine::MenuItem* item) { fastForwardBtnTapped(item); });
    fastForward->setScale(k);
    fastForward->setAnchorPoint({0, 0});
    fastForward->setPosition(5 * s, 5 * s);
    // The tag is how hideHUDButtons finds this button again.
    hud_.replayControls->addChild(fastForward, 0, kFastForwardTag);
    buildReplayControls();
    hud_.replayControls->setVisible(false);
    addChild(hud_.replayControls, 16);

    hud_.rangeToggleMenu = MenuWithPriority::create(kHUDMenuPriority);
    hud_.rangeToggleMenu->setPosition(0, -60 * s);
    // The disabled picture is the plain movement one, without the grey tint that imageButton
    // gives.
    hud_.rangeToggleButton = engine::MenuItemSprite::create(engine::Sprite::create("radialmenu_move.png"),
                                                            engine::Sprite::create("radialmenu_target.png"),
                                                            engine::Sprite::create("radialmenu_move.png"));
    hud_.rangeToggleButton->setCallback([this](engine::MenuItem* item) { toggleMovementBtnTapped(item); });
    hud_.rangeToggleButton->setScale(0.5f * k);
    hud_.rangeToggleButton->setAnchorPoint({1, 0});
    hud_.rangeToggleButton->setPosition(W - 5 * s, 5 * s);
    hud_.rangeToggleMenu->addChild(hud_.rangeToggleButton);
    hud_.rangeToggleMenu->setVisible(false);
    addChild(hud_.rangeToggleMenu, 16);

    // Cleared before the update, so that it starts with no badge from earlier.
    hud_.unreadBadge = nullptr;
    updateUnreadMessagesIndicator();

    hud_.adTouchLayer = TouchCaptureLayerColor::create({0, 0, 0, 0});
    hud_.adTouchLayer->setHandlerPriority(kAdTouchPriority);
    // Hidden and without touch, so the layer blocks nothing until it is switched on.
    hud_.adTouchLayer->setVisible(false);
    hud_.adTouchLayer->setTouchEnabled(false);
    addChild(hud_.adTouchLayer, kHUDZ);

    // The item has no picture to tap; this call is what ties it to the back key.
    hud_.submitMenu->setKeyBackMenuItem(backKey);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&BattleScene::OnBattleSpeedChanged), kBattleSpeedChanged, nullptr);
    // Remembered so that deallocHUDCategory removes the observer just when one was added.
    hud_.observingBattleSpeed = true;
    setTouchEnabled(true);

    const int tutorialState = PlayerStatLayer::sharedLayer()->tutorialState;
    // In these two tutorial states the dropdown cannot be opened from its toggle, and the replay
    // is marked as stopped from the start.
    if (tutorialState == 200 || tutorialState == 400) {
        hud_.dropdownToggleMenu->setVisible(false);
        replay_.stopReplay = true;
    }
    for (engine::Sprite* label : hud_.dropdownLabels) label->setOpacity(0);
}

void BattleScene::deallocHUDCategory() {
    // The flag makes a second call, or one without a finished init, skip the removal.
    if (hud_.observingBattleSpeed) engine::NotificationCenter::getInstance()->removeObserver(this, kBattleSpeedChanged);
    hud_.observingBattleSpeed = false;
    camera_.releaseTouches();
    // This pointer and those in hud_ are dropped together, so later calls find null and return
    // early, as updateRoundLabel does.
    countdownLabel_ = nullptr;
    hud_.clear();
}

void BattleScene::showHUDButtons(float duration) {
    // Recorded even when the rows do not exist, because endShowHUDButtons goes by this flag.
    hud_.hudShown = true;
    if (!hud_.topRow || !hud_.bottomRow) return;
    const engine::Point top(0, 0), bottom(0, board_.gridHeight / 2);
    // A slide still running from a hide would go on pulling the row the other way.
    hud_.topRow->stopAllActions();
    hud_.bottomRow->stopAllActions();
    if (duration > 0) {
        hud_.topRow->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, top)));
        hud_.bottomRow->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, bottom)));
        // Runs on the scene and not on a row, so stopping the rows' actions in a later hide does
        // not cancel it. That is why endShowHUDButtons checks hudShown again.
        runAction(engine::Sequence::create(
            engine::DelayTime::create(duration),
            engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::endShowHUDButtons))));
    } else {
        hud_.topRow->setPosition(top);
        hud_.bottomRow->setPosition(bottom);
        endShowHUDButtons();
    }
    // The bubble fades in a fifth of the time: 0.1 s for a slide of 0.5 s.
    if (engine::Node* bubble = getRoundEndedBubble()) KVGlobals::fadeToRecurse(bubble, duration / 5, 255);
}

void BattleScene::endShowHUDButtons() {
    // A hide that came after the show wins.
    if (hud_.hudShown) hud_.setMenusTouch(true);
}

void BattleScene::hideHUDButtons(float duration) {
    hud_.hudShown = false;
    if (!hud_.topRow || !hud_.bottomRow) return;
    const float s = uiScale_;
    // The rows leave in opposite directions, 80 units each at scale 1 and 160 at scale 2.
    const engine::Point top(0, 80 * s), bottom(0, -80 * s);
    hud_.topRow->stopAllActions();
    hud_.bottomRow->stopAllActions();
    engine::Node* bubble = getRoundEndedBubble();
    if (duration > 0) {
        hideDropdownMenu();
        hud_.topRow->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, top)));
        hud_.bottomRow->runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(duration, bottom)));
        if (bubble) KVGlobals::fadeToRecurse(bubble, duration / 5, 0);
    } else {
        hud_.topRow->setPosition(top);
        hud_.bottomRow->setPosition(bottom);
        if (bubble) KVGlobals::fadeToRecurse(bubble, 0, 0);
    }
    // Touch goes off at once, while the rows may still be sliding; showing waits for the slide to
    // end before turning it on.
    hud_.setMenusTouch(false);
    // Makes the button visible again within its menu. The menu's own visibility is left alone, so
    // nothing appears while the replay controls are hidden.
    if (hud_.replayControls)
        if (engine::Node* fastForward = hud_.replayControls->getChildByTag(kFastForwardTag))
            fastForward->setVisible(true);
}

void BattleScene::updateRoundLabel() {
    // May be called while no HUD is up; the text is then simply not written.
    if (!hud_.roundLabel) return;
    hud_.roundLabel->setString(cutUtf8(Localization::format(text("BattleScene", "RoundX"), getRoundNum()), 255));
}

// --- control handlers ---

void BattleScene::submitTurnBtnTapped(engine::Ref* /*sender*/) {
    click();
    // Nothing is sent yet: submitTurn is the Yes button's callback, and No has neither target nor
    // selector.
    KVGlobals::messageBox(this, text("BattleScene", "SubmitCommandsPrompt"), "NoBtn.png", "NoBtn_selected.png", nullptr,
                          nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BattleScene::submitTurn), 1);
}

void BattleScene::refreshBtnTapped(engine::Ref* /*sender*/) {
    click();
    // The busy layer goes up before the request, whose answer arrives in onMatchGetStatus.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("BattleScene", "CheckingForUpdates"), true);
    ServerLib::getInstance()->callMatchGetStatus(getMatchID(), this,
                                                 engine::callfuncO_selector(&BattleScene::onMatchGetStatus));
    removeRefreshBtnTappedText();
}

void BattleScene::replayBtnTapped(engine::Ref* /*sender*/) {
    click();
    removeReplayBtnTappedText();
    removeDeploymentAreaButtons();
    // With no pre-commands and no ordered formations there is nothing to replay, so the question
    // is skipped. Otherwise Yes leads to the same endLoadSequence.
    if (board_.getPreCommands().empty() && board_.getOrderedFormations().empty()) {
        endLoadSequence();
        return;
    }
    KVGlobals::messageBox(this, text("BattleScene", "ReplayPrompt"), "NoBtn.png", "NoBtn_selected.png", nullptr,
                          nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BattleScene::endLoadSequenceFromPrompt), 1);
}

// The message box calls a handler that takes an object, so this wraps endLoadSequence, which takes
// none.
void BattleScene::endLoadSequenceFromPrompt(engine::Ref* /*box*/) { endLoadSequence(); }

void BattleScene::toggleMovementBtnTapped(engine::Ref* /*sender*/) {
    click();
    Unit* selected = getSelectedUnit();
    // Without a selected unit the click sounds but the mode stays as it was.
    if (!selected) return;
    // Flipped before the pictures and the radius are chosen, so both follow the new mode. It
    // starts as movement, so the first tap after init shows the attack radius.
    hud_.rangeDisplayMovement = !hud_.rangeDisplayMovement;
    hud_.setRangeTogglePictures(hud_.rangeDisplayMovement);
    if (hud_.rangeDisplayMovement) showExtendedMovementRadius(selected->getFormation());
    else showExtendedAttackRadius(selected->getFormation());
}

void BattleScene::fastForwardBtnTapped(engine::Ref* /*sender*/) {
    click();
    // Cuts the replay short. The pause is lifted, the sequencer stopped and the combat mask hidden
    // before startTurn, so the turn does not begin with an exchange still on screen.
    setPaused(false);
    replay_.stopReplay = true;
    if (ReplaySequencer* replay = getReplay()) replay->stop();
    hideCombatMaskWithUnits();
    startTurn();
}

// --- the round splash ---

void BattleScene::playCommandPhaseSound() {
    // Without parameters, like playBattlePhaseSound, so that showRoundSplash can run it from an
    // action.
    MusicManager::sharedInstance()->playSoundEffect("BRFD_SFX_Command_Transition.caf");
}

void BattleScene::playBattlePhaseSound() {
    MusicManager::sharedInstance()->playSoundEffect("BRFD_SFX_Battle_Transition.caf");
}

void BattleScene::showRoundSplash(int phase, int round, engine::Ref* target, engine::SEL_CallFunc selector) {
    // Three pieces share the splash: the phase word drops in from above, PHASE rises from below,
    // and as their letters fly apart the round text crosses from right to left. They are timed by
    // separate actions, so a change to one delay means checking the others.
    const float s = uiScale_, W = winSize_.width, H = winSize_.height;
    const std::string roundText = cutUtf8(Localization::format(text("BattleScene", "RoundX"), round), 255);
    // Any other phase gives an empty word and, below, no sound.
    const char* word = phase == BattleScenePhaseBattle ? "BATTLE" : phase == BattleScenePhaseCommand ? "COMMAND" : "";
    engine::SEL_CallFunc sound =
        phase == BattleScenePhaseBattle    ? engine::callfunc_selector(&BattleScene::playBattlePhaseSound)
        : phase == BattleScenePhaseCommand ? engine::callfunc_selector(&BattleScene::playCommandPhaseSound)
                                           : nullptr;
    engine::LabelTTF* measure = engine::LabelTTF::create("W", kSplashFont, 25);
    // The spacing comes from the wide letter W plus 5 percent, so narrower letters never touch: a
    // W 20 wide gives 21.
    const float d = 1.05f * measure->getContentSize().width;

    // A word as a row of letters, each flying off on its own later.
    auto letters = [&](const std::string& string, float startY, float flyBase, float flyStep) {
        engine::Node* node = engine::Node::create();
        // One label is made per byte, which suits the plain ASCII words passed in here.
        const int n = static_cast<int>(string.size());
        for (int i = 0; i < n; ++i) {
            engine::LabelTTF* letter =
                outlinedLabel(std::string(1, string[static_cast<std::size_t>(i)]), kSplashFont, 25, 2 * s);
            // Lays the row out around the node's middle, shifted right by 20 units at scale 1.
            // Five letters with a spacing of 20 stand at -30, -10, 10, 30 and 50.
            letter->setPosition(d * i - d * n / 2 + 20 * s, 0);
            node->addChild(letter);
            const float angle =
                static_cast<float>(static_cast<std::uint32_t>(engine::platform::randomU32() * 4294966336u));
            const double turn = engine::platform::randomInt(0, 359);
            // This is the vector (W, H) turned about the origin, so its length is the window's
            // diagonal for every angle. At 1024 by 768 a letter travels 1280 units, enough to
            // leave the window from near the middle.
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
    // The node lives for 3.6 s, longer than its letters, which are gone about 2.2 s in; removed
    // sooner, it would take them away in mid-flight.
    wordNode->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.2f),
                                 engine::EaseExponentialOut::create(engine::MoveTo::create(0.4f, {W / 2, H / 2 + d})),
                                 engine::DelayTime::create(3), engine::RemoveSelf::create()));
    engine::Node* phaseNode = letters("PHASE", -0.5f * H, 1.4f, 0.02f);
    // Starts 0.2 s after the phase word and stops as far below the middle as that word stands
    // above it.
    phaseNode->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.4f),
                                 engine::EaseExponentialOut::create(engine::MoveTo::create(0.4f, {W / 2, H / 2 - d})),
                                 engine::DelayTime::create(3), engine::RemoveSelf::create()));

    engine::LabelTTF* roundLabel = outlinedLabel(roundText, kSplashFont, 25, 2 * s);
    roundLabel->setPosition(1.5f * W, H / 2);
    addChild(roundLabel, kSplashZ);
    // Reaches the middle at 1.45 s, as the letters clear it, holds until 2.25 s and is off the
    // left side at 2.45 s.
    roundLabel->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.25f), engine::MoveTo::create(0.2f, {W / 2 + 8 * s, H / 2}),
        engine::DelayTime::create(0.8f),
        engine::EaseExponentialIn::create(engine::MoveTo::create(0.2f, {-W / 2 - 20 * s, H / 2})),
        engine::RemoveSelf::create()));

    std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(0.3f)};
    if (sound) {
        steps.push_back(engine::CallFunc::create(this, sound));
        // Together with the first 0.3 s this makes the selector run kSplashDuration after the
        // start.
        steps.push_back(engine::DelayTime::create(kSplashDuration - 0.3f));
        // Tied to the sound's branch: for a phase other than battle or command the selector is
        // never called, so a caller cannot wait on it there.
        if (target && selector) steps.push_back(engine::CallFunc::create(target, selector));
    }
    runAction(engine::Sequence::createWithActions(steps));
}

// --- touches ---

void BattleScene::registerWithTouchDispatcher() {
    // With swallowing on, a touch claimed here does not reach handlers of a higher priority
    // number.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool BattleScene::ccTouchBegan(engine::Touch* touch, engine::Event* /*event*/) {
    // Every touch is claimed; before loading has ended and beyond two
    // fingers it is ignored.
    camera_.touchBegan(touch);
    return true;
}

void BattleScene::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) { camera_.touchMoved(touch); }

void BattleScene::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    camera_.touchEnded(touch);
    // An ended touch also takes the cancel path, so touchCancelled sees the finger whichever way
    // it leaves. The end handling has to come first, before that call.
    ccTouchCancelled(touch, event);
}

void BattleScene::ccTouchCancelled(engine::Touch* touch, engine::Event* /*event*/) { camera_.touchCancelled(touch); }
