// The match end: the victory, defeat and draw screens with their accept
// button, and the end of the move timer. Each end screen is an overlay over
// the whole scene that plays as a chain of timed actions and shows its
// accept button last; accepting collects the reward or refreshes the account.
#include <climits>
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "battle/BattleScene.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kAcceptNormal = "CompanyBanner_Accept_Unselected.png";
constexpr const char* kAcceptSelected = "CompanyBanner_Accept_Selected.png";
constexpr const char* kVictoryLetters[] = {"Victory-V.png", "Victory-I.png", "Victory-C.png", "Victory-T.png",
                                           "Victory-O.png", "Victory-R.png", "Victory-Y.png"};
// Gives 7 here. The landing, sound and glow delays in showVictoryScreen are tuned to that number:
// an eighth letter would land at 2.91 s, after the glow has started at 2.75 s.
constexpr int kLetterCount = sizeof(kVictoryLetters) / sizeof(kVictoryLetters[0]);
// Compared with the deployed division's id to pick the victory banner; any other id gets the
// Ostrel picture.
constexpr int kZirazorDivision = 2;
constexpr int kEndScreenShakeTag = 11112;
// The accept menu on the overlay and the button in it.
constexpr int kWinLossMenuTag = 1;
// Sharing the value 1 with the menu's tag causes no clash, since a tag is looked up among one
// parent's children: the menu under the overlay, the button under the menu.
constexpr int kWinLossButtonTag = 1;
const engine::Color3B kLetterTint{239, 184, 52};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// A frame of a loaded sheet when there is one, else the picture file.
engine::Sprite* frameOrPicture(const char* name) {
    if (engine::SpriteFrameCache::sharedSpriteFrameCache()->hasSpriteFrame(name))
        return engine::Sprite::createWithSpriteFrameName(name);
    return engine::Sprite::create(name);
}

// The cast is not checked at run time, so the target must be the BattleScene the selector belongs
// to; the callers here pass this.
engine::CallFunc* call(engine::Ref* target, void (BattleScene::*selector)()) {
    return engine::CallFunc::create(target, static_cast<engine::SEL_CallFunc>(selector));
}

}  // namespace

// --- the move timer ---

void BattleScene::onMatchTimerRunOut() {
    // Comes before the early return, so submitting is switched off even when there is no replay
    // item or the bubble is already up.
    setSubmitEnabled(false);
    if (!hud_.replayItem || getRoundEndedBubble()) return;
    std::string message = text("BattleScene", "RoundEndedRefreshMessage");
    // Changes the string in place, so it has to run before the label is built from it.
    KVGlobals::replaceSlashNWithNewLines(message);
    engine::LabelTTF* label = engine::LabelTTF::create(message, kFont, 10 * uiScale_);
    Bubble* bubble =
        Bubble::create(0, 0, 7, label, false, false, Bubble::kDefaultTouchPriority, 0.2f, 0.2f, nullptr, nullptr);
    if (!bubble) return;
    const engine::Size item = hud_.replayItem->getContentSize();
    // The bubble is a child of the replay item, so this is in the item's own coordinates: for an
    // item of 40 by 20 it is (40, 10), the middle of the right edge.
    bubble->setPosition(item.width, item.height / 2);
    hud_.replayItem->addChild(bubble, 0, kRoundEndedBubbleTag);
    // With the dropdown closed the bubble waits, unseen, for it to open.
    if (!hud_.dropdownOpen) {
        // Fades already running are stopped first; otherwise one could go on changing the opacity
        // after it has been set to 0.
        KVGlobals::fadeStopRecurse(bubble);
        KVGlobals::fadeToRecurse(bubble, 0, 0);
    }
}

void BattleScene::removeRoundEndedBubble() {
    // Does nothing when no bubble is up. Once it is gone, onMatchTimerRunOut can build a new one,
    // which it refuses to do while one exists.
    if (engine::Node* bubble = getRoundEndedBubble()) bubble->removeFromParentAndCleanup(true);
}

// --- the end screens ---

engine::Node* BattleScene::getEndScreen() const {
    // The same choice of parent as in addEndScreenOverlay, and the two must agree or the overlay
    // is not found. Hanging it on the parent also keeps it still while the lose screen shakes this
    // layer.
    const engine::Node* parent = getParent() ? getParent() : this;
    return parent->getChildByTag(kEndScreenTag);
}

