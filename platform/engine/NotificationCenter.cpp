/*
 * Keeps one shared list of observers in registration order and calls those that match a posted
 * name and sender. Entries are shared pointers, so a post can work from its own list while
 * handlers add or remove observers, and the active flag tells that running post which entries have
 * been dropped since it began.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter centre;
    return &centre;
}

void NotificationCenter::addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender) {
    // Only target and name decide what is a repeat, so a second call with another selector or
    // sender leaves the first registration as it was.
    if (!target || !selector || isObserving(target, name)) return;
    observers_.push_back(std::make_shared<Observer>(Observer{target, selector, name, sender}));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [&](const auto& o) { return o->target == target && o->name == name; });
    if (it == observers_.end()) return;
    (*it)->active = false;
    observers_.erase(it);
}

int NotificationCenter::removeAllObservers(Ref* target) {
    int removed = 0;
    std::erase_if(observers_, [&](const auto& o) {
        if (o->target != target) return false;
        o->active = false;
        ++removed;
        return true;
    });
    return removed;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // Keeps the loop valid when a handler changes observers_, and keeps an erased Observer alive
    // until the post ends.
    std::vector<std::shared_ptr<Observer>> matching;
    for (const auto& o : observers_)
        if (o->name == name && (!o->sender || o->sender == object)) matching.push_back(o);

    for (const auto& o : matching) {
        // An earlier handler in this post may have removed this observer, whose target may then be
        // gone.
        if (!o->active) continue;
        // Held for the call, so a target that lets itself go from its own
        // handler is not destroyed under it.
        Ref* target = o->target;
        target->retain();
        (target->*(o->selector))(object);
        target->release();
    }
}

bool NotificationCenter::isObserving(const Ref* target, const std::string& name) const {
    return std::any_of(observers_.begin(), observers_.end(),
                       [&](const auto& o) { return o->target == target && o->name == name; });
}

void NotificationCenter::reset() {
    // A reset from inside a handler also stops the rest of the running post.
    for (const auto& o : observers_) o->active = false;
    observers_.clear();
}

}  // namespace engine
