#pragma once

#include <memory>
#include <vector>

// One tile reached by the movement search: the tile of the formation's first
// unit, the cost from the start and the node it was reached from.
class Pathnode {
public:
    // Marker kinds the movement display keeps in costG.
    static constexpr unsigned kKindReachable = 7;
    static constexpr unsigned kKindThroughFriendly = 8;

    Pathnode() = default;
    Pathnode(int x, int y, unsigned costF, Pathnode* parent) : x(x), y(y), costF(costF), parent(parent) {}

    int x = 0;
    int y = 0;
    int spare = 0;
    unsigned costF = 0;  // the search key
    unsigned costG = 0;  // the display's marker kind
    unsigned costH = 0;
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    Pathnode* parent = nullptr;  // not owned; null for the start

    // The same object or the same tile.
    bool operator==(const Pathnode& other) const { return this == &other || (x == other.x && y == other.y); }
    bool operator<(const Pathnode& other) const { return costF < other.costF; }

    static bool compareByCostF(const Pathnode* a, const Pathnode* b) { return a->costF < b->costF; }
    static bool compareByCostG(const Pathnode* a, const Pathnode* b) { return a->costG < b->costG; }
    static bool compareByCostH(const Pathnode* a, const Pathnode* b) { return a->costH < b->costH; }
};

// The nodes of a search, in the order it settled them; the list owns them and
// a node's parent is an earlier node of the same list.
using PathnodeList = std::vector<std::unique_ptr<Pathnode>>;
