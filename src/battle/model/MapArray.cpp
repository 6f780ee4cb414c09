/*
 * Keeps a grid in one vector, column after column, and paints shapes onto it. The public set and
 * add calls each hand a small lambda to one of two private walkers, radius() for a diamond and
 * cone() for a widening and narrowing wedge, which visit the cells and clip them to the grid.
 * Cells reached through index() are not checked there, so each walker must clip before it calls
 * it.
 */
#include "battle/model/MapArray.h"

#include <algorithm>
#include <cstdlib>

MapArray::MapArray(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {
    // A 5 by 0 map becomes 0 by 0, so every empty map reports the same size and equals a default
    // one.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
}

MapArray& MapArray::operator+=(const MapArray& other) {
    const int w = std::min(width_, other.width_);
    const int h = std::min(height_, other.height_);
    // Each map indexes with its own height: (1, 0) is cell 3 in a map of height 3 but cell 5 in
    // one of height 5.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) cells_[index(x, y)] += other.cells_[other.index(x, y)];
    return *this;
}

MapArray MapArray::operator+(const MapArray& other) const {
    // The sum keeps the left map's size; cells beyond the right map keep the left values.
    MapArray sum(*this);
    sum += other;
    return sum;
}

void MapArray::clearMap(int value) { std::fill(cells_.begin(), cells_.end(), value); }

template <class Apply>
void MapArray::radius(int r, int x, int y, Apply apply) {
    if (r < 0) return;
    // Long arithmetic: a radius from the server may be near the int limit.
    const long long x0 = std::max<long long>(0, static_cast<long long>(x) - r);
    const long long x1 = std::min<long long>(width_ - 1, static_cast<long long>(x) + r);
    for (long long cx = x0; cx <= x1; ++cx) {
        // What the sideways distance leaves for y. With r = 2 and x = 5, column 5 spans y - 2 to y
        // + 2, column 4 spans y - 1 to y + 1, and column 3 just y.
        const long long left = r - std::llabs(cx - x);
        const long long y0 = std::max<long long>(0, static_cast<long long>(y) - left);
        const long long y1 = std::min<long long>(height_ - 1, static_cast<long long>(y) + left);
        for (long long cy = y0; cy <= y1; ++cy) apply(cells_[index(static_cast<int>(cx), static_cast<int>(cy))]);
    }
}

template <class Apply>
void MapArray::cone(int r, int x, int y, UnitFacing facing, Apply apply) {
    if (r < 0 || !isUnitFacing(facing)) return;
    const auto [sx, sy] = facingStep(facing);
    for (int i = 0; i <= r; ++i) {
        const long long cx = x + static_cast<long long>(i) * sx;
        const long long cy = y + static_cast<long long>(i) * sy;
        if (cx < 0 || cx >= width_ || cy < 0 || cy >= height_) return;
        apply(cells_[index(static_cast<int>(cx), static_cast<int>(cy))]);
        // The width grows behind the diagonal and shrinks again towards the tip: for r = 4 the
        // steps 0 to 4 give -1, 0, 1, 1, 0.
        const int side = std::min(i - 1, r - i);
        for (int k = 1; k <= side; ++k) {
            for (const int sign : {1, -1}) {
                // Swapping the step's components turns it sideways: ahead (1, 0) gives (0, 1) and
                // (0, -1). A side cell off the grid is skipped without ending the cone.
                const long long px = cx + static_cast<long long>(sign) * k * sy;
                const long long py = cy + static_cast<long long>(sign) * k * sx;
                if (px >= 0 && px < width_ && py >= 0 && py < height_)
                    apply(cells_[index(static_cast<int>(px), static_cast<int>(py))]);
            }
        }
    }
}

void MapArray::setWithinRadius(int r, int value, int x, int y) {
    radius(r, x, y, [value](int& cell) { cell = value; });
}

void MapArray::addWithinRadius(int r, int value, int x, int y) {
    radius(r, x, y, [value](int& cell) { cell += value; });
}

void MapArray::setWithinConeRadius(int r, int value, int x, int y, UnitFacing facing) {
    cone(r, x, y, facing, [value](int& cell) { cell = value; });
}

void MapArray::addWithinConeRadius(int r, int value, int x, int y, UnitFacing facing) {
    cone(r, x, y, facing, [value](int& cell) { cell += value; });
}

int MapArray::countPositive() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](int v) { return v > 0; }));
}
