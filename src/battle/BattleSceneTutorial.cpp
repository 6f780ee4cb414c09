// The Tutorial category: what the battle tutorials of the two tutorial maps
// share on the screen. The round's lesson, the radial menu's hooks and the
// requests that end a tutorial match; the box, the markers and the touch
// layer are the tutorial member's. The scenes of each tutorial live in their
// own files.
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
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
constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
constexpr engine::Color3B kGrey{166, 166, 166};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

bool alive(const Unit* u) { return u && u->getHealth() > 0; }

UnitBanner* bannerOf(const Unit* u) {
    const auto* b = dynamic_cast<const BattleUnit*>(u);
    return b ? b->getBanner() : nullptr;
}

// The item stays visible but dimmed and takes no input. A null item is skipped, so the hooks can
// pass menu entries without testing them.
void grey(engine::MenuItemSprite* item) {
    if (!item) return;
    item->setColor(kGrey);
    item->setEnabled(false);
}

void hide(engine::Node* node) {
    if (node) node->setVisible(false);
}

// The end of a tutorial match fails to the login scene, its box with the
// text button ("Menus", "OK").
ReplyCase toLogin(int code, ReplyText message) {
    return {code, message, engine::callfuncO_selector(&BattleScene::returnToLoginScene), true, {"Menus", "OK"}};
}

}  // namespace

// --- life cycle ---

void BattleScene::initTutorialCategory() { tutorial_.build(winSize_); }

void BattleScene::deallocTutorialCategory() { tutorial_.destroy(); }

void BattleScene::tutorialTouchTapped() { tutorial_.tapped(); }

// Stands in for the rest of startTurnPart3 on tutorial maps. Each path either starts a scene,
// which then has to bring the turn on itself, or falls through to startTurnPart4 for a plain
// command phase.
void BattleScene::runTutorials() {
    // Tested before the round, so a match that ends in round 1 or 2 gets its closing scene and not
    // the lesson again.
    if (isMatchOver()) {
        if (mapName_ == kWelcomeMap) showTutorial1Part5();
        else if (mapName_ == kGamingTableMap) showTutorial2Part24();
        return;
    }
    // Round 1 has a lesson on both maps, round 2 only on kGamingTableMap. Round 2 on kWelcomeMap
    // therefore matches none of the tests and runs as an ordinary turn.
    const int round = getRoundNum();
    if (round == 2 && mapName_ == kGamingTableMap) {
        setupTutorial2a();
        return;
    }
    if (round == 1 && mapName_ == kWelcomeMap) {
        showTutorial1Part1();
        return;
    }
    if (round == 1 && mapName_ == kGamingTableMap) {
        setupTutorial2();
        return;
    }
    startTurnPart4();
}

// --- the box ---
// --- the radial menu's hooks ---

void BattleScene::runTutorial_UNIT_MENU_BASE() {
    if (!isTutorialMap()) return;
    Unit* unit = getSelectedUnit();
    // With no unit selected the id is 0, which matches neither of the two units of this lesson.
    const int id = unit ? unit->gameID : 0;
    // In step 2 both units carry a marker. Once one of them opens its menu, marker 1 disappears
    // and marker 0 moves onto the button to press; closing the menu places them anew through
    // checkRequirementsForTutorial1Part3.
    if (tutorial_.step == 2 && (id == 1 || id == 2)) {
        hide(tutorial_.getMarker(1));
        reparentCircleToRadialMenuItem(tutorial_.getMarker(0), banners_.radialButtons[1]);
        crossFadeTutorialBoxText(text("Tutorial1Dialog", "Part4"), TutorialNamePositionNone, "");
    }
    if (mapName_ == kWelcomeMap) {
        // Leaves radial button 1 as the only usable one of the four, the same one that marker 0
        // circles in step 2. This holds for the whole map, whatever the step.
        for (int i : {0, 2, 3}) grey(banners_.radialButtons[i]);
        hide(banners_.radialCodex);
    }
    // Steps 5 and 7 both lead through button 0, so the other three are greyed. Only step 5 changes
    // the text of the box.
    if (tutorial_.step == 7 || tutorial_.step == 5) {
        reparentCircleToRadialMenuItem(tutorial_.getMarker(0), banners_.radialButtons[0]);
        for (int i : {1, 2, 3}) grey(banners_.radialButtons[i]);
        if (tutorial_.step == 5)
            crossFadeTutorialBoxText(text("Tutorial2Dialog", "Part13"), TutorialNamePositionNone, "");
    }
}

