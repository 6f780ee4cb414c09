#pragma once

#include <charconv>
#include <climits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Platform.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/Object.h"
#include "profile/CatalogFiles.h"

// A sum or difference of catalog numbers, held to the int range: the numbers
// come from the server or a cache file and may be extreme.
inline int saturatedInt(long long value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Empty root of every catalog class; the catalogs' operations are statics,
// given to each class by SyncedGameData below.
struct SyncedGameDataProtocol {
    bool operator==(const SyncedGameDataProtocol&) const = default;
};

// Reading values out of a patch reply: a missing or mistyped value reads 0,
// false, "" or no table.
class CatalogReply {
public:
    static const RT::Hashtable* asTable(const RT::Object* value);
    static bool asInt(const RT::Object* value, int& out);
    static int intAt(const RT::Hashtable& entry, int key);
    static bool boolAt(const RT::Hashtable& entry, int key);
    static std::string stringAt(const RT::Hashtable& entry, int key);
    static const RT::Hashtable* tableAt(const RT::Hashtable& entry, int key);
    // The parameter table's value under a byte key ('f', 'g', 'h').
    static const RT::Object* byteKeyed(const RT::Hashtable& parameters, char key);
};

// Patch key of a field that is the key of the record's entry in 'f'.
inline constexpr int kEntryKey = -1;

// How a patch value turns into the stored field when the two differ.
enum class PatchForm {
    AsStored,
    ItemTypeFromBool,    // int field: 1 for a true bool, 2 otherwise
    TrueWhenNonZeroInt,  // bool field read from an int
};

// What the header tells the record readers.
struct CatalogFileHeader {
    int unitSlots = 0;
};

// A field with a layout of its own in the file and in the patch.
template <class R>
struct CatalogCustomField {
    bool (*read)(CatalogLineReader& in, R& record, const CatalogFileHeader& header);
    void (*write)(std::string& out, const R& record);
    void (*patch)(const RT::Hashtable& entry, R& record);
};

// The member of a record that a field lives in: catalogField<&R::name>.
template <auto Member>
struct CatalogMember;
template <class R, class T, T R::*Member>
struct CatalogMember<Member> {
    static T& of(R& record) { return record.*Member; }
};
template <auto Member>
inline constexpr auto catalogField = &CatalogMember<Member>::of;

// One field of a catalog record: its name for log lines, its patch key and
// the member it lives in. Ints and bools take one line, strings one escaped
// line, an int list its count and then one line per element.
template <class R>
struct CatalogField {
    template <class T>
    using Access = T& (*)(R&);
    using Member =
        std::variant<Access<int>, Access<bool>, Access<std::string>, Access<std::vector<int>>, CatalogCustomField<R>>;
    const char* name;
    int patchKey;
    Member member;
    PatchForm form = PatchForm::AsStored;
};

// Everything the shared load, save and patch code needs to know of a catalog.
template <class R>
struct CatalogSchema {
    const char* name;      // log tag
    const char* fileName;  // "/AbilityData.dat"
    int formatNumber;
    int unitSlotLine;                     // written between version and count when not 0
    std::vector<CatalogField<R>> fields;  // in file order
    void (*postLoad)(std::vector<R>& table);
};

// The shared half of every catalog: the static table and data version of R,
// the cache file and the patch store, driven by R::schema().
//
// Loading reads into a temporary table and commits only when the whole file
// reads; a damaged file leaves the catalog empty at version 0, so the login
// sequence patches it and the file is rewritten. A patch reply without its
// version or records, or with an entry that is not a table, changes nothing.
//
// The eleven catalogs are instantiated once, in GameDataCatalog.cpp; each
// catalog's header declares its instantiation extern.
template <class R>
class GameDataCatalog {
public:
    static std::vector<R>& table() { return table_; }
    static int dataVersion() { return version_; }

    static bool loadFromFile();
    // The file's contents: committed when they read whole, else the catalog
    // is left empty at version 0.
    static bool loadFromData(std::string_view bytes);
    static bool saveToFile();
    // A catalog patch reply's parameter table; false (logged, nothing
    // changed) when it is not shaped like one.
    static bool storeFromReply(const RT::Hashtable& parameters);
    // Empty at version 0, as at program start.
    static void clear();

    // Called whenever the table is emptied or replaced (a load, a patch, a
    // clear), for state kept elsewhere that belongs to the old records; null
    // for none.
    static void setReplacedHandler(void (*handler)()) { replaced_ = handler; }

    template <class Pred>
    static R* first(Pred pred) {
        for (R& r : table_)
            if (pred(r)) return &r;
        return nullptr;
    }

    static std::string serialize(const std::vector<R>& records, int version);
    static bool parseFile(std::string_view bytes, std::vector<R>& records, int& version, std::string& why);
    static bool parseReply(const RT::Hashtable& parameters, std::vector<R>& records, int& version, std::string& why);
    // One record per entry of a reply's record table, in its key order; then
    // the post-load step.
    static bool parseEntries(const RT::Hashtable& entries, std::vector<R>& records, std::string& why);

private:
    static bool fail(std::string& why, std::string text);
    static void appendInt(std::string& out, int value);
    static void writeField(std::string& out, const CatalogField<R>& f, const R& record);
    static bool readField(CatalogLineReader& in, const CatalogField<R>& f, R& r, const CatalogFileHeader& header);
    static void patchField(const CatalogField<R>& f, const RT::Hashtable& entry, int entryKey, R& r);
    static void notifyReplaced();

    inline static std::vector<R> table_;
    inline static int version_ = 0;
    inline static void (*replaced_)() = nullptr;
};

// Base of every catalog class R: the operations all catalogs share, under the
// names the login sequence calls, on the shared table of R. Each class adds
// its own lookups.
template <class R>
class SyncedGameData : public SyncedGameDataProtocol {
public:
    static bool loadDataFromFile() { return GameDataCatalog<R>::loadFromFile(); }
    static bool saveDataToFile() { return GameDataCatalog<R>::saveToFile(); }
    static int getDataVersion() { return GameDataCatalog<R>::dataVersion(); }
    // The parameter table of a catalog patch reply; false, with nothing
    // changed, when it is not shaped like one. The pointer form takes a
    // reply's parameters as they come: null (an answer without its table)
    // is false as well.
    static bool storeDataFromServer(const RT::Hashtable& parameters) {
        return GameDataCatalog<R>::storeFromReply(parameters);
    }
    static bool storeDataFromServer(const RT::Hashtable* parameters) {
        return parameters && storeDataFromServer(*parameters);
    }

    bool operator==(const SyncedGameData&) const = default;
};
