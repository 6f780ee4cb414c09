#pragma once

#include <vector>

#include "battle/model/AblInvoke.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"

// Invoke as the battle screen replays it: a droplet falls on the target,
// which splashes and heals primaryValue.
class BattleAblInvoke : public AblInvoke {
public:
    static constexpr float kDuration = 2.0f;
    static constexpr const char* kSheet = "AblAnimInvoke.plist";
    static constexpr const char* kSound = "BRFD_SFX_Dirur_Ability.caf";

    static BattleAblInvoke* create();

    void preExecute() override;
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;
    // The heal and the buff changes of id 1; the last step, which lets the target go.
    void showHeals(bool live);

    Unit* getTarget() const { return target_.get(); }
    const std::vector<Unit*>& getMaskedUnits() const { return masked_; }

protected:
    BattleAblInvoke() = default;
    friend class Ability;

private:
    engine::RefPtr<Unit> target_;
    std::vector<Unit*> masked_;
    int use_ = 0;
};
