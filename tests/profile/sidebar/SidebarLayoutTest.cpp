// The sidebar's layout: the banner, the name and the two columns, where the
// list comes to rest, the outline of the current screen and the snapshot.
#include <gtest/gtest.h>

#include <algorithm>

#include "AssetsWithout.h"
#include "SidebarTestSupport.h"
#include "engine/LabelTTF.h"
#include "engine/TouchDispatcher.h"

namespace {

using sidebartest::FakeMainMenu;
using Ids = PlayerStatLayer::PSLButtonIDs;

class SidebarLayout : public sidebartest::SidebarTest {};

TEST_F(SidebarLayout, BannerNameAndTwoColumnsThatMeetInTheMiddle) {
    FakeMainMenu* scene = showMainMenu();
    PlayerStatLayer* sidebar = sidebarLayer();
    ASSERT_EQ(sidebar->getParent(), scene);
    // Sized by its background, which spans the window's height.
    EXPECT_EQ(sidebar->getContentSize().width, 200);
    EXPECT_EQ(harness().director().getTouchDispatcher()->priorityOf(sidebar, 0), PlayerStatLayer::kTouchPriority);

    // Buttons in layout order, top to bottom, the rows' two buttons level.
    const std::vector<std::pair<int, int>> rows = {
        {Ids::PSLButtonCampaign, Ids::PSLButtonMultiplayer}, {Ids::PSLButtonStore, Ids::PSLButtonCodex},
        {Ids::PSLButtonOptions, Ids::PSLButtonLogOut},       {Ids::PSLButtonFacebook, Ids::PSLButtonTwitter},
        {Ids::PSLButtonForum, Ids::PSLButtonFeedback},       {Ids::PSLButtonQXA, Ids::PSLButtonVorks}};
    float above = topOf(button(Ids::PSLButtonCompanyBanner));
    for (const auto& [left, right] : rows) {
        ASSERT_NE(button(left), nullptr) << left;
        ASSERT_NE(button(right), nullptr) << right;
        EXPECT_LT(topOf(button(left)), above) << left;
        EXPECT_EQ(topOf(button(left)), topOf(button(right))) << left;
        EXPECT_FLOAT_EQ(button(left)->boundingBox().maxX(), 100) << left;
        EXPECT_FLOAT_EQ(button(right)->boundingBox().minX(), 100) << right;
        above = topOf(button(left));
    }
    EXPECT_EQ(button(Ids::PSLButtonCampaign)->getImageName(), "Sidebar-Campaign-Unselected.png");
    EXPECT_EQ(button(Ids::PSLButtonVorks)->getImageName(), "Sidebar-Vorks-Unselected.png");
    engine::Sprite* achievements = button(Ids::PSLButtonGooglePlay);
    ASSERT_NE(achievements, nullptr);
    EXPECT_LT(topOf(achievements), above);
    EXPECT_FLOAT_EQ(achievements->boundingBox().midX(), 100);

    // The commander's name, with its outline behind it, under the banner.
    engine::LabelTTF* name = nullptr;
    for (engine::Node* child : sidebar->getChildren())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(child)) name = label;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Captain Ostrel");
    EXPECT_EQ(name->getChildren().size(), 1u);
    EXPECT_LT(topOf(name), topOf(button(Ids::PSLButtonCompanyBanner)));
    EXPECT_GT(topOf(name), topOf(button(Ids::PSLButtonCampaign)));

    // The banner button holds the banner picture and its caption.
    EXPECT_EQ(button(Ids::PSLButtonCompanyBanner)->getChildren().size(), 2u);
}

TEST_F(SidebarLayout, TheListStartsAtTheTopAndAShortOneGlidesToItsHomeLine) {
    // In a phone window the list is taller than the window: it rests where
    // the layout put it, its top 5 points below the window's.
    showMainMenu();
    EXPECT_FLOAT_EQ(topOf(button(Ids::PSLButtonCompanyBanner)), kHeight - 5);
    EXPECT_FALSE(sidebarLayer()->isScrolling());
}

