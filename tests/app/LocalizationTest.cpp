#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "engine/SpriteFrameCache.h"

namespace {

using LocalizationTest = AppTest;

TEST_F(LocalizationTest, KeyChainsAndTheirGaps) {
    Localization loc;
    struct Case {
        std::vector<const char*> keys;
        std::string expected;
    };
    const Case cases[] = {
        {{"Menus", "ConnectionTimedOut"}, "The connection timed out."},
        {{"BattleScene", "Rewards", "FacebookDesc"}, "A battle was won."},
        {{"Menus", "Empty"}, ""},
        {{"Menus", "NoSuchKey"}, "Invalid Key: NoSuchKey"},
        {{"NoSuchTable", "ConnectionTimedOut"}, "Invalid Key: NoSuchTable"},
        // A middle key naming a text fails there.
        {{"Menus", "ConnectionTimedOut", "Deeper"}, "Invalid Key: ConnectionTimedOut"},
        // An array or a table is not a text.
        {{"BattleScene", "Tips"}, "Invalid Key: Tips"},
        {{"Menus"}, "Invalid Key: Menus"},
        {{}, "Invalid Key: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Localization::lookup(c.keys), c.expected);
    }
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "The connection timed out.");
    EXPECT_EQ(loc("BattleScene", "Tips", nullptr), "Invalid Key: Tips");
    EXPECT_EQ(loc.getValue("Menus", "NoSuchKey", nullptr), "Invalid Key: NoSuchKey");
}

TEST_F(LocalizationTest, LineBreakEscapeIsLeftForTheCaller) {
    EXPECT_EQ(Localization()("Menus", "TwoLines", nullptr), "First line\\nsecond line");
}

TEST_F(LocalizationTest, RawObjectsForListsAndTables) {
    Localization loc;
    auto* tips = dynamic_cast<engine::Array*>(loc.vGetRealValue("BattleScene", "Tips", nullptr));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->count(), 2u);
    EXPECT_NE(dynamic_cast<engine::Dictionary*>(loc.vGetRealValue("Menus", nullptr)), nullptr);
    EXPECT_EQ(loc.vGetRealValue("Menus", "ConnectionTimedOut", "Deeper", nullptr), nullptr);
    EXPECT_EQ(loc.vGetRealValue("Nothing", nullptr), nullptr);
}

TEST_F(LocalizationTest, LocaleChangeLoadsTheOtherTable) {
    EXPECT_EQ(Localization::getCurrentLocale(), "Eng");
    Localization loc;
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "The connection timed out.");
    Localization::setCurrentLocale("Fra");
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "La connexion a expiré.");
    Localization::setCurrentLocale("Xyz");  // no such file: every lookup is a gap
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "Invalid Key: Menus");
    Localization::setCurrentLocale("Eng");
    EXPECT_EQ(Localization::getLocaleFile("Title.png"), "Title-Eng.png");
    EXPECT_EQ(Localization::getLocaleFile("Blank.png"), "Blank.png");
    EXPECT_EQ(Localization::getLocaleFile("Other.png"), "Other.png");
    EXPECT_EQ(Localization::getLocaleSuffix(), "");
}

// Records what the manager asks of the engine's caches.
struct RecordingCaches : SpriteSheetManager::Caches {
    std::vector<std::string> events;
    void addSpriteFramesWithFile(const std::string& p) override { events.push_back("add " + p); }
    void removeSpriteFramesFromFile(const std::string& p) override { events.push_back("remove " + p); }
    void removeUnusedTextures() override { events.push_back("purge textures"); }
};

TEST_F(LocalizationTest, SpriteSheetsLoadOnceAndUnloadWithTheirLastUser) {
    RecordingCaches caches;
    SpriteSheetManager::setCaches(&caches);
    SpriteSheetManager::loadSpriteSheet("AblAnimWeb.plist");
    SpriteSheetManager::loadSpriteSheet("AblAnimWeb.plist");
    SpriteSheetManager::loadSpriteSheet("AblAnimPilum.plist");
    SpriteSheetManager::unloadSpriteSheet("AblAnimWeb.plist");
    EXPECT_EQ(SpriteSheetManager::useCount("AblAnimWeb.plist"), 1);
    EXPECT_EQ(caches.events, (std::vector<std::string>{"add AblAnimWeb.plist", "add AblAnimPilum.plist"}));

    SpriteSheetManager::unloadSpriteSheet("AblAnimWeb.plist");
    EXPECT_EQ(SpriteSheetManager::useCount("AblAnimWeb.plist"), 0);
    SpriteSheetManager::unloadSpriteSheet("AblAnimWeb.plist");  // unbalanced: ignored
    SpriteSheetManager::unloadSpriteSheet("NeverLoaded.plist");
    EXPECT_EQ(caches.events, (std::vector<std::string>{"add AblAnimWeb.plist", "add AblAnimPilum.plist",
                                                       "remove AblAnimWeb.plist", "purge textures"}));
    EXPECT_EQ(SpriteSheetManager::loadedSheets().size(), 1u);
    SpriteSheetManager::printLoadedSpriteSheets();
}

}  // namespace

namespace {

// The game's own table holds every table the game looks up by a fixed key.
TEST(GameStringTable, HoldsEveryFixedTable) {
    engine::testing::HarnessOptions options;
    options.assetRoots = {APP_ASSETS_DIR};
    engine::testing::Harness harness(options);
    Localization::purge();
    engine::Dictionary* root = Localization::getCurrentLocaleDict();
    ASSERT_NE(root, nullptr);
    for (const char* table :
         {"Menus", "Multiplayer", "BattleScene", "Login", "Login2", "Tutorial1Dialog", "Tutorial2Dialog",
          "Tutorial3Dialog", "Contracts", "OptionsMenu", "Templates", "ManageDivisions", "Store", "PlayerStat",
          "RecruitBrigade", "Tactical", "Codex", "Brigade", "PromoteBrigade", "Division", "BattleTutorial",
          "CreditsExtended", "Buffs", "Company Standard", "Maps", "Nations", "MainMenuTutorial", "Credits"}) {
        EXPECT_NE(root->dictionaryForKey(table), nullptr) << table;
    }
    Localization loc;
    EXPECT_NE(dynamic_cast<engine::Array*>(loc.vGetRealValue("BattleScene", "Tips", nullptr)), nullptr);
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr).rfind(Localization::kInvalidKey, 0), std::string::npos);
    Localization::purge();
}

// Without a test seam the manager feeds the engine's frame cache.
TEST(GameSpriteSheets, FramesLiveWhileTheSheetIsInUse) {
    engine::testing::HarnessOptions options;
    options.assetRoots = {APP_ASSETS_DIR};
    engine::testing::Harness harness(options);
    SpriteSheetManager::reset();
    auto* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    SpriteSheetManager::loadSpriteSheet("LoadingAnim.plist");
    SpriteSheetManager::loadSpriteSheet("LoadingAnim.plist");
    EXPECT_NE(frames->spriteFrameByName("OstrelLoading1.png"), nullptr);
    SpriteSheetManager::unloadSpriteSheet("LoadingAnim.plist");
    EXPECT_NE(frames->spriteFrameByName("OstrelLoading1.png"), nullptr);
    SpriteSheetManager::unloadSpriteSheet("LoadingAnim.plist");
    EXPECT_EQ(frames->spriteFrameByName("OstrelLoading1.png"), nullptr);
}

}  // namespace
