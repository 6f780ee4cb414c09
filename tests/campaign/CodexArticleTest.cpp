// Dictionary-driven codex articles headless on the harness: the column
// layout, the sections, and the full-size view's pinch, pan and close.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "GoldenPicture.h"
#include "BrigadeSupport.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/CodexMenuArticleBrigade.h"
#include "campaign/CodexMenuArticleCharacter.h"
#include "campaign/CodexMenuArticleExpanded.h"
#include "campaign/CodexMenuArticleLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/FormationRibbon.h"
#include "engine/Containers.h"
#include "engine/LabelTTF.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace {

using namespace brigadetest;

// Feeds hand-built dictionaries to article layers inside a live codex and checks where the
// resulting nodes land, then drives the full-size picture view with synthetic touches. The fixture
// prepares catalogs, startup hooks and an otherwise empty scene holding one codex. Tests that need
// a placed article attach it to that codex; a tap on one of its pictures puts the full-size view
// two levels below the codex, where the fixture's search finds it. Tests step the harness between
// a tap and looking for its effect.
constexpr float kWidth = 800;
constexpr float kHeight = 480;

using testsupport::centre;

// Every value goes in as a string, numbers included, so a TextSize of "20" reaches the article
// unparsed. Nested arrays and dictionaries do not fit this signature; tests add them afterwards
// with setObject, which takes the object before the key.
engine::Dictionary* entry(std::initializer_list<std::pair<const char*, const char*>> fields) {
    engine::Dictionary* d = engine::Dictionary::create();
    for (const auto& [k, v] : fields) d->setObject(engine::String::create(v), k);
    return d;
}

class CodexArticleTest : public ::testing::Test {
protected:
    // The members harness_ and java_ are already built when this body runs, so the catalogs, hooks
    // and shared sidebar layer are set up with both in place. The codex comes last because it
    // needs a running scene to be added to.
    CodexArticleTest() : harness_(testsupport::ScreenDriver::onAssets(CAMPAIGN_ASSETS_DIR, {kWidth, kHeight})) {
        installCatalogs();
        StartupHooks::install();
        PlayerStatLayer::sharedLayer();
        harness_.runScene(engine::Scene::create());
        codex_ = CodexMenuLayer::create({kWidth, kHeight}, false);
        harness_.runningScene()->addChild(codex_);
        harness_.step();
    }
    // Runs before the members are destroyed, so process-wide state is reset while the harness and
    // the Java backend still exist.
    ~CodexArticleTest() override { resetProcessStateForTests(); }
    CodexMenuArticleLayer* article(engine::Array* entries) {
        // The column is 420 high, 60 less than the screen, and the position checks count down from
        // that height. The 3 is the category that the full-size view must report back.
        CodexMenuArticleLayer* a = CodexMenuArticleLayer::create({kWidth, kHeight - 60}, entries, 3);
        a->placeInCodex(codex_);
        harness_.step();
        return a;
    }
    // Looks exactly two levels down, at the children of the codex's children, and returns the
    // first match. Null means no view is open, which is how the tests detect closing.
    CodexMenuArticleExpanded* expanded() const {
        for (engine::Node* child : codex_->getChildren())
            for (engine::Node* inner : child->getChildren())
                if (auto* v = dynamic_cast<CodexMenuArticleExpanded*>(inner)) return v;
        return nullptr;
    }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    // Set in the constructor body once a scene is running. It is a plain pointer that the fixture
    // never deletes.
    CodexMenuLayer* codex_ = nullptr;
};

