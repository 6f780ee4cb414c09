// The profile model on its own: first values and the lookups by id.
#include <gtest/gtest.h>

#include "profile/PlayerProfile.h"

namespace {

TEST(PlayerProfile, StartsWithNoTargetAndEmptyLists) {
    const PlayerProfile profile;
    EXPECT_EQ(profile.getSceneTarget(), SceneTargetNone);
    EXPECT_EQ(profile.getSceneTargetData(), 0);
    EXPECT_EQ(profile.getStatUpdateTime(), 0);
    EXPECT_TRUE(profile.brigades.empty());
    EXPECT_TRUE(profile.brigadeTypes.empty());
    EXPECT_TRUE(profile.divisions.empty());
}

TEST(PlayerProfile, LookupsGiveTheFirstEntryWithTheId) {
    PlayerProfile profile;
    EXPECT_EQ(profile.getBrigadeWithID(1), nullptr);
    EXPECT_EQ(profile.getBrigadeTypeWithID(1), nullptr);
    EXPECT_EQ(profile.getDivisionWithID(1), nullptr);

    profile.brigades.resize(3);
    profile.brigades[0].progressId = 4;
    profile.brigades[1].progressId = 7;
    profile.brigades[2].progressId = 7;
    profile.brigadeTypes = {{2, 10, 1, {}}, {5, 20, 1, {}}, {5, 30, 1, {}}};
    profile.divisions.resize(2);
    profile.divisions[0].id = 3;
    profile.divisions[1].id = 3;

    EXPECT_EQ(profile.getBrigadeWithID(7), &profile.brigades[1]);
    EXPECT_EQ(profile.getBrigadeTypeWithID(5), &profile.brigadeTypes[1]);
    EXPECT_EQ(profile.getDivisionWithID(3), &profile.divisions[0]);
    EXPECT_EQ(profile.getBrigadeWithID(9), nullptr);
    EXPECT_EQ(profile.getBrigadeTypeWithID(9), nullptr);
    EXPECT_EQ(profile.getDivisionWithID(9), nullptr);
}

TEST(PlayerProfile, ResetKeepsTheSharedProfileInPlace) {
    PlayerProfile& shared = PlayerProfile::sharedProfile();
    shared.setSceneTarget(SceneTargetMultiplayerMatch, 12);
    shared.setStatUpdateTime(100);
    shared.brigades.resize(2);
    PlayerProfile::resetSharedProfile();
    EXPECT_EQ(&PlayerProfile::sharedProfile(), &shared);
    EXPECT_EQ(shared.getSceneTarget(), SceneTargetNone);
    EXPECT_EQ(shared.getSceneTargetData(), 0);
    EXPECT_EQ(shared.getStatUpdateTime(), 0);
    EXPECT_TRUE(shared.brigades.empty());
}

}  // namespace
