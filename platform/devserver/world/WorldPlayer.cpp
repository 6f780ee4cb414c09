/*
 * Reads the player file and answers account operations from it. load passes the text to parse,
 * which fills the tutorial values and stores each reply as a field tree under its operation name.
 * reply then has WorldMatches::build make the table for the asking player and rekeys its top level
 * from ints to bytes. Reply blocks reuse the Field type of the match files, but with letter keys
 * at the top and without lists or grids.
 */
#include "devserver/world/WorldPlayer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "devserver/world/WorldText.h"
#include "net/realtime/KeyObject.h"

namespace {

using namespace worldtext;

// Counts the reply itself as the first level, since it is the first entry on the open stack.
constexpr std::size_t kMaxDepth = 32;

using Field = WorldMatches::Field;

// Always returns false, so a caller can set the reason and fail in one statement.
bool bad(std::string& why, const char* text) {
    why = text;
    return false;
}

// A reply's own keys are letters (byte keys); nested tables' are ints.
bool toKey(std::string_view s, bool topLevel, int& key) {
    // The letter is kept as its character code in an int, so "b" becomes 98 and both kinds of key
    // share Field::key.
    if (topLevel) {
        if (s.size() != 1 || s[0] < 'a' || s[0] > 'z') return false;
        key = s[0];
        return true;
    }
    return toInt(s, key);
}

// One field line after its label: key, type, value.
bool parseField(std::string_view rest, bool topLevel, Field& f, std::string& why) {
    // The two word calls must run in this order, as each takes its word off the front of rest;
    // what is left is the value.
    const std::string_view keyText = word(rest);
    const std::string_view type = word(rest);
    if (!toKey(keyText, topLevel, f.key)) {
        why = topLevel ? "a reply's own keys are one letter, a to z" : "a field is: label key type value";
        return false;
    }
    if (type == "i") {
        f.type = Field::Type::Int;
        if (!toInt(rest, f.number)) return bad(why, "not an int");
    } else if (type == "o") {
        f.type = Field::Type::Bool;
        if (rest != "true" && rest != "false" && rest != "1" && rest != "0")
            return bad(why, "a bool is true, false, 1 or 0");
        f.flag = rest == "true" || rest == "1";
    } else if (type == "f") {
        f.type = Field::Type::Float;
        if (!toFloat(rest, f.real)) return bad(why, "not a number");
    } else if (type == "s") {
        f.type = Field::Type::String;
        f.text = unescape(rest);
    } else if (type == "me") {
        f.type = Field::Type::Me;
        if (!rest.empty()) return bad(why, "me takes no value");
    } else if (type == "h") {
        f.type = Field::Type::Table;
        if (!rest.empty()) return bad(why, "a table's fields follow on their own lines");
    } else {
        why = "unknown type \"" + std::string(type) + "\" (i, o, f, s, me or h)";
        return false;
    }
    return true;
}

}  // namespace

