#pragma once

#include <vector>

#include "Action.h"
#include "NodeRGBA.h"
#include "Renderer.h"

namespace engine {

class Sprite;

enum ProgressTimerType {
    // A sweep around the midpoint, clockwise from twelve o'clock.
    kProgressTimerTypeRadial = 0,
    // A bar growing from the midpoint along the bar-change rate's axes.
    kProgressTimerTypeBar = 1,
};

// Shows part of a sprite by a percentage (0 to 100): a radial sweep or a
// bar. Midpoint and change rate are fractions of the sprite: a bar with
// midpoint (0, 0.5) and rate (1, 0) fills from the left; with midpoint
// (0.5, 0) and rate (0, 1) from the bottom up. The sprite is drawn with the
// timer's transform (its own position is ignored) and the timer's colour
// and opacity times the sprite's.
class ProgressTimer : public WithRGBA<Node> {
public:
    // Null for a null sprite.
    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;
    bool initWithSprite(Sprite* sprite);

    void setType(ProgressTimerType type) { type_ = type; }
    ProgressTimerType getType() const { return type_; }
    // Clamped to [0, 100].
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    void setMidpoint(const Point& midpoint);
    const Point& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Point& rate);
    const Point& getBarChangeRate() const { return barChangeRate_; }
    // Radial only: sweep counter-clockwise.
    void setReverseProgress(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_; }

    // The outline of what shows, as fractions of the sprite's quad (u right,
    // v up); a fan around its first point. Empty at 0 per cent.
    std::vector<Point> visibleOutline() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string describe() const override;

private:
    ProgressTimer() = default;

    Sprite* sprite_ = nullptr;  // retained; not a child
    ProgressTimerType type_ = kProgressTimerTypeRadial;
    float percentage_ = 0;
    Point midpoint_{0.5f, 0.5f};
    Point barChangeRate_{1, 1};
    bool reverse_ = false;
    TexturedFan fan_;  // the last draw's; its texture is not held
};

// Moves a progress timer's percentage from where it is to `percentage`.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percentage);
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ProgressTo(float duration, float to) : ActionInterval(duration), to_(to) {}
    float to_;
    float from_ = 0;
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    void update(float t) override;

private:
    ProgressFromTo(float duration, float from, float to) : ActionInterval(duration), from_(from), to_(to) {}
    float from_, to_;
};

}  // namespace engine
