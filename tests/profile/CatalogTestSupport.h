/*
 * Builds server patches in memory and gives each test empty catalogs and a cache folder of its
 * own. A test describes records with chained Entry calls, wraps them with patchReply and hands the
 * result to a catalog's store function; readWhole and writeWhole work on the cache files directly.
 * The catalogs and the folder provider are static and outlive a test, so CatalogTest clears the
 * catalogs before and after each one and takes the provider back at the end.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/Harness.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/AbilityData.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/BrigadeType.h"
#include "profile/CatalogFiles.h"
#include "profile/DivisionUnlockData.h"
#include "profile/IAPProduct.h"
#include "profile/MedalData.h"
#include "profile/PlayerLevelData.h"
#include "profile/TraitsData.h"
#include "profile/UnitData.h"

namespace profiletest {

// One patch entry, built field by field.
class Entry {
public:
    Entry& i(int key, int value) { return put(key, RT::ValueObject<int>(value)); }
    Entry& o(int key, bool value) { return put(key, RT::ValueObject<bool>(value)); }
    Entry& s(int key, const std::string& value) { return put(key, RT::ValueObject<RT::JString>(RT::JString(value))); }
    Entry& h(int key, std::initializer_list<std::pair<int, int>> pairs) {
        RT::Hashtable t;
        // Keys go in as listed, with no sorting, so a test can hand over a nested table out of
        // order.
        for (auto [k, v] : pairs) t.put(RT::KeyObject<int>(k), RT::ValueObject<int>(v));
        return put(key, RT::ValueObject<RT::Hashtable>(t));
    }
    // The typed setters end here. Returning the entry itself is what lets the calls be chained.
    Entry& put(int key, const RT::Object& value) {
        table_.put(RT::KeyObject<int>(key), value);
        return *this;
    }
    const RT::Hashtable& table() const { return table_; }

private:
    RT::Hashtable table_;
};

// A patch reply's parameter table: 'g' the version, 'f' the entries under
// int keys in the order given.
inline RT::Hashtable patchReply(int version, const std::vector<std::pair<int, Entry>>& entries) {
    RT::Hashtable records;
    for (const auto& [key, entry] : entries)
        records.put(RT::KeyObject<int>(key), RT::ValueObject<RT::Hashtable>(entry.table()));
    RT::Hashtable reply;
    reply.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<int>(version));
    reply.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::Hashtable>(records));
    return reply;
}

// A new catalog has to be added here, or its records carry over into the next test.
inline void clearAllCatalogs() {
    GameDataCatalog<AbilityData>::clear();
    GameDataCatalog<AdvisorsData>::clear();
    GameDataCatalog<AttachmentData>::clear();
    GameDataCatalog<BrigadeData>::clear();
    GameDataCatalog<BrigadeRank>::clear();
    GameDataCatalog<DivisionUnlockData>::clear();
    GameDataCatalog<IAPProduct>::clear();
    GameDataCatalog<MedalData>::clear();
    GameDataCatalog<PlayerLevelData>::clear();
    GameDataCatalog<TraitsData>::clear();
    GameDataCatalog<UnitData>::clear();
}

// Binary mode keeps line feeds and carriage returns as they are. A file that cannot be opened
// gives an empty string.
inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeWhole(const std::string& path, const std::string& bytes) {
    // The stream closes on return, so the bytes are written out before a load opens the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A headless engine with the log captured, a cache folder of its own and
// every catalog empty.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string constant. The
        // name has no slash at its end; file names bring their own.
        char pattern[] = "/tmp/vosk-catalogs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const std::string folder = folder_;
        // The provider holds its own copy of the path and does not depend on the fixture object.
        CatalogFiles::setCacheFolderProvider([folder] { return folder; });
        clearAllCatalogs();
    }
    void TearDown() override {
        clearAllCatalogs();
        // Taken back before the folder goes, so the catalogs are not left pointing at a deleted
        // path.
        CatalogFiles::setCacheFolderProvider(nullptr);
        std::filesystem::remove_all(folder_);
    }

    std::string path(const char* fileName) const { return folder_ + fileName; }

    // Built before SetUp and destroyed after TearDown, so the engine is there while the catalogs
    // are cleared.
    engine::testing::Harness harness_;
    std::string folder_;
};

}  // namespace profiletest
