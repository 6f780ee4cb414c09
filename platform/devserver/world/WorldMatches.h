#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "net/realtime/Hashtable.h"

// The sample world's matches, one text file each under matches/ (README.md
// there describes the format): the match table that get-match answers with,
// and the answers scripted for the player's make-turn, deploy-brigade and
// collect-reward requests. A file names
// the requesting account's player id as `me`, so the tables are built for
// the account that asks.
class WorldMatches {
public:
    // One value of a table, as the file gives it.
    struct Field {
        enum class Type { Int, Bool, Float, String, Me, List, Grid, Table };
        int key = 0;
        Type type = Type::Int;
        int number = 0;
        bool flag = false;
        float real = 0.0f;
        std::string text;
        std::vector<int> ints;      // a list, or a grid's cells x by x
        int gridWidth = 0;          // x
        int gridHeight = 0;         // y
        std::vector<Field> fields;  // a table's
    };
    using Fields = std::vector<Field>;

    // A scripted make-turn answer: its return code and the table sent under 105.
    struct Turn {
        int returnCode = 1;
        Fields reply;
    };

    struct Match {
        int id = 0;
        Fields table;
        std::vector<Turn> turns;
        // Scripted deploy-brigade answers, in the same layout.
        std::vector<Turn> deploys;
        // The collect-reward answer: its return code and its parameters, by
        // the int keys that become the reply's byte keys (103 the rewards,
        // 104 the cooldowns); the first one counts.
        std::vector<Turn> rewards;
    };

    // Reads every "<id>.match" file of the folder. A missing folder holds no
    // matches; a malformed file is a fault: false, with the file and line in
    // *error, and nothing is kept.
    bool load(const std::string& folder, std::string* error = nullptr);
    // Null for a match the world does not hold.
    const Match* match(int id) const;
    std::size_t size() const { return matches_.size(); }
    // The highest id of a match file; 0 for none.
    int highestId() const { return matches_.empty() ? 0 : matches_.rbegin()->first; }

    // One match file's text.
    static bool parse(std::string_view text, Match& match, std::string* error);
    // The table of the fields, `me` standing for playerId.
    static RT::Hashtable build(const Fields& fields, int playerId);

private:
    std::map<int, Match> matches_;
};