// Mixes good and bad entries in one column, so that a bad one which took up space or added a node
// would shift every index and position checked after it.
TEST_F(CodexArticleTest, EntriesStackDownTheColumn) {
    engine::Array* entries = engine::Array::create();
    entries->addObject(entry({{"Type", "Image"}, {"Image", "codex_sample_left.png"}, {"ImageAlign", "Left"}}));
    entries->addObject(entry({{"Type", "Nonsense"}}));
    entries->addObject(entry({{"Type", "Image"}, {"Image", "codex_sample_right.png"}, {"ImageAlign", "Center"}}));
    entries->addObject(entry({{"Type", "Image"}, {"Image", "missing_picture.png"}}));
    // The doubled backslash puts a backslash and the letter n into the value, not a line break.
    // The article has to turn the pair into a real newline, as the string check below expects.
    entries->addObject(entry({{"Type", "Text"}, {"Text", "Big\\nwords"}, {"TextSize", "20"}, {"TextAlign", "Right"}}));
    // A column holding a single node is not laid out at all; the next one, with two nodes, is.
    engine::Dictionary* column = entry({{"Type", "Column"}});
    column->setObject(
        engine::Array::createWithObjects(static_cast<engine::Ref*>(engine::Sprite::create("codex_sample_left.png"))),
        "Array");
    entries->addObject(column);
    engine::Dictionary* pair = entry({{"Type", "Column"}});
    pair->setObject(
        engine::Array::createWithObjects(static_cast<engine::Ref*>(engine::Sprite::create("codex_sample_left.png")),
                                         static_cast<engine::Ref*>(engine::Sprite::create("codex_sample_map.png"))),
        "Array");
    entries->addObject(pair);
    CodexMenuArticleLayer* a = article(entries);
    const auto& items = a->getItems();
    // Two pictures, the text and the pair; the unknown type, the missing
    // picture and the one-node column add nothing.
    ASSERT_EQ(items.size(), 5u);
    // Left alignment keeps a margin of 10. The first entry starts 20 below the top of the 420 high
    // column, at 400; with a 160 high picture and a gap of 20 the next one starts at 220.
    EXPECT_FLOAT_EQ(items[0]->getPositionX(), 10);
    EXPECT_FLOAT_EQ(items[0]->getPositionY(), kHeight - 60 - 20);
    // The unknown entry did not move the running point.
    EXPECT_FLOAT_EQ(items[1]->getPositionY(), items[0]->getPositionY() - 160 - 20);
    EXPECT_FLOAT_EQ(items[1]->getPositionX(), kWidth / 2);
    auto* text = dynamic_cast<engine::LabelTTF*>(items[2]);
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->getFontSize(), 20);
    EXPECT_EQ(text->getString(), "Big\nwords");
    // Right alignment mirrors the left margin: 800 - 10 = 790.
    EXPECT_FLOAT_EQ(text->getPositionX(), kWidth - 10);
    // The pair side by side, the wide one scaled to 0.45 of the width and the shorter lowered.
    EXPECT_FLOAT_EQ(items[3]->getPositionX(), 0.25f * kWidth);
    // The two nodes sit at a quarter and three quarters of the width, 200 and 600. At most 0.45 of
    // the width, 360, for the wide one leaves room between them.
    EXPECT_FLOAT_EQ(items[4]->getPositionX(), 0.75f * kWidth);
    EXPECT_FLOAT_EQ(items[4]->getContentSize().width * items[4]->getScaleX(), 0.45f * kWidth);
    // The two single images and both halves of the pair count as pictures; the text is an item but
    // not a picture.
    EXPECT_EQ(a->getPictures().size(), 4u);
}

TEST_F(CodexArticleTest, TextColourNumbersAreClampedToAByte) {
    struct Case {
        const char *red, *green, *blue;
        engine::Color3B colour;
    };
    // The second row goes just past each end of a byte, and the third far past the range of a
    // 32-bit integer, where the sign must still decide the end. A word that is no number counts as
    // 0.
    const Case cases[] = {
        {"255", "220", "120", {255, 220, 120}},
        {"300", "-5", "256", {255, 0, 255}},  // not 44, 251 and 0
        {"99999999999", "-99999999999", "twelve", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        engine::Dictionary* text = entry({{"Type", "Text"}, {"Text", "Coloured"}});
        text->setObject(entry({{"Red", c.red}, {"Green", c.green}, {"Blue", c.blue}}), "TextColour");
        // Each pass adds a further article to the same codex. That does no harm here, because only
        // the new article's own items are read.
        CodexMenuArticleLayer* a = article(engine::Array::createWithObjects(static_cast<engine::Ref*>(text)));
        ASSERT_EQ(a->getItems().size(), 1u);
        auto* label = dynamic_cast<engine::LabelTTF*>(a->getItems()[0]);
        ASSERT_NE(label, nullptr);
        const engine::Color3B got = label->getColor();
        // Compared as vectors of int so that a failure prints the three channels as numbers.
        EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{c.colour.r, c.colour.g, c.colour.b}));
    }
}

TEST_F(CodexArticleTest, BrigadeSectionBannersRibbonsAndCharacter) {
    CodexMenuArticleBrigade* full = CodexMenuArticleBrigade::create(kFullType, {kWidth, kHeight});
    // Every unit with a class has a banner; the ribbons join only banners that exist.
    EXPECT_EQ(full->getBanners().size(), 8u);
    int ribbons = 0;
    // Ribbons share the formation node with other children, so they are counted by type and not by
    // the size of the child list.
    for (engine::Node* child : full->getFormation()->getChildren())
        ribbons += dynamic_cast<FormationRibbon*>(child) != nullptr;
    EXPECT_EQ(ribbons, 3);
    CodexMenuArticleBrigade* edge = CodexMenuArticleBrigade::create(kEdgeType, {kWidth, kHeight});
    // Class 7 and an unknown unit: no banner; "7-9,5-21" joins 5 and 21 only.
    EXPECT_EQ(edge->getBanners().size(), 2u);
    EXPECT_EQ(edge->getBanners().count(6), 0u);
    // A brigade type without data still yields a section object, with no banners in it.
    CodexMenuArticleBrigade* unknown = CodexMenuArticleBrigade::create(42, {kWidth, kHeight});
    EXPECT_TRUE(unknown->getBanners().empty());
    // No record: no picture, no text, still a section.
    CodexMenuArticleCharacter* nobody = CodexMenuArticleCharacter::create(9, {kWidth, kHeight});
    EXPECT_EQ(nobody->getImageArray()->count(), 0u);
    CodexMenuArticleCharacter* bearer = CodexMenuArticleCharacter::create(1, {kWidth, kHeight});
    EXPECT_EQ(bearer->getImageArray()->count(), 1u);
}

