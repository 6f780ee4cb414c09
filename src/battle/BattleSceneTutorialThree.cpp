// Tutorial three: a dialogue between Tenguko and Makkre broken by four lessons
// on units 5 and 6 (steps 10 to 13), closing with the battle's win text.
// The dialogue lines run in order; a lesson sits before parts 5, 9, 15 and 20.
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "battle/BattleScene.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "ui/MenuWithPriority.h"

namespace {

constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
constexpr const char* kDialog = "Tutorial3Dialog";
constexpr float kSeconds = 0.3f;
constexpr float kLessonZoom = 0.65f;
constexpr float kLessonPanSeconds = 0.8f;
constexpr int kLastPart = 26;
constexpr const char* kPortraits[] = {"Makkre_test.png", "Makkre_thinking.png", "Makkre_shock.png", "Tenguko.png"};

std::string line(const std::string& key) { return Localization()(kDialog, key.c_str(), nullptr); }

void click() { MusicManager::sharedInstance()->playSoundEffect(kSelectSound); }

void hide(engine::Node* node) {
    if (node) node->setVisible(false);
}

// The part whose text is a lesson's instruction, and the step it opens.
int lessonStepAt(int part) {
    switch (part) {
        case 5: return 10;
        case 9: return 11;
        case 15: return 12;
        case 20: return 13;
        default: return 0;
    }
}

// Odd parts are Tenguko's, even parts Makkre's.
const char* speakerOf(int part) { return part % 2 ? "Tenguko" : "Makkre"; }

FormationAction actionOf(const Unit* unit) {
    const Formation* f = unit && unit->getHealth() > 0 ? unit->getFormation() : nullptr;
    return f ? f->action : FormationActionNone;
}

}  // namespace

void BattleScene::setupTutorial3() {
    for (const char* portrait : kPortraits) engine::TextureCache::sharedTextureCache()->addImage(portrait);
    showTutorial3Part1a();
}

void BattleScene::showTutorial3Part1a() {
    tutorial_.tutorial3Part = 1;
    tutorial_.step = 0;
    hide(hud_.roundCounter);
    hide(hud_.dropdownToggleMenu);
    showTutorial3Dialogue();
}

void BattleScene::showTutorial3Dialogue() {
    click();
    const int part = tutorial_.tutorial3Part++;
    const std::string key = "Part" + std::to_string(part);
    engine::Sprite* bar = getTutorialBar();
    // Opening the box shows no name; the cross-fade to the same text then
    // brings in the plate with the speaker.
    if (!bar || !bar->isVisible()) fadeInTutorialBoxWithText(line(key), TutorialNamePositionArrows, "");
    crossFadeTutorialBoxText(line(key), TutorialNamePositionPlate, line(speakerOf(part)));
    if (part >= kLastPart) waitForTutorialTap(engine::callfunc_selector(&BattleScene::endTutorial3));
    else if (lessonStepAt(tutorial_.tutorial3Part))
        waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial3Lesson));
    else waitForTutorialTap(engine::callfunc_selector(&BattleScene::showTutorial3Dialogue));
}

void BattleScene::showTutorial3Lesson() {
    click();
    releaseTutorialTouch();
    camera_.cameraLock = false;
    tutorial_.step = lessonStepAt(tutorial_.tutorial3Part);
    const std::string key = "Part" + std::to_string(tutorial_.tutorial3Part++);
    fadeOutTutorialBoxName(kSeconds);
    crossFadeTutorialBoxText(line(key), TutorialNamePositionNone, "");
    setTutorialBannersTouch(true, 0);
    setSubmitEnabled(false);
    showHUDButtons(kSeconds);
    if (hud_.replayControls) hide(hud_.replayControls->getChildByTag(kFastForwardTag));
    checkRequirementsForTutorial3();
    // The camera goes to the lesson's unit once; a missing unit gets no pan.
    if (tutorial_.step == 0) return;
    for (int id : {tutorial_.step == 11 ? 6 : 5, tutorial_.step >= 12 ? 6 : 0}) {
        Unit* unit = id ? getUnitWithGameID(id) : nullptr;
        if (unit && unit->getHealth() > 0) {
            panCameraTo(unit, kLessonZoom, false, kLessonPanSeconds, CameraPanModeLinear);
            return;
        }
    }
}

// Step 10: unit 5 moves; 11: unit 6 moves; 12: unit 5 or 6 uses an
// ability; 13: unit 5 or 6 wheels. An order elsewhere leaves the step waiting.
void BattleScene::checkRequirementsForTutorial3() {
    if (tutorial_.step < 10 || tutorial_.step > 13) return;
    const FormationAction five = actionOf(getUnitWithGameID(5));
    const FormationAction six = actionOf(getUnitWithGameID(6));
    bool met = false;
    switch (tutorial_.step) {
        case 10: met = five == FormationActionMove; break;
        case 11: met = six == FormationActionMove; break;
        case 12: met = five == FormationActionUseAbility || six == FormationActionUseAbility; break;
        default: met = five == FormationActionWheel || six == FormationActionWheel; break;
    }
    if (met) {
        tutorial_.step = 0;
        hide(getTutorialMarker(0));
        hide(getTutorialMarker(1));
        hideHUDButtons(kSeconds);
        showTutorial3Dialogue();
        return;
    }
    const bool markFive = tutorial_.step != 11;
    const bool markSix = tutorial_.step != 10;
    if (!markFive || !reparentCircleToUnitWithGameID(getTutorialMarker(0), 5)) hide(getTutorialMarker(0));
    if (!markSix || !reparentCircleToUnitWithGameID(getTutorialMarker(1), 6)) hide(getTutorialMarker(1));
}

void BattleScene::endTutorial3() {
    click();
    tutorial_.step = 0;
    crossFadeTutorialBoxText(Localization()("BattleTutorial", "TutorialBattle3WinText", nullptr),
                             TutorialNamePositionNone, "");
    waitForTutorialTap(engine::callfunc_selector(&BattleScene::finishTutorial3));
}

void BattleScene::finishTutorial3() {
    releaseTutorialTouch();
    fadeOutTutorialBox(kSeconds, nullptr, nullptr, 0);
    hide(getTutorialMarker(0));
    hide(getTutorialMarker(1));
    setSubmitEnabled(true);
    startTurnPart4();
}
