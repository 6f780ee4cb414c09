// The company-standard editor: the offered sigils, the sliding grids, the
// choice by tap, the scroll's trailing edge and the banner update.
#include <cstdio>

#include "StoreTestSupport.h"
#include "engine/Sprite.h"
#include "frontend/CompanyStandardLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/ScreenFactory.h"

namespace storetest {
namespace {

using CS = CompanyStandardLayer;

// Each test starts from the sidebar state set in the constructor, opens an editor over the main
// menu and drives it by taps, running frames by hand so that slides end at a known moment.
class CompanyStandardLayerTest : public StoreTest {
protected:
    CompanyStandardLayerTest() {
        PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
        // The world's sigils: 2 and 5, not 1, 3 or 4.
        sidebar->addBannerItemUnlock(3, 2);
        sidebar->addBannerItemUnlock(3, 5);
        // The tests below show three of the slots: the first is the backing colour (2), the third
        // the sigil type (2) and the fifth the sigil colour (4).
        sidebar->companyBanner.values = {2, 1, 2, 1, 4, 1, 1, 0};
    }
    CS* openEditor() {
        CS* editor = CS::create();
        showInMainMenu(editor);
        frames(2);
        return editor;
    }
    // Taps a category button and lets its slide end.
    void toggle(CS* editor, int tag) {
        harness_.tap(centre(editor->getCategoryButton(tag)));
        // A category button ignores taps while a grid slides, so a shorter wait could make the
        // next tap do nothing.
        frames(30);
    }
};

TEST_F(CompanyStandardLayerTest, OnlyUnlockedSigilsAreOfferedAndKeepTheirPlistPositions) {
    CS* editor = openEditor();
    // These numbers count from zero while unlocks count from one: sigils 2 and 5 sit at positions
    // 1 and 4. The locked ones leave gaps instead of shifting the rest.
    EXPECT_EQ(editor->getSigilNumbers(), (std::vector<int>{1, 4}));
    ASSERT_EQ(editor->getTiles(CS::SigilTypes).size(), 2u);
    EXPECT_EQ(editor->getTiles(CS::SigilTypes)[1]->getTag(), 4);
    EXPECT_EQ(editor->getColours().size(), 6u);
    EXPECT_EQ(editor->getBackingColour(), 2);
    EXPECT_EQ(editor->getSigilType(), 2);
    EXPECT_EQ(editor->getSigilColour(), 4);

    toggle(editor, CS::SigilTypes);
    ASSERT_TRUE(editor->isShown(CS::SigilTypes));
    harness_.tap(centre(editor->getTiles(CS::SigilTypes)[1]));
    // The tapped tile carries tag 4, and the chosen type is one more, back in the numbering of the
    // unlocks.
    EXPECT_EQ(editor->getSigilType(), 5);
}

TEST_F(CompanyStandardLayerTest, OpeningTheColourGridPushesTheButtonsBelowDownAndClosingPullsThemBack) {
    CS* editor = openEditor();
    const float types = editor->getCategoryButton(CS::SigilTypes)->getPositionY();
    const float colours = editor->getCategoryButton(CS::SigilColours)->getPositionY();
    const float hc = editor->getListHeight(CS::BannerColours);
    toggle(editor, CS::BannerColours);
    EXPECT_TRUE(editor->isShown(CS::BannerColours));
    // The y axis grows upward, so a button pushed down by the height of the opened grid has that
    // height subtracted.
    EXPECT_NEAR(editor->getCategoryButton(CS::SigilTypes)->getPositionY(), types - hc, 0.5f);
    EXPECT_NEAR(editor->getCategoryButton(CS::SigilColours)->getPositionY(), colours - hc, 0.5f);
    toggle(editor, CS::BannerColours);
    EXPECT_FALSE(editor->isShown(CS::BannerColours));
    EXPECT_NEAR(editor->getCategoryButton(CS::SigilTypes)->getPositionY(), types, 0.5f);
}

TEST_F(CompanyStandardLayerTest, ATapWhileAGridSlidesDoesNothing) {
    CS* editor = openEditor();
    // The button is tapped directly, not through toggle(), whose 30 frames would let the slide end
    // before the second tap.
    harness_.tap(centre(editor->getCategoryButton(CS::BannerColours)));
    ASSERT_TRUE(editor->isSliding());
    harness_.tap(centre(editor->getCategoryButton(CS::SigilColours)));
    frames(30);
    EXPECT_TRUE(editor->isShown(CS::BannerColours));
    EXPECT_FALSE(editor->isShown(CS::SigilColours));
}

TEST_F(CompanyStandardLayerTest, TheTapThatOpensAGridChoosesNoneOfItsTiles) {
    CS* editor = openEditor();
    // The last row of the closed sigil-colour grid waits above its place,
    // over the top of its own button: a tap there opens the grid only.
    engine::Sprite* button = editor->getCategoryButton(CS::SigilColours);
    engine::Sprite* hidden = editor->getTiles(CS::SigilColours).back();
    const engine::Point top =
        button->convertToWorldSpace({button->getContentSize().width / 2, button->getContentSize().height - 2});
    // The point takes its x from the hidden tile and its y from just under the button's upper
    // edge, where the two overlap.
    const engine::Point tapAt{centre(hidden).x, top.y};
    // A bounding box is in the parent's coordinates, hence the conversion. Without this check the
    // test could pass merely because the tap missed the tile.
    ASSERT_TRUE(hidden->boundingBox().containsPoint(hidden->getParent()->convertToNodeSpace(tapAt)));
    harness_.tap(tapAt);
    frames(30);
    EXPECT_TRUE(editor->isShown(CS::SigilColours));
    // Still the fixture's colour: the tap reached the button and not the tile under the same
    // point.
    EXPECT_EQ(editor->getSigilColour(), 4);
    // Once open, its tiles choose.
    harness_.tap(centre(editor->getTiles(CS::SigilColours)[2]));
    // Tiles count from zero and colours from one, so tile 2 gives colour 3.
    EXPECT_EQ(editor->getSigilColour(), 3);
}

TEST_F(CompanyStandardLayerTest, AcceptingSendsTheBannerAndStoresItOnlyOnSuccess) {
    struct Case {
        short code;
        bool stored;
        bool box;
    };
    for (const Case c : {Case{1, true, false}, Case{-3, false, true}, Case{-100, false, true}}) {
        // The case with code 1 stores a new backing colour, so the banner is put back before the
        // next editor reads it.
        PlayerStatLayer::sharedLayer()->companyBanner.values = {2, 1, 2, 1, 4, 1, 1, 0};
        CS* editor = openEditor();
        toggle(editor, CS::BannerColours);
        harness_.tap(centre(editor->getTiles(CS::BannerColours)[2]));
        ASSERT_EQ(editor->getBackingColour(), 3);
        server_->answer(OpCode::BannerUpdate, c.code);
        // Requests are counted from here, so that exactly one more must go out once the box is
        // answered.
        const std::size_t before = server_->sent().size();
        editor->updateTapped(nullptr);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxText(boxes()[0]), CS::kConfirmText);
        tapButton(boxes()[0], 2);
        frames(3);
        ASSERT_EQ(server_->sent().size(), before + 1);
        const RT::OperationRequest& sent = server_->sent().back();
        // The eight values travel under keys 102 to 109. Two differ from the stored banner: the
        // first is the newly chosen colour 3, and the last goes out as 1 though 0 was stored.
        const int expected[8] = {3, 1, 2, 1, 4, 1, 1, 1};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(
                RT::readValue<int>(sent.getParameters(), RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(102 + i)), 0),
                expected[i])
                << i;
        const BannerData& banner = PlayerStatLayer::sharedLayer()->companyBanner;
        // After a refusal the sidebar keeps colour 2, even though the editor already shows 3.
        EXPECT_EQ(banner.values[0], c.stored ? 3 : 2) << c.code;
        EXPECT_EQ(banner.values[1], 1);
        EXPECT_EQ(boxes().size(), c.box ? 1u : 0u) << c.code;
        EXPECT_EQ(javaCalls("reportGooglePlayAchievement"), c.stored ? 1 : 0);
        // The achievement count is compared per case, so a call left from the accepted one would
        // fail the refusals after it.
        java_.clearCalls();
    }
}

