// Nations, the cache-banner flag and the tutorial achievements.
#include <string>
#include <vector>

#include "KVGlobalsTestSupport.h"
#include "app/JavaNames.h"
#include "app/Localization.h"
#include "app/testing/FakeJavaBackend.h"
#include "ui/KVGlobals.h"

namespace {

using KVGlobalsNations = KVGlobalsTest;

// Rows 0 and 5 lie just outside the known range 1 to 4 on either side; both fall back to the
// neutral name and white.
TEST_F(KVGlobalsNations, NamesAndColoursByNation) {
    Localization::purge();
    struct Case {
        int nation;
        const char* name;
        engine::Color3B colour;
    } cases[] = {
        {1, "Quorvania", {255, 0, 0}},       {2, "Dromel", {255, 255, 0}},       {3, "Palwyn", {30, 160, 160}},
        {4, "Minor Nations", {90, 165, 88}}, {0, "Any Nation", {255, 255, 255}}, {5, "Any Nation", {255, 255, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KVGlobals::nationName(c.nation), c.name) << c.nation;
        EXPECT_EQ(KVGlobals::nationColour(c.nation), c.colour) << c.nation;
    }
    Localization::purge();
}

// The final reset is both the thing tested and the clean-up: without the fixture, nothing else
// here would clear the flag for later tests.
TEST(KVGlobalsCacheBannerFlag, IsFalseUntilSetAndResetWithTheProcess) {
    EXPECT_FALSE(KVGlobals::getCacheBannerFlag());
    KVGlobals::setCacheBannerFlag(true);
    EXPECT_TRUE(KVGlobals::getCacheBannerFlag());
    resetProcessStateForTests();
    EXPECT_FALSE(KVGlobals::getCacheBannerFlag());
}

using KVGlobalsAchievements = KVGlobalsTest;

// States match exactly and are not thresholds: 500 earns one, but 501 and 1000 earn none. A
// completed campaign earns all three whatever the state, as with 0 and 300.
TEST_F(KVGlobalsAchievements, TheTutorialProgressEarnsTheFirstSecondAndThird) {
    const auto& ids = KVGlobals::kTutorialAchievementIds;
    struct Case {
        int state;
        bool campaignCompleted;
        std::size_t earned;
    } cases[] = {
        {500, false, 1}, {600, false, 2}, {700, false, 3},  {0, true, 3},    {300, true, 3},
        {0, false, 0},   {400, false, 0}, {1000, false, 0}, {501, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.campaignCompleted ? ", campaign done" : ""));
        // A new backend for each row starts with an empty call list, so the size below counts this
        // row's reports alone.
        FakeJavaBackend java;
        java.define(javanames::kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V");
        PlayerProfile& profile = PlayerProfile::sharedProfile();
        profile.tutorialState = c.state;
        profile.setHasCompletedCampaign(c.campaignCompleted);
        KVGlobals::checkGCAchievements();
        // An ASSERT, because the loop below indexes the calls and must not run past a shorter
        // list.
        ASSERT_EQ(java.calls().size(), c.earned);
        for (std::size_t i = 0; i < c.earned; ++i)
            EXPECT_EQ(java.calls()[i].args, (std::vector<JavaValue>{std::string(ids[i])}));
    }
}

}  // namespace
