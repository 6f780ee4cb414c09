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
    using Member = std::variant<Access<int>, Access<bool>, Access<std::string>, Access<std::vector<int>>,
                                CatalogCustomField<R>>;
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
    int unitSlotLine;  // written between version and count when not 0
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
template <class R>
class GameDataCatalog {
public:
    static std::vector<R>& table() { return table_; }
    static int dataVersion() { return version_; }

    static bool loadFromFile() {
        const CatalogSchema<R>& s = R::schema();
        clear();
        const std::string path = CatalogFiles::cachePath(s.fileName);
        std::vector<unsigned char> bytes;
        switch (engine::FileUtils::readFile(path, bytes)) {
            case engine::FileUtils::ReadStatus::Ok: break;
            case engine::FileUtils::ReadStatus::Missing:
                engine::platform::logf(engine::platform::LogLevel::Info, s.name, "no cache file %s", path.c_str());
                return false;
            default:
                engine::platform::logf(engine::platform::LogLevel::Warn, s.name, "cannot read cache file %s",
                                       path.c_str());
                return false;
        }
        return loadFromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // The file's contents: committed when they read whole, else the catalog
    // is left empty at version 0.
    static bool loadFromData(std::string_view bytes) {
        clear();
        std::vector<R> records;
        int version = 0;
        std::string why;
        if (!parseFile(bytes, records, version, why)) {
            engine::platform::logf(engine::platform::LogLevel::Warn, R::schema().name,
                                   "cache file not used (%s); the catalog is fetched again", why.c_str());
            return false;
        }
        table_ = std::move(records);
        version_ = version;
        return true;
    }

    static bool saveToFile() {
        const CatalogSchema<R>& s = R::schema();
        return CatalogFiles::writeFileAtomically(CatalogFiles::cachePath(s.fileName), serialize(table_, version_),
                                                 s.name);
    }

    // A catalog patch reply's parameter table; false (logged, nothing
    // changed) when it is not shaped like one.
    static bool storeFromReply(const RT::Hashtable& parameters) {
        std::vector<R> records;
        int version = 0;
        std::string why;
        if (!parseReply(parameters, records, version, why)) {
            engine::platform::logf(engine::platform::LogLevel::Warn, R::schema().name,
                                   "patch reply not used (%s); the catalog is unchanged", why.c_str());
            return false;
        }
        table_ = std::move(records);
        version_ = version;
        notifyReplaced();
        return true;
    }

    // Empty at version 0, as at program start.
    static void clear() {
        table_.clear();
        version_ = 0;
        notifyReplaced();
    }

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

    static std::string serialize(const std::vector<R>& records, int version) {
        const CatalogSchema<R>& s = R::schema();
        std::string out;
        appendInt(out, s.formatNumber);
        appendInt(out, version);
        if (s.unitSlotLine) appendInt(out, s.unitSlotLine);
        appendInt(out, static_cast<int>(records.size()));
        for (const R& r : records)
            for (const CatalogField<R>& f : s.fields) writeField(out, f, r);
        return out;
    }

    static bool parseFile(std::string_view bytes, std::vector<R>& records, int& version, std::string& why) {
        const CatalogSchema<R>& s = R::schema();
        CatalogLineReader in(bytes);
        int format = 0;
        if (!in.readInt(format)) return fail(why, "no format number");
        if (format != s.formatNumber)
            return fail(why, "format " + std::to_string(format) + ", expected " + std::to_string(s.formatNumber));
        if (!in.readInt(version)) return fail(why, "no data version");
        CatalogFileHeader header;
        if (s.unitSlotLine && !in.readCount(header.unitSlots)) return fail(why, "bad unit slot count");
        int count = 0;
        if (!in.readCount(count)) return fail(why, "bad record count at line " + std::to_string(in.lineNumber()));
        for (int i = 0; i < count; ++i) {
            R record;
            for (const CatalogField<R>& f : s.fields) {
                if (!readField(in, f, record, header))
                    return fail(why, "record " + std::to_string(i + 1) + " of " + std::to_string(count) + ", field " +
                                         f.name + ": " +
                                         (in.ranOut() ? std::string("the file ends early")
                                                     : "no number at line " + std::to_string(in.lineNumber())));
            }
            records.push_back(std::move(record));
        }
        if (s.postLoad) s.postLoad(records);
        return true;
    }

    static bool parseReply(const RT::Hashtable& parameters, std::vector<R>& records, int& version, std::string& why) {
        if (!CatalogReply::asInt(CatalogReply::byteKeyed(parameters, 'g'), version))
            return fail(why, "no version, an int under 'g'");
        const RT::Hashtable* entries = CatalogReply::asTable(CatalogReply::byteKeyed(parameters, 'f'));
        if (!entries) return fail(why, "no records, a table under 'f'");
        return parseEntries(*entries, records, why);
    }

    // One record per entry of a reply's record table, in its key order; then
    // the post-load step.
    static bool parseEntries(const RT::Hashtable& entries, std::vector<R>& records, std::string& why) {
        const CatalogSchema<R>& s = R::schema();
        for (unsigned i = 0; i < entries.size(); ++i) {
            const RT::Hashtable* entry = CatalogReply::asTable(&entries[i]);
            if (!entry) return fail(why, "entry " + std::to_string(i + 1) + " is not a table");
            int key = 0;
            const bool intKey = CatalogReply::asInt(&entries.getKeyAt(i), key);
            R record;
            for (const CatalogField<R>& f : s.fields) {
                if (f.patchKey == kEntryKey && !intKey)
                    return fail(why, "entry " + std::to_string(i + 1) + " has no int key");
                patchField(f, *entry, key, record);
            }
            records.push_back(std::move(record));
        }
        if (s.postLoad) s.postLoad(records);
        return true;
    }

private:
    template <class... F>
    struct Overload : F... {
        using F::operator()...;
    };
    template <class... F>
    Overload(F...) -> Overload<F...>;

    static bool fail(std::string& why, std::string text) {
        why = std::move(text);
        return false;
    }

    static void appendInt(std::string& out, int value) {
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, end);
        out += '\n';
    }

