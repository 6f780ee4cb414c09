// The second battle tutorial, on "VoskCampaignGamingTableMap1": three pursue
// orders on unit 4 and the turn's submission in round 1, the advantage wheel
// in round 2, a last dialogue when the match is over.
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

// Dialogue keys and screen order differ: the second phase shows Part23, 27, 28, 29, 30, 31 and
// then Part26, so a line has to be followed through the tap handlers and not by its number.
constexpr const char* kTable = "Tutorial2Dialog";
constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
// The first unit is taught alone at step 5. The other two share step 7, where the third is looked
// at only once the second has its order.
constexpr int kTaughtUnits[] = {1, 2, 3};
constexpr int kQuarryGameID = 4;
constexpr int kSpeakerPosition = 2;
constexpr float kBoxSeconds = 0.3f;
constexpr float kPanZoom = 0.8f;

std::string line(const char* key) { return Localization()(kTable, key, nullptr); }
std::string speaker() { return line("Legate"); }

void playClick() { MusicManager::sharedInstance()->playSoundEffect(kSelectSound); }

bool alive(const Unit* u) { return u && u->getHealth() > 0; }

// The cast gives null for a null pointer as well as for a unit that is not a BattleUnit, so one
// test of the result covers both.
UnitBanner* bannerOf(const Unit* u) {
    const auto* b = dynamic_cast<const BattleUnit*>(u);
    return b ? b->getBanner() : nullptr;
}

void show(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

}  // namespace

// --- the first command phase ---

void BattleScene::setupTutorial2() {
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.2f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::showTutorial2Part1))));
}

void BattleScene::showTutorial2Part1() {
    playClick();
    fadeInTutorialBoxWithText(line("Part1"), kSpeakerPosition, speaker());
    hideTutorial2RoundControls();
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part12a));
}

void BattleScene::showTutorial2Part12a() {
    playClick();
    // Taps are switched off while the camera moves, and the text is changed behind a hidden bar.
    // Part12b shows the bar again and asks for the next tap.
    if (TouchCaptureLayerColor* layer = getTutorialTouchLayer()) layer->setTouchEnabled(false);
    panCameraTo(getUnitWithGameID(kTaughtUnits[0]), kPanZoom, false, 0.8f, CameraPanModeLinear);
    crossFadeTutorialBoxText(line("Part11"), kSpeakerPosition, speaker());
    show(getTutorialBar(), false);
    // The wait outlasts the 0.8 second pan by 0.4 seconds, so the bar returns over a camera that
    // has come to rest.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(1.2f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::showTutorial2Part12b))));
}

void BattleScene::showTutorial2Part12b() {
    playClick();
    show(getTutorialBar(), true);
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part12d));
}

void BattleScene::showTutorial2Part12d() {
    releaseTutorialTouch();
    fadeOutTutorialBoxName(kBoxSeconds);
    startTurnPart4();
    // Follows startTurnPart4 so that submission ends up disabled whatever that call does with it.
    setSubmitEnabled(false);
    // Set before the check. If unit 1 already pursues unit 4, the check runs straight on into
    // Part16, which sets step 6, and an assignment after it would put the step back to 5.
    tutorial_.step = 5;
    checkRequirementsForTutorial2Part12();
}

void BattleScene::checkRequirementsForTutorial2Part12() {
    // Safe to repeat while the step waits: an unmet requirement locks the other banners again,
    // places the marker again and shows the same instruction, while a met one moves on.
    if (isTutorial2RequirementMet(kTaughtUnits[0])) {
        showTutorial2Part16();
        return;
    }
    leadTutorial2Unit(kTaughtUnits[0], false);
    crossFadeTutorialBoxText(line("Part12"), 0, speaker());
}

void BattleScene::showTutorial2Part16() {
    tutorial_.step = 6;
    show(getTutorialMarker(0), false);
    // Only the dimming is lifted here. Whether a banner takes touches is left as it was.
    for (Unit* u : getUnitArray())
        if (alive(u))
            if (UnitBanner* b = bannerOf(u)) b->setBannerMaskOpacity(0);
    fadeInTutorialBoxWithText(line("Part16"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part21b));
}

void BattleScene::showTutorial2Part21b() {
    playClick();
    crossFadeTutorialBoxText(line("Part21"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part21c));
}

void BattleScene::showTutorial2Part21c() {
    playClick();
    // The layer stays up, taking taps that do nothing, while the camera pans.
    waitForTutorialTap(nullptr);
    // A missing unit costs only the pan. The timer below starts in either case, so the dialogue
    // cannot stall here, and its 0.6 seconds outlast the pan's 0.4.
    if (Unit* u = getUnitWithGameID(kTaughtUnits[1]))
        panCameraTo(u->getFormation(), kPanZoom, false, 0.4f, CameraPanModeLinear);
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.6f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::showTutorial2Part21d))));
}

