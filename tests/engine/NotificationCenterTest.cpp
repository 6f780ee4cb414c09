/*
 * Checks how NotificationCenter delivers posts: by name and sender, in order of registration, and
 * while handlers change the list of observers. Listener writes each call into a log owned by the
 * fixture and can run a hook, which lets a test remove, add or destroy listeners in the middle of
 * a post. The centre is one shared instance that doesn't retain its targets, so the fixture resets
 * it around each test and a Listener unregisters itself when destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/NotificationCenter.h"

namespace {

using engine::NotificationCenter;
using engine::Ref;

struct Listener : Ref {
    explicit Listener(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    // The centre holds only a plain pointer to its target, so a listener that didn't unregister
    // here would leave a dangling one for the next post.
    ~Listener() override { NotificationCenter::getInstance()->removeAllObservers(this); }
    void onNote(Ref* object) {
        // The log entry comes before the hook, so anything the hook logs stands after its own
        // call.
        log_->push_back(name_ + (object ? ":obj" : ":null"));
        if (onCall) onCall(this);
    }
    std::vector<std::string>* log_;
    std::string name_;
    std::function<void(Listener*)> onCall;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    // Registrations outlive a test because the centre is shared; resetting on both sides keeps
    // leftovers out in either direction.
    void SetUp() override { centre->reset(); }
    void TearDown() override { centre->reset(); }
    NotificationCenter* centre = NotificationCenter::getInstance();
    std::vector<std::string> calls;
};

TEST_F(NotificationCenterTest, SenderFilterAndNames) {
    engine::RefPtr<Listener> any(new Listener(&calls, "any"));
    engine::RefPtr<Listener> filtered(new Listener(&calls, "filtered"));
    any->release();
    filtered->release();
    engine::RefPtr<Ref> sender(new Ref());
    sender->release();
    engine::RefPtr<Ref> other(new Ref());
    other->release();

    centre->addObserver(any.get(), engine::callfuncO_selector(&Listener::onNote), "note", nullptr);
    centre->addObserver(filtered.get(), engine::callfuncO_selector(&Listener::onNote), "note", sender.get());

    centre->postNotification("note");
    EXPECT_EQ(calls, (std::vector<std::string>{"any:null"}));
    calls.clear();
    centre->postNotification("note", other.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"any:obj"}));
    calls.clear();
    centre->postNotification("note", sender.get());
    // An observer registered with a null sender hears every post of the name, one with a sender
    // only the posts from that object. The calls follow the order of registration.
    EXPECT_EQ(calls, (std::vector<std::string>{"any:obj", "filtered:obj"}));
    calls.clear();
    centre->postNotification("other name", sender.get());
    EXPECT_TRUE(calls.empty());

    // A second registration of the same name is ignored: one call per post.
    centre->addObserver(any.get(), engine::callfuncO_selector(&Listener::onNote), "note", nullptr);
    centre->postNotification("note");
    EXPECT_EQ(calls, (std::vector<std::string>{"any:null"}));
    calls.clear();

    centre->removeObserver(any.get(), "note");
    centre->postNotification("note", sender.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"filtered:obj"}));
}

TEST_F(NotificationCenterTest, TargetsAreNotRetainedAndRemoveAllCounts) {
    auto* listener = new Listener(&calls, "l");
    centre->addObserver(listener, engine::callfuncO_selector(&Listener::onNote), "a", nullptr);
    centre->addObserver(listener, engine::callfuncO_selector(&Listener::onNote), "b", nullptr);
    EXPECT_EQ(listener->referenceCount(), 1u);
    // The result is the number of registrations dropped, here one for each of the two names; a
    // second call finds none and gives 0.
    EXPECT_EQ(centre->removeAllObservers(listener), 2);
    EXPECT_EQ(centre->removeAllObservers(listener), 0);

    // The usual life: the destructor stops observing, later posts are safe.
    centre->addObserver(listener, engine::callfuncO_selector(&Listener::onNote), "a", nullptr);
    listener->release();
    EXPECT_EQ(centre->observerCount(), 0u);
    centre->postNotification("a");
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, ChangesDuringAPost) {
    auto* first = new Listener(&calls, "first");
    auto* second = new Listener(&calls, "second");
    auto* third = new Listener(&calls, "third");
    auto* late = new Listener(&calls, "late");
    for (Listener* l : {first, second, third})
        centre->addObserver(l, engine::callfuncO_selector(&Listener::onNote), "n", nullptr);

    // first removes second, destroys third (whose destructor stops observing),
    // and adds a newcomer; none of them may be called in this post.
    first->onCall = [&](Listener*) {
        centre->removeObserver(second, "n");
        third->release();
        third = nullptr;
        centre->addObserver(late, engine::callfuncO_selector(&Listener::onNote), "n", nullptr);
    };
    centre->postNotification("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first:null"}));

    calls.clear();
    // The hook must go before the next post: it would call release on third, which is null by now.
    first->onCall = nullptr;
    centre->postNotification("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first:null", "late:null"}));

    // A target that lets go of its last reference in its own handler lives
    // until the handler has returned.
    calls.clear();
    // late still has only the reference from new, so this release is its last. Writing to the log
    // afterwards works only because the centre keeps the target alive during the call.
    late->onCall = [&](Listener* self) {
        self->release();
        self->log_->push_back("still here");
    };
    centre->postNotification("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first:null", "late:null", "still here"}));
    EXPECT_FALSE(centre->isObserving(late, "n"));

    // These two still own the reference from new; third and late have already given theirs up
    // inside the hooks.
    first->release();
    second->release();
}

}  // namespace
