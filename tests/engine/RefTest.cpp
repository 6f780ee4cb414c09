/*
 * Counts destructor calls to show who keeps a reference-counted object alive, the autorelease pool
 * or the containers, then checks string conversions.
 */
#include <gtest/gtest.h>

#include "engine/Containers.h"

namespace {

struct Tracked : engine::Ref {
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }
    int* deaths_;
};

TEST(Ref, AutoreleasedObjectDiesWhenThePoolDrainsUnlessRetained) {
    int deaths = 0;
    auto* kept = new Tracked(&deaths);
    auto* dropped = new Tracked(&deaths);
    kept->autorelease();
    dropped->autorelease();
    // Two references now, the pool's and this one; the drain takes the first and leaves a count of
    // 1.
    kept->retain();
    engine::AutoreleasePool::current().drain();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->referenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(Containers, ArrayAndDictionaryRetainWhatTheyHold) {
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    {
        engine::RefPtr<engine::Array> array(engine::Array::create());
        engine::RefPtr<engine::Dictionary> dict(engine::Dictionary::create());
        array->addObject(object);
        dict->setObject(object, "k");
        dict->setObject(object, 7);
        // Gives up the creator's reference, so from here the containers alone keep the object
        // alive.
        object->release();
        engine::AutoreleasePool::current().drain();
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(dict->objectForKey(7), object);
        EXPECT_EQ(dict->allKeys(), (std::vector<std::string>{"k", "7"}));
        // The array still holds the object, which dies only when the array goes at the end of the
        // block.
        dict->removeAllObjects();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Containers, StringValues) {
    struct Case {
        const char* text;
        int i;
        float f;
        bool b;
    };
    // Number parsing stops at the first character that does not fit, so "-3.5x" gives -3 and -3.5;
    // "YES" is true though its number is 0.
    const Case cases[] = {
        {"42", 42, 42.0f, true}, {"-3.5x", -3, -3.5f, true}, {"", 0, 0.0f, false},    {"true", 0, 0.0f, true},
        {"YES", 0, 0.0f, true},  {"0", 0, 0.0f, false},      {"abc", 0, 0.0f, false},
    };
    for (const Case& c : cases) {
        engine::String s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << c.text;
        EXPECT_FLOAT_EQ(s.floatValue(), c.f) << c.text;
        EXPECT_EQ(s.boolValue(), c.b) << c.text;
    }
}

}  // namespace
