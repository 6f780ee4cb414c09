// Tutorial one, on "VoskCampaignWelcomeRugMap1": in the first command phase
// the initiative display, two move orders and Submit; a closing dialogue
// when the match is over. Each scene is one step of the chain.
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "ui/MenuWithPriority.h"

namespace {

constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
constexpr const char* kDialog = "Tutorial1Dialog";
constexpr float kSeconds = 0.3f;
constexpr float kLessonZoom = 0.65f;
constexpr float kLessonPanSeconds = 0.8f;

std::string line(const char* key) { return Localization()(kDialog, key, nullptr); }

void click() { MusicManager::sharedInstance()->playSoundEffect(kSelectSound); }

void hide(engine::Node* node) {
    if (node) node->setVisible(false);
}

// Tells whether the unit's formation currently has a move order. A missing unit or one without a
// formation counts as not moving.
bool moving(const Unit* unit) {
    const Formation* f = unit ? unit->getFormation() : nullptr;
    return f && f->action == FormationActionMove;
}

// The box shows the line: a fade-in when it is closed, else a cross-fade.
void say(BattleScene* scene, const char* key, const char* speaker, int position) {
    // The speaker is a key in the same dialogue table as the line, so both are looked up. A
    // missing bar counts as a closed box.
    engine::Sprite* bar = scene->getTutorialBar();
    if (bar && bar->isVisible()) scene->crossFadeTutorialBoxText(line(key), position, line(speaker));
    else scene->fadeInTutorialBoxWithText(line(key), position, line(speaker));
}

}  // namespace

// Each scene names its successor as the tap callback, and the names do not follow the order of
// play: Part1, 2a, 2c, 2b and 9b, then Part10 after the Initiative button, then 3a, 3b and 3d.
void BattleScene::showTutorial1Part1() {
    click();
    say(this, "Part1", "Makkre", TutorialNamePositionArrows);
    hide(hud_.roundCounter);
    hide(hud_.dropdownToggleMenu);
    if (hud_.replayControls) hide(hud_.replayControls->getChildByTag(kFastForwardTag));
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part2a));
}

void BattleScene::showTutorial1Part2a() {
    click();
    // No tap is awaited while the camera moves. The next scene follows by itself after 1.0 s, when
    // the pan of 0.8 s is over.
    releaseTutorialTouch();
    fadeOutTutorialBox(kSeconds, nullptr, nullptr, 0);
    panCameraTo(10, 6, kLessonZoom, false, kLessonPanSeconds, CameraPanModeLinear);
    runAction(engine::Sequence::create(
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::showTutorial1Part2c))));
}

void BattleScene::showTutorial1Part2c() {
    click();
    say(this, "Part1b", "PrisonGuard", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part2b));
}

void BattleScene::showTutorial1Part2b() {
    click();
    say(this, "Part2", "PrisonGuard", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part9b));
}

void BattleScene::showTutorial1Part9b() {
    click();
    // The tap chain pauses here: no successor is registered, and the lesson continues through the
    // Initiative button once step is 1. Submit and the banners are disabled meanwhile, so the
    // round can't be ended or a unit ordered too early.
    releaseTutorialTouch();
    fadeOutTutorialBoxName(kSeconds);
    setSubmitEnabled(false);
    setTutorialBannersTouch(false, 150);
    showHUDButtons(kSeconds);
    reparentCircleToHUDButton(getTutorialMarker(0), hud_.initiativeButton, 65 * uiScale_, 0.75f);
    tutorial_.step = 1;
}

// The Initiative button's follow-up in step 1, after the banners switched.
void BattleScene::showTutorial1Part10() {
    hideHUDButtons(kSeconds);
    tutorial_.step = 0;
    hide(getTutorialMarker(0));
    // Takes off the mask of 150 set in showTutorial1Part9b. The banners still ignore touches until
    // showTutorial1Part3d, because the dialogue goes on by taps first.
    for (Unit* u : getUnitArray())
        if (u && u->getHealth() > 0)
            if (auto* b = dynamic_cast<BattleUnit*>(u); b && b->getBanner()) b->getBanner()->setBannerMaskOpacity(0);
    say(this, "Part3", "PrisonGuard", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part3a));
}

void BattleScene::showTutorial1Part3a() {
    click();
    say(this, "Part9", "Makkre", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part3b));
}

void BattleScene::showTutorial1Part3b() {
    click();
    say(this, "Part7", "PrisonGuard", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part3d));
}

void BattleScene::showTutorial1Part3d() {
    releaseTutorialTouch();
    camera_.cameraLock = false;
    fadeOutTutorialBoxName(kSeconds);
    for (Unit* u : getUnitArray())
        if (u && u->getHealth() > 0)
            if (auto* b = dynamic_cast<BattleUnit*>(u); b && b->getBanner()) b->getBanner()->setTouchEnabled(true);
    // The radial menu's hooks act on step 2, so it is set before the player can open a menu. The
    // check below is then called directly to place the markers for the first time.
    tutorial_.step = 2;
    showHUDButtons(kSeconds);
    if (hud_.replayControls) hide(hud_.replayControls->getChildByTag(kFastForwardTag));
    checkRequirementsForTutorial1Part3();
}

