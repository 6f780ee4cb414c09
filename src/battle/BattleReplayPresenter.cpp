/*
 * Turns the steps of a battle replay into what the player sees and hears: camera pans, floating
 * text, markers, walks, attacks, damage and deaths. Most calls go straight to the scene or the
 * model, and schedule() supplies the delays between steps as scene actions. Where a unit or
 * formation is of the screen's own class it gets the animated version of a step; several steps
 * fall back to the plain model call otherwise. replayEnded() hands control back to the scene.
 */
#include "battle/BattleReplayPresenter.h"

#include "app/MusicManager.h"
#include "battle/BattleFormation.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/AbilityActiveTargetDirection.h"
#include "battle/model/AbilityActiveTargetSelf.h"
#include "battle/model/AbilityActiveTargetTile.h"
#include "battle/model/AbilityActiveTargetUnit.h"
#include "battle/model/Formation.h"
#include "battle/model/Pathfinder.h"
#include "battle/model/RoundLog.h"
#include "battle/model/CommandID.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Sprite.h"

namespace {

constexpr float kCommandZoom = 0.7f;

engine::Color3B colourOf(ReplayPresenter::TextColour c) {
    switch (c) {
        case ReplayPresenter::Red: return {255, 0, 0};
        case ReplayPresenter::Green: return {0, 255, 0};
        default: return {255, 255, 255};
    }
}

// Null when the unit is null or is not a screen unit; callers test for this and take the plain
// path or do nothing.
BattleUnit* screenUnit(Unit* u) { return dynamic_cast<BattleUnit*>(u); }

}  // namespace

// Each call starts a sequence of its own, so several waiting steps run side by side and do not
// queue behind one another.
void BattleReplayPresenter::schedule(float delay, std::function<void()> step) {
    scene_->runAction(
        engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(std::move(step))));
}

void BattleReplayPresenter::panToDeploymentArea(int factionID, int areaID) {
    scene_->panCameraTo(scene_->board().getFactionWithID(factionID), areaID, kCommandZoom, false, 1.0f,
                        CameraPanModeLinear);
}

void BattleReplayPresenter::panToFormation(Formation* formation) {
    scene_->panCameraTo(formation, kCommandZoom, false, 0.2f, CameraPanModeLinear);
}

void BattleReplayPresenter::panToUnit(Unit* unit) {
    scene_->panCameraTo(unit, kCommandZoom, false, 0.2f, CameraPanModeLinear);
}

// Targets are raised by the grid height, as the camera raises a unit.
void BattleReplayPresenter::panToShowTarget(Formation* formation, const ReplayFormationCommand& command) {
    const engine::Point raise(0, scene_->getGridHeight());
    const engine::Point a = formation->getCenterPosition() + raise;
    // The target point starts at the formation itself, so when no target is found below the pan
    // frames just the formation.
    engine::Point b = a;
    if (command.command == CommandIDUseAbility) {
        Ability* ability = formation->getAbility(command.abilityName);
        if (auto* tile = dynamic_cast<AbilityActiveTargetTile*>(ability)) {
            // A tile ability works out its own camera point, so the grid height is not added here.
            b = tile->getCameraPanPositionForTargetTile(command.x, command.y);
        } else if (dynamic_cast<AbilityActiveTargetDirection*>(ability)) {
            b = scene_->positionAt(command.x, command.y);
        } else if (Unit* u = scene_->getUnitWithGameID(command.unitGameID)) {
            b = u->getPosition() + raise;
        }
    } else if (Unit* u = scene_->getUnitWithGameID(command.unitGameID)) {
        // Uses the unit's tile and not its node position, so a unit drawn away from its tile is
        // framed where the model has it.
        b = scene_->positionAt(u->getX(), u->getY()) + raise;
    }
    scene_->panCameraTo(a, b, 0, false, 0.2f, CameraPanModeLinear);
}

void BattleReplayPresenter::panToShowPair(Unit* attacker, Unit* defender) {
    const engine::Point raise(0, scene_->getGridHeight());
    // An attacker without a formation is framed at its own position.
    const engine::Point a =
        attacker->getFormation() ? attacker->getFormation()->getCenterPosition() : attacker->getPosition();
    scene_->panCameraTo(a + raise, scene_->positionAt(defender->getX(), defender->getY()) + raise, 0, false, 0.2f,
                        CameraPanModeLinear);
}

