#pragma once

#include <string>

#include "battle/model/UnitFacing.h"
#include "engine/Geometry.h"
#include "net/realtime/Hashtable.h"

class Ability;
class AbilityActive;
class Formation;
class Unit;
struct ReplayFormationCommand;

// What the replay shows, and the few screen values it asks for. The battle
// scene draws; a test records. Board rules that the replay itself applies
// (buffs, formation ids, joins, deaths) stay in the sequencer.
class ReplayPresenter {
public:
    enum TextColour { White, Red, Green };

    virtual ~ReplayPresenter() = default;

    // --- camera ---
    virtual void panToDeploymentArea(int factionID, int areaID) = 0;
    virtual void panToFormation(Formation* formation) = 0;
    virtual void panToUnit(Unit* unit) = 0;
    // Shows the formation and the command's target together.
    virtual void panToShowTarget(Formation* formation, const ReplayFormationCommand& command) = 0;
    virtual void panToShowPair(Unit* attacker, Unit* defender) = 0;

    // --- texts, sounds, markers ---
    virtual void showText(Formation* formation, const std::string& text, TextColour colour) = 0;
    virtual void showUnitText(Unit* unit, const std::string& text, TextColour colour) = 0;
    virtual void playSound(const std::string& name) = 0;
    virtual void playAcknowledgeSound(int unitDataID) = 0;
    virtual void showZoneOfControl(Formation* formation) = 0;
    // kind 7 movement, 8 movement blocked
    virtual void addGroundMarker(int x, int y, int kind) = 0;
    virtual void removeAllGroundMarkers() = 0;
    virtual int pendingFloatingTexts(Unit* unit) = 0;

    // --- units ---
    // Places the unit `tiles` tiles back along the entry facing, then walks it in.
    virtual void walkUnitIn(Unit* unit, UnitFacing facing, int tiles, float delay, float duration) = 0;
    virtual void setUnitIdle(Unit* unit) = 0;
    virtual void turnUnit(Unit* unit, UnitFacing facing) = 0;
    virtual void moveFormation(Formation* formation, int x, int y, int cameraMode, float duration) = 0;
    virtual void wheelFormation(Formation* formation, UnitFacing facing) = 0;
    virtual void flipFormation(Formation* formation) = 0;
    virtual void reduceDoTHealth(Unit* unit, int damage) = 0;

    // --- combat ---
    virtual void showCombatMask(Unit* attacker, Unit* defender) = 0;
    virtual void hideCombatMask() = 0;
    virtual void playAttack(Unit* unit, Unit* target) = 0;
    virtual void damageUnit(Unit* unit, int damage, int anim) = 0;
    virtual void shake(float seconds) = 0;
    virtual void blinkUnit(Unit* unit) = 0;
    // Frees the dead unit's tiles and hides it with its banner.
    virtual void removeKilledUnit(Unit* unit) = 0;
    // Each doodad translucent while a unit stands behind it, solid otherwise.
    virtual void updateDoodads() = 0;

    // --- abilities ---
    virtual void preExecute(AbilityActive* ability) = 0;
    virtual void executeOnUnit(AbilityActive* ability, Unit* target, const RT::Hashtable& result) = 0;
    virtual void executeOnPosition(AbilityActive* ability, int x, int y, const RT::Hashtable& result) = 0;
    virtual void postExecute(AbilityActive* ability) = 0;

    // --- the end ---
    // Every command has been played: the round-elapsed triggers, then the
    // command phase.
    virtual void replayEnded() = 0;
};
