#pragma once

#include <functional>

#include "Action.h"
#include "Callbacks.h"
#include "Geometry.h"

namespace engine {

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
};

// Puts the target at a position.
class Place : public ActionInstant {
public:
    static Place* create(const Point& position);
    void update(float t) override;

private:
    explicit Place(const Point& position) : position_(position) {}
    Point position_;
};

// Removes the target from its parent (with cleanup unless told otherwise).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;

private:
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    bool cleanup_;
};

// Calls a member function of a target (retained while the action lives):
// with no argument, with the action's node, or with the node and a data
// pointer. A std::function form is there for code that is not a Ref.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(Ref* target, SEL_CallFunc selector);
    static CallFunc* create(std::function<void()> function);
    ~CallFunc() override;
    void update(float t) override;
    Ref* getTargetCallback() const { return callTarget_; }

protected:
    CallFunc() = default;
    virtual void execute();
    Ref* callTarget_ = nullptr;  // retained

private:
    SEL_CallFunc selector_ = nullptr;
    std::function<void()> function_;
};

class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);

protected:
    void execute() override;

private:
    SEL_CallFuncN selectorN_ = nullptr;
};

class CallFuncND : public CallFunc {
public:
    static CallFuncND* create(Ref* target, SEL_CallFuncND selector, void* data);

protected:
    void execute() override;

private:
    SEL_CallFuncND selectorND_ = nullptr;
    void* data_ = nullptr;
};

}  // namespace engine
