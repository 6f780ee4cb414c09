#pragma once

#include "Action.h"

namespace engine {

// Easing curves: each maps t in [0, 1] to eased progress, with f(0) = 0 and
// f(1) = 1. The exponential curves are scaled so that they meet both ends
// exactly; the elastic curve overshoots in between.
namespace easing {
float exponentialIn(float t);
float exponentialOut(float t);
float elasticOut(float t, float period = 0.3f);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float rateIn(float t, float rate);   // t^rate
float rateOut(float t, float rate);  // t^(1/rate)
float rateInOut(float t, float rate);
}  // namespace easing

// Runs an interval action with its time eased. It lasts as long as the action.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    explicit ActionEase(ActionInterval* action);
    virtual float ease(float t) const = 0;

private:
    ActionInterval* inner_;  // retained
};

#define ENGINE_EASE_ACTION(Name, expression)                      \
    class Name : public ActionEase {                              \
    public:                                                       \
        static Name* create(ActionInterval* action);              \
                                                                  \
    protected:                                                    \
        using ActionEase::ActionEase;                             \
        float ease(float t) const override { return expression; } \
    };

ENGINE_EASE_ACTION(EaseExponentialIn, easing::exponentialIn(t))
ENGINE_EASE_ACTION(EaseExponentialOut, easing::exponentialOut(t))
ENGINE_EASE_ACTION(EaseSineIn, easing::sineIn(t))
ENGINE_EASE_ACTION(EaseSineOut, easing::sineOut(t))
ENGINE_EASE_ACTION(EaseSineInOut, easing::sineInOut(t))
#undef ENGINE_EASE_ACTION

class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float getPeriod() const { return period_; }

protected:
    EaseElasticOut(ActionInterval* action, float period) : ActionEase(action), period_(period) {}
    float ease(float t) const override { return easing::elasticOut(t, period_); }

private:
    float period_;
};

// Rate-based easings: in is t^rate, out is t^(1/rate).
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return rate_; }

protected:
    EaseRateAction(ActionInterval* action, float rate) : ActionEase(action), rate_(rate) {}
    float rate_;
};

class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);

protected:
    using EaseRateAction::EaseRateAction;
    float ease(float t) const override { return easing::rateIn(t, rate_); }
};

class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);

protected:
    using EaseRateAction::EaseRateAction;
    float ease(float t) const override { return easing::rateOut(t, rate_); }
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);

protected:
    using EaseRateAction::EaseRateAction;
    float ease(float t) const override { return easing::rateInOut(t, rate_); }
};

}  // namespace engine