void BattleReplayPresenter::showText(Formation* formation, const std::string& text, TextColour colour) {
    scene_->addFloatingTextMessageOn(formation, text.c_str(), colourOf(colour), FloatingTextAnimNone);
}

void BattleReplayPresenter::showUnitText(Unit* unit, const std::string& text, TextColour colour) {
    if (BattleUnit* u = screenUnit(unit)) u->addFloatingTextMessage(text, colourOf(colour), FloatingTextAnimNone);
    else scene_->addFloatingTextMessageOn(unit, text.c_str(), colourOf(colour), FloatingTextAnimNone);
}

void BattleReplayPresenter::playSound(const std::string& name) {
    MusicManager::sharedInstance()->playSoundEffect(name);
}

void BattleReplayPresenter::playAcknowledgeSound(int unitDataID) { scene_->playUnitAcknowledgeSound(unitDataID); }

void BattleReplayPresenter::showZoneOfControl(Formation* formation) {
    // A fresh map of the board's size is filled by the formation and then drawn as markers; it
    // lives only for this call.
    MapArray zoc = scene_->board().makeMap();
    formation->getZOCMap(&zoc);
    scene_->addZOCGroundMarkers(&zoc);
}

void BattleReplayPresenter::addGroundMarker(int x, int y, int kind) {
    scene_->addGroundMarker(x, y, static_cast<GroundMarkerType>(kind));
}

void BattleReplayPresenter::removeAllGroundMarkers() { scene_->removeAllGroundMarkers(); }

int BattleReplayPresenter::pendingFloatingTexts(Unit* unit) {
    BattleUnit* u = screenUnit(unit);
    return u ? u->getNumPendingFloatingTextMessage() : 0;
}

// The model already has the unit on its final tile, so the picture is set back along its path and
// walked forward to it. With the unit on tile 10,4, a facing whose step is 1,0 and tiles at 3, the
// offset is the screen distance from 7,4 to 10,4. The node is moved back by it, hidden for the
// delay, then shown and moved by the same offset, which ends exactly where it started.
void BattleReplayPresenter::walkUnitIn(Unit* unit, UnitFacing facing, int tiles, float delay, float duration) {
    const auto [dx, dy] = Pathfinder::getXYForFacing(facing);
    const engine::Point offset = scene_->positionAt(unit->getX(), unit->getY()) -
                                 scene_->positionAt(unit->getX() - tiles * dx, unit->getY() - tiles * dy);
    BattleUnit* u = screenUnit(unit);
    auto walk = [&](engine::Node* node, bool idleAtEnd) {
        if (!node) return;
        node->setPosition(node->getPosition() - offset);
        node->setVisible(false);
        std::vector<engine::FiniteTimeAction*> steps = {engine::DelayTime::create(delay), engine::Show::create(),
                                                        engine::MoveBy::create(duration, offset)};
        if (idleAtEnd) {
            // The reference keeps the unit alive until the callback at the end of the walk has
            // run.
            engine::RefPtr<Unit> held(unit);
            steps.push_back(
                engine::CallFunc::create([held] { held->setFacingWithAnim(held->getFacing(), UnitAnimIdle); }));
        }
        node->runAction(engine::Sequence::createWithActions(steps));
    };
    // The banner is a separate node, so it gets the same walk with the same delay and duration to
    // stay with its unit. Only the unit changes to the idle animation at the end.
    walk(unit, true);
    if (u) walk(u->getBanner(), false);
}

void BattleReplayPresenter::setUnitIdle(Unit* unit) { unit->setFacingWithAnim(unit->getFacing(), UnitAnimIdle); }

void BattleReplayPresenter::turnUnit(Unit* unit, UnitFacing facing) {
    unit->setFacingWithAnim(facing, unit->getCurrentAnim());
}

// A formation that is not the screen's own jumps to the tile through the model call; the camera
// mode and duration have no part in that.
void BattleReplayPresenter::moveFormation(Formation* formation, int x, int y, int cameraMode, float duration) {
    if (auto* f = dynamic_cast<BattleFormation*>(formation))
        f->moveFormation(x, y, static_cast<CameraMoveMode>(cameraMode), duration, UnitAnimWalk);
    else formation->moveFormation(x, y);
}

