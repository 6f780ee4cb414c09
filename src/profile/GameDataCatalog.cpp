/*
 * Moves each catalog between its three forms: the table in memory, the line-based cache file and
 * the hashtable of a server reply. A record type contributes its schema, and that one list of
 * fields drives writing, reading and patching alike. Incoming data is parsed into a separate list,
 * finished by the schema's post-load step and only then moved into the table together with its
 * version. A failed load therefore leaves an empty catalog at version 0, while a failed patch
 * leaves the previous one in place.
 */
#include "profile/GameDataCatalog.h"

#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"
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

bool isScalar(const RT::Object* value, RT::nByte type) {
    // Both tests come before elements() is called with a fixed type: the type code confirms that
    // type, and zero dimensions rules out an array of it.
    return value && value->getType() == type && value->getDimensions() == 0;
}

const RT::Object* intKeyed(const RT::Hashtable& entry, int key) { return entry.getValue(RT::KeyObject<int>(key)); }

}  // namespace

const RT::Hashtable* CatalogReply::asTable(const RT::Object* value) {
    return isScalar(value, RT::TypeCode::HASHTABLE) ? value->elements<RT::Hashtable>() : nullptr;
}

bool CatalogReply::asInt(const RT::Object* value, int& out) {
    // On failure out is left alone, so callers set their default first and may ignore the answer.
    if (!isScalar(value, RT::TypeCode::INTEGER)) return false;
    const int* v = value->elements<int>();
    if (!v) return false;
    out = *v;
    return true;
}

int CatalogReply::intAt(const RT::Hashtable& entry, int key) {
    // A missing key and a value of another type both give 0, so the caller cannot tell them from a
    // real 0.
    int v = 0;
    asInt(intKeyed(entry, key), v);
    return v;
}

bool CatalogReply::boolAt(const RT::Hashtable& entry, int key) {
    const RT::Object* value = intKeyed(entry, key);
    if (!isScalar(value, RT::TypeCode::BOOLEAN)) return false;
    const bool* v = value->elements<bool>();
    return v && *v;
}

std::string CatalogReply::stringAt(const RT::Hashtable& entry, int key) {
    const RT::Object* value = intKeyed(entry, key);
    if (!isScalar(value, RT::TypeCode::STRING)) return std::string();
    const RT::JString* s = value->elements<RT::JString>();
    return s ? RT::toUTF8(s->cstr(), s->length()) : std::string();
}

const RT::Hashtable* CatalogReply::tableAt(const RT::Hashtable& entry, int key) {
    return asTable(intKeyed(entry, key));
}

const RT::Object* CatalogReply::byteKeyed(const RT::Hashtable& parameters, char key) {
    // The key's type is part of the look-up: the reply's top level is keyed by bytes, the fields
    // inside an entry by ints.
    return parameters.getValue(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)));
}

// --- the shared catalog code, instantiated for the eleven catalogs ---

