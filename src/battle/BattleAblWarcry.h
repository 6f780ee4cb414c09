#pragma once

#include "battle/model/AblWarcry.h"
#include "battle/model/Unit.h"

// Warcry as the battle screen replays it: an aura and crossed swords at the
// caster, then its buff changes of id 151.
class BattleAblWarcry : public AblWarcry {
public:
    static constexpr float kDuration = 2.4f;
    static constexpr const char* kSheet = "AblAnimWarcry.plist";
    static constexpr const char* kSound = "BRFD_SFX_Nekkid_Ability.caf";

    static BattleAblWarcry* create();

    void preExecute() override;
    void postExecute() override;
    // The mask shows the target, or the caster when the use names none.
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;
    void showBuffs(bool live);

protected:
    BattleAblWarcry() = default;
    friend class Ability;

private:
    int use_ = 0;
};
