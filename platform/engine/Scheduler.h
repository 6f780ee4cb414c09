#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Callbacks.h"
#include "Node.h"

namespace engine {

// Timers and per-frame updates. The director calls update once per frame,
// after the actions, with the frame time times the time scale.
//
// - A timer calls (target->*selector)(elapsed) every `interval` seconds
//   (0: every frame) with the time since its previous call, the first time after `delay` when delay > 0, and
//   `repeat` + 1 times in all (kRepeatForever: until unscheduled). It fires
//   at most once per frame; time it falls behind is dropped.
// - A timer or update scheduled during frame N (see beginFrame) first counts
//   time in frame N + 1: a zero-delay schedule never runs synchronously nor
//   in the frame that made it.
// - Update targets run first, lower priority first (equal: in order of
//   scheduling), then the timers, target by target in order of first
//   scheduling.
// - Scheduling, unscheduling and pausing are safe from inside a callback.
//
// Targets are not retained (a Node unschedules itself when it is destroyed;
// other targets must do the same), except during their own callback.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Scheduling a selector that is already scheduled on the target only
    // changes its interval.
    void scheduleSelector(SEL_Schedule selector, Ref* target, float interval, unsigned repeat, float delay,
                          bool paused);
    void scheduleSelector(SEL_Schedule selector, Ref* target, float interval, bool paused) {
        scheduleSelector(selector, target, interval, kRepeatForever, 0.0f, paused);
    }
    void unscheduleSelector(SEL_Schedule selector, Ref* target);
    bool isScheduled(SEL_Schedule selector, const Ref* target) const;
    // A scheduled selector's interval (as last set) and repeat count (as
    // first given); nothing when it is not scheduled.
    std::optional<float> getInterval(SEL_Schedule selector, const Ref* target) const;
    std::optional<unsigned> getRepeat(SEL_Schedule selector, const Ref* target) const;

    void scheduleUpdateForTarget(Node* target, int priority, bool paused);
    void unscheduleUpdateForTarget(const Ref* target);
    bool hasUpdate(const Ref* target) const;

    // Timers and the update of the target.
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // Multiplies every action's and timer's time (the director applies it).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    std::size_t timerCount() const;

    // Marks the start of a frame.
    void beginFrame() { ++frame_; }
    // dt is already scaled.
    void update(float dt);

private:
    struct Timer {
        SEL_Schedule selector;
        double interval, delay, elapsed = 0, sinceLastCall = 0;
        unsigned repeat, fired = 0;
        bool useDelay;
        bool dead = false;
        std::uint64_t born;
    };
    struct TimerTarget {
        Ref* target;  // null once removed
        std::vector<Timer> timers;
        bool paused;
    };
    struct UpdateEntry {
        Node* target;  // null once removed
        int priority;
        std::uint64_t rank;
        bool paused;
        std::uint64_t born;
    };

    TimerTarget* findTimers(const Ref* target) const;
    const Timer* findTimer(SEL_Schedule selector, const Ref* target) const;
    UpdateEntry* findUpdate(const Ref* target);
    const UpdateEntry* findUpdate(const Ref* target) const;
    // Fires the timer when due; answers whether it is finished.
    bool tick(Ref* target, std::size_t index, std::vector<Timer>& timers, double dt);
    void compact();

    std::vector<std::unique_ptr<TimerTarget>> timerTargets_;
    std::unordered_map<const Ref*, TimerTarget*> timerIndex_;
    std::vector<UpdateEntry> updates_;              // sorted by (priority, rank)
    std::vector<UpdateEntry> pendingUpdates_;       // scheduled during update
    std::unordered_set<const Ref*> updateTargets_;  // those with a live entry
    std::uint64_t frame_ = 0;
    std::uint64_t nextRank_ = 0;
    float timeScale_ = 1.0f;
    int locked_ = 0;
};

}  // namespace engine