TEST_F(CodexArticleTest, FullSizeViewPinchesPansAndCloses) {
    engine::Array* entries = engine::Array::create();
    entries->addObject(entry({{"Type", "Image"}, {"Image", "codex_sample_map.png"}, {"ImageAlign", "Center"}}));
    CodexMenuArticleLayer* a = article(entries);
    harness_.tap(centre(a->getPictures()[0]));
    harness_.step();
    CodexMenuArticleExpanded* view = expanded();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getCategory(), 3);
    // Taken before any gesture, as the lower limit of the zoom and the base of the upper one.
    const float fit = view->getFitScale();
    engine::Sprite* picture = view->getPicture();
    EXPECT_FLOAT_EQ(picture->getScale(), fit);
    const engine::Size frame = view->getFrame()->getContentSize();
    EXPECT_FLOAT_EQ(picture->getPositionX(), frame.width / 2);
    // While it is open the article neither scrolls nor takes taps.
    EXPECT_FALSE(a->isTouchEnabled());
    // Spread two fingers far apart: three times the fit and no further.
    const int f1 = harness_.touchDown({380, 200});
    const int f2 = harness_.touchDown({420, 200});
    // The fingers go from 40 apart to 640 apart, a ratio of 16, so the limit of three is certainly
    // reached. Moving in ten steps sends the view a run of small changes, as real fingers would.
    for (int i = 1; i <= 10; ++i) {
        harness_.touchMove(f1, {380.0f - 30 * i, 200});
        harness_.touchMove(f2, {420.0f + 30 * i, 200});
        harness_.step();
    }
    EXPECT_FLOAT_EQ(picture->getScale(), 3 * fit);
    // It leaves no gap at either side.
    const float w = picture->getContentSize().width * picture->getScale();
    // The left edge must be at or left of 0 and the right edge at or past the frame's width. The
    // 0.01 allows for float rounding.
    EXPECT_LE(picture->getPositionX() - w / 2, 0.01f);
    EXPECT_GE(picture->getPositionX() + w / 2, frame.width - 0.01f);
    harness_.touchUp(f1, {80, 200});
    harness_.touchUp(f2, {720, 200});
    // Pinched back in: never below the fit, centred again.
    const int g1 = harness_.touchDown({100, 200});
    const int g2 = harness_.touchDown({700, 200});
    // From 600 apart to 20 apart is a thirtieth, which applied to three times the fit would give a
    // tenth of it. The view must stop at the fit instead.
    for (int i = 1; i <= 10; ++i) {
        harness_.touchMove(g1, {100.0f + 29 * i, 200});
        harness_.touchMove(g2, {700.0f - 29 * i, 200});
        harness_.step();
    }
    harness_.touchUp(g1, {390, 200});
    harness_.touchUp(g2, {410, 200});
    EXPECT_FLOAT_EQ(picture->getScale(), fit);
    EXPECT_FLOAT_EQ(picture->getPositionX(), frame.width / 2);
    // A drag that ends on the close mark does not close; a tap does.
    const engine::Point mark = centre(view->getCloseMark());
    // The touch starts on the picture, so the mark must not take its end as a tap, even though the
    // finger lifts right on it.
    harness_.drag({400, 200}, mark, 4, 1);
    ASSERT_NE(expanded(), nullptr);
    harness_.tap(mark);
    harness_.step();
    EXPECT_EQ(expanded(), nullptr);
    EXPECT_TRUE(a->isTouchEnabled());
    // The back key always closes it.
    harness_.tap(centre(a->getPictures()[0]));
    harness_.step();
    ASSERT_NE(expanded(), nullptr);
    // True means the view consumed the key, so it goes no further.
    EXPECT_TRUE(harness_.backKey());
    harness_.step();
    EXPECT_EQ(expanded(), nullptr);
}

TEST_F(CodexArticleTest, SampleArticleSnapshots) {
    CodexMenuArticleLayer* a = CodexMenuArticleLayer::createSample({kWidth, kHeight - 60});
    ASSERT_NE(a, nullptr);
    a->placeInCodex(codex_);
    harness_.step();
    // Checked before the pictures, so that a missing item shows up as a count and not just as a
    // differing image.
    EXPECT_EQ(a->getItems().size(), 8u);
    const testsupport::GoldenPicture pictures(CAMPAIGN_GOLDEN_DIR, CAMPAIGN_SNAPSHOT_DIR);
    EXPECT_TRUE(pictures.check(harness_, "codex_sample_article"));
    // The article's picture is compared before this tap, since the full-size view would cover it.
    harness_.tap(centre(a->getPictures()[0]));
    harness_.step();
    ASSERT_NE(expanded(), nullptr);
    EXPECT_TRUE(pictures.check(harness_, "codex_article_full_size"));
}

}  // namespace
