#pragma once

#include <map>
#include <string>
#include <vector>

class BattleScene;
class Unit;

// The battle screen's exchanges: the units' attack and acknowledge sounds,
// the attack effects on the target tiles, the combat mask that leaves the two
// fighters' banners over the darkened map, and the scene's shake.
class BattleCombat {
public:
    explicit BattleCombat(BattleScene& scene) : scene_(scene) {}
    BattleCombat(const BattleCombat&) = delete;
    BattleCombat& operator=(const BattleCombat&) = delete;

    // The effects' sheets and the sounds of every unit kind.
    void load();
    void unload();

    void playUnitAttackSound(int unitDataID);
    void playUnitAttackEffect(int unitDataID, int targetX, int targetY);
    void playUnitAcknowledgeSound(int unitDataID);
    void playUnitHitSound(int unitDataID);
    void showCombatMaskWithUnits(const std::vector<Unit*>& units);
    void hideCombatMaskWithUnits();
    const std::vector<std::string>& getAttackSounds(int unitDataID) const;
    // Extended by a second request, always ending at (0, 0).
    void shakeScene(float seconds);
    void nextShake();

    // One index into the attack sounds for every kind.
    int attackSoundIndex = 0;
    double shakeEndTime = -2147483648.0;
    // The units that struck and those killed in the exchanges being presented.
    std::vector<Unit*> attackingUnits;
    std::vector<Unit*> killedUnits;

private:
    BattleScene& scene_;
    std::map<int, std::vector<std::string>> attackSounds_;
    std::map<int, std::string> acknowledgeSounds_;
};