void BattleScene::showTutorial2Part21d() {
    releaseTutorialTouch();
    fadeOutTutorialBoxName(kBoxSeconds);
    showHUDButtons(kBoxSeconds);
    // Comes after showHUDButtons, so the fast-forward item ends hidden even if that call made it
    // visible.
    hideFastForwardButton();
    setSubmitEnabled(false);
    // As with step 5, this precedes the check, which may run through both remaining units to
    // Part22 and its step 8.
    tutorial_.step = 7;
    checkRequirementsForTutorial2Part21();
}

void BattleScene::checkRequirementsForTutorial2Part21() {
    // Each check at step 7 starts again from the second unit. If its order is changed while the
    // third is being taught, the lesson returns to the second before going on.
    if (isTutorial2RequirementMet(kTaughtUnits[1])) {
        checkRequirementsForTutorial2Part21b();
        return;
    }
    leadTutorial2Unit(kTaughtUnits[1], true);
    crossFadeTutorialBoxText(line("Part21"), 0, speaker());
}

void BattleScene::checkRequirementsForTutorial2Part21b() {
    // The marker may still sit on the previous unit. leadTutorial2Unit puts it on the third one if
    // that unit's order is still due.
    show(getTutorialMarker(0), false);
    if (isTutorial2RequirementMet(kTaughtUnits[2])) {
        showTutorial2Part22();
        return;
    }
    leadTutorial2Unit(kTaughtUnits[2], true);
    if (Unit* u = getUnitWithGameID(kTaughtUnits[2]))
        panCameraTo(u->getFormation(), kPanZoom, false, 0.4f, CameraPanModeLinear);
    crossFadeTutorialBoxText(line("Part17"), 0, speaker());
}

void BattleScene::showTutorial2Part22() {
    tutorial_.step = 8;
    show(getTutorialMarker(0), false);
    fadeInTutorialBoxWithText(line("Part22"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23b));
}

void BattleScene::showTutorial2Part23b() {
    playClick();
    show(getTutorialBar(), false);
    show(getTutorialTextLabel(), false);
    releaseTutorialTouch();
    fadeOutTutorialBoxName(kBoxSeconds);
    showHUDButtons(kBoxSeconds);
    setSubmitEnabled(true);
    // The battle is handed back with the banners locked and dimmed at 150 while submission is
    // enabled and the marker circles the submit button, which leaves submitting as the step to
    // take.
    setTutorialBannersTouch(false, 150);
    reparentCircleToHUDButton(getTutorialMarker(0), hud_.submitButton, 0, 1);
    hideFastForwardButton();
    tutorial_.step = 9;
}

bool BattleScene::isTutorial2RequirementMet(int gameID) const {
    const Unit* u = getUnitWithGameID(gameID);
    const Formation* f = u ? u->getFormation() : nullptr;
    // Both the kind of order and its target count: unit 1 pursuing unit 4 passes, while unit 1
    // pursuing another unit, or moving towards unit 4, does not. A missing unit, formation or
    // target gives false.
    return f && f->order == FormationOrderPursue && f->targetUnit && f->targetUnit->gameID == kQuarryGameID;
}

// Locks every other living unit and marks the unit's banner; a unit the match
// lacks gets no marker, and its lesson waits.
void BattleScene::leadTutorial2Unit(int gameID, bool dimOthers) {
    Unit* taught = getUnitWithGameID(gameID);
    for (Unit* u : getUnitArray()) {
        // The taught unit is skipped and not reset. A lock or dimming left on it by an earlier
        // lesson has to be cleared elsewhere, as closeRadialMenu does for the living units.
        if (!alive(u) || u == taught) continue;
        if (UnitBanner* b = bannerOf(u)) {
            b->setTouchEnabled(false);
            // With dimOthers false an existing mask stays as it is; it is not cleared.
            if (dimOthers) b->setBannerMaskOpacity(150);
        }
    }
    reparentCircleToUnitWithGameID(getTutorialMarker(0), gameID);
}

// --- the second command phase ---

void BattleScene::setupTutorial2a() {
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.2f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::showTutorial2Part23a1))));
}

void BattleScene::showTutorial2Part23a1() {
    playClick();
    fadeInTutorialBoxWithText(line("Part23"), kSpeakerPosition, speaker());
    hideTutorial2RoundControls();
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a2));
}

void BattleScene::showTutorial2Part23a2() {
    playClick();
    crossFadeTutorialBoxText(line("Part27"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a3));
}