    static void writeField(std::string& out, const CatalogField<R>& f, const R& record) {
        // Only read through the accessors.
        R& r = const_cast<R&>(record);
        using F = CatalogField<R>;
        std::visit(Overload{
                       [&](typename F::template Access<int> m) { appendInt(out, m(r)); },
                       [&](typename F::template Access<bool> m) { out += m(r) ? "1\n" : "0\n"; },
                       [&](typename F::template Access<std::string> m) {
                           CatalogFiles::appendEscaped(out, m(r));
                           out += '\n';
                       },
                       [&](typename F::template Access<std::vector<int>> m) {
                           appendInt(out, static_cast<int>(m(r).size()));
                           for (int v : m(r)) appendInt(out, v);
                       },
                       [&](const CatalogCustomField<R>& c) { c.write(out, record); },
                   },
                   f.member);
    }

    static bool readField(CatalogLineReader& in, const CatalogField<R>& f, R& r, const CatalogFileHeader& header) {
        using F = CatalogField<R>;
        return std::visit(Overload{
                              [&](typename F::template Access<int> m) { return in.readInt(m(r)); },
                              [&](typename F::template Access<bool> m) { return in.readBool(m(r)); },
                              [&](typename F::template Access<std::string> m) { return in.readString(m(r)); },
                              [&](typename F::template Access<std::vector<int>> m) {
                                  int count = 0;
                                  if (!in.readCount(count)) return false;
                                  std::vector<int>& list = m(r);
                                  list.clear();
                                  for (int i = 0; i < count; ++i) {
                                      int v = 0;
                                      if (!in.readInt(v)) return false;
                                      list.push_back(v);
                                  }
                                  return true;
                              },
                              [&](const CatalogCustomField<R>& c) { return c.read(in, r, header); },
                          },
                          f.member);
    }

    static void patchField(const CatalogField<R>& f, const RT::Hashtable& entry, int entryKey, R& r) {
        using F = CatalogField<R>;
        std::visit(Overload{
                       [&](typename F::template Access<int> m) {
                           if (f.patchKey == kEntryKey) m(r) = entryKey;
                           else if (f.form == PatchForm::ItemTypeFromBool)
                               m(r) = CatalogReply::boolAt(entry, f.patchKey) ? 1 : 2;
                           else m(r) = CatalogReply::intAt(entry, f.patchKey);
                       },
                       [&](typename F::template Access<bool> m) {
                           m(r) = f.form == PatchForm::TrueWhenNonZeroInt ? CatalogReply::intAt(entry, f.patchKey) != 0
                                                                          : CatalogReply::boolAt(entry, f.patchKey);
                       },
                       [&](typename F::template Access<std::string> m) {
                           m(r) = CatalogReply::stringAt(entry, f.patchKey);
                       },
                       [&](typename F::template Access<std::vector<int>> m) {
                           // The values in the table's key order; the keys are not kept.
                           std::vector<int>& list = m(r);
                           list.clear();
                           if (const RT::Hashtable* t = CatalogReply::tableAt(entry, f.patchKey)) {
                               for (unsigned i = 0; i < t->size(); ++i) {
                                   int v = 0;
                                   CatalogReply::asInt(&(*t)[i], v);
                                   list.push_back(v);
                               }
                           }
                       },
                       [&](const CatalogCustomField<R>& c) { c.patch(entry, r); },
                   },
                   f.member);
    }

    static void notifyReplaced() {
        if (replaced_) replaced_();
    }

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
