#include "ActionManager.h"

#include <algorithm>

#include "Action.h"
#include "Node.h"
#include "Platform.h"

namespace engine {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;  // the director lives until the process ends

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->getTarget()) {
        platform::log(platform::LogLevel::Error, "ActionManager", "action is already running; not added");
        return;
    }
    Entry* entry = find(target);
    if (!entry) {
        std::unique_ptr<Entry> fresh;
        if (!spareEntries_.empty()) {
            fresh = std::move(spareEntries_.back());
            spareEntries_.pop_back();
        } else {
            fresh = std::make_unique<Entry>();
        }
        fresh->target = retained(target);
        fresh->paused = paused;
        entry = fresh.get();
        index_[target] = entry;
        entries_.push_back(std::move(fresh));
    }
    entry->slots.push_back({retained(action), frame_});
    action->startWithTarget(target);
}

// Removals clear the slot first and stop and release the action last, under
// the lock: whatever that release destroys finds the lists consistent and
// cannot compact them under our feet.
void ActionManager::removeSlot(Entry& entry, std::size_t index) {
    Action* action = entry.slots[index].action;
    if (!action) return;
    entry.slots[index].action = nullptr;
    if (!entry.touched) {
        entry.touched = true;
        touched_.push_back(&entry);
    }
    ++locked_;
    action->stop();
    action->release();
    if (--locked_ == 0) compact();
}

void ActionManager::removeEntry(Entry& entry) {
    ++locked_;
    for (std::size_t i = 0; i < entry.slots.size(); ++i) removeSlot(entry, i);
    if (--locked_ == 0) compact();
}

void ActionManager::compact() {
    // Nothing below calls out until the targets are released, so the list
    // is walked in place and keeps its storage.
    std::vector<Node*> released;
    for (Entry* entry : touched_) {
        entry->touched = false;
        std::erase_if(entry->slots, [](const Slot& s) { return s.action == nullptr; });
        if (entry->slots.empty() && entry->target) {
            index_.erase(entry->target);
            released.push_back(entry->target);
            entry->target = nullptr;
            ++deadEntries_;
        }
    }
    touched_.clear();
    if (deadEntries_ > 16 && deadEntries_ * 2 > entries_.size()) {
        // Emptied entries are kept, with their slot storage, for the next
        // targets: nodes come and go by the hundred when a board is rebuilt.
        std::size_t kept = 0;
        for (std::unique_ptr<Entry>& entry : entries_) {
            if (entry->target) {
                if (&entries_[kept] != &entry) entries_[kept] = std::move(entry);
                ++kept;
            } else if (spareEntries_.size() < kMaxSpareEntries) {
                entry->paused = false;
                spareEntries_.push_back(std::move(entry));
            }
        }
        entries_.resize(kept);
        deadEntries_ = 0;
    }
    // Releasing a target may destroy it, which comes back here; the lists are
    // consistent by now.
    for (Node* target : released) target->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->getOriginalTarget()) return;
    Entry* entry = find(action->getOriginalTarget());
    if (!entry) return;
    for (std::size_t i = 0; i < entry->slots.size(); ++i) {
        if (entry->slots[i].action == action) {
            removeSlot(*entry, i);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    for (std::size_t i = 0; i < entry->slots.size(); ++i) {
        Action* a = entry->slots[i].action;
        if (a && a->getTag() == tag) {
            removeSlot(*entry, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (Entry* entry = find(target)) removeEntry(*entry);
}

void ActionManager::removeAllActions() {
    ++locked_;
    for (std::size_t i = 0; i < entries_.size(); ++i) removeEntry(*entries_[i]);
    --locked_;
    if (!locked_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (Entry* entry = find(target)) {
        for (const Slot& s : entry->slots)
            if (s.action && s.action->getTag() == tag) return s.action;
    }
    return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    if (!entry) return 0;
    return static_cast<unsigned>(
        std::count_if(entry->slots.begin(), entry->slots.end(), [](const Slot& s) { return s.action != nullptr; }));
}

std::size_t ActionManager::actionCount() const {
    std::size_t n = 0;
    for (const auto& entry : entries_)
        for (const Slot& s : entry->slots) n += s.action != nullptr;
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    ++locked_;
    // Entries and slots added during the walk are appended; indices stay valid.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry* entry = entries_[i].get();
        if (!entry->target || entry->paused) continue;
        RefPtr<Node> keepTarget(entry->target);
        for (std::size_t j = 0; j < entry->slots.size() && !entry->paused; ++j) {
            Action* action = entry->slots[j].action;
            if (!action || entry->slots[j].born >= frame_) continue;
            RefPtr<Action> keepAction(action);
            action->step(dt);
            if (entry->slots[j].action == action && action->isDone()) removeSlot(*entry, j);
        }
    }
    if (--locked_ == 0) compact();
}

}  // namespace engine