// Keeps at most one end screen under the parent: one already shown is removed with its button and
// its running actions before the new one goes in. The factors are relative to the window, and the
// opacity is the starting one, which the lose and draw screens then fade up from 0.
engine::LayerColor* BattleScene::addEndScreenOverlay(float widthFactor, float heightFactor, std::uint8_t opacity) {
    engine::Node* parent = getParent() ? getParent() : this;
    if (engine::Node* shown = parent->getChildByTag(kEndScreenTag)) shown->removeFromParentAndCleanup(true);
    // Whoever resigned sees this end once: coming back to the battle does not show it again.
    resigned_ = false;
    const float W = winSize_.width, H = winSize_.height;
    TouchCaptureLayerColor* overlay =
        TouchCaptureLayerColor::create({0, 0, 0, opacity}, W * widthFactor, H * heightFactor);
    overlay->setHandlerPriority(kEndScreenPriority);
    // A layer ignores its anchor point for positioning by default. With that off, the overlay is
    // centred on the window at any size: at factor 1.5 on a width of 480 it is 720 wide and starts
    // at -120.
    overlay->ignoreAnchorPointForPosition(false);
    overlay->setAnchorPoint({0.5f, 0.5f});
    overlay->setPosition(W / 2, H / 2);
    parent->addChild(overlay, INT_MAX, kEndScreenTag);
    return overlay;
}

// The button starts both hidden and disabled, so nothing can be accepted until showWinLossBtn runs
// at the end of the screen's chain. Its callback keeps a plain pointer to this scene, so the scene
// has to outlive the overlay.
engine::MenuItemSprite* BattleScene::addWinLossButton(engine::Node* overlay, const engine::Point& position) {
    engine::MenuItemSprite* button = engine::MenuItemSprite::create(engine::Sprite::create(kAcceptNormal),
                                                                    engine::Sprite::create(kAcceptSelected), nullptr);
    button->setCallback([this](engine::MenuItem*) { removeWinLossScreen(); });
    button->setPosition(position);
    button->setVisible(false);
    button->setEnabled(false);
    MenuWithPriority* menu = MenuWithPriority::create(kEndScreenMenuPriority);
    menu->addChild(button, 0, kWinLossButtonTag);
    overlay->addChild(menu, 0, kWinLossMenuTag);
    return button;
}

// Walks from overlay to menu to button by tag and gives null if a link is missing. Because nothing
// is stored, a button from a replaced overlay can't be reached by mistake.
engine::MenuItemSprite* BattleScene::getWinLossButton() const {
    engine::Node* overlay = getEndScreen();
    engine::Node* menu = overlay ? overlay->getChildByTag(kWinLossMenuTag) : nullptr;
    return menu ? dynamic_cast<engine::MenuItemSprite*>(menu->getChildByTag(kWinLossButtonTag)) : nullptr;
}

void BattleScene::showWinLossBtn() {
    engine::MenuItemSprite* button = getWinLossButton();
    if (!button) return;
    button->setVisible(true);
    button->setEnabled(true);
}

