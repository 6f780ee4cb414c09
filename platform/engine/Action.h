#pragma once

#include "Ref.h"

namespace engine {

class Node;

// Elapsed times within this of a duration count as having reached it, so
// sums of frame times land on their end frame.
inline constexpr double kTimeEpsilon = 1e-6;

// Something that changes a node over time. The action manager starts it on
// its target (startWithTarget), calls step(dt) once per frame until isDone,
// then stop(). Interval actions map their elapsed time to a fraction t in
// [0, 1] and call update(t); composite actions drive their parts through
// update alone. An action runs on one target at a time.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    virtual void startWithTarget(Node* target);
    // The target is forgotten; composites stop their running parts.
    virtual void stop();
    virtual bool isDone() const { return true; }
    virtual void step(float dt);
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;  // not retained: the action manager retains it
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a duration (seconds; 0 for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }

protected:
    float duration_ = 0;
};

// An action that runs over its duration: each step adds dt to the elapsed
// time and calls update(elapsed / duration), with t = 1 on the last step.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    float getElapsed() const { return static_cast<float>(elapsed_); }

protected:
    explicit ActionInterval(float duration) { duration_ = duration < 0 ? 0 : duration; }

    double elapsed_ = 0;
};

// An action that happens at once: its only step is update(1).
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return true; }
    void step(float dt) override;
};

}  // namespace engine
