#pragma once

// The unit kinds the sample world's matches field, for the tests and
// benchmarks that load those matches without the catalog patches.

#include "profile/GameDataCatalog.h"
#include "battle/model/Unit.h"
#include "profile/UnitData.h"

namespace sampleworld {

inline void installWorldUnitCatalog() {
    auto record = [](int id, const char* name, int unitClass, bool swarm) {
        UnitData u;
        u.id = id;
        u.name = name;
        u.unitClass = unitClass;
        u.swarm = swarm;
        return u;
    };
    GameDataCatalog<UnitData>::table() = {
        record(1, "Legionary", UnitTypeInfantry, false),
        record(2, "Pikeman", UnitTypePolearm, false),
        record(11, "Nekkid", UnitTypeSupport, true),
        record(12, "Slinger", UnitTypeArcher, false),
    };
}

}  // namespace sampleworld
