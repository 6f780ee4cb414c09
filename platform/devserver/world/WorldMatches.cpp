/*
 * Turns match files into field trees, and those trees into Hashtables. load hands each file's text
 * to parse, which walks it line by line into nested Field values; build later converts one such
 * tree for a given player id. The stages are apart because the tree belongs to no account: a Me
 * field marks where the id goes until build fills it in. match finds nothing until a load has
 * succeeded, and a failed load leaves the set empty.
 */
#include "devserver/world/WorldMatches.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devserver/world/WorldText.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using namespace worldtext;

// Keeps both sides of a grid well within the short that build narrows them to.
constexpr int kMaxGridSide = 256;
// The largest value of a 16-bit short, since build passes a list's length as a short.
constexpr std::size_t kMaxList = 32767;
// Counts the tables open at once, the outermost included. build recurses once per level, so this
// bounds its stack depth too.
constexpr std::size_t kMaxDepth = 32;

// Appends to out, so the ints before a bad word stay there when this returns false. An empty rest
// adds nothing and succeeds.
bool toInts(std::string_view rest, std::vector<int>& out) {
    for (std::string_view w = word(rest); !w.empty(); w = word(rest)) {
        int v = 0;
        if (!toInt(w, v) || out.size() >= kMaxList) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

// Resets match first and may leave it partly filled on failure, so its content counts only after
// true.
bool WorldMatches::parse(std::string_view text, Match& match, std::string* error) {
    match = Match();
    bool haveId = false;
    // The tables being filled, innermost last; empty outside a block.
    std::vector<Fields*> open;
    // The grid being filled, and how many of its x rows are still to come.
    Field* grid = nullptr;
    int rowsLeft = 0;

    int lineNumber = 0;
    std::size_t pos = 0;
    // The last line needs no newline: for "a\nb" (size 3) pos goes 0, 2, then 4, which ends the
    // loop. A text ending in a newline yields one more empty line, which is skipped.
    while (pos <= text.size()) {
        const auto nl = text.find('\n', pos);
        const std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNumber;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        std::string_view rest = trim(raw);
        // Blank and comment lines are skipped inside grids too. Only a leading # counts, so a
        // string value may contain one.
        if (rest.empty() || rest.front() == '#') continue;

        // Rows carry no label, key or type, so they must be caught before the line is split into
        // words.
        if (grid) {
            std::vector<int> row;
            if (!toInts(rest, row) || static_cast<int>(row.size()) != grid->gridHeight)
                return fail(error, at + "a grid row holds " + std::to_string(grid->gridHeight) + " ints");
            // Cells go in x by x: a 3 by 2 grid is three rows of two ints, and cell (2, 1) lands
            // at 2 * 2 + 1 = 5.
            grid->ints.insert(grid->ints.end(), row.begin(), row.end());
            if (--rowsLeft == 0) grid = nullptr;
            continue;
        }

        const std::string_view first = word(rest);
        if (open.empty()) {
            if (first == "match") {
                if (haveId) return fail(error, at + "a second match line");
                if (!toInt(rest, match.id)) return fail(error, at + "the match id is one int");
                haveId = true;
            } else if (!haveId) {
                return fail(error, at + "the match line comes first");
            } else if (first == "table") {
                if (!match.table.empty() || !rest.empty())
                    return fail(error, at + "one table, with nothing after the word");
                open.push_back(&match.table);
            } else if (first == "turn" || first == "deploy" || first == "reward") {
                Turn turn;
                if (!toInt(rest, turn.returnCode))
                    return fail(error, at + "a " + std::string(first) + " gives its return code");
                std::vector<Turn>& list = first == "turn"     ? match.turns
                                          : first == "deploy" ? match.deploys
                                                              : match.rewards;
                // The turn is stored before its reply's address is taken. That address holds
                // because no other turn can be added until this block's end line pops it.
                list.push_back(std::move(turn));
                open.push_back(&list.back().reply);
            } else {
                return fail(error,
                            at + "expected match, table, turn, deploy or reward, not \"" + std::string(first) + "\"");
            }
            continue;
        }

        // Tested before the label is dropped, so no field can be labelled "end".
        if (first == "end") {
            if (!rest.empty()) return fail(error, at + "nothing follows end");
            open.pop_back();
            continue;
        }
        // The label in first is for the reader of the file; it is not stored, and the key alone
        // identifies the field.
        Field f;
        const std::string_view keyText = word(rest);
        const std::string_view type = word(rest);
        if (!toInt(keyText, f.key)) return fail(error, at + "a field is: label key type value");
        for (const Field& other : *open.back())
            if (other.key == f.key)
                return fail(error, at + "key " + std::to_string(f.key) + " appears twice in its table");
        if (type == "i") {
            f.type = Field::Type::Int;
            if (!toInt(rest, f.number)) return fail(error, at + "not an int");
        } else if (type == "o") {
            f.type = Field::Type::Bool;
            if (rest != "true" && rest != "false" && rest != "1" && rest != "0")
                return fail(error, at + "a bool is true, false, 1 or 0");
            f.flag = rest == "true" || rest == "1";
        } else if (type == "f") {
            f.type = Field::Type::Float;
            if (!toFloat(rest, f.real)) return fail(error, at + "not a number");
        } else if (type == "s") {
            f.type = Field::Type::String;
            f.text = unescape(rest);
        } else if (type == "me") {
            f.type = Field::Type::Me;
            if (!rest.empty()) return fail(error, at + "me takes no value");
        } else if (type == "list") {
            f.type = Field::Type::List;
            if (!toInts(rest, f.ints)) return fail(error, at + "a list is ints");
        } else if (type == "grid") {
            f.type = Field::Type::Grid;
            if (!toInt(word(rest), f.gridWidth) || !toInt(word(rest), f.gridHeight) || !rest.empty() ||
                f.gridWidth < 1 || f.gridHeight < 1 || f.gridWidth > kMaxGridSide || f.gridHeight > kMaxGridSide)
                return fail(error, at + "a grid gives its x and y sizes, 1 to 256");
        } else if (type == "h") {
            f.type = Field::Type::Table;
            if (!rest.empty()) return fail(error, at + "a table's fields follow on their own lines");
            if (open.size() >= kMaxDepth) return fail(error, at + "tables nested too deep");
        } else {
            return fail(error, at + "unknown type \"" + std::string(type) + "\" (i, o, f, s, me, list, grid or h)");
        }
        // Pointers into this vector stay good while a nested table or grid is being filled, as the
        // parent gains no field until that one is finished. Adding to a parent earlier could move
        // its fields and leave the pointers dangling.
        open.back()->push_back(std::move(f));
        Field& added = open.back()->back();
        if (added.type == Field::Type::Table) open.push_back(&added.fields);
        if (added.type == Field::Type::Grid) {
            grid = &added;
            rowsLeft = added.gridWidth;
        }
    }
    // A grid sits inside an open block, so it is checked first to give the more exact message.
    if (grid) return fail(error, "the file ends inside a grid");
    if (!open.empty()) return fail(error, "the file ends before an end");
    if (!haveId) return fail(error, "no match line");
    return true;
}

// Hands playerId down through nested tables, so a Me field resolves to it at any depth and reaches
// the table as a plain int.
RT::Hashtable WorldMatches::build(const Fields& fields, int playerId) {
    RT::Hashtable table;
    for (const Field& f : fields) {
        const RT::KeyObject<int> key(f.key);
        switch (f.type) {
            case Field::Type::Int: table.put(key, RT::ValueObject<int>(f.number)); break;
            case Field::Type::Bool: table.put(key, RT::ValueObject<bool>(f.flag)); break;
            case Field::Type::Float: table.put(key, RT::ValueObject<float>(f.real)); break;
            case Field::Type::String: table.put(key, RT::ValueObject<RT::JString>(RT::JString(f.text))); break;
            case Field::Type::Me: table.put(key, RT::ValueObject<int>(playerId)); break;
            case Field::Type::List:
                table.put(key, RT::ValueObject<int*>(f.ints.data(), static_cast<short>(f.ints.size())));
                break;
            case Field::Type::Grid: {
                // x comes first, matching the x by x order in which parse stored the cells.
                const short sizes[2] = {static_cast<short>(f.gridWidth), static_cast<short>(f.gridHeight)};
                table.put(key, RT::Object::fromElements(RT::TypeCode::INTEGER, 2, sizes, f.ints.data()));
                break;
            }
            case Field::Type::Table: table.put(key, RT::ValueObject<RT::Hashtable>(build(f.fields, playerId))); break;
        }
    }
    return table;
}

bool WorldMatches::load(const std::string& folder, std::string* error) {
    matches_.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return true;
    // Filled on the side and moved into matches_ at the very end, so one bad file among many
    // leaves no partial set.
    std::map<int, Match> loaded;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".match") continue;
        const std::string path = entry.path().string();
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(error, path + ": cannot be opened");
        std::ostringstream text;
        text << in.rdbuf();
        Match m;
        std::string why;
        if (!parse(text.str(), m, &why)) return fail(error, path + ": " + why);
        // Compares text, not numbers: match 7 in 007.match is refused. As one name occurs once in
        // a folder, no two files can claim the same id.
        if (entry.path().stem().string() != std::to_string(m.id))
            return fail(error,
                        path + ": match " + std::to_string(m.id) + " belongs in " + std::to_string(m.id) + ".match");
        loaded[m.id] = std::move(m);
    }
    if (ec) return fail(error, folder + ": " + ec.message());
    matches_ = std::move(loaded);
    return true;
}

// The pointer leads into matches_ and is good only until the next load, which clears the map.
const WorldMatches::Match* WorldMatches::match(int id) const {
    const auto it = matches_.find(id);
    return it == matches_.end() ? nullptr : &it->second;
}
