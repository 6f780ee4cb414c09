/*
 * Turns catalog text files into ready-made reply tables and looks them up by operation code or by
 * kind. load reads the files in the order of catalogs() and hands each text to parse, which goes
 * through it line by line and builds one table of records. The results stay in that same order, so
 * an index into loaded_ is also an index into catalogs(), and the lookups and the patch list
 * depend on this. Until load has succeeded once, the lookups find nothing.
 */
#include "devserver/world/WorldCatalogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/game/OperationTable.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using RT::KeyObject;
using RT::ValueObject;

// Returns false in every case, so a caller can report a fault and leave in one statement. A null
// error drops the text.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string_view trim(std::string_view s) {
    // The carriage return counts as blank so that files with Windows line ends parse the same way.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The next word of s, removed from it.
std::string_view word(std::string_view& s) {
    s = trim(s);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
    std::string_view w = s.substr(0, end);
    s.remove_prefix(end);
    s = trim(s);
    return w;
}

// Takes the whole text or nothing: "12x" and "5 6" fail because strtol stops before the end. The
// length limit still admits "-2147483648", which has 11 characters. out is written only on
// success.
bool toInt(std::string_view text, int& out) {
    if (text.empty() || text.size() > 12) return false;
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    // long can be wider than int, so the range is checked separately from errno, which reports
    // only an overflow of long.
    const long v = std::strtol(copy.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char next = s[i + 1];
            if (next == 'n' || next == 'r' || next == '\\') {
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                // Skips the escaped character too. Without this the second backslash of \\n would
                // start a new escape and give a line break instead of a backslash and an n.
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// "k=v k=v ...": an int-keyed table of ints.
bool parseTable(std::string_view text, RT::Hashtable& table) {
    // Blank text gives an empty table and counts as success. Pairs are split at blanks, so "1=5
    // 2=7" gives two entries while "1 = 5" fails on its first word, which has no equals sign.
    while (!(text = trim(text)).empty()) {
        std::string_view pair = word(text);
        const std::size_t eq = pair.find('=');
        int key = 0;
        int value = 0;
        if (eq == std::string_view::npos || !toInt(pair.substr(0, eq), key) || !toInt(pair.substr(eq + 1), value))
            return false;
        if (table.contains(KeyObject<int>(key))) return false;
        table.put(KeyObject<int>(key), ValueObject<int>(value));
    }
    return true;
}

}  // namespace

// The order of the rows is part of the contract: load fills loaded_ by it and the lookups pair the
// two by index. Kinds start at 2 because patchListReply gives 1 to the protocol.
const std::array<WorldCatalogs::Catalog, 11>& WorldCatalogs::catalogs() {
    static const std::array<Catalog, 11> all{{
        {"BrigadeRank", 2, OpCode::PatchBrigadeRanks},
        {"IAPProduct", 3, OpCode::PatchIapList},
        {"BrigadeData", 4, OpCode::PatchBrigadeList},
        {"UnitData", 5, OpCode::PatchUnitList},
        {"AbilityData", 6, OpCode::PatchAbilityList},
        {"AttachmentData", 7, OpCode::PatchAttachmentList},
        {"DivisionUnlockData", 8, OpCode::PatchDivisionPrice},
        {"PlayerLevelData", 9, OpCode::PatchPlayerLvl},
        {"MedalData", 10, OpCode::PatchMedalList},
        {"TraitsData", 11, OpCode::PatchCommanderTraits},
        {"AdvisorsData", 12, OpCode::PatchAdvisors},
    }};
    return all;
}

// reply is replaced only once the whole text has passed, but version is written as soon as its
// line is read, so a caller must not use it after a failure.
bool WorldCatalogs::parse(std::string_view text, const char* expectedName, RT::Hashtable& reply, int& version,
                          std::string* error) {
    bool haveName = false;
    bool haveVersion = false;
    RT::Hashtable records;
    RT::Hashtable entry;
    int entryKey = 0;
    bool inEntry = false;
    // An entry has no end mark, so it is stored when the next entry line comes and once more after
    // the last line. Before the first entry there is nothing to store.
    const auto closeEntry = [&] {
        if (inEntry) records.put(KeyObject<int>(entryKey), ValueObject<RT::Hashtable>(entry));
        entry.removeAllElements();
    };

    int lineNumber = 0;
    std::size_t pos = 0;
    // The <= gives the text after a final line break one more pass as an empty line. For "a\n" pos
    // goes 0, 2, 3 and the loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";

        std::string_view rest = trim(line);
        // A # starts a comment only at the head of a line; later in the line it belongs to the
        // value.
        if (rest.empty() || rest.front() == '#') continue;
        const std::string_view first = word(rest);

        if (first == "catalog") {
            if (haveName) return fail(error, at + "a second catalog line");
            if (rest != expectedName)
                return fail(error, at + "catalog " + std::string(rest) + ", expected " + expectedName);
            haveName = true;
        } else if (first == "version") {
            if (!haveName || inEntry || haveVersion || !toInt(rest, version))
                return fail(error, at + "the version is one int, after the catalog line and before the entries");
            haveVersion = true;
        } else if (first == "entry") {
            if (!haveVersion) return fail(error, at + "an entry before the version line");
            // Must come before the new key is read, since closeEntry stores under entryKey. It
            // also puts the previous entry among the records, so the duplicate check below catches
            // two equal keys in a row.
            closeEntry();
            if (!toInt(rest, entryKey)) return fail(error, at + "the entry key is not an int");
            if (records.contains(KeyObject<int>(entryKey)))
                return fail(error, at + "entry " + std::to_string(entryKey) + " appears twice");
            inEntry = true;
        } else {
            // label key type value
            if (!inEntry) return fail(error, at + "a field outside an entry");
            // The label is not stored; the key alone decides where the value goes. A line "Name 3
            // s Hello there" puts the string "Hello there" under 3.
            int key = 0;
            const std::string_view keyText = word(rest);
            const std::string_view type = word(rest);
            if (!toInt(keyText, key) || key < 1) return fail(error, at + "the key is not a positive int");
            if (entry.contains(KeyObject<int>(key)))
                return fail(error, at + "key " + std::to_string(key) + " appears twice in the entry");
            if (type == "i") {
                int v = 0;
                if (!toInt(rest, v)) return fail(error, at + "not an int");
                entry.put(KeyObject<int>(key), ValueObject<int>(v));
            } else if (type == "o") {
                if (rest != "true" && rest != "false" && rest != "1" && rest != "0")
                    return fail(error, at + "a bool is true, false, 1 or 0");
                entry.put(KeyObject<int>(key), ValueObject<bool>(rest == "true" || rest == "1"));
            } else if (type == "s") {
                // The string is the whole rest of the line, so it keeps its inner blanks, loses
                // those at its ends and may be empty.
                entry.put(KeyObject<int>(key), ValueObject<RT::JString>(RT::JString(unescape(rest))));
            } else if (type == "h") {
                RT::Hashtable table;
                if (!parseTable(rest, table)) return fail(error, at + "a table is int=int pairs, keys once each");
                entry.put(KeyObject<int>(key), ValueObject<RT::Hashtable>(table));
            } else {
                return fail(error, at + "unknown type \"" + std::string(type) + "\" (i, o, s or h)");
            }
        }
    }
    if (!haveVersion) return fail(error, "no catalog and version lines");
    closeEntry();

    reply.removeAllElements();
    reply.put(KeyObject<RT::nByte>('g'), ValueObject<int>(version));
    reply.put(KeyObject<RT::nByte>('f'), ValueObject<RT::Hashtable>(records));
    return true;
}

bool WorldCatalogs::load(const std::string& folder, std::string* error) {
    std::vector<Loaded> loaded;
    for (const Catalog& c : catalogs()) {
        const std::string path = folder + "/" + c.name + ".catalog";
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(error, path + ": cannot be opened");
        std::ostringstream text;
        text << in.rdbuf();
        Loaded one;
        std::string why;
        if (!parse(text.str(), c.name, one.reply, one.version, &why)) return fail(error, path + ": " + why);
        loaded.push_back(std::move(one));
    }
    // Replaced only after every file has parsed, so a fault in the last one leaves the earlier
    // data in place. A successful reload ends the life of pointers handed out by the lookups
    // before it.
    loaded_ = std::move(loaded);
    return true;
}

const RT::Hashtable* WorldCatalogs::patchReply(int operationCode) const {
    // Bounded by loaded_ rather than by the catalog table, so before load the loop does not run
    // and the answer is null.
    for (std::size_t i = 0; i < loaded_.size(); ++i)
        if (catalogs()[i].patchOperation == operationCode) return &loaded_[i].reply;
    return nullptr;
}

const RT::Hashtable* WorldCatalogs::patchReplyForKind(int kind) const {
    for (std::size_t i = 0; i < loaded_.size(); ++i)
        if (catalogs()[i].kind == kind) return &loaded_[i].reply;
    return nullptr;
}

// Rows are numbered from 1 by the size of the list so far: the protocol gets 1, the first catalog
// 2. Before load the list holds the protocol row alone.
RT::Hashtable WorldCatalogs::patchListReply(int protocolVersion) const {
    RT::Hashtable list;
    const auto add = [&list](int kind, int version) {
        RT::Hashtable e;
        e.put(KeyObject<int>(1), ValueObject<int>(kind));
        e.put(KeyObject<int>(2), ValueObject<int>(version));
        list.put(KeyObject<int>(static_cast<int>(list.size()) + 1), ValueObject<RT::Hashtable>(e));
    };
    add(1, protocolVersion);
    for (std::size_t i = 0; i < loaded_.size(); ++i) add(catalogs()[i].kind, loaded_[i].version);
    RT::Hashtable reply;
    reply.put(KeyObject<RT::nByte>('f'), ValueObject<RT::Hashtable>(list));
    return reply;
}
