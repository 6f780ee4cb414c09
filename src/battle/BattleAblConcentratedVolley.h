#pragma once

#include "battle/model/AblConcentratedVolley.h"
#include "battle/model/Unit.h"

// Concentrated volley as the battle screen replays it: a ping and a
// shockwave over the caster, then its buff changes of id 148.
class BattleAblConcentratedVolley : public AblConcentratedVolley {
public:
    static constexpr float kDuration = 1.4f;
    static constexpr const char* kSheet = "AblAnimConcentratedVolley.plist";
    static constexpr const char* kSound = "BRFD_SFX_Velite_Ability.caf";

    static BattleAblConcentratedVolley* create();

    void preExecute() override;
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;
    void showBuffs(bool live);

protected:
    BattleAblConcentratedVolley() = default;
    friend class Ability;

private:
    int use_ = 0;
};