void BattleScene::runTutorial_UNIT_MENU_ORDERS() {
    if (!isTutorialMap() || (tutorial_.step != 5 && tutorial_.step != 7)) return;
    // In step 5 the marker goes to button 2 and buttons 0, 1 and 3 are greyed; in step 7 it goes
    // to button 1 and 0, 2 and 3 are greyed.
    const int marked = tutorial_.step == 7 ? 1 : 2;
    reparentCircleToRadialMenuItem(tutorial_.getMarker(0), banners_.radialButtons[marked]);
    for (int i = 0; i < 4; ++i)
        if (i != marked) grey(banners_.radialButtons[i]);
    if (tutorial_.step == 5) crossFadeTutorialBoxText(text("Tutorial2Dialog", "Part14"), TutorialNamePositionNone, "");
}

void BattleScene::runTutorial_UNIT_MENU_SEEK() {
    if (!isTutorialMap() || (tutorial_.step != 5 && tutorial_.step != 7)) return;
    // Unit 4 is the target of the lesson. Every other living unit loses its touch and is masked,
    // so a tap on a banner can choose no other target.
    for (Unit* u : getUnitArray()) {
        if (!alive(u) || u->gameID == 4) continue;
        if (UnitBanner* b = bannerOf(u)) {
            b->setTouchEnabled(false);
            b->setBannerMaskOpacity(150);
        }
    }
    Unit* target = getUnitWithGameID(4);
    // The camera moves only when the target lives and the marker could be attached to it. The text
    // below changes in either case.
    if (alive(target) && reparentCircleToUnitWithGameID(tutorial_.getMarker(0), 4))
        panCameraTo(target, 0.8f, false, 0.3f, CameraPanModeLinear);
    crossFadeTutorialBoxText(text("Tutorial2Dialog", "Part15"), TutorialNamePositionNone, "");
}

void BattleScene::runTutorial_UNIT_MENU_CLOSE_MENU() {
    if (!isTutorialMap()) return;
    // Closing the menu is the moment when the given orders are judged, and the step selects the
    // check. In step 2, for instance, the two move orders are looked at again. Steps without a
    // check, such as 3 or 4, ignore the closing.
    switch (tutorial_.step) {
        case 2: checkRequirementsForTutorial1Part3(); return;
        case 5: checkRequirementsForTutorial2Part12(); return;
        case 7: checkRequirementsForTutorial2Part21(); return;
        case 10:
        case 11:
        case 12:
        case 13: checkRequirementsForTutorial3(); return;
        default: return;
    }
}

void BattleScene::runTutorial_UNIT_MENU_MOVE() {
    // The move hint belongs to step 2 alone; in other steps the box keeps its text.
    if (!isTutorialMap() || tutorial_.step != 2) return;
    crossFadeTutorialBoxText(text("Tutorial1Dialog", "Part11b"), TutorialNamePositionNone, "");
}
// --- scenes nothing starts ---

void BattleScene::setupTutorial1() {
    if (mapName_ == kWelcomeMap) showTutorial1Part1();
}

void BattleScene::DisableHUDBtnsForTutorial() { hide(hud_.exitItem); }

void BattleScene::showExitButtonForTutorial() {
    if (!hud_.exitItem) return;
    hud_.exitItem->setVisible(true);
    reparentCircleToRadialMenuItem(tutorial_.getMarker(0), hud_.exitItem);
    engine::LabelTTF* label = engine::LabelTTF::create(text("BattleScene", "TapHereToExit"), kFont, 12 * uiScale_);
    if (Bubble* bubble = Bubble::create(0, 0, 7, label)) {
        const engine::Size size = hud_.exitItem->getContentSize();
        bubble->setPosition({size.width / 2, -size.height / 2});
        hud_.exitItem->addChild(bubble, kTutorialMarkerZ, kTutorialExitBubbleTag);
    }
    PlayerStatLayer::sharedLayer()->tutorialState = 0;
}

// --- the end of a tutorial match ---

