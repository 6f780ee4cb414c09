#pragma once

#include <vector>

#include "battle/model/AblWeb.h"
#include "battle/model/Unit.h"
#include "engine/Ref.h"

namespace engine {
class Sprite;
}  // namespace engine

// Web as the battle screen replays it: a string leaves the caster and a web
// wraps the target; then its buff changes of id 149.
class BattleAblWeb : public AblWeb {
public:
    static constexpr float kDuration = 2.0f;
    static constexpr const char* kSheet = "AblAnimWeb.plist";
    static constexpr const char* kThrowSound = "BRFD_SFX_Equite_Ability-Throw.caf";
    static constexpr const char* kHitSound = "BRFD_SFX_Equite_Ability-Hit.caf";

    static BattleAblWeb* create();

    void preExecute() override;
    void postExecute() override;
    void executeOnUnit(Unit* target, const RT::Hashtable& results) override;
    void playSound(bool live);
    // The last step: lists emptied, mask hidden, buff changes of id 149.
    void showBuffs(bool live);

    Unit* getTarget() const { return target_.get(); }
    const std::vector<Unit*>& getMaskedUnits() const { return masked_; }
    // The string sprite of the last use (tests read its turn).
    engine::Sprite* getStringSprite() const { return string_; }

protected:
    BattleAblWeb() = default;
    friend class Ability;

private:
    // Held while the use plays, as every step holds what it touches.
    engine::RefPtr<Unit> target_;
    std::vector<Unit*> masked_;
    engine::Sprite* string_ = nullptr;  // not retained: the terrain node owns it until its end
    int use_ = 0;
};
