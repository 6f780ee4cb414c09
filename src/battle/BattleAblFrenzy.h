#pragma once

#include "battle/model/AblFrenzy.h"
#include "battle/model/Unit.h"

// Frenzy as the battle screen replays it: the caster's own sprite plays the
// frenzy frames, then returns to its scale and its idle animation.
class BattleAblFrenzy : public AblFrenzy {
public:
    static constexpr float kDuration = 2.0f;
    static constexpr const char* kSheet = "AblAnimFrenzy.plist";
    static constexpr const char* kSound = "BRFD_SFX_Painted_Ability.caf";

    static BattleAblFrenzy* create();

    void preExecute() override;
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;

    // The saved scale back on the caster's sprite, also for a cut use.
    void resumeIdleAnimation(bool live);
    void showBuffs(bool live);

    float getSavedScale() const { return savedScale_; }

protected:
    BattleAblFrenzy() = default;
    friend class Ability;

private:
    float savedScale_ = 1.0f;
    int use_ = 0;
};
