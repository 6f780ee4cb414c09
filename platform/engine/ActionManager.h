#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Runs the actions of every node. The director steps it once per frame,
// before the timers, with the scaled frame time. Targets and actions are
// retained while they run.
//
// An action added during frame N (see beginFrame) gets its first step in
// frame N + 1, so a call step never runs synchronously nor in the frame that
// started it. Adding, removing and pausing are safe during a step. Targets
// are stepped in the order they first got an action, a target's actions in
// the order they were run.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target at once (its start values are taken
    // now); a paused one waits for resumeTarget.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);  // the first with that tag
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    unsigned numberOfRunningActionsInTarget(const Node* target) const;
    std::size_t actionCount() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Marks the start of a frame.
    void beginFrame() { ++frame_; }
    void update(float dt);

private:
    struct Slot {
        Action* action;  // retained; null once removed
        std::uint64_t born;
    };
    struct Entry {
        Node* target;  // retained; null once removed
        std::vector<Slot> slots;
        bool paused = false;
        bool touched = false;  // has removed slots not yet swept
    };

    Entry* find(const Node* target) const;
    void removeSlot(Entry& entry, std::size_t index);
    void removeEntry(Entry& entry);
    // Sweeps the entries that lost actions, once nothing walks the lists.
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const Node*, Entry*> index_;
    // Only these are swept: a removal costs its own entry, not all of them.
    std::vector<Entry*> touched_;
    // Emptied entries left in entries_ (skipped by the walk) until there are
    // enough to be worth a pass.
    std::size_t deadEntries_ = 0;
    static constexpr std::size_t kMaxSpareEntries = 1024;
    std::vector<std::unique_ptr<Entry>> spareEntries_;  // empty, for reuse
    std::uint64_t frame_ = 0;
    int locked_ = 0;
};

}  // namespace engine
