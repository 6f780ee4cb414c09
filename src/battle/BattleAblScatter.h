#pragma once

#include "battle/model/AblScatter.h"
#include "battle/model/Unit.h"

// Scatter as the battle screen replays it: its buff changes of id 153 at
// once, then the caster's sprite plays the scatter frames.
class BattleAblScatter : public AblScatter {
public:
    static constexpr float kDuration = 1.0f;
    static constexpr const char* kSheet = "AblAnimScatter.plist";
    static constexpr const char* kSound = "BRFD_SFX_Char_Ability.caf";

    static BattleAblScatter* create();

    void preExecute() override;
    // Lets the sheet go and hides the mask.
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;
    // The saved scale back on the caster's sprite, also for a cut use.
    void resumeIdleAnimation(bool live);

    float getSavedScale() const { return savedScale_; }

protected:
    BattleAblScatter() = default;
    friend class Ability;

private:
    float savedScale_ = 1.0f;
    int use_ = 0;
};
