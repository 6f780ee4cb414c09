/*
 * Enters the battle screen's ability classes in the model's registry, each under a name with a
 * factory that makes the presenting class. The name decides which class is replaced, so
 * registration has to follow the model's own, or the model's entries would take the names back.
 */
#include "battle/BattleAbilityFamily.h"

#include "battle/BattleAblBombard.h"
#include "battle/BattleAblConcentratedVolley.h"
#include "battle/BattleAblFrenzy.h"
#include "battle/BattleAblInspire.h"
#include "battle/BattleAblInspire2.h"
#include "battle/BattleAblInvoke.h"
#include "battle/BattleAblPilum.h"
#include "battle/BattleAblPunish.h"
#include "battle/BattleAblScatter.h"
#include "battle/BattleAblWarcry.h"
#include "battle/BattleAblWeb.h"
#include "battle/model/Ability.h"

// Kept by hand in step with registerAll, in the same order. The size is fixed: a twelfth name does
// not compile, while a missing one would leave a null pointer at the end.
const char* const BattleAbilityFamily::kClassNames[11] = {
    "AblBombard", "AblPilum",  "AblInvoke",  "AblWeb",    "AblInspire", "AblInspire2", "AblConcentratedVolley",
    "AblFrenzy",  "AblPunish", "AblScatter", "AblWarcry",
};

void BattleAbilityFamily::registerAll() {
    // The stated return type gives the lambdas one common signature, although each create returns
    // a pointer to its own class.
    Ability::registerAbility("AblBombard", []() -> Ability* { return BattleAblBombard::create(); });
    Ability::registerAbility("AblPilum", []() -> Ability* { return BattleAblPilum::create(); });
    Ability::registerAbility("AblInvoke", []() -> Ability* { return BattleAblInvoke::create(); });
    Ability::registerAbility("AblWeb", []() -> Ability* { return BattleAblWeb::create(); });
    Ability::registerAbility("AblInspire", []() -> Ability* { return BattleAblInspire::create(); });
    Ability::registerAbility("AblInspire2", []() -> Ability* { return BattleAblInspire2::create(); });
    Ability::registerAbility("AblConcentratedVolley",
                             []() -> Ability* { return BattleAblConcentratedVolley::create(); });
    Ability::registerAbility("AblFrenzy", []() -> Ability* { return BattleAblFrenzy::create(); });
    Ability::registerAbility("AblPunish", []() -> Ability* { return BattleAblPunish::create(); });
    Ability::registerAbility("AblScatter", []() -> Ability* { return BattleAblScatter::create(); });
    Ability::registerAbility("AblWarcry", []() -> Ability* { return BattleAblWarcry::create(); });
}
