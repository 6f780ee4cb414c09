#pragma once

#include <memory>
#include <new>
#include <type_traits>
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

// The nodes of a search, in the order it settled them. The list owns them,
// in blocks that never move, so a node's parent (an earlier node of the same
// list) stays valid as the list grows; a moved list keeps its nodes.
class PathnodeList {
public:
    PathnodeList() = default;
    PathnodeList(PathnodeList&&) noexcept = default;
    PathnodeList& operator=(PathnodeList&&) noexcept = default;
    PathnodeList(const PathnodeList&) = delete;
    PathnodeList& operator=(const PathnodeList&) = delete;

    // A node kept by the list but not (yet) in its order.
    Pathnode* make(const Pathnode& node) {
        if (blocks_.empty() || used_ == kBlock) {
            // Raw storage: each node is written once, when it is made.
            blocks_.push_back(std::make_unique<Storage[]>(kBlock));
            used_ = 0;
        }
        return new (&blocks_.back()[used_++]) Pathnode(node);
    }
    // Puts a node made by this list next in the order.
    void append(Pathnode* node) { order_.push_back(node); }
    Pathnode* add(const Pathnode& node) {
        Pathnode* p = make(node);
        append(p);
        return p;
    }
    // Room in the order for n nodes.
    void reserve(std::size_t n) { order_.reserve(n); }
    void clear() {
        order_.clear();
        blocks_.clear();
        used_ = 0;
    }

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    Pathnode* operator[](std::size_t i) const { return order_[i]; }
    Pathnode* front() const { return order_.front(); }
    Pathnode* back() const { return order_.back(); }
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }

private:
    static constexpr std::size_t kBlock = 256;
    static_assert(std::is_trivially_destructible_v<Pathnode>);
    struct Storage {
        alignas(Pathnode) unsigned char bytes[sizeof(Pathnode)];
    };
    std::vector<Pathnode*> order_;
    std::vector<std::unique_ptr<Storage[]>> blocks_;
    std::size_t used_ = 0;
};
