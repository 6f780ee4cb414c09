#pragma once

#include <vector>

#include "battle/model/AblPunish.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"

// Punish as the battle screen replays it: the caster's anger, then an
// exclamation and sweat over every unit of the result table; no health
// changes, only the buff changes of ids 150 and 1.
class BattleAblPunish : public AblPunish {
public:
    static constexpr float kDuration = 3.0f;
    static constexpr const char* kSheet = "AblAnimPunish.plist";
    static constexpr const char* kSound = "BRFD_SFX_Legate_Ability.caf";

    static BattleAblPunish* create();

    void preExecute() override;
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;

    void showAnimation(bool live);
    // Lets the kept units go.
    void showDamage(bool live);
    void showBuffs(bool live);

    const std::vector<engine::RefPtr<Unit>>& getKeptUnits() const { return kept_; }

protected:
    BattleAblPunish() = default;
    friend class Ability;

private:
    std::vector<engine::RefPtr<Unit>> kept_;
    int use_ = 0;
};