// Overwrites player from the start and may leave it half filled on failure; load therefore parses
// into a local object.
bool WorldPlayer::parse(std::string_view text, WorldPlayer& player, std::string* error) {
    player = WorldPlayer();
    bool haveHeader = false;
    bool haveTutorial = false;
    std::vector<WorldMatches::Fields*> open;

    int lineNumber = 0;
    std::size_t pos = 0;
    // pos ends at size + 1 after the last line, so a final line without a newline is still read.
    while (pos <= text.size()) {
        const auto nl = text.find('\n', pos);
        const std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNumber;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        std::string_view rest = trim(raw);
        if (rest.empty() || rest.front() == '#') continue;
        const std::string_view first = word(rest);

        if (open.empty()) {
            if (first == "player") {
                if (haveHeader || !rest.empty())
                    return fail(error, at + "one player line, with nothing after the word");
                haveHeader = true;
            } else if (!haveHeader) {
                return fail(error, at + "the player line comes first");
            } else if (first == "tutorial") {
                if (haveTutorial || !toInt(rest, player.tutorialState_))
                    return fail(error, at + "one tutorial line, with the state as an int");
                haveTutorial = true;
            } else if (first == "battletutorial") {
                int number = 0;
                BattleTutorial tutorial;
                // The operands run left to right, each taking the next word: "battletutorial 2 17
                // skipmap" gives number 2 and match 17, leaving the flag. The count test comes
                // last because it needs the number already read.
                if (!toInt(word(rest), number) || !toInt(word(rest), tutorial.matchId) ||
                    player.battleTutorials_.count(number))
                    return fail(error, at + "battletutorial takes a tutorial number, once, and a match id");
                const std::string_view flag = word(rest);
                if (flag == "skipmap") tutorial.skipMap = true;
                else if (!flag.empty() || !rest.empty())
                    return fail(error, at + "battletutorial ends with skipmap or nothing");
                player.battleTutorials_[number] = tutorial;
            } else if (first == "reply") {
                const std::string name(word(rest));
                if (name.empty() || !rest.empty()) return fail(error, at + "a reply names its operation");
                if (player.replies_.count(name)) return fail(error, at + "a second reply " + name);
                // Creates the entry at once, so a reply block without fields still exists and
                // answers with an empty table. Map entries do not move, so the pointer survives
                // later insertions.
                open.push_back(&player.replies_[name]);
            } else {
                return fail(error,
                            at + "expected tutorial or reply (or battletutorial), not \"" + std::string(first) + "\"");
            }
            continue;
        }

        if (first == "end") {
            if (!rest.empty()) return fail(error, at + "nothing follows end");
            open.pop_back();
            continue;
        }
        Field f;
        std::string why;
        // One open table means the line sits directly in the reply, where keys are letters; any
        // deeper and they are ints.
        if (!parseField(rest, open.size() == 1, f, why)) return fail(error, at + why);
        for (const Field& other : *open.back())
            if (other.key == f.key) return fail(error, at + "a key appears twice in its table");
        // The field goes in before its address is taken, because the nested lines must fill the
        // stored copy and not f. The parent gains no further field until the nested table's end,
        // which keeps that address good.
        open.back()->push_back(std::move(f));
        Field& added = open.back()->back();
        if (added.type == Field::Type::Table) {
            if (open.size() >= kMaxDepth) return fail(error, at + "tables nested too deep");
            open.push_back(&added.fields);
        }
    }
    // Catches a missing end for a reply or for a table nested in it.
    if (!open.empty()) return fail(error, "the file ends before an end");
    if (!haveHeader) return fail(error, "no player line");
    return true;
}

bool WorldPlayer::load(const std::string& folder, std::string* error) {
    *this = WorldPlayer();
    const std::string path = folder + "/" + kFileName;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened counts as absent: the player stays empty and the load succeeds.
    if (!in) return true;
    std::ostringstream text;
    text << in.rdbuf();
    // Parsed on the side, so a malformed file leaves this object in the empty state set above.
    WorldPlayer loaded;
    std::string why;
    if (!parse(text.str(), loaded, &why)) return fail(error, path + ": " + why);
    *this = std::move(loaded);
    return true;
}

// out is cleared and refilled only when the operation is found; on false it keeps what it held.
bool WorldPlayer::reply(const std::string& operationName, int playerId, RT::Hashtable& out) const {
    const auto it = replies_.find(operationName);
    if (it == replies_.end()) return false;
    // Built int-keyed, then moved to the byte keys the letters name.
    const RT::Hashtable built = WorldMatches::build(it->second, playerId);
    out.removeAllElements();
    for (unsigned i = 0; i < built.size(); ++i) {
        const int* key = built.getKeyAt(i).elements<int>();
        // Only the top level is rekeyed; nested tables keep their int keys. The codes of a to z,
        // 97 to 122, fit a byte.
        if (key) out.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(*key)), built[i]);
    }
    return true;
}

// Null for a number without a line in the file. The pointer is good until the next load replaces
// the map.
const WorldPlayer::BattleTutorial* WorldPlayer::battleTutorial(int number) const {
    const auto it = battleTutorials_.find(number);
    return it == battleTutorials_.end() ? nullptr : &it->second;
}
