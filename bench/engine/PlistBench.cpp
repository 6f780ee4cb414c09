// Reading an XML plist of one dictionary of N keys: the time per key should
// not grow with N.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/Plist.h"

namespace {

using namespace engine;

void BM_DictionaryRead(benchmark::State& state) {
    const auto keys = static_cast<std::size_t>(state.range(0));
    std::string xml = "<plist><dict>";
    for (std::size_t i = 0; i < keys; ++i) xml += "<key>key" + std::to_string(i) + "</key><integer>1</integer>";
    xml += "</dict></plist>";
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
    for (auto _ : state) {
        Dictionary* d = Plist::dictionaryFromData(bytes);
        benchmark::DoNotOptimize(d);
        AutoreleasePool::current().drain();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys));
}
BENCHMARK(BM_DictionaryRead)->Arg(1024)->Arg(8192)->Arg(Plist::kMaxDictionaryKeys)->Unit(benchmark::kMillisecond);

}  // namespace
