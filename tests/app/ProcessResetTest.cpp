/*
 * Launches the game through NativeEntry, changes state that outlives a single test, and checks
 * that resetProcessStateForTests() clears it in each layer touched.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/startup/NativeEntry.h"
#include "app/startup/ProcessReset.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "net/game/ServerLib.h"
#include "profile/UnitData.h"

namespace {

class ProcessResetTest : public AppTest {};

// Every layer holds something after a launch; the reset leaves none of it for
// the next test.
TEST_F(ProcessResetTest, ALaunchedProcessComesBackClean) {
    FakeJavaBackend java;
    // Takes the harness's view off the director, so that rendererInit() begins without one.
    harness().director().setOpenGLView(nullptr);
    harness().view().reset();
    NativeEntry::rendererInit(1024, 768);
    harness().step();
    ASSERT_NE(ApplicationBase::sharedApplication(), nullptr);
    ASSERT_NE(engine::Director::sharedDirector()->getRunningScene(), nullptr);
    ServerLib::getInstance()->replaceServerAddress(3, "127.0.0.1:9");
    PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetMultiplayerMatch, 12);
    GameDataCatalog<UnitData>::table().emplace_back();
    // The selector is null because nothing here posts "x"; the observer only has to be counted.
    engine::NotificationCenter::getInstance()->addObserver(PlayerStatLayer::sharedLayer(), nullptr, "x", nullptr);

    resetProcessStateForTests();

    EXPECT_EQ(ApplicationBase::sharedApplication(), nullptr);
    EXPECT_EQ(engine::Director::sharedDirector()->getRunningScene(), nullptr);
    // Zero means that observers added during the launch must go too, not just the one added above.
    EXPECT_EQ(engine::NotificationCenter::getInstance()->observerCount(), 0u);
    EXPECT_NE(ServerLib::getInstance()->serverAddress(3), "127.0.0.1:9");
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);
    EXPECT_TRUE(GameDataCatalog<UnitData>::table().empty());
}

}  // namespace
