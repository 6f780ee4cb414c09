// The codex: the unit rows, the curtain, the unit articles and the help
// pages, headless on the harness's manual clock over catalogs of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "app/Localization.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/CodexInfoLayer.h"
#include "campaign/CodexMenuArticleUnit.h"
#include "campaign/CodexMenuCategoryLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/testing/Harness.h"
#include "frontend/MainMenuScene.h"
#include "profile/AbilityData.h"
#include "profile/UnitData.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/MenuWithPriority.h"
#include "ui/TransitionDissolve.h"

namespace {

// Opens the codex either pushed over a plain scene or inside the main menu, and checks its unit
// row, its articles and its help pages through taps, drags and the manual clock. Changes between
// row and article run under a timed curtain, so tests advance past its length before they read the
// list. The catalogs are replaced before each test and process state is reset after it, which lets
// a test alter a unit or clear the abilities freely. A derived fixture turns drawing on and
// measures text contrast from real pixels.
constexpr float kWidth = 800;
constexpr float kHeight = 480;
constexpr float kCurtain = 0.16f + 0.1f + 0.16f;

// Fetches expected wording from the same string tables as the screens, so the tests do not depend
// on the exact text.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// Keeps the order of the nodes, so comparing the result checks the row's order as well as its
// contents. An icon's tag is its unit id.
std::vector<int> tags(const std::vector<engine::Node*>& nodes) {
    std::vector<int> out;
    for (engine::Node* n : nodes) out.push_back(n->getTag());
    return out;
}

// Units 1 to 12 of the two codex nations: 4 has an active and a passive
// ability, 12 none, 5 moves 7.
void installCatalogs() {
    // Ids run from 1 without gaps, so unit n sits at index n - 1 of the table; a test that changes
    // unit 10 through index 9 relies on this.
    std::vector<UnitData> units;
    for (int id = 1; id <= 12; ++id) {
        UnitData u;
        u.id = id;
        u.name = "Unit " + std::to_string(id);
        u.nation = (id == 8 || id == 1 || id == 2 || id == 3 || id == 10 || id == 9) ? 2 : 1;
        // Gives each unit its own health, 44 for unit 4 and 52 for unit 12, so an article built
        // from the wrong record is noticed.
        u.health = 40 + id;
        u.movement = id == 5 ? 7 : 6;
        u.initiative = 5;
        u.attack = 8;
        u.armour = 4;
        u.range = 1;
        // The first number of each pair is the ability's id. Ability 12 has nothing to do with
        // unit 12, which gets no abilities.
        if (id == 4) u.abilities = {{1, 1}, {12, 2}};
        else if (id != 12) u.abilities = {{1, 1}};
        units.push_back(u);
    }
    // Assignment replaces the whole table, so nothing from an earlier test remains.
    GameDataCatalog<UnitData>::table() = units;
    AbilityData active(1, "Charge");
    active.displayName = "Charge";
    active.description = "Runs at the enemy.";
    // Shows up in the article as part of the kind text, which the expected string formats with the
    // same 3.
    active.cooldown = 3;
    AbilityData passive(12, "Steady");
    passive.displayName = "Steady";
    passive.description = "Does not waver.";
    passive.passive = true;
    GameDataCatalog<AbilityData>::table() = {active, passive};
}

class CodexTest : public ::testing::Test {
protected:
    // Drawing is off unless a derived fixture asks for it, as most checks here read node state and
    // not pixels.
    explicit CodexTest(bool draw = false)
        : harness_(testsupport::ScreenDriver::onAssets(CAMPAIGN_ASSETS_DIR, {kWidth, kHeight}, draw)) {
        installCatalogs();
        StartupHooks::install();
        PlayerStatLayer::sharedLayer();
    }
    ~CodexTest() override { resetProcessStateForTests(); }
    // Pushed over a plain scene with the battle's dissolve.
    CodexMenuLayer* push(int unitId = -1) {
        // A scene must already be running beneath the codex, or the back key would have nothing to
        // return to.
        harness_.runScene(engine::Scene::create());
        harness_.step();
        // -1 stands for no unit and opens the row; any other id takes the overload that opens on
        // that unit's article.
        engine::Scene* scene = unitId == -1 ? CodexMenuLayer::scene({kWidth, kHeight}, true)
                                            : CodexMenuLayer::scene({kWidth, kHeight}, unitId, true);
        engine::Director::sharedDirector()->pushScene(TransitionDissolve::create(0.6f, scene));
        // Runs past the 0.6 second dissolve, so the codex is the settled scene before a test
        // touches it.
        harness_.advance(0.7);
        // Looked up in the codex's own scene, not in the transition that wraps it.
        return static_cast<CodexMenuLayer*>(scene->getChildByTag(CodexMenuLayer::kSceneLayerTag));
    }
    CodexMenuLayer* inMainMenu() {
        MainMenuScene* scene = MainMenuScene::create();
        // In the main menu the codex gets only what the sidebar leaves free, so its centre is not
        // the screen's centre.
        const float width = kWidth - PlayerStatLayer::sharedLayer()->getContentSize().width;
        CodexMenuLayer* codex = CodexMenuLayer::create({width, kHeight}, false);
        scene->transitionToMainLayer(codex);
        harness_.runScene(scene);
        harness_.step();
        return codex;
    }
    engine::Node* factionButton(CodexMenuLayer* codex, int tag) { return codex->getFactionMenu()->getChildByTag(tag); }
    static int visibleTiles(CodexMenuCategoryLayer* list) {
        int n = 0;
        // Adds each bool as 0 or 1. The tiles are the row's pieces, so 0 means that the row is
        // hidden.
        for (engine::Node* tile : list->getTiles()) n += tile->isVisible();
        return n;
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
};

TEST_F(CodexTest, OpensOnTheZirazorRowWithTheFirstIconCentred) {
    CodexMenuLayer* codex = push();
    CodexMenuCategoryLayer* list = codex->getUnitList();
    EXPECT_FALSE(list->isArticleShown());
    EXPECT_EQ(tags(list->getItems()), (std::vector<int>{8, 1, 2, 3, 10, 9}));
    engine::Node* first = list->getItems().front();
    // Measured from unit 1's icon although unit 8 comes first. The two checks together say that
    // the first icon's drawn half width equals this width, and that its position is its left edge.
    const float w1 = engine::TextureCache::sharedTextureCache()->addImage("UnitCodexIcon1.png")->getContentSize().width;
    EXPECT_FLOAT_EQ(first->getPositionX(), kWidth / 2 - w1);
    EXPECT_FLOAT_EQ(first->getPositionX() + first->getContentSize().width * first->getScaleX() / 2, kWidth / 2);

    harness_.tap(centre(factionButton(codex, CodexMenuLayer::kOstrelButtonTag)));
    EXPECT_EQ(tags(list->getItems()), (std::vector<int>{12, 4, 5, 6, 11, 7}));
    EXPECT_TRUE(harness_.logContains("Update Categories"));
    // The faction shown already: its row again, from the start.
    harness_.drag({400, 240}, {200, 240});
    harness_.tap(centre(factionButton(codex, CodexMenuLayer::kOstrelButtonTag)));
    EXPECT_FLOAT_EQ(list->getItems().front()->getPositionX(), kWidth / 2 - w1);
}

TEST_F(CodexTest, AUnitWithoutACodexNationHasNoIcon) {
    // Has to happen before push(), because the codex fills its row from the catalog. Nation 3 is
    // neither of the two that have a row, so unit 10 drops out and the others keep their order.
    GameDataCatalog<UnitData>::table()[9].nation = 3;  // unit 10
    CodexMenuLayer* codex = push();
    EXPECT_EQ(tags(codex->getUnitList()->getItems()), (std::vector<int>{8, 1, 2, 3, 9}));
    EXPECT_EQ(CodexMenuCategoryLayer::iconNames().count(10), 0u);
    EXPECT_EQ(CodexMenuCategoryLayer::iconNames().at(8), "UnitCodexIcon8.png");
    EXPECT_EQ(CodexMenuCategoryLayer::selectedIconNames().at(8), "UnitCodexIcon8_selected.png");
}

TEST_F(CodexTest, ATapOpensTheArticleUnderTheCurtainAndBackBringsTheRow) {
    CodexMenuLayer* codex = push();
    CodexMenuCategoryLayer* list = codex->getUnitList();
    engine::Node* icon = list->getItems()[1];  // unit 1
    // Touches are refused from the tap until the curtain is done, so a second tap cannot start
    // another change halfway.
    harness_.tap(centre(icon));
    EXPECT_FALSE(list->isTouchEnabled());
    harness_.advance(0.2);
    // After 0.2 seconds the first 0.16 are over, but the tiles must still be there; they are
    // hidden only later, behind the black.
    EXPECT_EQ(visibleTiles(list), static_cast<int>(list->getTiles().size())) << "black before the swap";
    harness_.advance(kCurtain);
    EXPECT_EQ(visibleTiles(list), 0);
    ASSERT_TRUE(list->isArticleShown());
    EXPECT_TRUE(list->isTouchEnabled());
    EXPECT_EQ(list->getUnitId(), 1);
    ASSERT_EQ(list->getItems().size(), 1u);
    EXPECT_EQ(list->getItems().front()->getTag(), CodexMenuCategoryLayer::kArticleTag);
    // The six icons are set aside and not destroyed. The way back reuses them, which is why the
    // icon pointer taken earlier can still be read at the end.
    EXPECT_EQ(list->getParkedIcons().size(), 6u);
    EXPECT_TRUE(list->getBackButton()->isVisible());
    EXPECT_TRUE(list->getBacking()->isVisible());

    harness_.tap(centre(list->getBackButton()));
    harness_.advance(kCurtain + 0.05);
    EXPECT_FALSE(list->isArticleShown());
    EXPECT_EQ(list->getChildByTag(CodexMenuCategoryLayer::kArticleTag), nullptr);
    EXPECT_EQ(tags(list->getItems()), (std::vector<int>{8, 1, 2, 3, 10, 9}));
    EXPECT_FLOAT_EQ(icon->getPositionY(), list->getContentSize().height / 2);
    EXPECT_FALSE(list->getBackButton()->isVisible());
}

TEST_F(CodexTest, FromABattleUnitTheArticleShowsAtOnceAndBackGivesTheZirazorRow) {
    // Unit 4 is of nation 1, yet going back leads to the nation 2 row: the row does not follow the
    // unit the codex was opened with.
    CodexMenuLayer* codex = push(4);
    CodexMenuCategoryLayer* list = codex->getUnitList();
    EXPECT_TRUE(list->isArticleShown());
    EXPECT_EQ(list->getUnitId(), 4);
    EXPECT_TRUE(list->getBackButton()->isVisible());
    harness_.tap(centre(list->getBackButton()));
    harness_.advance(kCurtain + 0.05);
    EXPECT_EQ(tags(list->getItems()), (std::vector<int>{8, 1, 2, 3, 10, 9}));

    // The back key pops the pushed codex with the dissolve.
    engine::Scene* pushed = harness_.runningScene();
    EXPECT_TRUE(harness_.backKey());
    harness_.advance(0.7);
    // Only the addresses are compared; the popped scene itself is not touched again.
    EXPECT_NE(harness_.runningScene(), pushed);
}

TEST_F(CodexTest, AFactionChosenDuringAnArticleEndsOnThatFactionsRow) {
    CodexMenuLayer* codex = push(8);
    CodexMenuCategoryLayer* list = codex->getUnitList();
    harness_.tap(centre(factionButton(codex, CodexMenuLayer::kOstrelButtonTag)));
    EXPECT_FALSE(list->isTouchEnabled());
    harness_.advance(kCurtain + 0.05);
    EXPECT_FALSE(list->isArticleShown());
    // The old row's icons must be gone as well as the article, otherwise a later step back could
    // bring up the wrong faction.
    EXPECT_TRUE(list->getParkedIcons().empty());
    EXPECT_EQ(tags(list->getItems()), (std::vector<int>{12, 4, 5, 6, 11, 7}));
    EXPECT_EQ(list->getChildByTag(CodexMenuCategoryLayer::kArticleTag), nullptr);
}

TEST_F(CodexTest, ATapOnAGlidingRowOnlyStopsIt) {
    CodexMenuLayer* codex = push();
    CodexMenuCategoryLayer* list = codex->getUnitList();
    // A quick drag of 250 points leaves the row with speed when the finger lifts, which the next
    // check confirms before the test goes on.
    harness_.drag({600, 240}, {350, 240}, 4);
    harness_.step();
    ASSERT_TRUE(list->getRowScroller().isGliding());
    harness_.tap(centre(list->getItems()[2]));
    harness_.advance(0.5);
    EXPECT_FALSE(list->isArticleShown());
    EXPECT_EQ(list->getChildByTag(CodexMenuCategoryLayer::kArticleTag), nullptr);
    // Long enough for any movement left to die out, so the next tap meets a resting row. The
    // icon's centre is worked out afresh because the row has moved since.
    harness_.advance(5);
    harness_.tap(centre(list->getItems()[2]));
    harness_.advance(kCurtain + 0.05);
    EXPECT_TRUE(list->isArticleShown());
    EXPECT_EQ(list->getUnitId(), 2);
}

TEST_F(CodexTest, ADragFromAnIconShowsItPressedOnlyUntilTheFingerMoves) {
    CodexMenuLayer* codex = push();
    CodexMenuCategoryLayer* list = codex->getUnitList();
    auto* icon = static_cast<engine::Sprite*>(list->getItems().front());
    // Kept from before the touch, since the pressed look is a different texture on the same
    // sprite.
    engine::Texture2D* normal = icon->getTexture();
    const int id = harness_.touchDown(centre(icon));
    EXPECT_EQ(list->getPressedIcon(), icon);
    EXPECT_NE(icon->getTexture(), normal);
    // Thirty points are enough to turn the press into a drag. The finger then lifts on the icon's
    // old centre, and even so no article may open.
    harness_.touchMove(id, centre(icon) + engine::Point{-30, 0});
    EXPECT_EQ(list->getPressedIcon(), nullptr);
    EXPECT_EQ(icon->getTexture(), normal);
    harness_.touchUp(id, centre(icon));
    harness_.advance(0.5);
    EXPECT_FALSE(list->isArticleShown());
}

TEST_F(CodexTest, InsideTheMainMenuTheSidebarReplacesTheCloseButton) {
    CodexMenuLayer* codex = inMainMenu();
    EXPECT_EQ(codex->getMyTouchPriority(), CodexMenuLayer::kMainMenuPriority);
    EXPECT_FALSE(codex->getCloseButton()->isVisible());
    // False means the embedded codex leaves the key alone, for there is no pushed scene to close.
    EXPECT_FALSE(harness_.backKey());
    CodexMenuLayer* pushed = push();
    EXPECT_EQ(pushed->getMyTouchPriority(), CodexMenuLayer::kPushedPriority);
    // The close menu's priority is tied to the layer's, one below it, so the two have to be
    // changed together.
    EXPECT_EQ(pushed->getCloseMenu()->getHandlerPriority(), CodexMenuLayer::kPushedPriority - 1);
    EXPECT_TRUE(pushed->getCloseButton()->isVisible());
}

// --- the article ---

TEST_F(CodexTest, ArticleValuesAbilitiesAndDescription) {
    struct Case {
        int unit;
        std::vector<std::string> kinds;
    };
    // Kinds are compared in order, so unit 4 must list its active ability first and the passive
    // one second, as its record does.
    const std::string active = Localization::format(text("Codex", "ActiveCooldown"), 3);
    for (const Case& c : {Case{4, {active, text("Codex", "Passive")}}, Case{12, {}}, Case{5, {active}}}) {
        harness_.runScene(engine::Scene::create());
        CodexMenuArticleUnit* article = CodexMenuArticleUnit::create(c.unit, {600, 400});
        ASSERT_NE(article, nullptr);
        harness_.runningScene()->addChild(article);
        std::vector<std::string> kinds;
        std::vector<std::string> numbers;
        engine::Node* title = nullptr;
        for (engine::Node* child : article->getChildren()) {
            auto* label = dynamic_cast<engine::LabelTTF*>(child);
            if (label && label->getString() == text("Codex", "Abilities")) title = label;
            for (engine::Node* inner : child->getChildren()) {
                auto* name = dynamic_cast<engine::LabelTTF*>(inner);
                if (!name) continue;
                // Tells the labels apart by structure: a value label has no children, while an
                // ability's name carries its kind as a child label.
                if (name->getChildren().empty()) numbers.push_back(name->getString());
                for (engine::Node* kind : name->getChildren())
                    if (auto* k = dynamic_cast<engine::LabelTTF*>(kind)) kinds.push_back(k->getString());
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.unit;
        ASSERT_NE(title, nullptr);
        // Health, attack, movement (halved), initiative, armour, range.
        ASSERT_EQ(numbers.size(), 6u);
        EXPECT_EQ(numbers[0], std::to_string(40 + c.unit));
        // Halving drops the fraction: 7 gives 3 just as 6 does.
        EXPECT_EQ(numbers[2], c.unit == 5 ? "3" : "3");
        engine::Node* description = article->getDescriptionLabel();
        // The heading stays even with no abilities, and the description moves up to 5 points below
        // it instead of leaving a hole.
        if (c.kinds.empty()) {
            const float below = title->getPositionY() - title->getContentSize().height - 5;
            EXPECT_FLOAT_EQ(description->getPositionY(), below);
        }
        EXPECT_EQ(article->getImageArray()->count(), 1u);
    }
}

// Contrast of two colours as the web's accessibility rules count it (1 to 21).
double contrast(engine::Color3B a, engine::Color3B b) {
    // Each channel is made linear before weighting, so a grey of 128 has a luminance near 0.22,
    // not 0.5. White on black gives 1.05 / 0.05 = 21, and yellow on white only about 1.07.
    auto luminance = [](engine::Color3B c) {
        auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant and keeps the
    // result at 1 or more.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class CodexPictureTest : public CodexTest {
protected:
    // The measurements need real pixels, so drawing is switched on.
    CodexPictureTest() : CodexTest(true) {}
    // The mean colour of what a label covers in the picture.
    engine::Color3B behind(engine::LabelTTF* label) {
        // Takes the picture twice, with and without the label. Pixels that differ belong to the
        // text, and their colour in the second picture is what lies behind it. The label is shown
        // again so that later measurements see the full page.
        const engine::Image with = harness_.snapshotImage();
        label->setVisible(false);
        const engine::Image without = harness_.snapshotImage();
        label->setVisible(true);
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const engine::Color4B p = with.pixel(x, y), q = without.pixel(x, y);
                if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
                r += q.r, g += q.g, b += q.b, ++n;
            }
        // Text of the same colour as its page changes no pixel. Returning the label's own colour
        // then gives a contrast of 1, which fails the check instead of dividing by zero.
        if (n == 0) return label->getColor();  // nothing drawn: no contrast at all
        return {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n)};
    }
};

// A unit's page opened from the list as a player does: the ability names
// (yellow), their kinds and the texts (brown) all stand out from the page.
TEST_F(CodexPictureTest, TheUnitPagesTextsStandOutFromItsBacking) {
    CodexMenuLayer* codex = inMainMenu();
    CodexMenuCategoryLayer* list = codex->getUnitList();
    harness_.tap(centre(factionButton(codex, CodexMenuLayer::kOstrelButtonTag)));
    harness_.advance(0.5);
    // Makes sure the second icon is unit 4, the one with both an active and a passive ability.
    ASSERT_EQ(list->getItems()[1]->getTag(), 4);
    harness_.tap(centre(list->getItems()[1]));
    harness_.advance(kCurtain + 0.3);
    ASSERT_TRUE(list->isArticleShown());
    engine::Node* article = list->getItems().front();
    std::vector<engine::LabelTTF*> texts;
    for (engine::Node* child : article->getChildren()) {
        if (auto* label = dynamic_cast<engine::LabelTTF*>(child)) texts.push_back(label);
        if (!dynamic_cast<engine::Sprite*>(child)) continue;
        for (engine::Node* inner : child->getChildren())
            if (auto* name = dynamic_cast<engine::LabelTTF*>(inner); name && !name->getChildren().empty()) {
                texts.push_back(name);
                for (engine::Node* kind : name->getChildren())
                    if (auto* k = dynamic_cast<engine::LabelTTF*>(kind)) texts.push_back(k);
            }
    }
    int yellow = 0;
    for (engine::LabelTTF* label : texts) {
        // An empty label draws nothing and would be measured as contrast 1.
        if (label->getString().empty()) continue;
        yellow += label->getColor() == engine::Color3B{255, 255, 0};
        EXPECT_GE(contrast(label->getColor(), behind(label)), 3.0) << label->getString();
    }
    // One name for each of unit 4's two abilities. It also catches a search that found no names,
    // in which case the contrast checks would have skipped them silently.
    EXPECT_EQ(yellow, 2);
}

TEST_F(CodexTest, ALongDescriptionGrowsTheArticleToEndAboveItsBottom) {
    harness_.runScene(engine::Scene::create());
    // Unit 1's description in the sample table is the long one.
    CodexMenuArticleUnit* article = CodexMenuArticleUnit::create(1, {300, 200});
    harness_.runningScene()->addChild(article);
    engine::Node* description = article->getDescriptionLabel();
    EXPECT_GT(article->getContentSize().height, 200);
    // The description hangs down from its position, so subtracting its height gives its lower end,
    // which must stay 4 above the article's bottom edge.
    EXPECT_NEAR(description->getPositionY() - description->getContentSize().height, 4, 0.01);
    EXPECT_TRUE(harness_.logContains("Unit Desc Position: ("));
}

TEST_F(CodexTest, AMissingUnitGivesAnEmptyArticle) {
    harness_.runScene(engine::Scene::create());
    // Empties only the abilities. Unit 4 keeps its record and so still refers to abilities that
    // can no longer be found, while 99 is outside the units' 1 to 12.
    GameDataCatalog<AbilityData>::table().clear();
    CodexMenuArticleUnit* missing = CodexMenuArticleUnit::create(99, {600, 400});
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(static_cast<engine::LabelTTF*>(missing->getDescriptionLabel())->getString(), "");
    // Unit 4's abilities have no records now: skipped.
    CodexMenuArticleUnit* unit = CodexMenuArticleUnit::create(4, {600, 400});
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(harness_.logContains("no ability record for 1: skipped"));
}

TEST_F(CodexTest, TheLongArticleScrollsToItsEndInTheUnitList) {
    CodexMenuLayer* codex = push(1);
    CodexMenuCategoryLayer* list = codex->getUnitList();
    engine::Node* article = list->getItems().front();
    const float top = article->getPositionY();
    // Two upward drags of 300 points each carry the article past its end, so that the spring has
    // something to undo.
    harness_.drag({400, 100}, {400, 400}, 6);
    harness_.drag({400, 100}, {400, 400}, 6);
    harness_.advance(5);
    // Sprung back so the bottom meets the band's bottom bound.
    const float bottom = article->getPositionY() - article->getContentSize().height;
    EXPECT_GT(article->getPositionY(), top);
    // The loose tolerance of 0.5 allows for a spring that comes to rest close to its bound and not
    // exactly on it.
    EXPECT_NEAR(bottom, 10, 0.5);
}

// --- help pages ---

TEST_F(CodexTest, HelpPagesSpringBackAndClose) {
    CodexMenuLayer* codex = push();
    // A tap near the top centre of the codex, 20 points below its upper edge, opens the help.
    harness_.tap(codex->convertToWorldSpace({kWidth / 2, kHeight - 20}));
    CodexInfoLayer* help = codex->getInfoLayer();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->getPages().size(), 4u);
    engine::Node* top = help->getPages().front();
    engine::Node* bottom = help->getPages().back();
    const float H = help->getContentSize().height;
    EXPECT_FLOAT_EQ(top->getPositionY(), H - 20);
    harness_.drag({400, 300}, {400, 100}, 4);  // down past the top
    harness_.advance(5);
    EXPECT_NEAR(top->getPositionY(), H - 20, 0.5);
    // Six drags of 360 points add up to 2160, meant to outrun the four pages and push beyond the
    // last one.
    for (int i = 0; i < 6; ++i) harness_.drag({400, 60}, {400, 420}, 4);
    harness_.advance(5);
    // The page is drawn scaled, so its height has to be multiplied by the scale to find the lower
    // edge, which rests 20 above the bottom.
    EXPECT_NEAR(bottom->getPositionY() - bottom->getContentSize().height * bottom->getScaleY(), 20, 0.5);

    // The help layer's close button is served before anything else.
    engine::Node* close = help->getCloseMenu()->getChildren().front();
    harness_.tap(centre(close));
    // Gives the layer a frame to go away before the codex is asked for it.
    harness_.step();
    EXPECT_EQ(codex->getInfoLayer(), nullptr);
}

}  // namespace