// Separate action chains run side by side on the banner, letters, glows, overlay and button, kept
// in step only by their delays. The banner grows from 0.2 to 0.9 s, the letters land from 1.51 to
// 2.71 s, and the glows swell and fade from 2.75 to 3.55 s. Changing one delay means adjusting the
// others.
void BattleScene::showVictoryScreen() {
    const float W = winSize_.width, H = winSize_.height;
    engine::LayerColor* overlay = addEndScreenOverlay(1, 1, 200);
    engine::MenuItemSprite* accept = addWinLossButton(overlay, {0, -0.4f * H});
    accept->setScale(0.8f);

    engine::Sprite* banner = engine::Sprite::create(
        getDeployedDivisionID() == kZirazorDivision ? "Zirazor - Victory.png" : "Ostrel - Victory.png");
    banner->setVisible(false);
    banner->setScale(0.1f);
    banner->setPosition(W / 2, 0.55f * H);
    overlay->addChild(banner, 4);
    banner->runAction(engine::Sequence::create(engine::DelayTime::create(0.2f), engine::Show::create(),
                                               engine::EaseExponentialOut::create(engine::ScaleTo::create(0.7f, 1))));

    // The letters land side by side on a line centred on the screen.
    engine::Sprite* letters[kLetterCount];
    // The widths are summed in a first pass because the row's left edge depends on all of them:
    // letters totalling 300 on a width of 480 start at x = 90.
    float total = 0;
    for (int i = 0; i < kLetterCount; ++i) {
        letters[i] = frameOrPicture(kVictoryLetters[i]);
        total += letters[i]->getContentSize().width;
    }
    float x = W / 2 - total / 2;
    for (int i = 0; i < kLetterCount; ++i) {
        engine::Sprite* letter = letters[i];
        const engine::Size size = letter->getContentSize();
        letter->setColor(kLetterTint);
        // Anchored at the bottom left, so x is the letter's left edge and adding the width gives
        // the next letter's place.
        letter->setAnchorPoint({0, 0});
        letter->setPosition(x, 1.2f * H);
        overlay->addChild(letter, 5);
        const float landY = H / 2 - size.height / 4;
        // Letter i lands at 1.51 + 0.2 * i seconds: the first at 1.51, the last at 2.71.
        letter->runAction(engine::Sequence::create(engine::DelayTime::create(1.36f + 0.2f * i),
                                                   engine::MoveTo::create(0.15f, {x, landY})));

        // A second sprite of the same letter. It keeps the centre anchor, so it is placed by its
        // middle and grows evenly around the landed letter.
        engine::Sprite* glow = frameOrPicture(kVictoryLetters[i]);
        glow->setPosition(x + size.width / 2, landY + size.height / 2);
        glow->setOpacity(180);
        glow->setVisible(false);
        overlay->addChild(glow, 6);
        glow->runAction(engine::Sequence::create(
            engine::DelayTime::create(2.75f), engine::Show::create(),
            engine::Spawn::create(engine::FadeOut::create(0.8f), engine::ScaleTo::create(0.8f, 2))));
        x += size.width;
    }

    // One drop sound per landing letter.
    std::vector<engine::FiniteTimeAction*> sounds{engine::DelayTime::create(1.52f)};
    // Six small drops play from 1.52 to 2.52 s and the big one at 2.72 s, each 0.01 s after its
    // letter lands. No delay goes before the first, as the opening 1.52 s already covers it.
    for (int i = 0; i < kLetterCount - 1; ++i) {
        if (i > 0) sounds.push_back(engine::DelayTime::create(0.2f));
        sounds.push_back(call(this, &BattleScene::playVictorySmallDropSound));
    }
    sounds.push_back(engine::DelayTime::create(0.2f));
    sounds.push_back(call(this, &BattleScene::playVictoryBigDropSound));
    // Run on the overlay rather than on the scene, so removing the end screen also cancels the
    // sounds still to come.
    overlay->runAction(engine::Sequence::createWithActions(sounds));
    accept->runAction(engine::Sequence::create(engine::DelayTime::create(kVictoryAcceptDelay),
                                               call(this, &BattleScene::showWinLossBtn)));
}

void BattleScene::showLoseScreen() { showLoseOrDrawScreen("Lose_Logo.png", "Lose_LogoGrey.png"); }

void BattleScene::showDrawScreen() { showLoseOrDrawScreen("Draw_Logo.png", "Draw_LogoGrey.png"); }