namespace {

// Joins several lambdas into one object with all their call operators, so that std::visit picks
// the one matching the kind of field.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
// Lets the lambda types be deduced from the braces, as they have no names to write out.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

template <class R>
bool GameDataCatalog<R>::loadFromFile() {
    const CatalogSchema<R>& s = R::schema();
    // Emptied before the file is touched, so a missing or unreadable file cannot leave old records
    // behind.
    clear();
    const std::string path = CatalogFiles::cachePath(s.fileName);
    std::vector<unsigned char> bytes;
    switch (engine::FileUtils::readFile(path, bytes)) {
        case engine::FileUtils::ReadStatus::Ok: break;
        // No file yet is an ordinary state, hence only an info line; other read errors are logged
        // as warnings.
        case engine::FileUtils::ReadStatus::Missing:
            engine::platform::logf(engine::platform::LogLevel::Info, s.name, "no cache file %s", path.c_str());
            return false;
        default:
            engine::platform::logf(engine::platform::LogLevel::Warn, s.name, "cannot read cache file %s", path.c_str());
            return false;
    }
    return loadFromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

template <class R>
bool GameDataCatalog<R>::loadFromData(std::string_view bytes) {
    // Repeated here for callers that pass the bytes directly.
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

template <class R>
bool GameDataCatalog<R>::saveToFile() {
    const CatalogSchema<R>& s = R::schema();
    // The write goes through a temporary file, so a failed save keeps the previous cache file.
    return CatalogFiles::writeFileAtomically(CatalogFiles::cachePath(s.fileName), serialize(table_, version_), s.name);
}

template <class R>
bool GameDataCatalog<R>::storeFromReply(const RT::Hashtable& parameters) {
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
    // Told only after both table and version are in place, so a listener that reads them sees the
    // new data.
    notifyReplaced();
    return true;
}

template <class R>
void GameDataCatalog<R>::clear() {
    table_.clear();
    version_ = 0;
    notifyReplaced();
}

template <class R>
std::string GameDataCatalog<R>::serialize(const std::vector<R>& records, int version) {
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

template <class R>
bool GameDataCatalog<R>::parseFile(std::string_view bytes, std::vector<R>& records, int& version, std::string& why) {
    const CatalogSchema<R>& s = R::schema();
    CatalogLineReader in(bytes);
    int format = 0;
    if (!in.readInt(format)) return fail(why, "no format number");
    // Tested before the rest is read, because another format may order its lines differently.
    if (format != s.formatNumber)
        return fail(why, "format " + std::to_string(format) + ", expected " + std::to_string(s.formatNumber));
    if (!in.readInt(version)) return fail(why, "no data version");
    CatalogFileHeader header;
    // Schemas without a slot line skip this and leave the header at its default.
    if (s.unitSlotLine && !in.readCount(header.unitSlots)) return fail(why, "bad unit slot count");
    int count = 0;
    // readCount bounds the number, so a damaged line cannot announce billions of records.
    if (!in.readCount(count)) return fail(why, "bad record count at line " + std::to_string(in.lineNumber()));
    for (int i = 0; i < count; ++i) {
        R record;
        for (const CatalogField<R>& f : s.fields) {
            // One unreadable field gives up the whole file: with a value on each line, nothing
            // after a bad line could be trusted to belong to its field. The reason tells a file
            // that was cut short from a line without a number.
            if (!readField(in, f, record, header))
                return fail(why, "record " + std::to_string(i + 1) + " of " + std::to_string(count) + ", field " +
                                     f.name + ": " +
                                     (in.ranOut() ? std::string("the file ends early")
                                                  : "no number at line " + std::to_string(in.lineNumber())));
        }
        records.push_back(std::move(record));
    }
    // Sorting and computed fields are not stored in the file, so they are rebuilt here, before the
    // caller takes the records over.
    if (s.postLoad) s.postLoad(records);
    return true;
}

template <class R>
bool GameDataCatalog<R>::parseReply(const RT::Hashtable& parameters, std::vector<R>& records, int& version,
                                    std::string& why) {
    // Without a version the records are not even looked at, since the table and its version are
    // replaced together.
    if (!CatalogReply::asInt(CatalogReply::byteKeyed(parameters, 'g'), version))
        return fail(why, "no version, an int under 'g'");
    const RT::Hashtable* entries = CatalogReply::asTable(CatalogReply::byteKeyed(parameters, 'f'));
    if (!entries) return fail(why, "no records, a table under 'f'");
    return parseEntries(*entries, records, why);
}

template <class R>
bool GameDataCatalog<R>::parseEntries(const RT::Hashtable& entries, std::vector<R>& records, std::string& why) {
    const CatalogSchema<R>& s = R::schema();
    for (unsigned i = 0; i < entries.size(); ++i) {
        const RT::Hashtable* entry = CatalogReply::asTable(&entries[i]);
        // A single entry of the wrong type rejects the whole reply, whereas a field missing inside
        // an entry just becomes 0, false or empty text.
        if (!entry) return fail(why, "entry " + std::to_string(i + 1) + " is not a table");
        int key = 0;
        const bool intKey = CatalogReply::asInt(&entries.getKeyAt(i), key);
        R record;
        for (const CatalogField<R>& f : s.fields) {
            // An int key is demanded only where a field is filled from it. BrigadeRank takes its
            // id from the key; DivisionUnlockData does not and accepts keys of any type.
            if (f.patchKey == kEntryKey && !intKey)
                return fail(why, "entry " + std::to_string(i + 1) + " has no int key");
            patchField(f, *entry, key, record);
        }
        records.push_back(std::move(record));
    }
    if (s.postLoad) s.postLoad(records);
    return true;
}

template <class R>
bool GameDataCatalog<R>::fail(std::string& why, std::string text) {
    // Answers false so that a parser can set the reason and leave in one return statement.
    why = std::move(text);
    return false;
}

template <class R>
void GameDataCatalog<R>::appendInt(std::string& out, int value) {
    // The longest int, -2147483648, takes 11 characters, so the conversion always fits.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
    out += '\n';
}

template <class R>
void GameDataCatalog<R>::writeField(std::string& out, const CatalogField<R>& f, const R& record) {
    // Only read through the accessors.
    R& r = const_cast<R&>(record);
    using F = CatalogField<R>;
    // Each kind of field must write exactly the lines readField will consume, or all later fields
    // shift.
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

template <class R>
bool GameDataCatalog<R>::readField(CatalogLineReader& in, const CatalogField<R>& f, R& r,
                                   const CatalogFileHeader& header) {
    using F = CatalogField<R>;
    return std::visit(Overload{
                          [&](typename F::template Access<int> m) { return in.readInt(m(r)); },
                          [&](typename F::template Access<bool> m) { return in.readBool(m(r)); },
                          [&](typename F::template Access<std::string> m) { return in.readString(m(r)); },
                          [&](typename F::template Access<std::vector<int>> m) {
                              int count = 0;
                              // The length has the same bound as the record count, and the
                              // elements are then read one by one, so a file that ends early fails
                              // the field.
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

template <class R>
void GameDataCatalog<R>::patchField(const CatalogField<R>& f, const RT::Hashtable& entry, int entryKey, R& r) {
    using F = CatalogField<R>;
    std::visit(
        Overload{
            [&](typename F::template Access<int> m) {
                // The entry key is tested first because such a field has no key of its own inside
                // the entry. With ItemTypeFromBool, true gives 1, and false or a missing value
                // gives 2.
                if (f.patchKey == kEntryKey) m(r) = entryKey;
                else if (f.form == PatchForm::ItemTypeFromBool) m(r) = CatalogReply::boolAt(entry, f.patchKey) ? 1 : 2;
                else m(r) = CatalogReply::intAt(entry, f.patchKey);
            },
            [&](typename F::template Access<bool> m) {
                // The server may send a flag as a number: with TrueWhenNonZeroInt any int but 0 is
                // true. Otherwise only a real boolean counts.
                m(r) = f.form == PatchForm::TrueWhenNonZeroInt ? CatalogReply::intAt(entry, f.patchKey) != 0
                                                               : CatalogReply::boolAt(entry, f.patchKey);
            },
            [&](typename F::template Access<std::string> m) { m(r) = CatalogReply::stringAt(entry, f.patchKey); },
            [&](typename F::template Access<std::vector<int>> m) {
                // The values in the table's key order; the keys are not kept.
                std::vector<int>& list = m(r);
                list.clear();
                if (const RT::Hashtable* t = CatalogReply::tableAt(entry, f.patchKey)) {
                    for (unsigned i = 0; i < t->size(); ++i) {
                        int v = 0;
                        // A value that is not an int stays in the list as 0, so the list is as
                        // long as the table.
                        CatalogReply::asInt(&(*t)[i], v);
                        list.push_back(v);
                    }
                }
            },
            [&](const CatalogCustomField<R>& c) { c.patch(entry, r); },
        },
        f.member);
}

template <class R>
void GameDataCatalog<R>::notifyReplaced() {
    // The callback is optional; without one the change passes silently.
    if (replaced_) replaced_();
}

// The template bodies stand in this source file, so each catalog has to be instantiated here for
// other files to link against it. A new catalog needs its own line, and its header included above.
template class GameDataCatalog<AbilityData>;
template class GameDataCatalog<AdvisorsData>;
template class GameDataCatalog<AttachmentData>;
template class GameDataCatalog<BrigadeData>;
template class GameDataCatalog<BrigadeRank>;
template class GameDataCatalog<DivisionUnlockData>;
template class GameDataCatalog<IAPProduct>;
template class GameDataCatalog<MedalData>;
template class GameDataCatalog<PlayerLevelData>;
template class GameDataCatalog<TraitsData>;
template class GameDataCatalog<UnitData>;
