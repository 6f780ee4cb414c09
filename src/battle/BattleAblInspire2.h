#pragma once

#include "battle/model/AblInspire2.h"
#include "battle/model/Unit.h"

// The second Inspire as the battle screen replays it: its buff changes at
// once, then the icons over the units of the result table.
class BattleAblInspire2 : public AblInspire2 {
public:
    static constexpr float kDuration = 2.5f;
    static constexpr const char* kSound = "BRFD_SFX_Chieftain_Ability.caf";

    static BattleAblInspire2* create();

    void preExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;
    // Every accumulated buff change, the mask hidden; no step uses it.
    void showBuffs();

protected:
    BattleAblInspire2() = default;
    friend class Ability;
};