TEST(SidebarLayoutTall, AShortListGlidesDownToTheHomeLine) {
    engine::testing::HarnessOptions o;
    o.frameSize = o.designSize = {1024, 1000};
    o.assetRoots = {PROFILE_ASSETS_DIR};
    engine::testing::Harness harness(o);
    struct Reset {
        ~Reset() { resetProcessStateForTests(); }
    } reset;
    FakeMainMenu* scene = FakeMainMenu::create();
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    scene->addChild(sidebar, 1);
    harness.runScene(scene);
    engine::Node* banner = sidebar->getChildByTag(PlayerStatLayer::PSLButtonCompanyBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_FLOAT_EQ(banner->getPositionY(), 1000 - 5);  // anchored at its top
    EXPECT_TRUE(sidebar->isScrolling());
    for (int i = 0; i < 600 && sidebar->isScrolling(); ++i) harness.step();
    EXPECT_FALSE(sidebar->isScrolling());
    // No stat request in flight: 20 points below the top.
    EXPECT_NEAR(banner->getPositionY(), 1000 - 20, 0.2);
}

TEST(SidebarMissingPictures, TheSidebarSaysWhatItGoesOnWithout) {
    struct Case {
        const char* missing;
        float width;  // the sidebar's
    };
    // Without its background the sidebar has no size (and takes no touches).
    for (const Case& c : {Case{"SidebarBG.png", 0}, Case{"Sidebar-Multiplayer-Unselected.png", 200}}) {
        SCOPED_TRACE(c.missing);
        engine::testing::HarnessOptions o;
        o.frameSize = o.designSize = {800, 480};
        o.assetRoots = {testsupport::assetsWithout(PROFILE_ASSETS_DIR, {c.missing}, "sidebar-missing")};
        engine::testing::Harness harness(o);
        struct Reset {
            ~Reset() { resetProcessStateForTests(); }
        } reset;
        FakeMainMenu* scene = FakeMainMenu::create();
        PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
        scene->addChild(sidebar, 1);
        harness.runScene(scene);
        harness.step(5);
        EXPECT_TRUE(harness.logContains(std::string("PlayerStatLayer: no \"") + c.missing + "\""));
        EXPECT_EQ(sidebar->getContentSize().width, c.width);
        for (int id : {Ids::PSLButtonCampaign, Ids::PSLButtonMultiplayer, Ids::PSLButtonGooglePlay})
            EXPECT_NE(sidebar->getChildByTag(id), nullptr) << id;
    }
}

TEST_F(SidebarLayout, TheOutlineOfTheCurrentScreenComesBackInTheNextScene) {
    showMainMenu();
    PlayerStatLayer* sidebar = sidebarLayer();
    sidebar->setSelectedButton(Ids::PSLButtonStore);
    EXPECT_NE(button(Ids::PSLButtonStore)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);
    sidebar->setSelectedButton(Ids::PSLButtonCompanyBanner);
    EXPECT_EQ(button(Ids::PSLButtonStore)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);
    engine::Node* outline = button(Ids::PSLButtonCompanyBanner)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag);
    ASSERT_NE(outline, nullptr);
    EXPECT_FLOAT_EQ(outline->getAnchorPoint().y, 0.505f);

    // An id the sidebar has no button for changes nothing.
    sidebar->setSelectedButton(999);
    EXPECT_EQ(sidebar->getSelectedButton(), Ids::PSLButtonCompanyBanner);

    // A banner change redraws the picture and keeps the outline.
    sidebar->profile().companyBanner.values = {2, 1, 3, 1, 1, 1, 1, 1};
    sidebar->refreshBanner();
    EXPECT_NE(button(Ids::PSLButtonCompanyBanner)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);

    // The next main-menu scene gets new buttons, the outline on the same one.
    engine::Node* oldBanner = button(Ids::PSLButtonCompanyBanner);
    showMainMenu();
    EXPECT_NE(button(Ids::PSLButtonCompanyBanner), oldBanner);
    EXPECT_NE(button(Ids::PSLButtonCompanyBanner)->getChildByTag(PlayerStatLayer::kSelectedOutlineTag), nullptr);
    EXPECT_EQ(std::count_if(sidebar->getChildren().begin(), sidebar->getChildren().end(),
                            [](engine::Node* n) { return n->getTag() == Ids::PSLButtonStore; }),
              1);
}

TEST_F(SidebarLayout, ResetScrollOffsetsMovesTheListUpByItsTop) {
    showMainMenu();
    engine::Sprite* banner = button(Ids::PSLButtonCompanyBanner);
    const float before = banner->getPositionY();
    sidebarLayer()->resetScrollOffsets();
    EXPECT_FLOAT_EQ(banner->getPositionY(), before + (kHeight - 5));
}

TEST_F(SidebarLayout, Snapshot) {
    showMainMenu();
    sidebarLayer()->setSelectedButton(Ids::PSLButtonMultiplayer);
    snapshot("sidebar");
}

}  // namespace