// Runs when the lesson starts and again each time the radial menu closes in step 2. Every run
// either moves on to showTutorial1Part4a or shows what is still to be done.
void BattleScene::checkRequirementsForTutorial1Part3() {
    camera_.cameraLock = false;
    // Unit 3 has no part in this lesson, but showTutorial1Part3d enabled the touch of all living
    // units, so it is switched off again here.
    if (auto* third = dynamic_cast<BattleUnit*>(getUnitWithGameID(3)); third && third->getBanner())
        third->getBanner()->setTouchEnabled(false);
    Unit* first = getUnitWithGameID(1);
    Unit* second = getUnitWithGameID(2);
    // Two move actions alone are not enough; two move targets must be counted as well. With only
    // unit 1 ordered, marker 0 is hidden, marker 1 circles unit 2 and the camera pans after 0.4 s.
    if (moving(first) && moving(second) && tutorial_.moveTargetCount == 2) {
        showTutorial1Part4a();
        return;
    }
    // A unit the match lacks gets no marker; its lesson simply waits.
    if (moving(first)) {
        runAction(engine::Sequence::create(
            engine::DelayTime::create(0.4f),
            engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::panDelay))));
        hide(getTutorialMarker(0));
    } else if (!reparentCircleToUnitWithGameID(getTutorialMarker(0), 1)) {
        hide(getTutorialMarker(0));
    }
    if (moving(second)) {
        runAction(engine::Sequence::create(
            engine::DelayTime::create(0.4f),
            engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::panDelay2))));
        hide(getTutorialMarker(1));
    } else if (!reparentCircleToUnitWithGameID(getTutorialMarker(1), 2)) {
        hide(getTutorialMarker(1));
    }
    hide(hud_.topRow);
    crossFadeTutorialBoxText(line("Part5"), TutorialNamePositionNone, "");
    if (hud_.replayControls) hide(hud_.replayControls->getChildByTag(kFastForwardTag));
}

void BattleScene::panDelay() { panCameraTo(12, 6, kLessonZoom, false, kLessonPanSeconds, CameraPanModeLinear); }

void BattleScene::panDelay2() { panCameraTo(9, 7, kLessonZoom, false, kLessonPanSeconds, CameraPanModeLinear); }

void BattleScene::showTutorial1Part4a() {
    click();
    // Leaving step 2 stops the menu hook from running the check again, which would restart this
    // scene.
    tutorial_.step = 3;
    hide(getTutorialMarker(0));
    hide(getTutorialMarker(1));
    // Brings back the row that checkRequirementsForTutorial1Part3 hid during the orders.
    if (hud_.topRow) hud_.topRow->setVisible(true);
    say(this, "Part8", "Makkre", TutorialNamePositionPlate);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part4b));
}

void BattleScene::showTutorial1Part4b() {
    click();
    hide(getTutorialBar());
    hide(getTutorialTextLabel());
    releaseTutorialTouch();
    camera_.cameraLock = false;
    fadeOutTutorialBoxName(kSeconds);
    // Submit has been disabled since showTutorial1Part9b. Now that both orders are given it is
    // enabled and circled, and no tap callback follows: the next move is the player's.
    setSubmitEnabled(true);
    reparentCircleToHUDButton(getTutorialMarker(0), hud_.submitButton, 0, 1);
    tutorial_.step = 4;
    showHUDButtons(kSeconds);
    if (hud_.replayControls) hide(hud_.replayControls->getChildByTag(kFastForwardTag));
}

// Entered from runTutorials once the match is over, not from the scene before it. Two taps lead on
// to endTutorial1.
void BattleScene::showTutorial1Part5() {
    click();
    if (hud_.replayControls) hide(hud_.replayControls->getChildByTag(kFastForwardTag));
    hide(hud_.bottomRow);
    hide(hud_.topRow);
    say(this, "Part6", "Makkre", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial1Part5b));
}

void BattleScene::showTutorial1Part5b() {
    click();
    say(this, "Part6b", "Makkre", TutorialNamePositionArrows);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::endTutorial1));
}

void BattleScene::endTutorial1() {
    click();
    releaseTutorialTouch();
    fadeOutTutorialBox(kSeconds, nullptr, nullptr, 0);
    // The tutorial branch of startTurnPart3 skipped this call. It runs checkEndGameStatus, which
    // brings up the result screen of the decided match, so without it the match would end with no
    // result shown.
    startTurnPart4();
    hide(getTutorialMarker(0));
}
