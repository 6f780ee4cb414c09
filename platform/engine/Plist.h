#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "Containers.h"

namespace engine {

// Reads XML and binary property lists into engine containers: dictionaries
// become Dictionary, arrays Array, and every scalar a String:
//   string   as it stands
//   integer  decimal ("-5")
//   real     shortest text that reads back to the same double ("0.5", "3")
//   boolean  "1" or "0", so both boolValue and intValue read it
//   date     ISO 8601 in UTC ("2024-01-02T03:04:05Z")
//   data     base64, as an XML plist spells it
// Results are autoreleased. A missing file, a broken plist, one nested
// deeper than kMaxDepth, expanding to more than kMaxNodes values or holding a
// dictionary of more than kMaxDictionaryKeys keys, or a root of the other
// kind yields null (logged).
class Plist {
public:
    static constexpr int kMaxDepth = 128;
    static constexpr std::size_t kMaxNodes = 1'000'000;
    // libplist's reader slows quadratically with a dictionary's size.
    static constexpr std::size_t kMaxDictionaryKeys = 65'536;

    // Relative paths go through FileUtils::fullPathForFilename.
    static Dictionary* dictionaryFromFile(const std::string& path);
    static Array* arrayFromFile(const std::string& path);
    static Dictionary* dictionaryFromData(std::span<const unsigned char> bytes);
    static Array* arrayFromData(std::span<const unsigned char> bytes);

    // The root object of either kind, or null.
    static Ref* objectFromData(std::span<const unsigned char> bytes, const std::string& origin = "data");

    // Whether bytes may be handed to libplist: its parsers recurse without a
    // limit, a small binary plist that shares objects expands to an
    // exponential tree, and a large dictionary takes quadratic time. Checks
    // nesting, expanded size and the keys of each dictionary (at most
    // maxKeys) first; on "false" *why says what is wrong.
    static bool isWithinLimits(std::span<const unsigned char> bytes, std::string* why = nullptr,
                               std::size_t maxKeys = kMaxDictionaryKeys);
};

}  // namespace engine
