#pragma once

#include <utility>
#include <vector>

#include "battle/model/AblInspire.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"

// Inspire as the battle screen replays it: icons rise over the units of the
// result table, which then lose (or, for a negative value, gain) health.
class BattleAblInspire : public AblInspire {
public:
    static constexpr float kDuration = 2.5f;

    static BattleAblInspire* create();

    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;

    // The health changes; the kept units go.
    void showDamage(bool live);
    // Every accumulated buff change; the mask hides.
    void showBuffs(bool live);

    const std::vector<std::pair<engine::RefPtr<Unit>, int>>& getKeptUnits() const { return kept_; }

protected:
    BattleAblInspire() = default;
    friend class Ability;

private:
    std::vector<std::pair<engine::RefPtr<Unit>, int>> kept_;
    int use_ = 0;
};
