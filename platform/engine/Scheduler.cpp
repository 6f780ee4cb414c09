/*
 * Runs per-frame updates and selector timers, and lets callbacks change both while they run.
 * Timers are grouped by target in timerTargets_, with timerIndex_ for lookup; updates sit in one
 * sorted list, with a second list for those added during a frame. While update() holds locked_,
 * removal just marks entries (a null target or a dead flag), and compact() sweeps them out, merges
 * the new updates and sorts once the lock is released. Entries also carry the frame they were made
 * in, so beginFrame must advance the counter before update() will run them.
 */
#include "Scheduler.h"

#include <algorithm>
#include <cmath>

#include "Action.h"

namespace engine {

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::TimerTarget* Scheduler::findTimers(const Ref* target) const {
    auto it = timerIndex_.find(target);
    return it == timerIndex_.end() ? nullptr : it->second;
}

// The pointer aims into a vector: any push or compact() may invalidate it, so use it at once.
Scheduler::UpdateEntry* Scheduler::findUpdate(const Ref* target) {
    // Asked for every node entering or leaving the stage; few have one.
    if (!updateTargets_.contains(target)) return nullptr;
    // An entry made during update() waits in the pending list, so both lists are searched.
    for (auto* list : {&updates_, &pendingUpdates_})
        for (UpdateEntry& u : *list)
            if (u.target == target) return &u;
    return nullptr;
}

const Scheduler::UpdateEntry* Scheduler::findUpdate(const Ref* target) const {
    return const_cast<Scheduler*>(this)->findUpdate(target);
}

// --- timers ---

void Scheduler::scheduleSelector(SEL_Schedule selector, Ref* target, float interval, unsigned repeat, float delay,
                                 bool paused) {
    if (!selector || !target) return;
    TimerTarget* tt = findTimers(target);
    if (!tt) {
        // Groups live behind unique_ptr so that the raw pointers in timerIndex_, and the one
        // update() holds, survive growth of the vector.
        auto fresh = std::make_unique<TimerTarget>();
        fresh->target = target;
        fresh->paused = paused;
        tt = fresh.get();
        timerIndex_[target] = tt;
        timerTargets_.push_back(std::move(fresh));
    }
    // Dead timers are passed over: a callback that unschedules its selector and schedules it again
    // gets a fresh timer, not the one about to be swept out.
    for (Timer& t : tt->timers) {
        if (!t.dead && t.selector == selector) {
            t.interval = std::max(0.0f, interval);
            return;
        }
    }
    Timer timer{};
    timer.selector = selector;
    timer.interval = std::max(0.0f, interval);
    timer.delay = std::max(0.0f, delay);
    timer.repeat = repeat;
    timer.useDelay = delay > 0;
    timer.born = frame_;
    tt->timers.push_back(timer);
}

void Scheduler::unscheduleSelector(SEL_Schedule selector, Ref* target) {
    TimerTarget* tt = findTimers(target);
    if (!tt) return;
    bool found = false;
    for (Timer& t : tt->timers) {
        if (t.selector != selector || t.dead) continue;
        t.dead = true;
        found = true;
    }
    // Inside update() the timer is just marked, because erasing it would shift the indexes being
    // walked.
    if (found && !locked_) compact();
}

const Scheduler::Timer* Scheduler::findTimer(SEL_Schedule selector, const Ref* target) const {
    TimerTarget* tt = findTimers(target);
    if (!tt) return nullptr;
    for (const Timer& t : tt->timers)
        if (!t.dead && t.selector == selector) return &t;
    return nullptr;
}

bool Scheduler::isScheduled(SEL_Schedule selector, const Ref* target) const {
    return findTimer(selector, target) != nullptr;
}

std::optional<float> Scheduler::getInterval(SEL_Schedule selector, const Ref* target) const {
    const Timer* t = findTimer(selector, target);
    if (!t) return std::nullopt;
    return static_cast<float>(t->interval);
}

std::optional<unsigned> Scheduler::getRepeat(SEL_Schedule selector, const Ref* target) const {
    const Timer* t = findTimer(selector, target);
    if (!t) return std::nullopt;
    return t->repeat;
}

// --- updates ---

void Scheduler::scheduleUpdateForTarget(Node* target, int priority, bool paused) {
    if (!target) return;
    if (UpdateEntry* existing = findUpdate(target)) {
        // Only the priority can change; the entry keeps its place among equals.
        if (existing->priority == priority) return;
        // Copy the entry and blank the old one before the push, which may reallocate the list and
        // leave `existing` dangling. The copy keeps its rank and birth frame.
        UpdateEntry moved = *existing;
        moved.priority = priority;
        existing->target = nullptr;
        (locked_ ? pendingUpdates_ : updates_).push_back(moved);
    } else {
        UpdateEntry entry{target, priority, nextRank_++, paused, frame_};
        (locked_ ? pendingUpdates_ : updates_).push_back(entry);
        updateTargets_.insert(target);
    }
    if (!locked_) compact();
}

void Scheduler::unscheduleUpdateForTarget(const Ref* target) {
    if (UpdateEntry* u = findUpdate(target)) {
        u->target = nullptr;
        updateTargets_.erase(target);
    }
    if (!locked_) compact();
}

bool Scheduler::hasUpdate(const Ref* target) const { return findUpdate(target) != nullptr; }

// --- both ---

void Scheduler::unscheduleAllForTarget(Ref* target) {
    TimerTarget* tt = findTimers(target);
    UpdateEntry* u = findUpdate(target);
    // Every node asks when it is cleaned up or freed; most have nothing here.
    if (!tt && !u) return;
    // Marks the group's timers but leaves its target set; compact() needs that pointer to erase
    // the index entry.
    if (tt)
        for (Timer& t : tt->timers) t.dead = true;
    if (u) {
        u->target = nullptr;
        updateTargets_.erase(target);
    }
    if (!locked_) compact();
}

void Scheduler::unscheduleAll() {
    for (auto& tt : timerTargets_)
        for (Timer& t : tt->timers) t.dead = true;
    for (auto* list : {&updates_, &pendingUpdates_})
        for (UpdateEntry& u : *list) u.target = nullptr;
    updateTargets_.clear();
    if (!locked_) compact();
}

void Scheduler::pauseTarget(Ref* target) {
    if (TimerTarget* tt = findTimers(target)) tt->paused = true;
    if (UpdateEntry* u = findUpdate(target)) u->paused = true;
}

void Scheduler::resumeTarget(Ref* target) {
    if (TimerTarget* tt = findTimers(target)) tt->paused = false;
    if (UpdateEntry* u = findUpdate(target)) u->paused = false;
}

// The timer group's flag is asked first. A target with neither timers nor an update counts as
// running.
bool Scheduler::isTargetPaused(const Ref* target) const {
    if (TimerTarget* tt = findTimers(target)) return tt->paused;
    if (const UpdateEntry* u = findUpdate(target)) return u->paused;
    return false;
}

std::size_t Scheduler::timerCount() const {
    std::size_t n = 0;
    for (const auto& tt : timerTargets_)
        for (const Timer& t : tt->timers) n += !t.dead;
    return n;
}

// Must run only while locked_ is 0, since it moves and frees what update() walks over. A group
// that loses its last timer goes too, along with its paused flag.
void Scheduler::compact() {
    for (auto& tt : timerTargets_) {
        std::erase_if(tt->timers, [](const Timer& t) { return t.dead; });
        if (tt->timers.empty() && tt->target) {
            // The target is the index key, so the entry is erased before the pointer is cleared.
            timerIndex_.erase(tt->target);
            tt->target = nullptr;
        }
    }
    std::erase_if(timerTargets_, [](const std::unique_ptr<TimerTarget>& tt) { return tt->target == nullptr; });

    for (UpdateEntry& u : pendingUpdates_) updates_.push_back(u);
    pendingUpdates_.clear();
    std::erase_if(updates_, [](const UpdateEntry& u) { return u.target == nullptr; });
    std::stable_sort(updates_.begin(), updates_.end(), [](const UpdateEntry& a, const UpdateEntry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.rank < b.rank;
    });
}

// --- the frame ---

bool Scheduler::tick(Ref* target, std::size_t index, std::vector<Timer>& timers, double dt) {
    // Adds the time and calls the selector at most once. With an interval of 1, an elapsed time of
    // 1.25 fires and keeps 0.25; 2.5 leaves 1.5, a whole interval or more, so it restarts from 0.
    Timer& t = timers[index];
    t.elapsed += dt;
    t.sinceLastCall += dt;
    double due = t.useDelay ? t.delay : t.interval;
    // The tolerance lets a timer fire when rounding left its sum just short; the max below then
    // keeps the remainder from going negative.
    if (t.elapsed < due - kTimeEpsilon) return false;
    // Keep the phase, but never owe more than one call.
    t.elapsed = std::max(0.0, t.elapsed - due);
    if (t.interval <= 0 || t.elapsed >= t.interval) t.elapsed = 0;
    t.useDelay = false;
    ++t.fired;
    // A repeat of 2 finishes when fired reaches 3: the first call is not counted as a repeat.
    bool finished = t.repeat != kRepeatForever && t.fired > t.repeat;
    if (finished) t.dead = true;  // before the call, which may schedule it anew
    SEL_Schedule selector = t.selector;
    auto sinceLast = static_cast<float>(t.sinceLastCall);
    t.sinceLastCall = 0;
    // `t` may move while the callback schedules more timers; it is not used after.
    (target->*selector)(sinceLast);
    return finished;
}

void Scheduler::update(float dt) {
    // A counter, not a flag, so a nested update() does not compact the lists under the outer one.
    ++locked_;
    for (std::size_t i = 0; i < updates_.size(); ++i) {
        Node* target = updates_[i].target;
        // An entry made in frame 7 is skipped until the counter is 8.
        if (!target || updates_[i].paused || updates_[i].born >= frame_) continue;
        // Holds the target through its own callback, which may drop the last other reference to
        // it.
        RefPtr<Node> keep(target);
        target->update(dt);
    }
    // The size is read again each round because callbacks may add groups; timers in them were born
    // this frame and are skipped.
    for (std::size_t i = 0; i < timerTargets_.size(); ++i) {
        TimerTarget* tt = timerTargets_[i].get();
        if (!tt->target) continue;
        RefPtr<Ref> keep(tt->target);
        // Pausing is checked again before each timer, so a callback that pauses its target stops
        // the rest of the group at once.
        for (std::size_t j = 0; j < tt->timers.size() && !tt->paused && tt->target; ++j) {
            const Timer& t = tt->timers[j];
            if (t.dead || t.born >= frame_) continue;
            tick(tt->target, j, tt->timers, dt);
        }
    }
    if (--locked_ == 0) compact();
}

}  // namespace engine
