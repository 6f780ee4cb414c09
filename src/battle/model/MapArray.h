#pragma once

#include <vector>

#include "battle/model/UnitFacing.h"

// A grid of ints over the battle map, addressed (x, y) with x the first
// index: heights, terrain, occupancy, deployment areas, zones of control and
// every range and highlight map. Zero-filled; copies are deep.
//
// Reads and writes off the grid are safe: get() answers 0 and set() does
// nothing, so a map from the server that is smaller than the battle's can
// never be read past its end.
class MapArray {
public:
    MapArray() = default;
    // Negative sizes make an empty map.
    MapArray(int width, int height);

    // Takes the other map's size and values.
    MapArray(const MapArray&) = default;
    MapArray& operator=(const MapArray&) = default;
    MapArray(MapArray&&) noexcept = default;
    MapArray& operator=(MapArray&&) noexcept = default;

    // Adds the other map cell by cell over the area both maps cover.
    MapArray& operator+=(const MapArray& other);
    MapArray operator+(const MapArray& other) const;
    bool operator==(const MapArray&) const = default;

    int width() const { return width_; }
    int height() const { return height_; }

    bool isValid(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
    int get(int x, int y) const { return isValid(x, y) ? cells_[index(x, y)] : 0; }
    void set(int x, int y, int value) {
        if (isValid(x, y)) cells_[index(x, y)] = value;
    }
    void add(int x, int y, int value) {
        if (isValid(x, y)) cells_[index(x, y)] += value;
    }

    void clearMap(int value);
    // Every cell within Manhattan distance radius of (x, y); nothing for a
    // negative radius.
    void setWithinRadius(int radius, int value, int x, int y);
    void addWithinRadius(int radius, int value, int x, int y);
    // The cone in front of (x, y): the line ahead, and beside each tile of it
    // the tiles whose sideways offset is below its forward distance and whose
    // forward distance plus offset is at most radius. The first line tile off
    // the grid ends the cone.
    void setWithinConeRadius(int radius, int value, int x, int y, UnitFacing facing);
    void addWithinConeRadius(int radius, int value, int x, int y, UnitFacing facing);
    // A diagnostic hook that the map loader calls; writes nothing.
    void printMap() const {}

    // Cells above 0.
    int countPositive() const;
    // The cells column after column (x * height + y), for hot loops that
    // check their bounds themselves.
    const int* data() const { return cells_.data(); }

private:
    int index(int x, int y) const { return x * height_ + y; }
    template <class Apply>
    void radius(int radius, int x, int y, Apply apply);
    template <class Apply>
    void cone(int radius, int x, int y, UnitFacing facing, Apply apply);

    int width_ = 0;
    int height_ = 0;
    std::vector<int> cells_;
};