void BattleReplayPresenter::wheelFormation(Formation* formation, UnitFacing facing) {
    if (auto* f = dynamic_cast<BattleFormation*>(formation)) f->wheelFormation(facing);
}

void BattleReplayPresenter::flipFormation(Formation* formation) { formation->flipFormation(); }

// A screen unit loses the health with its floating text; a plain unit just has its health reduced.
void BattleReplayPresenter::reduceDoTHealth(Unit* unit, int damage) {
    if (BattleUnit* u = screenUnit(unit)) u->reduceDoTHealth(damage, FloatingTextAnimNone);
    else unit->reduceHealth(damage);
}

void BattleReplayPresenter::showCombatMask(Unit* attacker, Unit* defender) {
    scene_->showCombatMaskWithUnits({attacker, defender});
}

void BattleReplayPresenter::hideCombatMask() { scene_->hideCombatMaskWithUnits(); }

void BattleReplayPresenter::playAttack(Unit* unit, Unit* target) {
    if (BattleUnit* u = screenUnit(unit)) u->playAttackAnimation(2.0f, target->getX(), target->getY());
}

void BattleReplayPresenter::damageUnit(Unit* unit, int damage, int anim) {
    if (BattleUnit* u = screenUnit(unit)) u->reduceHealth(damage, static_cast<FloatingTextAnim>(anim));
    else unit->reduceHealth(damage);
}

void BattleReplayPresenter::shake(float seconds) { scene_->shakeScene(seconds); }

// Four rounds of 0.1 seconds hidden and 0.1 seconds shown take 0.8 seconds, and the last step
// hides the node again. The unit and its banner therefore end invisible, and a caller that wants
// them back must show them.
void BattleReplayPresenter::blinkUnit(Unit* unit) {
    auto blink = [](engine::Node* node) {
        if (!node) return;
        std::vector<engine::FiniteTimeAction*> steps;
        for (int i = 0; i < 4; ++i) {
            steps.push_back(engine::Hide::create());
            steps.push_back(engine::DelayTime::create(0.1f));
            steps.push_back(engine::Show::create());
            steps.push_back(engine::DelayTime::create(0.1f));
        }
        steps.push_back(engine::Hide::create());
        node->runAction(engine::Sequence::createWithActions(steps));
    };
    blink(unit);
    if (BattleUnit* u = screenUnit(unit)) blink(u->getBanner());
}

void BattleReplayPresenter::removeKilledUnit(Unit* unit) {
    unit->markOccupancy(true);
    // Actions stop before the unit is hidden, because a walk or blink still under way holds Show
    // steps that would bring it back into view. The node is hidden here and not removed from its
    // parent.
    unit->stopAllActions();
    unit->setVisible(false);
    if (BattleUnit* u = screenUnit(unit)) {
        // A tint or an attack on the picture would set the idle animation again.
        if (engine::Sprite* picture = u->getSprite()) picture->stopAllActions();
        if (UnitBanner* banner = u->getBanner()) {
            banner->stopAllActions();
            banner->setVisible(false);
        }
    }
}

void BattleReplayPresenter::updateDoodads() { scene_->setDoodadsNearUnitsToTranslucent(); }

void BattleReplayPresenter::preExecute(AbilityActive* ability) { ability->preExecute(); }

// Chooses the overload by the ability's real class. An ability that is neither of these two kinds
// does nothing here; those aimed at a tile or a direction go through executeOnPosition().
void BattleReplayPresenter::executeOnUnit(AbilityActive* ability, Unit* target, const RT::Hashtable& result) {
    if (auto* self = dynamic_cast<AbilityActiveTargetSelf*>(ability)) self->executeOnUnit(target, result);
    else if (auto* unit = dynamic_cast<AbilityActiveTargetUnit*>(ability)) unit->executeOnUnit(target, result);
}

void BattleReplayPresenter::executeOnPosition(AbilityActive* ability, int x, int y, const RT::Hashtable& result) {
    if (auto* tile = dynamic_cast<AbilityActiveTargetTile*>(ability)) tile->executeOnPosition(x, y, result);
    else if (auto* direction = dynamic_cast<AbilityActiveTargetDirection*>(ability))
        direction->executeOnPosition(x, y, result);
}

void BattleReplayPresenter::postExecute(AbilityActive* ability) { ability->postExecute(); }

void BattleReplayPresenter::replayEnded() { scene_->endReplay(); }
