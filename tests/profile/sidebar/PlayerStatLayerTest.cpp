// The sidebar answers for the run's profile under the profile's names.
#include <gtest/gtest.h>

#include "engine/testing/Harness.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace {

// TearDown runs before the harness is destroyed, so the layer is purged while the engine is still
// up, and each test starts with a fresh layer and profile.
class PlayerStatLayerProfile : public ::testing::Test {
protected:
    void TearDown() override { PlayerStatLayer::purgeSharedLayer(); }

    engine::testing::Harness harness_;
};

TEST_F(PlayerStatLayerProfile, ReadsAndWritesTheSharedProfile) {
    PlayerStatLayer* layer = PlayerStatLayer::sharedLayer();
    ASSERT_EQ(PlayerStatLayer::sharedLayer(), layer);
    PlayerProfile& profile = PlayerProfile::sharedProfile();
    EXPECT_EQ(&layer->profile(), &profile);

    // Written through the layer and read from the profile; the stat update time below goes the
    // other way.
    layer->setSceneTarget(SceneTargetMultiplayerLobby, 9);
    EXPECT_EQ(profile.getSceneTarget(), SceneTargetMultiplayerLobby);
    EXPECT_EQ(profile.getSceneTargetData(), 9);
    profile.setStatUpdateTime(77);
    EXPECT_EQ(layer->getStatUpdateTime(), 77);

    layer->brigades.resize(1);
    layer->brigades[0].progressId = 5;
    // Comparing addresses proves that both names reach the same vector; a copy with equal contents
    // would fail. The brigade is found by its progressId of 5, not by its index 0.
    EXPECT_EQ(layer->getBrigadeWithID(5), &profile.brigades[0]);
    profile.brigadeTypes = {{3, 0, -1, {}}};
    EXPECT_EQ(layer->getBrigadeTypeWithID(3), &layer->brigadeTypes[0]);
    layer->divisions.resize(1);
    layer->divisions[0].id = 2;
    EXPECT_EQ(profile.getDivisionWithID(2), &layer->divisions[0]);
}

TEST_F(PlayerStatLayerProfile, PurgeResetsTheProfile) {
    PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetMultiplayerMatch, 4);
    PlayerStatLayer::sharedLayer()->brigades.resize(2);
    PlayerStatLayer::purgeSharedLayer();
    // The profile is checked before sharedLayer() is called again, so it is the purge that resets
    // it and not the making of a new layer.
    EXPECT_EQ(PlayerProfile::sharedProfile().getSceneTarget(), SceneTargetNone);
    EXPECT_TRUE(PlayerProfile::sharedProfile().brigades.empty());
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);
    EXPECT_TRUE(PlayerStatLayer::sharedLayer()->brigades.empty());
}

TEST(PlayerStatLayerInit, ReadsTheBannerListsIntoTheProfile) {
    // This test needs a harness with the profile assets, so it stands outside the fixture and has
    // to purge the layer itself. Making the layer is what reads the lists.
    engine::testing::Harness harness({.assetRoots = {PROFILE_ASSETS_DIR}});
    PlayerStatLayer* layer = PlayerStatLayer::sharedLayer();
    EXPECT_EQ(layer->profile().sigilTypes.size(), 8u);
    EXPECT_EQ(layer->profile().bannerColours.size(), 6u);

    layer->tutorialState = 500;
    // The completed campaign is read back from the profile as its renown.
    layer->setHasCompletedCampaign(1);
    EXPECT_EQ(PlayerProfile::sharedProfile().tutorialState, 500);
    EXPECT_TRUE(PlayerProfile::sharedProfile().getRenown());
    PlayerStatLayer::purgeSharedLayer();
    // A reset profile starts at tutorial state 1000, not 0. The banner lists are empty until
    // another layer is made.
    EXPECT_EQ(PlayerProfile::sharedProfile().tutorialState, 1000);
    EXPECT_TRUE(PlayerProfile::sharedProfile().sigilTypes.empty());
}

}  // namespace
