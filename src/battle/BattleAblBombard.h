#pragma once

#include <utility>
#include <vector>

#include "battle/model/AblBombard.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"

// Bombard as the battle screen replays it: the stone falls on the target
// tile and every unit of the result table shakes and loses its value.
class BattleAblBombard : public AblBombard {
public:
    static constexpr float kDuration = 3.0f;
    static constexpr const char* kSheet = "AblAnimBombard.plist";
    static constexpr const char* kThrowSound = "BRFD_SFX_Cata_Ability-Throw.caf";
    static constexpr const char* kHitSound = "BRFD_SFX_Cata_Ability-Hit.caf";

    static BattleAblBombard* create();

    void preExecute() override;
    void executeOnPosition(int x, int y, const RT::Hashtable& results) override;
    // Releases the kept units, lets the sheet go and hides the mask.
    void postExecute() override;

    void playExplodeSound();
    void reduceHealth(bool live);

    // The units of the use (retained) and their damage.
    const std::vector<std::pair<engine::RefPtr<Unit>, int>>& getKeptUnits() const { return kept_; }

protected:
    BattleAblBombard() = default;
    friend class Ability;

private:
    std::vector<std::pair<engine::RefPtr<Unit>, int>> kept_;
    int use_ = 0;
};
