// The profile model on its own: first values and the lookups by id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/testing/Harness.h"
#include "profile/PlayerProfile.h"

namespace {

// Checks the profile without any server reply: its first values, the lookups by id, the reset of
// the shared instance and the reading of the company standard. Most tests use a local profile,
// while the reset test works on the shared one and ends with it reset. The company standard tests
// set up a Harness before they load anything, then compare the lists and, where entries are bad or
// missing, look for the messages in its log.
TEST(PlayerProfile, StartsWithNoTargetAndEmptyLists) {
    const PlayerProfile profile;
    EXPECT_EQ(profile.getSceneTarget(), SceneTargetNone);
    EXPECT_EQ(profile.getSceneTargetData(), 0);
    EXPECT_EQ(profile.getStatUpdateTime(), 0);
    EXPECT_TRUE(profile.brigades.empty());
    EXPECT_TRUE(profile.brigadeTypes.empty());
    EXPECT_TRUE(profile.divisions.empty());
    EXPECT_EQ(profile.tutorialState, 1000);
    EXPECT_FALSE(profile.getRenown());
    EXPECT_TRUE(profile.sigilTypes.empty());
    EXPECT_TRUE(profile.bannerColours.empty());
    EXPECT_TRUE(profile.bannerPatterns.empty());
}

TEST(PlayerProfile, AnyNonZeroValueCompletesTheCampaign) {
    PlayerProfile profile;
    // The order matters: the 0 comes between two non-zero values to show that the flag can be
    // turned off again and is not merely set once.
    profile.setHasCompletedCampaign(-1);
    EXPECT_TRUE(profile.getRenown());
    profile.setHasCompletedCampaign(0);
    EXPECT_FALSE(profile.getRenown());
    profile.setHasCompletedCampaign(1);
    EXPECT_TRUE(profile.getRenown());
}

TEST(PlayerProfile, LookupsGiveTheFirstEntryWithTheId) {
    PlayerProfile profile;
    // On empty lists a lookup gives null, so callers have to check before they use the result.
    EXPECT_EQ(profile.getBrigadeWithID(1), nullptr);
    EXPECT_EQ(profile.getBrigadeTypeWithID(1), nullptr);
    EXPECT_EQ(profile.getDivisionWithID(1), nullptr);

    profile.brigades.resize(3);
    profile.brigades[0].progressId = 4;
    profile.brigades[1].progressId = 7;
    profile.brigades[2].progressId = 7;
    // In order: type id, experience, rank id and medal ids. Id 5 occurs twice with different
    // experience, so the address shows which entry was found.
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
    // The reference is taken before the reset and used after it. Code that holds on to the shared
    // profile relies on its address staying the same, so a reset has to clear the object and not
    // replace it.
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

TEST(PlayerProfileCompanyStandard, ReadsTheSigilsAndColoursOfThePack) {
    engine::testing::Harness harness({.assetRoots = {PROFILE_ASSETS_DIR}});
    PlayerProfile profile;
    // Without a path the profile's own default file is read, which has to be found under the asset
    // root given to the harness.
    profile.loadCompanyStandard();
    ASSERT_EQ(profile.sigilTypes.size(), 8u);
    EXPECT_EQ(profile.sigilTypes[0], "CompanyBanner-Sigil1.png");
    ASSERT_EQ(profile.bannerColours.size(), 6u);
    EXPECT_EQ(profile.bannerColours[0], (engine::Color3B{178, 34, 34}));
    EXPECT_EQ(profile.bannerColours[5], (engine::Color3B{20, 20, 20}));
    EXPECT_TRUE(profile.bannerPatterns.empty());
}

// Banner values index the lists by position, so an unreadable entry keeps
// its place; channels stay within a byte.
TEST(PlayerProfileCompanyStandard, BadEntriesKeepTheirPlacesAndAreLogged) {
    engine::testing::Harness harness;
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::string path = ::testing::TempDir() + "company-standard-" + std::to_string(::getpid()) + ".plist";
    // The stream is a temporary and is destroyed at the end of this statement, so the file is
    // flushed and closed before it is loaded.
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>SigilTypes</key><array><string>a.png</string><dict/><string>c.png</string></array>
  <key>BannerColours</key><array>
    <dict><key>Red</key><string>300</string><key>Green</key><string>-4</string></dict>
    <string>not a colour</string>
    <dict><key>Red</key><string>1</string><key>Green</key><string>2</string><key>Blue</key><string>3</string></dict>
  </array>
</dict></plist>)";
    PlayerProfile profile;
    // An old entry that must not survive the load.
    profile.sigilTypes = {"old.png"};
    profile.loadCompanyStandard(path);
    EXPECT_EQ(profile.sigilTypes, (std::vector<std::string>{"a.png", "", "c.png"}));
    ASSERT_EQ(profile.bannerColours.size(), 3u);
    // Red 300 is cut to 255, Green -4 is raised to 0 and the missing Blue reads 0.
    EXPECT_EQ(profile.bannerColours[0], (engine::Color3B{255, 0, 0}));
    // An entry that is no dictionary still takes up a place, as white, so the third colour stays
    // at index 2.
    EXPECT_EQ(profile.bannerColours[1], engine::colors::white);
    EXPECT_EQ(profile.bannerColours[2], (engine::Color3B{1, 2, 3}));
    // The messages count from 1, so the entry at index 1 is reported as number 2.
    EXPECT_TRUE(harness.logContains("sigil 2 is not an image name"));
    EXPECT_TRUE(harness.logContains("banner colour 1: \"Blue\" is not 0 to 255"));
    EXPECT_TRUE(harness.logContains("banner colour 2 is not a dictionary"));
    std::remove(path.c_str());
}

TEST(PlayerProfileCompanyStandard, AMissingFileOrKeyLeavesItsListEmpty) {
    engine::testing::Harness harness;
    const std::string path = ::testing::TempDir() + "company-standard-keys-" + std::to_string(::getpid()) + ".plist";
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>SigilTypes</key><array><string>a.png</string></array></dict></plist>)";
    PlayerProfile profile;
    // Filled beforehand to show that a file without the key empties the list and does not leave
    // the old colours standing.
    profile.bannerColours = {engine::colors::red};
    profile.loadCompanyStandard(path);
    EXPECT_EQ(profile.sigilTypes.size(), 1u);
    EXPECT_TRUE(profile.bannerColours.empty());
    EXPECT_TRUE(harness.logContains("has no \"BannerColours\" array"));
    std::remove(path.c_str());

    // The sigils from the load before are still there at this point, and a file that cannot be
    // read must clear them too.
    profile.loadCompanyStandard("NoSuchStandard.plist");
    EXPECT_TRUE(profile.sigilTypes.empty());
    EXPECT_TRUE(harness.logContains("NoSuchStandard.plist not read"));
}

}  // namespace
