/*
 * Turns a percentage into a polygon in fractions of the sprite (0 to 1 each way) and draws it as a
 * textured fan. The setters clamp their input, so visibleOutline can rely on a finite percentage
 * and can build either shape without checking its range. draw then scales that outline to the
 * sprite's quad. The two actions at the end only work out a percentage for each step and pass it
 * to setPercentage, which clamps it again.
 */
#include "ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "Platform.h"
#include "Sprite.h"

namespace engine {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

Point clamp01(const Point& p) { return {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)}; }

// Where a ray from m in direction d leaves the unit square.
Point exitPoint(const Point& m, const Point& d) {
    // The nearest edge the ray heads for wins: from (0.5, 0.5) along (1, 0) only the right edge
    // counts, t is 0.5 and the exit (1, 0.5). Components within 1e-6 of zero are skipped, as
    // dividing by them would give a huge or undefined t.
    float t = std::numeric_limits<float>::max();
    if (d.x > 1e-6f) t = std::min(t, (1 - m.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - m.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
    return clamp01(m + d * t);
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    if (!sprite) {
        platform::log(platform::LogLevel::Error, "ProgressTimer", "a progress timer needs a sprite");
        return nullptr;
    }
    auto* timer = new ProgressTimer();
    timer->initWithSprite(sprite);
    timer->autorelease();
    return timer;
}

ProgressTimer::~ProgressTimer() { releaseAndNull(sprite_); }

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setAnchorPoint({0.5f, 0.5f});
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    assignRetained(sprite_, sprite);
    // Copied at this moment; a later change of the sprite's size needs another setSprite.
    setContentSize(sprite_ ? sprite_->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage) {
    // NaN would pass through clamp unchanged, so it becomes 0; so does infinity, rather than 100.
    percentage_ = std::isfinite(percentage) ? std::clamp(percentage, 0.0f, 100.0f) : 0.0f;
}

void ProgressTimer::setMidpoint(const Point& midpoint) { midpoint_ = clamp01(midpoint); }

void ProgressTimer::setBarChangeRate(const Point& rate) { barChangeRate_ = clamp01(rate); }

std::vector<Point> ProgressTimer::visibleOutline() const {
    float alpha = percentage_ / 100.0f;
    if (alpha <= 0) return {};
    if (type_ == kProgressTimerTypeBar) {
        const Point& r = barChangeRate_;
        // An axis with rate 0 keeps its full extent, one with rate 1 scales with alpha. At 25 per
        // cent with rate (1, 0), half is (0.125, 0.5); midpoint (0, 0.5) gives x from -0.125 to
        // 0.125, which the shift below turns into 0 to 0.25.
        Point half{((1 - r.x) + alpha * r.x) / 2, ((1 - r.y) + alpha * r.y) / 2};
        Point lo = midpoint_ - half, hi = midpoint_ + half;
        // A midpoint near an edge pushes the bar inwards rather than cutting it.
        if (lo.x < 0) {
            hi.x -= lo.x;
            lo.x = 0;
        }
        if (hi.x > 1) {
            lo.x -= hi.x - 1;
            hi.x = 1;
        }
        if (lo.y < 0) {
            hi.y -= lo.y;
            lo.y = 0;
        }
        if (hi.y > 1) {
            lo.y -= hi.y - 1;
            hi.y = 1;
        }
        lo = clamp01(lo);
        hi = clamp01(hi);
        // A tiny percentage can round away to a bar without area.
        if (hi.x <= lo.x || hi.y <= lo.y) return {};
        return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    }
    // Radial: angles clockwise from straight up (counter-clockwise reversed).
    const Point& m = midpoint_;
    float side = reverse_ ? -1.0f : 1.0f;
    auto angleOf = [&](const Point& p) {
        // Passing x before y measures from straight up: a point to the right gives a quarter turn.
        // Negative results move up by a full turn, so angles run from 0 and sort in sweep order.
        float a = std::atan2(side * (p.x - m.x), p.y - m.y);
        return a < 0 ? a + kTwoPi : a;
    };
    auto direction = [&](float a) { return Point(side * std::sin(a), std::cos(a)); };
    float sweep = std::min(alpha, 1.0f) * kTwoPi;
    std::vector<std::pair<float, Point>> corners;
    for (Point c : {Point(1, 1), Point(1, 0), Point(0, 0), Point(0, 1)}) {
        if (c == m) continue;
        corners.push_back({angleOf(c), c});
    }
    std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // At 25 per cent from the centre: (0.5, 0.5), (0.5, 1), the corner (1, 1), then (1, 0.5).
    std::vector<Point> out{m, exitPoint(m, direction(0))};
    // A corner at angle 0 lies straight above the midpoint and is already the start point, so the
    // comparison is strict.
    for (const auto& [angle, corner] : corners)
        if (angle > 0 && angle < sweep) out.push_back(corner);
    // A full sweep ends on the very start point, leaving no seam from rounding in sin and cos.
    out.push_back(alpha >= 1 ? out[1] : exitPoint(m, direction(sweep)));
    return out;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (!sprite_ || !sprite_->getTexture()) return;
    std::vector<Point> outline = visibleOutline();
    if (outline.size() < 3) return;
    TexturedQuad q = sprite_->quad();
    Color3B c = getDisplayedColor();
    // Kept between frames: drawing the gauge allocates nothing once warm.
    TexturedFan& fan = fan_;
    fan.positions.clear();
    fan.texCoords.clear();
    fan.positions.reserve(outline.size());
    fan.texCoords.reserve(outline.size());
    fan.texture = q.texture;
    // 255 is neutral: 128 * 255 / 255 stays 128.
    fan.color = {static_cast<std::uint8_t>(c.r * q.color.r / 255), static_cast<std::uint8_t>(c.g * q.color.g / 255),
                 static_cast<std::uint8_t>(c.b * q.color.b / 255),
                 static_cast<std::uint8_t>(getDisplayedOpacity() * q.color.a / 255)};
    fan.blend = q.blend;
    // The same fractions place a vertex and pick its texture point, so the picture stays still
    // while the outline grows.
    for (const Point& f : outline) {
        fan.positions.push_back(
            {q.rect.origin.x + f.x * q.rect.size.width, q.rect.origin.y + f.y * q.rect.size.height});
        fan.texCoords.push_back(texturePointAt(q, f.x, f.y));
    }
    renderer.drawTexturedFan(nodeToWorld, fan);
}

std::string ProgressTimer::describe() const {
    char text[64];
    std::snprintf(text, sizeof text, " %s=%g%%", type_ == kProgressTimerTypeBar ? "bar" : "radial", percentage_);
    std::string line = Node::describe() + text;
    if (sprite_) line += " image=\"" + sprite_->getImageName() + "\"";
    return line;
}

// --- actions ---

ProgressTo* ProgressTo::create(float duration, float percentage) {
    auto* action = new ProgressTo(duration, percentage);
    action->autorelease();
    return action;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    if (!timer) platform::log(platform::LogLevel::Warn, "ProgressTo", "the target is not a progress timer");
    // Read at the start, not at creation, so the action continues from whatever the timer shows by
    // then.
    from_ = timer ? timer->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    auto* action = new ProgressFromTo(duration, fromPercentage, toPercentage);
    action->autorelease();
    return action;
}

// The start is fixed at creation; a target of another type is passed over without a warning.
void ProgressFromTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) timer->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace engine
