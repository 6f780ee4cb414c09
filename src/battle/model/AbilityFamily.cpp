/*
 * Ties twenty ability class names to the functions that build them, so an ability named in round
 * data can be created without a switch over types. registerAll has to run before the first round
 * is loaded; until then Ability::createWithTemplate finds none of these names and the board skips
 * such abilities with a warning. The name list and the registrations are separate and must be kept
 * in step by hand.
 */
#include "battle/model/AbilityFamily.h"

#include "battle/model/Ability.h"
#include "battle/model/AblBombard.h"
#include "battle/model/AblBrace.h"
#include "battle/model/AblCharge.h"
#include "battle/model/AblConcentratedVolley.h"
#include "battle/model/AblEnrage.h"
#include "battle/model/AblFrenzy.h"
#include "battle/model/AblInspire.h"
#include "battle/model/AblInspire2.h"
#include "battle/model/AblInvoke.h"
#include "battle/model/AblOversee.h"
#include "battle/model/AblPelt.h"
#include "battle/model/AblPilum.h"
#include "battle/model/AblPunish.h"
#include "battle/model/AblScatter.h"
#include "battle/model/AblShieldBlock.h"
#include "battle/model/AblShroud.h"
#include "battle/model/AblSpikeWall.h"
#include "battle/model/AblTerrify.h"
#include "battle/model/AblWarcry.h"
#include "battle/model/AblWeb.h"

// Lists the names in the order registerAll enters them. A new class needs an entry here, a larger
// array size here and in the header, and its own registration; a size raised without a name leaves
// a null pointer at the end.
const char* const AbilityFamily::kClassNames[20] = {
    "AblBombard", "AblPilum",  "AblInvoke",  "AblWeb",         "AblInspire", "AblInspire2",  "AblConcentratedVolley",
    "AblFrenzy",  "AblPunish", "AblScatter", "AblWarcry",      "AblOversee", "AblTerrify",   "AblBrace",
    "AblCharge",  "AblEnrage", "AblPelt",    "AblShieldBlock", "AblShroud",  "AblSpikeWall",
};

// Has to run before presenting classes are registered under the same names, because a later entry
// replaces an earlier one. The lambdas capture nothing, so they convert to the plain function
// pointer Factory, and they spell out Ability* because a function returning a derived pointer
// would not convert.
void AbilityFamily::registerAll() {
    Ability::registerAbility("AblBombard", []() -> Ability* { return AblBombard::create(); });
    Ability::registerAbility("AblPilum", []() -> Ability* { return AblPilum::create(); });
    Ability::registerAbility("AblInvoke", []() -> Ability* { return AblInvoke::create(); });
    Ability::registerAbility("AblWeb", []() -> Ability* { return AblWeb::create(); });
    Ability::registerAbility("AblInspire", []() -> Ability* { return AblInspire::create(); });
    Ability::registerAbility("AblInspire2", []() -> Ability* { return AblInspire2::create(); });
    Ability::registerAbility("AblConcentratedVolley", []() -> Ability* { return AblConcentratedVolley::create(); });
    Ability::registerAbility("AblFrenzy", []() -> Ability* { return AblFrenzy::create(); });
    Ability::registerAbility("AblPunish", []() -> Ability* { return AblPunish::create(); });
    Ability::registerAbility("AblScatter", []() -> Ability* { return AblScatter::create(); });
    Ability::registerAbility("AblWarcry", []() -> Ability* { return AblWarcry::create(); });
    Ability::registerAbility("AblOversee", []() -> Ability* { return AblOversee::create(); });
    Ability::registerAbility("AblTerrify", []() -> Ability* { return AblTerrify::create(); });
    Ability::registerAbility("AblBrace", []() -> Ability* { return AblBrace::create(); });
    Ability::registerAbility("AblCharge", []() -> Ability* { return AblCharge::create(); });
    Ability::registerAbility("AblEnrage", []() -> Ability* { return AblEnrage::create(); });
    Ability::registerAbility("AblPelt", []() -> Ability* { return AblPelt::create(); });
    Ability::registerAbility("AblShieldBlock", []() -> Ability* { return AblShieldBlock::create(); });
    Ability::registerAbility("AblShroud", []() -> Ability* { return AblShroud::create(); });
    Ability::registerAbility("AblSpikeWall", []() -> Ability* { return AblSpikeWall::create(); });
}