void BattleScene::showTutorial2Part23a3() {
    playClick();
    crossFadeTutorialBoxText(line("Part28"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a4));
}

void BattleScene::showTutorial2Part23a4() {
    playClick();
    // The dimming layer and the wheel are made together on the first visit and then only shown and
    // hidden, so the layer's pointer stands for both. The wheel's depth of 30 keeps it above the
    // layer at depth 1.
    if (!tutorial_.dimLayer) {
        const engine::Size win = engine::Director::sharedDirector()->getWinSize();
        tutorial_.dimLayer = engine::LayerColor::create({20, 20, 20, 230}, win.width, win.height);
        tutorial_.dimLayer->setAnchorPoint({0.5f, 0.5f});
        addChild(tutorial_.dimLayer, 1);
        tutorial_.advantageWheel = engine::Sprite::create("AdvantageWheel.png");
        // An empty sprite replaces a picture that fails to load, because the lines below use the
        // pointer without a test.
        if (!tutorial_.advantageWheel) tutorial_.advantageWheel = engine::Sprite::create();
        tutorial_.advantageWheel->setAnchorPoint({0.5f, 0.5f});
        tutorial_.advantageWheel->setPosition({win.width / 2, win.height / 2});
        tutorial_.advantageWheel->setScale(0.8f);
        addChild(tutorial_.advantageWheel, 30);
    }
    tutorial_.dimLayer->setVisible(true);
    tutorial_.advantageWheel->setVisible(true);
    // The bar stays hidden so that the wheel can be seen; the next tap leads to Part23a5, which
    // brings it back.
    show(getTutorialBar(), false);
    crossFadeTutorialBoxText(line("Part29"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a5));
}

void BattleScene::showTutorial2Part23a5() {
    show(getTutorialBar(), true);
    // The tap that brought the bar back must not also move on.
    waitForTutorialTap(nullptr);
    // While the text still fades, the method runs itself again every 0.05 seconds, and the click
    // and the next handler wait for the end. With 0.12 seconds of fading left, the third retry, at
    // about 0.15, goes through. Showing the bar again on each retry changes nothing.
    if (isTutorialTextFading()) {
        runAction(engine::Sequence::create(
            engine::DelayTime::create(0.05f),
            engine::CallFunc::create(this, engine::callfunc_selector(&BattleScene::showTutorial2Part23a5))));
        return;
    }
    playClick();
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a7));
}

void BattleScene::showTutorial2Part23a7() {
    playClick();
    show(tutorial_.dimLayer, false);
    show(tutorial_.advantageWheel, false);
    crossFadeTutorialBoxText(line("Part30"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a7b));
}

void BattleScene::showTutorial2Part23a7b() {
    playClick();
    crossFadeTutorialBoxText(line("Part31"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a));
}

void BattleScene::showTutorial2Part23a() {
    playClick();
    crossFadeTutorialBoxText(line("Part26"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part23a8));
}

void BattleScene::showTutorial2Part23a8() {
    playClick();
    show(getTutorialBar(), false);
    show(getTutorialTextLabel(), false);
    // The touch layer is released and the camera unlocked before startTurnPart4, so the player has
    // control when the command phase goes on.
    releaseTutorialTouch();
    camera_.cameraLock = false;
    fadeOutTutorialBoxName(kBoxSeconds);
    setSubmitEnabled(true);
    startTurnPart4();
    show(getTutorialMarker(0), false);
}

// --- the end of the match ---

void BattleScene::showTutorial2Part24() {
    playClick();
    hideFastForwardButton();
    // Both HUD rows are hidden for the closing dialogue, and none of the closing steps here shows
    // them again.
    show(hud_.bottomRow, false);
    show(hud_.topRow, false);
    fadeInTutorialBoxWithText(line("Part24"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial2Part24b));
}

void BattleScene::showTutorial2Part24b() {
    playClick();
    fadeInTutorialBoxWithText(line("Part24b"), kSpeakerPosition, speaker());
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::endTutorial2));
}

void BattleScene::endTutorial2() {
    playClick();
    releaseTutorialTouch();
    fadeOutTutorialBox(kBoxSeconds, nullptr, nullptr, 0);
    startTurnPart4();
    show(getTutorialMarker(0), false);
}

// --- shared steps ---

void BattleScene::hideTutorial2RoundControls() {
    show(hud_.roundCounter, false);
    show(hud_.dropdownToggleMenu, false);
    hideFastForwardButton();
}

void BattleScene::hideFastForwardButton() {
    // The test covers missing replay controls, and show covers controls without a child of that
    // tag, so this can be called in any HUD state.
    if (hud_.replayControls) show(hud_.replayControls->getChildByTag(kFastForwardTag), false);
}
