#pragma once

#include <vector>

#include "battle/model/AblPilum.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"

// Pilum as the battle screen replays it: three javelins leave the caster,
// three strike the target, which loses primaryValue.
class BattleAblPilum : public AblPilum {
public:
    static constexpr float kDuration = 3.2f;
    static constexpr const char* kSheet = "AblAnimPilum.plist";
    static constexpr const char* kThrowSound = "BRFD_SFX_Legion_Ability-Throw.caf";
    static constexpr const char* kHitSound = "BRFD_SFX_Legion_Ability-Hit.caf";

    static BattleAblPilum* create();

    void preExecute() override;
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;

    void showImpact(bool live);
    void showHealthReduction(bool live);
    // The target's buffs of id 1; the last step, which lets the target go.
    void showBuffs(bool live);

    Unit* getTarget() const { return target_.get(); }
    const std::vector<Unit*>& getMaskedUnits() const { return masked_; }

protected:
    BattleAblPilum() = default;
    friend class Ability;

private:
    engine::RefPtr<Unit> target_;
    std::vector<Unit*> masked_;
    int use_ = 0;
};
