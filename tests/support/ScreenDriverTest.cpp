// The screen driver's own promises: a wait ends at its frame cap, and a tap
// lands only on what a person can see.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "app/startup/ProcessReset.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"

namespace {

// The menu item's target: a tap that gets through shows as a rise in hits.
class Counter : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Counter)
    void hit(engine::Ref*) { ++hits; }
    int hits = 0;
};

// Inherits the driver as well, so the tests call until() and tap() directly; the cap of 10 keeps
// failing waits short.
class ScreenDriverTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    static constexpr int kCap = 10;

    ScreenDriverTest() : ScreenDriver(onAssets(SUPPORT_ASSETS_DIR), kCap) {
        harness_.runScene(engine::Scene::create());
        counter_ = Counter::create();
        harness_.runningScene()->addChild(counter_);
        item_ = engine::MenuItemImage::create("OkBtn.png", "OkBtn_selected.png", counter_,
                                              engine::menu_selector(&Counter::hit));
        item_->setPosition({200, 200});
        menu_ = engine::Menu::createWithItem(item_);
        // With the menu at the origin, the item's position is also its place in the window.
        menu_->setPosition({0, 0});
        harness_.runningScene()->addChild(menu_);
    }
    ~ScreenDriverTest() override { resetProcessStateForTests(); }

    Counter* counter_ = nullptr;
    engine::MenuItem* item_ = nullptr;
    engine::Menu* menu_ = nullptr;
};

TEST_F(ScreenDriverTest, AWaitLooksBeforeEachFrameAndEndsAtItsCap) {
    int looks = 0;
    EXPECT_FALSE(until([&] { return ++looks, false; }));
    // Ten frames with a look before each, plus the look after the last.
    EXPECT_EQ(looks, kCap + 1);
    looks = 0;
    EXPECT_FALSE(until([&] { return ++looks, false; }, 3));
    EXPECT_EQ(looks, 4);
    looks = 0;
    // Holds at the fourth look, after three frames, and the wait stops there.
    EXPECT_TRUE(until([&] { return ++looks == 4; }));
    EXPECT_EQ(looks, 4);
}

TEST_F(ScreenDriverTest, ATapLandsOnlyOnWhatIsShownInsideTheWindow) {
    tap(item_);
    EXPECT_EQ(counter_->hits, 1);

    menu_->setVisible(false);
    EXPECT_NONFATAL_FAILURE(tap(item_), "not shown");
    menu_->setVisible(true);
    // Moves the item from x = 200 to -200 while it stays visible, so the bounds check is what
    // reports it.
    menu_->setPosition({-400, 0});
    EXPECT_NONFATAL_FAILURE(tap(item_), "outside the window");
    // Never added to a scene, so it is visible but not running.
    engine::Node* offStage = engine::Node::create();
    EXPECT_NONFATAL_FAILURE(tap(offStage), "not shown");
    EXPECT_NONFATAL_FAILURE(tap(nullptr), "no node");
    // Still the one hit from the first tap: none of the refused taps reached the item.
    EXPECT_EQ(counter_->hits, 1);
}

}  // namespace