void BattleScene::OnRetrieveStatAfterTutorial(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    // Second link of the chain that follows a completed phase: stats first, then contracts, then
    // the main menu. The busy layer is taken away as soon as the stats have arrived.
    switch (op->returnCode) {
        case 1:
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(operation);
            ServerLib::getInstance()->callGetContracts(0, this,
                                                       engine::callfuncO_selector(&BattleScene::OnGetContracts));
            return;
        case ServerLib::kTimeoutReturnCode:
            // A timeout sends the same request again with this same handler, so the chain goes on
            // from where it stopped.
            ServerLib::getInstance()->callRetrieveStat(
                this, engine::callfuncO_selector(&BattleScene::OnRetrieveStatAfterTutorial));
            return;
        case ServerLib::kSessionRefusedReturnCode: replies_.show(op->returnCode); return;
        default:
            // Nothing else would ever take the busy layer away.
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            returnToMainMenuScene(nullptr);
            return;
    }
}

void BattleScene::OnGetContracts(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1:
            // The contracts are stored before the scene is popped, so they are in the shared layer
            // when the main menu comes back.
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveContracts(operation);
            returnToMainMenuScene(nullptr);
            return;
        case ServerLib::kTimeoutReturnCode:
            ServerLib::getInstance()->callGetContracts(0, this,
                                                       engine::callfuncO_selector(&BattleScene::OnGetContracts));
            return;
        case ServerLib::kSessionRefusedReturnCode:
            replies_.show(op->returnCode, {toLogin(op->returnCode, ReplyOutcomes::kTokenInvalidText)});
            return;
        // A failure here does not hold the player back: the scene closes as on success, only
        // without new contracts stored.
        default:
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            returnToMainMenuScene(nullptr);
            return;
    }
}

namespace {

// The answer of an end-of-tutorial request; `resend` and the error keys differ by phase.
void completedPhase(BattleScene* scene, engine::Ref* operation,
                    void (ServerLib::*resend)(engine::Ref*, engine::SEL_CallFuncO), engine::SEL_CallFuncO self,
                    const char* wrongStateKey, const char* errorKey) {
    // Shared by the three phase handlers below. Success does not leave the scene yet but asks for
    // the player's stats, and OnRetrieveStatAfterTutorial carries on from there.
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1:
            ServerLib::getInstance()->callRetrieveStat(
                scene, engine::callfuncO_selector(&BattleScene::OnRetrieveStatAfterTutorial));
            return;
        // `self` has to be the handler that called this, so that the answer to the repeated
        // request is judged with the same error keys.
        case ServerLib::kTimeoutReturnCode: (ServerLib::getInstance()->*resend)(scene, self); return;
        default:
            // All three cases return to the login scene and differ in their text: a refused
            // session, -2 for the wrong state, and one entry for the remaining codes.
            scene->replies().show(op->returnCode,
                                  {toLogin(ServerLib::kSessionRefusedReturnCode, ReplyOutcomes::kTokenInvalidText),
                                   toLogin(-2, {"BattleTutorial", wrongStateKey}),
                                   toLogin(ReplyCase::kOtherCodes, {"BattleTutorial", errorKey})});
            return;
    }
}

}  // namespace

// Passes its own request and selector along. A code of -2, for example, shows the text under
// "ErrorCompleteBattleTutorialP1WrongState" and then leads to the login scene.
void BattleScene::OnCompletedBattleTutorialPhaseOne(engine::Ref* operation) {
    completedPhase(this, operation, &ServerLib::callTutorialSetEndOfBattleTutorialPartOne,
                   engine::callfuncO_selector(&BattleScene::OnCompletedBattleTutorialPhaseOne),
                   "ErrorCompleteBattleTutorialP1WrongState", "ErrorCompleteBattleTutorialP1");
}

void BattleScene::OnCompletedBattleTutorialPhaseTwo(engine::Ref* operation) {
    completedPhase(this, operation, &ServerLib::callTutorialSetEndOfBattleTutorialPartTwo,
                   engine::callfuncO_selector(&BattleScene::OnCompletedBattleTutorialPhaseTwo),
                   "ErrorCompleteBattleTutorialP2WrongState", "ErrorCompleteBattleTutorialP2");
}

// Request, selector and both keys must belong to the same phase. With a selector of another phase,
// a second timeout would resend that phase's request in place of this one.
void BattleScene::OnCompletedBattleTutorialPhaseThree(engine::Ref* operation) {
    completedPhase(this, operation, &ServerLib::callTutorialSetEndOfBattleTutorialPartThree,
                   engine::callfuncO_selector(&BattleScene::OnCompletedBattleTutorialPhaseThree),
                   "ErrorCompleteBattleTutorialP3WrongState", "ErrorCompleteBattleTutorialP3");
}
