#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Callbacks.h"
#include "Ref.h"

namespace engine {

// Named notifications: observers register (target, selector) under a name and
// are called when that name is posted. Targets are not retained, so an object
// must stop observing before it goes away (its destructor is the usual place).
class NotificationCenter {
public:
    static NotificationCenter* getInstance();

    // A null sender observes every post of the name; a non-null sender only
    // the posts made with that object. A target observes a name at most once:
    // a second registration of the same (target, name) is ignored.
    void addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);
    void removeObserver(Ref* target, const std::string& name);
    // Returns how many observations were dropped.
    int removeAllObservers(Ref* target);

    // Calls the observers of the name with the object. Observers added during
    // the post wait for the next one; observers removed during it are skipped.
    void postNotification(const std::string& name, Ref* object = nullptr);

    bool isObserving(const Ref* target, const std::string& name) const;
    std::size_t observerCount() const { return observers_.size(); }
    // Drops every observer (tests start from a clean centre).
    void reset();

private:
    struct Observer {
        Ref* target;
        SEL_CallFuncO selector;
        std::string name;
        Ref* sender;
        bool active = true;
    };

    std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine
