#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/AppServices.h"
#include "net/game/ServerLib.h"

namespace {

std::vector<std::string> g_destroyed;

// Objects of three classes that record their end; a Middle makes an Inner
// while it is being made, an Outer reaches for a Late as it ends.
template <int N>
struct Tracked {
    explicit Tracked(std::string name) : name(std::move(name)) {}
    ~Tracked() { g_destroyed.push_back(name); }
    std::string name;
};
using Inner = Tracked<0>;
using Middle = Tracked<1>;
using Late = Tracked<2>;
struct Outer {
    ~Outer();
};

template <class T>
T* held(const char* name) {
    return AppServices::current().get<T>([name] { return new T(name); }, [](T* t) { delete t; });
}

Outer::~Outer() {
    g_destroyed.push_back("outer");
    held<Late>("late");
}

Middle* makeMiddle() {
    held<Inner>("inner");
    return new Middle("middle");
}

TEST(AppServicesTest, EndingARunDestroysNewestFirstAndWhatItsLastDestructorsMake) {
    g_destroyed.clear();
    {
        AppServices run;
        EXPECT_EQ(&AppServices::current(), &run);
        AppServices::current().get<Outer>([] { return new Outer(); }, [](Outer* o) { delete o; });
        Middle* middle = AppServices::current().get<Middle>(&makeMiddle, [](Middle* m) { delete m; });
        EXPECT_EQ(held<Middle>("again"), middle) << "one a class, made once";
        ASSERT_NE(run.find<Inner>(), nullptr);
    }
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"middle", "inner", "outer", "late"}));
}

TEST(AppServicesTest, DropEndsOneObjectAndTheNextUseMakesAnother) {
    g_destroyed.clear();
    AppServices run;
    held<Inner>("first");
    held<Middle>("middle");
    run.drop<Inner>();
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"first"});
    EXPECT_EQ(run.find<Inner>(), nullptr);
    EXPECT_EQ(held<Inner>("second")->name, "second");
}

class AppServicesRunTest : public AppTest {};

// What a test sets up before the launch is the application's; destroying
// the application ends it all.
TEST_F(AppServicesRunTest, TheApplicationTakesTheRunBeforeItAndEndsItWithItself) {
    ServerLib* lib = ServerLib::getInstance();
    lib->replaceServerAddress(3, "127.0.0.1:9");
    auto* app = new GameApplication(1024, 768);
    EXPECT_EQ(ServerLib::getInstance(), lib);
    EXPECT_EQ(ServerLib::getInstance()->serverAddress(3), "127.0.0.1:9");
    delete app;
    EXPECT_NE(ServerLib::getInstance()->serverAddress(3), "127.0.0.1:9");
}

}  // namespace
