/*
 * Small value types for points, sizes, rectangles and 2D transforms, on which the engine's layout
 * and touch mapping rest. They hold plain floats, own nothing and return new values rather than
 * changing themselves. A default point, size or rectangle is all zeros, while a default transform
 * is the identity.
 */
#pragma once

#include <cmath>

namespace engine {

struct Point {
    float x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(float px, float py) : x(px), y(py) {}
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(float s) const { return {x * s, y * s}; }
    constexpr Point operator/(float s) const { return {x / s, y / s}; }
    constexpr Point operator-() const { return {-x, -y}; }
    // Exact float comparison, with no tolerance, as in the other types here.
    constexpr bool operator==(const Point&) const = default;
    float length() const { return std::hypot(x, y); }
    float distance(Point o) const { return (*this - o).length(); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size&) const = default;
};

// A corner and an extent, with the far edges derived on demand. Sizes are expected to be zero or
// more: a negative width puts maxX() below minX(), and then containsPoint() is false for every
// point.
struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    // Edges count as inside.
    constexpr bool containsPoint(Point p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Rectangles that only share an edge or a corner count as intersecting, in line with
    // containsPoint().
    constexpr bool intersects(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    // The overlap of two rectangles; an empty rectangle at the origin when none.
    Rect intersection(const Rect& r) const;
    // The smallest rectangle around both. An empty one still counts by its position, so
    // {10,10,5,5} with a default Rect gives {0,0,15,15}.
    Rect unionWith(const Rect& r) const;
    constexpr bool operator==(const Rect&) const = default;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise in degrees, as the nodes rotate.
    static AffineTransform rotationDegreesClockwise(float degrees);

    // this applied first, then other.
    AffineTransform concat(const AffineTransform& other) const;
    // Undoes this transform, or returns identity when the determinant is 0.
    AffineTransform inverted() const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out the translation, since a size has no position. Rotation can make a side negative:
    // 90 degrees clockwise turns 2 x 1 into 1 x -2. Use applyToRect() for a bounding extent.
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    Rect applyToRect(const Rect& r) const;  // bounding box of the transformed corners
    bool operator==(const AffineTransform&) const = default;
};

}  // namespace engine
