// The cache-file loader on arbitrary bytes. The first byte picks the catalog
// (modulo 11), the rest is the file. A file that loads must write back to
// bytes that load to the same table and write the same bytes again; one that
// does not load must leave the catalog empty at version 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Platform.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/DivisionUnlockData.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

template <class R>
void check(std::string_view file) {
    using Catalog = GameDataCatalog<R>;
    if (!Catalog::loadFromData(file)) {
        require(Catalog::table().empty() && Catalog::dataVersion() == 0);
        return;
    }
    const std::string written = Catalog::serialize(Catalog::table(), Catalog::dataVersion());
    const std::vector<R> loaded = Catalog::table();
    const int version = Catalog::dataVersion();
    require(Catalog::loadFromData(written));
    require(Catalog::table() == loaded && Catalog::dataVersion() == version);
    require(Catalog::serialize(Catalog::table(), Catalog::dataVersion()) == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::platform::setLogSink([](engine::platform::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 11) {
        case 0: check<AbilityData>(file); break;
        case 1: check<AdvisorsData>(file); break;
        case 2: check<AttachmentData>(file); break;
        case 3: check<BrigadeData>(file); break;
        case 4: check<BrigadeRank>(file); break;
        case 5: check<DivisionUnlockData>(file); break;
        case 6: check<IAPProduct>(file); break;
        case 7: check<MedalData>(file); break;
        case 8: check<PlayerLevelData>(file); break;
        case 9: check<TraitsData>(file); break;
        default: check<UnitData>(file); break;
    }
    return 0;
}
