/*
 * Looks texts up through chains of keys, fills them with values, switches locales and counts the
 * users of sprite sheets. A lookup walks nested tables from the current locale's root and reports
 * a gap as a text naming the key that failed, while the raw lookup gives a null pointer instead.
 * The current locale and the sheet counts are shared by the whole process, not held by an object,
 * so the order of locale changes and of loads and unloads decides what later calls see. The last
 * two tests build their own harness on the game's real assets and clear shared state around their
 * checks.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "engine/SpriteFrameCache.h"

namespace {

using LocalizationTest = AppTest;

// The walk stops at the first key that cannot be followed, and that key is the one named. A last
// key that leads to something other than a text fails under its own name.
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
        // The static lookup takes the keys as a vector, which also allows the empty chain; its
        // message then has nothing after the prefix.
        EXPECT_EQ(Localization::lookup(c.keys), c.expected);
    }
    // In this form the nullptr ends the list and is no key itself, as the messages name the key
    // before it.
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "The connection timed out.");
    EXPECT_EQ(loc("BattleScene", "Tips", nullptr), "Invalid Key: Tips");
    EXPECT_EQ(loc.getValue("Menus", "NoSuchKey", nullptr), "Invalid Key: NoSuchKey");
}

TEST_F(LocalizationTest, LineBreakEscapeIsLeftForTheCaller) {
    // The table's text holds a backslash and an n as two characters. A caller that wants a line
    // break has to replace them itself.
    EXPECT_EQ(Localization()("Menus", "TwoLines", nullptr), "First line\\nsecond line");
}

TEST_F(LocalizationTest, RawObjectsForListsAndTables) {
    Localization loc;
    // The cast gives null both for a missing entry and for one of another type, so the ASSERT has
    // to come before the count is read. As a text lookup the same keys are a gap.
    auto* tips = dynamic_cast<engine::Array*>(loc.vGetRealValue("BattleScene", "Tips", nullptr));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->count(), 2u);
    // A chain may stop early: one key gives the whole table.
    EXPECT_NE(dynamic_cast<engine::Dictionary*>(loc.vGetRealValue("Menus", nullptr)), nullptr);
    // A text in the middle of the chain gives null here, where the text lookup would give a
    // message.
    EXPECT_EQ(loc.vGetRealValue("Menus", "ConnectionTimedOut", "Deeper", nullptr), nullptr);
    EXPECT_EQ(loc.vGetRealValue("Nothing", nullptr), nullptr);
}

TEST_F(LocalizationTest, LocaleChangeLoadsTheOtherTable) {
    EXPECT_EQ(Localization::getCurrentLocale(), "Eng");
    // The same object is used across all the locale changes, which shows that it reads the current
    // locale at each lookup and keeps no table from its creation.
    Localization loc;
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "The connection timed out.");
    Localization::setCurrentLocale("Fra");
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "La connexion a expiré.");
    Localization::setCurrentLocale("Xyz");  // no such file: every lookup is a gap
    // With no root table even the first key fails, so Menus is named and not ConnectionTimedOut.
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr), "Invalid Key: Menus");
    Localization::setCurrentLocale("Eng");
    // The locale goes before the extension for this picture, while the next two keep their plain
    // names under the same locale.
    EXPECT_EQ(Localization::getLocaleFile("Title.png"), "Title-Eng.png");
    EXPECT_EQ(Localization::getLocaleFile("Blank.png"), "Blank.png");
    EXPECT_EQ(Localization::getLocaleFile("Other.png"), "Other.png");
    // The suffix is empty for Eng although file names can receive "-Eng", so the one cannot be
    // built from the other.
    EXPECT_EQ(Localization::getLocaleSuffix(), "");
}

// Texts from the table are formats only when their fields fit the values.
TEST_F(LocalizationTest, FormattingChecksEveryFieldAgainstItsValue) {
    using V = Localization::Value;
    // The values carry their own type, so a field can be checked against what was really passed.
    // The last member tells whether a refusal has to be logged.
    struct Case {
        const char* text;
        std::vector<V> values;
        std::string expected;
        bool logged;
    };
    // One bad field leaves the whole text unformatted: "%d and %d" with a single value comes back
    // as it is, without the first number filled in. Surplus values are a mismatch too. Numbers are
    // not converted between kinds, so %f refuses 5 and %d refuses 5.0. In the luck row 12.25 lies
    // exactly between two results and rounds to the even digit, 12.2.
    const Case cases[] = {
        // Matches.
        {"into %d", {12}, "into 12", false},
        {"%s has %d silver and %.1f%% luck", {"Ana", 250, 12.25}, "Ana has 250 silver and 12.2% luck", false},
        {"%05.2f|%-4d|%+i|%x|%X|%o|%c", {3.14159f, 7, 3, 255, 255, 8, 'A'}, "03.14|7   |+3|ff|FF|10|A", false},
        {"%ld and %lld and %hd and %zu", {40L, 50LL, 6, std::size_t{70}}, "40 and 50 and 6 and 70", false},
        {"%u", {-1}, "4294967295", false},  // the bits of an int, as printf shows them
        {"%lf %Lg %e", {1.5, 2.0, 100.0}, "1.500000 2 1.000000e+02", false},
        {"%10s|%-3s|%.2s", {std::string("right"), "ab", "cut"}, "     right|ab |cu", false},
        {"100%% sure", {}, "100% sure", false},
        {"plain", {}, "plain", false},
        {"", {}, "", false},
        // Mismatches are shown as they stand.
        {"%d", {}, "%d", true},
        {"%d and %d", {1}, "%d and %d", true},
        {"plain", {1}, "plain", true},
        {"%d", {1, 2}, "%d", true},
        {"%d silver", {"ten"}, "%d silver", true},
        {"%s", {5}, "%s", true},
        {"%f", {5}, "%f", true},
        {"%d", {5.0}, "%d", true},
        {"%c", {"x"}, "%c", true},
        // Fields no caller can fill safely.
        {"%n", {5}, "%n", true},
        {"%p", {5}, "%p", true},
        {"%*d", {5, 5}, "%*d", true},
        {"%.*f", {5, 1.0}, "%.*f", true},
        {"%1$d", {5}, "%1$d", true},
        {"%ls", {"wide"}, "%ls", true},
        {"%lc", {65}, "%lc", true},
        {"%@", {"ios"}, "%@", true},
        {"%hhhd", {5}, "%hhhd", true},
        {"%Ld", {5}, "%Ld", true},
        {"ends in %", {}, "ends in %", true},
        {"%99999999999d", {5}, "%99999999999d", true},
        {"%.65f", {1.0}, "%.65f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log check searches everything logged so far, so an earlier row's message would
        // otherwise count for this one.
        harness().clearLog();
        EXPECT_EQ(Localization::formatValues(c.text, c.values), c.expected);
        EXPECT_EQ(harness().logContains("Localization: a text does not take"), c.logged);
    }
}

TEST_F(LocalizationTest, FormattingTakesValuesOfAnyTypeAndWideFields) {
    EXPECT_EQ(Localization::format("%s beat %s in %d rounds", std::string("Ana"), "Bo", 3), "Ana beat Bo in 3 rounds");
    EXPECT_EQ(Localization::format("%s", std::string_view("view")), "view");
    // A null C string prints as nothing, so a caller need not check it first.
    EXPECT_EQ(Localization::format("%s", static_cast<const char*>(nullptr)), "");
    // A bool counts as an integer and prints as 1 or 0.
    EXPECT_EQ(Localization::format("%d", true), "1");
    EXPECT_EQ(Localization::format("%hhu", static_cast<unsigned char>(200)), "200");
    // The widest field allowed and a huge number still fit whole.
    EXPECT_EQ(Localization::format("%64.64f", 1e300).size(), 301u + 1u + 64u);  // digits, point, decimals
    // The length makes sure that a result is not cut to some fixed buffer size.
    const std::string longName(5000, 'n');
    EXPECT_EQ(Localization::format("[%s]", longName), "[" + longName + "]");
    // A text that is not a format keeps every character, and the log shows a bounded part of it.
    const std::string longText = std::string(500, 'x') + "%d";
    EXPECT_EQ(Localization::format(longText), longText);
    // This measures the log of the whole test, so it also relies on the successful calls above
    // logging little or nothing.
    EXPECT_LT(harness().logText().size(), 300u);
}

// Records what the manager asks of the engine's caches.
struct RecordingCaches : SpriteSheetManager::Caches {
    // Tests compare this list as a whole, so an extra, missing or reordered request fails them.
    std::vector<std::string> events;
    void addSpriteFramesWithFile(const std::string& p) override { events.push_back("add " + p); }
    void removeSpriteFramesFromFile(const std::string& p) override { events.push_back("remove " + p); }
    void removeUnusedTextures() override { events.push_back("purge textures"); }
};

TEST_F(LocalizationTest, SpriteSheetsLoadOnceAndUnloadWithTheirLastUser) {
    RecordingCaches caches;
    // The recorder is passed by pointer and has to stay alive for every load and unload below.
    SpriteSheetManager::setCaches(&caches);
    SpriteSheetManager::loadSpriteSheet("AblAnimWeb.plist");
    SpriteSheetManager::loadSpriteSheet("AblAnimWeb.plist");
    SpriteSheetManager::loadSpriteSheet("AblAnimPilum.plist");
    SpriteSheetManager::unloadSpriteSheet("AblAnimWeb.plist");
    EXPECT_EQ(SpriteSheetManager::useCount("AblAnimWeb.plist"), 1);
    // Two loads and one unload leave one user. Neither the second load nor the first unload
    // reaches the caches.
    EXPECT_EQ(caches.events, (std::vector<std::string>{"add AblAnimWeb.plist", "add AblAnimPilum.plist"}));

    SpriteSheetManager::unloadSpriteSheet("AblAnimWeb.plist");
    EXPECT_EQ(SpriteSheetManager::useCount("AblAnimWeb.plist"), 0);
    SpriteSheetManager::unloadSpriteSheet("AblAnimWeb.plist");  // unbalanced: ignored
    SpriteSheetManager::unloadSpriteSheet("NeverLoaded.plist");
    // Dropping the last user removes the frames first and purges textures after that. The two
    // unbalanced unloads add no event, and no count goes below zero to swallow a later load.
    EXPECT_EQ(caches.events, (std::vector<std::string>{"add AblAnimWeb.plist", "add AblAnimPilum.plist",
                                                       "remove AblAnimWeb.plist", "purge textures"}));
    // The Pilum sheet still has its single user.
    EXPECT_EQ(SpriteSheetManager::loadedSheets().size(), 1u);
    SpriteSheetManager::printLoadedSpriteSheets();
}

}  // namespace

namespace {

// The game's own table holds every table the game looks up by a fixed key.
TEST(GameStringTable, HoldsEveryFixedTable) {
    // The test uses the shipped assets in place of the fixture's, so it builds a harness of its
    // own.
    engine::testing::HarnessOptions options;
    options.assetRoots = {APP_ASSETS_DIR};
    engine::testing::Harness harness(options);
    // A table kept from an earlier test would be checked instead of the game's own, so it is
    // dropped before the first lookup.
    Localization::purge();
    engine::Dictionary* root = Localization::getCurrentLocaleDict();
    ASSERT_NE(root, nullptr);
    for (const char* table : {"Menus",
                              "Multiplayer",
                              "BattleScene",
                              "Login",
                              "Login2",
                              "Tutorial1Dialog",
                              "Tutorial2Dialog",
                              "Tutorial3Dialog",
                              "Contracts",
                              "OptionsMenu",
                              "Templates",
                              "ManageDivisions",
                              "Store",
                              "PlayerStat",
                              "RecruitBrigade",
                              "Tactical",
                              "Codex",
                              "Brigade",
                              "PromoteBrigade",
                              "Division",
                              "BattleTutorial",
                              "CreditsExtended",
                              "Buffs",
                              "Company Standard",
                              "Maps",
                              "Nations",
                              "MainMenuTutorial",
                              "Credits"}) {
        // An EXPECT lets the loop go on, so one run names all the missing tables.
        EXPECT_NE(root->dictionaryForKey(table), nullptr) << table;
    }
    Localization loc;
    EXPECT_NE(dynamic_cast<engine::Array*>(loc.vGetRealValue("BattleScene", "Tips", nullptr)), nullptr);
    // Searching backwards from position 0 can match just at the start, so npos means that the text
    // does not begin with the invalid-key prefix.
    EXPECT_EQ(loc("Menus", "ConnectionTimedOut", nullptr).rfind(Localization::kInvalidKey, 0), std::string::npos);
    // Tests that run later must not find the game's table still loaded.
    Localization::purge();
}

// Without a test seam the manager feeds the engine's frame cache.
TEST(GameSpriteSheets, FramesLiveWhileTheSheetIsInUse) {
    engine::testing::HarnessOptions options;
    options.assetRoots = {APP_ASSETS_DIR};
    engine::testing::Harness harness(options);
    // Counts left by an earlier test would shift the two loads below and keep the frames alive
    // past the second unload.
    SpriteSheetManager::reset();
    auto* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    SpriteSheetManager::loadSpriteSheet("LoadingAnim.plist");
    SpriteSheetManager::loadSpriteSheet("LoadingAnim.plist");
    EXPECT_NE(frames->spriteFrameByName("OstrelLoading1.png"), nullptr);
    SpriteSheetManager::unloadSpriteSheet("LoadingAnim.plist");
    // One of two users is gone, so the frame must still be found; the next unload takes the count
    // to 0 and the frame with it.
    EXPECT_NE(frames->spriteFrameByName("OstrelLoading1.png"), nullptr);
    SpriteSheetManager::unloadSpriteSheet("LoadingAnim.plist");
    EXPECT_EQ(frames->spriteFrameByName("OstrelLoading1.png"), nullptr);
}

}  // namespace
