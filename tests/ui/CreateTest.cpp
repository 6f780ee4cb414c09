/*
 * Checks the two ways createWith can end: a successful init hands the new object to the
 * autorelease pool, a failed one deletes it and gives null. Pool size and a destruction counter
 * show who owns the object afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Node.h"
#include "engine/Ref.h"
#include "ui/Create.h"

namespace {

// A node whose init succeeds only for a positive size, and that counts its
// destructions.
class Sized : public engine::Node {
public:
    static Sized* create(int size, const std::string& name) {
        return createWith(new Sized(), &Sized::initWithSize, size, name);
    }
    ~Sized() override { ++destroyed; }
    bool initWithSize(int size, const std::string& name) {
        size_ = size;
        name_ = name;
        return size > 0;
    }
    int size() const { return size_; }
    const std::string& name() const { return name_; }
    // Shared by all instances and not reset, so a test compares it with a value taken beforehand.
    static inline int destroyed = 0;

private:
    Sized() = default;
    int size_ = 0;
    std::string name_;
};

TEST(CreateTest, ASucceedingInitGetsTheArgumentsAndHandsTheObjectToThePool) {
    engine::AutoreleasePool& pool = engine::AutoreleasePool::current();
    const std::size_t before = pool.size();
    Sized* made = Sized::create(3, "three");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->size(), 3);
    EXPECT_EQ(made->name(), "three");
    // The single reference is the one the pool will drop; drain() below therefore destroys the
    // object, and made must not be used after it.
    EXPECT_EQ(made->referenceCount(), 1u);
    EXPECT_TRUE(pool.contains(made));
    EXPECT_EQ(pool.size(), before + 1);
    pool.drain();
}

TEST(CreateTest, AFailingInitDeletesTheObjectAndAnswersNull) {
    engine::AutoreleasePool& pool = engine::AutoreleasePool::current();
    const std::size_t before = pool.size();
    const int destroyed = Sized::destroyed;
    // Size 0 fails the size > 0 test in initWithSize.
    EXPECT_EQ(Sized::create(0, "none"), nullptr);
    EXPECT_EQ(Sized::destroyed, destroyed + 1);
    EXPECT_EQ(pool.size(), before);

    // A lambda stands in for an overloaded init.
    EXPECT_EQ(createWith(new engine::Node(), [](engine::Node*) { return false; }), nullptr);
    EXPECT_EQ(pool.size(), before);
}

}  // namespace
