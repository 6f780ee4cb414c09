// The plist reader over arbitrary bytes: XML, binary or neither.
#include <cstddef>
#include <cstdint>

#include "engine/Containers.h"
#include "engine/Platform.h"
#include "engine/Plist.h"

namespace {

// Walks the result so every object it holds is touched.
std::size_t visit(const engine::Ref* object) {
    // boolValue is called for its parsing of the text; adding its result keeps the call in use.
    if (auto* s = dynamic_cast<const engine::String*>(object)) return s->length() + (s->boolValue() ? 1 : 0);
    // Counts the object itself. A null pointer passes every dynamic_cast as null and ends here as
    // 1.
    std::size_t n = 1;
    if (auto* a = dynamic_cast<const engine::Array*>(object))
        for (const engine::Ref* item : *a) n += visit(item);
    if (auto* d = dynamic_cast<const engine::Dictionary*>(object))
        for (const auto& entry : d->entries()) n += entry.first.size() + visit(entry.second);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::platform::setLogLevel(engine::platform::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    std::span<const unsigned char> bytes(data, size);
    if (engine::Ref* root = engine::Plist::objectFromData(bytes, "fuzz")) visit(root);
    // Sends the same bytes through the second entry point, whatever the first made of them.
    engine::Plist::dictionaryFromData(bytes);
    // Empties the pool after each input, so that autoreleased objects do not pile up over a long
    // run.
    engine::AutoreleasePool::current().drain();
    return 0;
}