TEST_F(CompanyStandardLayerTest, WithoutColoursTheListEndsAtTheSigilColourButton) {
    CS* editor = openEditor();
    engine::Sprite* button = editor->getCategoryButton(CS::SigilColours);
    // The position marks the button's top edge, so its bottom lies one full height lower.
    const float buttonBottom = button->getPositionY() - button->getContentSize().height;
    // With colours the last tile, waiting above, sets the edge.
    EXPECT_GT(editor->scroller().trailingEdge(), buttonBottom + 1);

    const std::string file = ::testing::TempDir() + "NoColours.plist";
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>SigilTypes</key><array><string>CompanyBanner-Sigil2.png</string></array>"
               "<key>BannerColours</key><array/></dict></plist>\n",
               out);
    // Closing flushes the buffered text, which must be on disk before the editor loads the file.
    std::fclose(out);
    CS* bare = CS::createWithFile(file);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->getTiles(CS::SigilColours).empty());
    engine::Sprite* bareButton = bare->getCategoryButton(CS::SigilColours);
    EXPECT_FLOAT_EQ(bare->scroller().trailingEdge(), bareButton->getPositionY() - bareButton->getContentSize().height);
    std::remove(file.c_str());
}

TEST_F(CompanyStandardLayerTest, SidebarButton102OpensTheEditor) {
    ScreenFactory* screens = ScreenFactory::current();
    ASSERT_NE(screens, nullptr);
    const auto banner = ScreenFactory::SidebarScreen::CompanyStandard;
    engine::Node* layer = screens->sidebarScreen(banner, {600, 480}, {800, 480});
    // The factory must also recognise the layer it has just made as the screen of that same entry.
    EXPECT_TRUE(screens->isSidebarScreen(banner, layer));
}

}  // namespace
}  // namespace storetest
