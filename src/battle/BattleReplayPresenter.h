/*
 * Declares the link between the replay sequencer and the battle scene, serving both as the display
 * for replay steps and as the timer between them. The sequencer sees just the two base interfaces,
 * and the overrides translate each request into calls on the scene, its units and its formations.
 * The object holds no replay state of its own, only the scene pointer.
 */
#pragma once

#include "battle/ReplayClock.h"
#include "battle/ReplayPresenter.h"

class BattleScene;

// The battle scene as the replay's presenter and clock: every delay is a
// delay action on the scene, so it runs under the battle speed.
class BattleReplayPresenter : public ReplayPresenter, public ReplayClock {
public:
    explicit BattleReplayPresenter(BattleScene* scene) : scene_(scene) {}

    // Returns at once; the step runs later from the scene's actions.
    void schedule(float delay, std::function<void()> step) override;

    void panToDeploymentArea(int factionID, int areaID) override;
    void panToFormation(Formation* formation) override;
    void panToUnit(Unit* unit) override;
    void panToShowTarget(Formation* formation, const ReplayFormationCommand& command) override;
    void panToShowPair(Unit* attacker, Unit* defender) override;
    void showText(Formation* formation, const std::string& text, TextColour colour) override;
    void showUnitText(Unit* unit, const std::string& text, TextColour colour) override;
    void playSound(const std::string& name) override;
    void playAcknowledgeSound(int unitDataID) override;
    void showZoneOfControl(Formation* formation) override;
    // kind is the number of a GroundMarkerType and is cast without a range check.
    void addGroundMarker(int x, int y, int kind) override;
    void removeAllGroundMarkers() override;
    int pendingFloatingTexts(Unit* unit) override;
    void walkUnitIn(Unit* unit, UnitFacing facing, int tiles, float delay, float duration) override;
    void setUnitIdle(Unit* unit) override;
    void turnUnit(Unit* unit, UnitFacing facing) override;
    // cameraMode is the number of a CameraMoveMode, cast in the same unchecked way.
    void moveFormation(Formation* formation, int x, int y, int cameraMode, float duration) override;
    void wheelFormation(Formation* formation, UnitFacing facing) override;
    void flipFormation(Formation* formation) override;
    void reduceDoTHealth(Unit* unit, int damage) override;
    void showCombatMask(Unit* attacker, Unit* defender) override;
    void hideCombatMask() override;
    void playAttack(Unit* unit, Unit* target) override;
    // anim is the number of a FloatingTextAnim; a unit that is not a screen unit ignores it.
    void damageUnit(Unit* unit, int damage, int anim) override;
    void shake(float seconds) override;
    // Leaves the unit and its banner hidden when the blinking ends.
    void blinkUnit(Unit* unit) override;
    void removeKilledUnit(Unit* unit) override;
    void updateDoodads() override;
    void preExecute(AbilityActive* ability) override;
    void executeOnUnit(AbilityActive* ability, Unit* target, const RT::Hashtable& result) override;
    void executeOnPosition(AbilityActive* ability, int x, int y, const RT::Hashtable& result) override;
    void postExecute(AbilityActive* ability) override;
    void replayEnded() override;

private:
    // Borrowed; the scene must outlive this object and the steps it has scheduled.
    BattleScene* scene_;
};
