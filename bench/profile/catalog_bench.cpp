// The eleven cache files of 2,000 records each, as the login sequence loads
// them, and the patch of the largest catalog (brigade templates, every slot
// filled). Times in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/CatalogFiles.h"
#include "profile/DivisionUnlockData.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"

namespace {

// Measures loading the catalogs from their cache files and storing a server reply into the brigade
// catalog. makeRecords builds the records for both: it walks each type's schema, then lets
// fillCustom add what the schema visit passes over. For loading, CacheFolder writes the records
// out once into a temporary folder; for the patch, brigadeReply turns them into nested tables. The
// catalog tables and the cache folder provider are shared by the whole process, so the provider
// has to be set before the first file is written.
constexpr int kRecords = 2000;

// Joins several lambdas into one callable with all their call operators, so std::visit picks the
// one that fits the member's type.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
// Lets the template arguments be deduced from the lambdas, whose types cannot be written out.
template <class... F>
Overload(F...) -> Overload<F...>;

// Gives four abilities a record: for i = 8 the pairs are {2, 1}, {3, 2}, {4, 3} and {5, 4}.
void fillCustom(UnitData& u, int i) {
    for (int a = 1; a <= 4; ++a) u.abilities.push_back({a + i % 7, a});
}
// Unit ids stay within 1 to 12, so no slot is left at 0: record 12 starts with 1 in its first
// slot, then 2.
void fillCustom(BrigadeData& b, int i) {
    for (int s = 0; s < BrigadeData::kUnitSlots; ++s) b.unitIds[static_cast<std::size_t>(s)] = 1 + (i + s) % 12;
}
// Chosen for record types without an overload of their own; the non-template versions above win
// for UnitData and BrigadeData.
template <class R>
void fillCustom(R&, int) {}

// Every field of the schema gets a value; ids (the first int) count up.
template <class R>
std::vector<R> makeRecords() {
    std::vector<R> records;
    for (int i = 1; i <= kRecords; ++i) {
        R r;
        int n = 0;
        for (const CatalogField<R>& f : R::schema().fields) {
            ++n;
            using F = CatalogField<R>;
            // n is the field's place in the schema, counted from 1 and including custom fields. An
            // int in third place of record 2 gets 2 * 31 + 3 = 65, and the same field grows by 31
            // from record to record, so ids do not repeat.
            std::visit(Overload{
                           [&](typename F::template Access<int> m) { m(r) = i * 31 + n; },
                           [&](typename F::template Access<bool> m) { m(r) = (i + n) % 2 == 0; },
                           [&](typename F::template Access<std::string> m) {
                               // 31 characters for record 1, too long for the in-place buffer of
                               // the common std::string implementations, so each text needs heap
                               // memory.
                               m(r) = "Record " + std::to_string(i) + ", a text of some length";
                           },
                           [&](typename F::template Access<std::vector<int>> m) {
                               m(r) = {i, i + 1, i + 2};
                           },
                           [&](const CatalogCustomField<R>&) {},
                       },
                       f.member);
        }
        fillCustom(r, i);
        records.push_back(std::move(r));
    }
    return records;
}

template <class R>
void writeCacheFile() {
    GameDataCatalog<R>::table() = makeRecords<R>();
    R::saveDataToFile();
}

struct CacheFolder {
    CacheFolder() {
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vosk-catalog-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        // The lambda keeps its own copy of the path, so it does not depend on this object staying
        // alive.
        CatalogFiles::setCacheFolderProvider([f = folder] { return f; });
        writeCacheFile<AbilityData>();
        writeCacheFile<AdvisorsData>();
        writeCacheFile<AttachmentData>();
        writeCacheFile<BrigadeData>();
        writeCacheFile<BrigadeRank>();
        writeCacheFile<DivisionUnlockData>();
        writeCacheFile<IAPProduct>();
        writeCacheFile<MedalData>();
        writeCacheFile<PlayerLevelData>();
        writeCacheFile<TraitsData>();
        writeCacheFile<UnitData>();
    }
    ~CacheFolder() { std::filesystem::remove_all(folder); }
    std::string folder;
};

void BM_LoadElevenCacheFiles(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count. Being
    // static, the folder is filled once, outside the timed loop, and removed at process exit.
    static CacheFolder cache;
    for (auto _ : state) {
        bool ok = AbilityData::loadDataFromFile();
        // &= does not short-circuit as && would: the remaining files are loaded even after one
        // fails.
        ok &= AdvisorsData::loadDataFromFile();
        ok &= AttachmentData::loadDataFromFile();
        ok &= BrigadeData::loadDataFromFile();
        ok &= BrigadeRank::loadDataFromFile();
        ok &= DivisionUnlockData::loadDataFromFile();
        ok &= IAPProduct::loadDataFromFile();
        ok &= MedalData::loadDataFromFile();
        ok &= PlayerLevelData::loadDataFromFile();
        ok &= TraitsData::loadDataFromFile();
        ok &= UnitData::loadDataFromFile();
        if (!ok) state.SkipWithError("a cache file did not load");
        benchmark::DoNotOptimize(UnitData::getUnitDataArray().data());
    }
    state.counters["records"] = 11 * kRecords;
}
BENCHMARK(BM_LoadElevenCacheFiles)->Unit(benchmark::kMillisecond);

// Entries are keyed by brigade id and their fields by int. The slots count from 1 in the reply but
// from 0 in unitIds, so unitIds[0] goes under key 1. The two outermost keys are bytes, not ints.
RT::Hashtable brigadeReply() {
    RT::Hashtable entries;
    for (const BrigadeData& b : makeRecords<BrigadeData>()) {
        RT::Hashtable slots;
        for (int s = 0; s < BrigadeData::kUnitSlots; ++s)
            slots.put(RT::KeyObject<int>(s + 1), RT::ValueObject<int>(b.unitIds[static_cast<std::size_t>(s)]));
        RT::Hashtable e;
        e.put(RT::KeyObject<int>(1), RT::ValueObject<RT::JString>(RT::JString(b.name)));
        e.put(RT::KeyObject<int>(2), RT::ValueObject<int>(b.nation));
        e.put(RT::KeyObject<int>(3), RT::ValueObject<RT::Hashtable>(slots));
        e.put(RT::KeyObject<int>(4), RT::ValueObject<int>(b.attachmentId));
        e.put(RT::KeyObject<int>(5), RT::ValueObject<int>(b.value5));
        e.put(RT::KeyObject<int>(8), RT::ValueObject<RT::JString>(RT::JString(b.text8)));
        entries.put(RT::KeyObject<int>(b.id), RT::ValueObject<RT::Hashtable>(e));
    }
    RT::Hashtable reply;
    reply.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<int>(2));
    reply.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::Hashtable>(entries));
    return reply;
}

void BM_PatchBrigadeTemplates(benchmark::State& state) {
    // Built before the loop, so only the store is timed; every iteration applies the same reply.
    const RT::Hashtable reply = brigadeReply();
    for (auto _ : state) {
        if (!BrigadeData::storeDataFromServer(reply)) state.SkipWithError("the patch was refused");
        benchmark::DoNotOptimize(BrigadeData::getBrigadeDataArray().data());
    }
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_PatchBrigadeTemplates)->Unit(benchmark::kMillisecond);

}  // namespace