// Defeat and draw differ only in the two pictures. The logo drops from 0.7 s and hits at 0.9 s,
// the moment on which the drop sound, the smoke and the shake are all timed; the grey logo then
// fades in over it from 2.2 to 3.6 s.
void BattleScene::showLoseOrDrawScreen(const char* logoName, const char* greyLogoName) {
    const float s = uiScale_;
    engine::LayerColor* overlay = addEndScreenOverlay(1.5f, 1.5f, 0);
    overlay->runAction(engine::FadeTo::create(0.4f, 200));
    // Children are placed in the overlay's coordinates, which is 1.5 times the window. For a
    // window of 480 by 320 the centre is (360, 240), still the window's centre, and the logo
    // starts at y = 480, which is 80 above the window's top edge.
    const engine::Size o = overlay->getContentSize();
    const engine::Point centre(o.width / 2, o.height / 2);
    engine::MenuItemSprite* accept = addWinLossButton(overlay, {winSize_.width / 4, 0});

    engine::Sprite* logo = engine::Sprite::create(logoName);
    logo->setPosition(o.width / 2, o.height);
    overlay->addChild(logo, 1);
    // Starts 5 units low so that the bounces of +10, -10 and +5 add up to the exact centre, where
    // the grey logo lies.
    const engine::Point landed(o.width / 2, o.height / 2 - 5 * s);
    logo->runAction(engine::Sequence::create(engine::DelayTime::create(0.7f), engine::MoveTo::create(0.2f, landed),
                                             engine::MoveBy::create(0.04f, {0, 10 * s}),
                                             engine::MoveBy::create(0.04f, {0, -10 * s}),
                                             engine::MoveBy::create(0.04f, {0, 5 * s})));

    engine::Sprite* grey = engine::Sprite::create(greyLogoName);
    grey->setPosition(centre);
    grey->setOpacity(0);
    overlay->addChild(grey, 2);
    grey->runAction(engine::Sequence::create(engine::DelayTime::create(0.9f),
                                             call(this, &BattleScene::playLoseDropSound),
                                             engine::DelayTime::create(1.3f), engine::FadeIn::create(1.4f)));

    const float w = logo->getContentSize().width, h = logo->getContentSize().height;
    engine::Sprite* smoke = engine::Sprite::create("Lose_SmokeBase.png");
    smoke->setAnchorPoint({0.5f, 0.1f});
    smoke->setPosition(centre.x, centre.y - h / 2);
    smoke->setVisible(false);
    overlay->addChild(smoke);
    smoke->runAction(engine::Sequence::create(engine::DelayTime::create(0.9f), engine::Show::create(),
                                              engine::DelayTime::create(0.1f), engine::FadeOut::create(0.4f)));

    // The puffs start around the logo's base and drift outward.
    struct Puff {
        // The offsets are fractions of the logo's width and height, the moves are fractions of its
        // width, and the times are in seconds. For a logo of 200 by 100, the first row starts 60
        // to the side and 50 below the centre, then drifts 40 and another 40 outward, fading
        // during the second move.
        float dx, dy, shownAfter, firstMove, firstTime, secondMove, secondTime;
    };
    static constexpr Puff kPuffs[] = {
        {0.3f, -0.5f, 0.9f, 0.2f, 0.4f, 0.2f, 0.4f},
        {0.6f, -0.4f, 0.95f, 0.24f, 0.6f, 0.08f, 0.2f},
        {0.4f, -0.3f, 0.95f, 0.28f, 0.7f, 0.08f, 0.2f},
    };
    for (int i = 0; i < 3; ++i) {
        const Puff& p = kPuffs[i];
        // Each row makes a mirrored pair: side is -1 for the left and 1 for the right, and flips
        // the x offset and both moves but not dy. The anchor is the edge facing the logo, so the
        // picture extends outward.
        for (int side = -1; side <= 1; side += 2) {
            const std::string name =
                std::string(side < 0 ? "Lose_SmokeLeft" : "Lose_SmokeRight") + std::to_string(i + 1) + ".png";
            engine::Sprite* puff = engine::Sprite::create(name);
            puff->setAnchorPoint({side < 0 ? 1.0f : 0.0f, 0});
            puff->setPosition(centre.x + side * p.dx * w, centre.y + p.dy * h);
            puff->setVisible(false);
            overlay->addChild(puff);
            puff->runAction(engine::Sequence::create(
                engine::DelayTime::create(p.shownAfter), engine::Show::create(),
                engine::MoveBy::create(p.firstTime, {side * p.firstMove * w, 0}),
                engine::Spawn::create(engine::MoveBy::create(p.secondTime, {side * p.secondMove * w, 0}),
                                      engine::FadeOut::create(p.secondTime))));
        }
    }

    // The battle layer rests at the origin, as after the combat shake; a
    // later end screen's shake replaces this one.
    const engine::Point at(0, 0);
    stopActionByTag(kEndScreenShakeTag);
    // Uses absolute targets, so the layer ends at the origin even if the stopped shake had left it
    // off to one side; relative moves would keep that offset.
    engine::Action* shake = runAction(engine::Sequence::create(
        engine::DelayTime::create(0.9f), engine::MoveTo::create(0.03f, {at.x - 10 * s, at.y}),
        engine::MoveTo::create(0.03f, {at.x + 10 * s, at.y}), engine::MoveTo::create(0.03f, {at.x - 10 * s, at.y}),
        engine::MoveTo::create(0.03f, at)));
    shake->setTag(kEndScreenShakeTag);
    accept->runAction(engine::Sequence::create(engine::DelayTime::create(kLoseAcceptDelay),
                                               call(this, &BattleScene::showWinLossBtn)));
}

// Runs when the accept button is pressed. The pending reward is checked before the match type, so
// types 1 and 5 collect theirs too; only without one do they stay here while the other types
// refresh the account.
void BattleScene::removeWinLossScreen() {
    if (engine::Node* overlay = getEndScreen()) overlay->removeFromParentAndCleanup(true);
    if (isRewardPending()) {
        collectRewardForMatch(nullptr);
        return;
    }
    // Types 1 and 5 with the reward collected stay on the battle as it is.
    if (getMatchType() == 1 || getMatchType() == 5) return;
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ServerLib::getInstance()->callRetrieveStat(this,
                                               engine::callfuncO_selector(&BattleScene::OnRetrieveStatAfterTutorial));
}

void BattleScene::playVictorySmallDropSound() { MusicManager::sharedInstance()->playSoundEffect("nes-01-01.wav"); }

void BattleScene::playVictoryBigDropSound() { MusicManager::sharedInstance()->playSoundEffect("nes-04-04.wav"); }

void BattleScene::playLoseDropSound() { MusicManager::sharedInstance()->playSoundEffect("LoseFall.wav"); }
