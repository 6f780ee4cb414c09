// The store screens as a player uses them: logged in against the development
// server on loopback, the sidebar's buttons tapped, the billing stand-in
// paying and reporting, on the harness's manual clock. Snapshots of each
// screen go to the build tree. Every wait is bounded in frames.

#include <chrono>
#include <memory>

#include "StoreTestSupport.h"
#include "app/SettingsManager.h"
#include "campaign/ContractsLayer.h"
#include "engine/Sprite.h"
#include "frontend/CompanyStandardLayer.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/PopupStoreLayer.h"
#include "frontend/PreviewInnerLayer.h"
#include "frontend/PreviewLayer.h"
#include "frontend/StoreLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/ExtendedEditBox.h"

namespace storetest {
namespace {

constexpr const char* kEmail = "quartermaster@example.com";
constexpr const char* kPassword = "coin-and-colours";

class StoreEndToEndTest : public StoreServerTest {
protected:
    StoreEndToEndTest() : StoreServerTest("vosk-store", kEmail, kPassword, "Quartermaster") {}

    // Gives null both when the sidebar has no such button and when the wait runs out: the cast is
    // assigned inside the condition, so after a failed wait it holds the last unsuccessful cast.
    // Callers have to assert the result before using it.
    template <class Screen>
    Screen* openFromSidebar(MainMenuScene* scene, int button) {
        engine::Node* sprite = engine::testing::Harness::findByTag(PlayerStatLayer::sharedLayer(), button);
        if (!sprite) return nullptr;
        tap(sprite);
        Screen* screen = nullptr;
        until([&] { return (screen = dynamic_cast<Screen*>(scene->getMainLayer())) != nullptr; });
        return screen;
    }
    // Read afresh at each call because the id comes from the settings, and the server's purchase
    // list is looked up under it.
    std::string userId() const { return SettingsManager::sharedInstance()->ZKNUserId(); }
};

TEST_F(StoreEndToEndTest, BuyPreviewVerifyOnceAndSaveABanner) {
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr) << harness_.dump();

    auto* store = openFromSidebar<StoreLayer>(scene, PlayerStatLayer::PSLButtonStore);
    ASSERT_NE(store, nullptr) << harness_.dump();
    // Both conditions are needed: rows alone don't show that the store has finished its opening
    // check, and a busy layer still up would hold the taps that follow.
    ASSERT_TRUE(until([&] { return !store->getRows().empty() && busyLayer() == nullptr; })) << busyText();
    settle();
    EXPECT_EQ(store->getRows().size(), 5u);
    snapshot("store-rows");

    // The magnifier of bannerpack2: banners 23 to 42; a tap closes it.
    int packRow = -1;
    // The row is found by product id, not by position, and -1 stays in place when the pack isn't
    // listed, which the assertion below catches.
    for (engine::Node* row : store->getRows())
        if (store->productForRow(row->getTag()) == kPack2) packRow = row->getTag();
    ASSERT_GE(packRow, 0);
    engine::Node* row = store->getViewport()->getChildByTag(packRow);
    engine::Sprite* magnifier = nullptr;
    // A magnifier is a child of its row, so the parent's tag tells which product it belongs to.
    for (engine::Sprite* m : store->getMagnifiers())
        if (m->getParent()->getTag() == packRow) magnifier = m;
    ASSERT_NE(magnifier, nullptr);
    harness_.tap(centre(magnifier));
    PreviewLayer* preview = nullptr;
    // The preview is added as a direct child of the store, so a cast over the children finds it
    // without a tag.
    for (engine::Node* child : store->getChildren())
        if (auto* p = dynamic_cast<PreviewLayer*>(child)) preview = p;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getInner()->getFirstBanner(), 23);
    snapshot("preview");
    harness_.tap({10, 10});
    settle(3);
    for (engine::Node* child : store->getChildren()) EXPECT_EQ(dynamic_cast<PreviewLayer*>(child), nullptr);

    // Buy it: the stand-in gets the full id, one verification, the refresh.
    settle(3);
    // The row pointer from before the preview is still good here, as opening and closing a preview
    // rebuilds nothing. After the purchase it must not be used again.
    harness_.tap(centre(row->getChildByTag(StoreLayer::kBuyButtonTag)));
    ASSERT_EQ(boxes().size(), 1u);
    snapshot("buy-prompt");
    tapButton(boxes()[0], 2);
    // Read straight after the tap, before another frame runs, so the last recorded Java call is
    // the purchase itself and its first argument is the product id.
    EXPECT_EQ(std::get<std::string>(java_.calls().back().args[0]), kPack2);
    // Consumption comes before the account refresh ends, so waiting for it alone would read the
    // sidebar too early. The pending replies must be back at zero and the busy layer gone as well.
    ASSERT_TRUE(until([&] { return !consumed.empty() && store->getPendingReplies() == 0 && busyLayer() == nullptr; }));
    settle();
    EXPECT_EQ(consumed, std::vector<std::string>{kPack2});
    EXPECT_EQ(local_.service().store()->purchases(userId()), std::vector<std::string>{kPack2});
    EXPECT_TRUE(alerts.empty());
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    EXPECT_TRUE(sidebar->getProductPurchased(kPack2));
    EXPECT_TRUE(sidebar->getBannerItemUnlock(3, 3));
    EXPECT_TRUE(sidebar->getBannerItemUnlock(3, 4));

    // A late platform report while the preview is open: verified once. The
    // rows are new since the refresh.
    harness_.tap(centre(store->getMagnifiers()[2]));
    ASSERT_NE(store->getChildren().back(), nullptr);
    reportPurchase(kSilverSmall);
    // The count goes from one to two. A second verification by the open preview would show up as
    // an extra entry or as an alert below.
    ASSERT_TRUE(until([&] { return consumed.size() == 2 && busyLayer() == nullptr; }));
    settle();
    EXPECT_EQ(local_.service().store()->purchases(userId()), (std::vector<std::string>{kPack2, kSilverSmall}));
    EXPECT_TRUE(alerts.empty());
    harness_.tap({10, 10});
    settle(3);

    // The editor offers the world's sigils 2 and 5 and the pack's 3 and 4.
    auto* editor = openFromSidebar<CompanyStandardLayer>(scene, PlayerStatLayer::PSLButtonCompanyBanner);
    ASSERT_NE(editor, nullptr);
    settle();
    EXPECT_EQ(editor->getSigilNumbers(), (std::vector<int>{1, 2, 3, 4}));
    harness_.tap(centre(editor->getCategoryButton(CompanyStandardLayer::BannerColours)));
    settle();
    harness_.tap(centre(editor->getTiles(CompanyStandardLayer::BannerColours)[2]));
    settle(3);
    snapshot("editor-grids");
    // Closed again, so the sigils open within the window.
    harness_.tap(centre(editor->getCategoryButton(CompanyStandardLayer::BannerColours)));
    settle();
    harness_.tap(centre(editor->getCategoryButton(CompanyStandardLayer::SigilTypes)));
    settle();
    harness_.tap(centre(editor->getTiles(CompanyStandardLayer::SigilTypes)[2]));
    EXPECT_EQ(editor->getBackingColour(), 3);
    EXPECT_EQ(editor->getSigilType(), 4);
    // The handler is called directly with no sender instead of through a tap; the prompt it raises
    // is then confirmed with button 2.
    editor->updateTapped(nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    tapButton(boxes()[0], 2);
    ASSERT_TRUE(until([&] { return busyLayer() == nullptr; }));
    // The saved banner is read back from the sidebar: slot 0 holds the backing colour, 3 for the
    // third tile at index 2, and slot 2 holds the sigil type.
    EXPECT_EQ(sidebar->companyBanner.values[0], 3);
    EXPECT_EQ(sidebar->companyBanner.values[2], 4);

    // The popup on a test parent: a silver pack, closed after the stats.
    engine::Layer* parent = engine::Layer::create();
    scene->transitionToMainLayer(parent);
    settle();
    const int silverBefore = sidebar->getSilver();
    PopupStoreLayer* popup = PopupStoreLayer::create(false, 2, true);
    ASSERT_NE(popup, nullptr);
    parent->addChild(popup, PopupStoreLayer::kFrameZOrder);
    // The popup takes itself off its parent once the statistics are in. Without this extra
    // reference it could be destroyed at that moment, and the wait below would call getParent() on
    // a dead object. The release() after the wait balances it.
    popup->retain();
    settle(3);
    snapshot("popup-silver");
    harness_.tap(centre(popup->getBuyButtons()[0]));
    ASSERT_TRUE(until([&] { return popup->getParent() == nullptr; }));
    popup->release();
    // Compared as a difference, because the account's starting silver belongs to the sample world
    // and isn't fixed here.
    EXPECT_EQ(sidebar->getSilver(), silverBefore + 1000);
    EXPECT_EQ(consumed.size(), 3u);
}

TEST_F(StoreEndToEndTest, WithheldPricesGiveUpForTheCampaignMap) {
    withholdPrices = true;
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr);
    auto* store = openFromSidebar<StoreLayer>(scene, PlayerStatLayer::PSLButtonStore);
    ASSERT_NE(store, nullptr);
    settle();
    EXPECT_TRUE(store->getRows().empty());
    // Just over the 25 seconds after which the store checks whether prices have come; the frame
    // after it lets the box appear.
    harness_.advance(25.5);
    frame();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), StoreLayer::kUnableToConnect);
    tapButton(boxes()[0], 1);
    ASSERT_TRUE(until([&] { return dynamic_cast<ContractsLayer*>(scene->getMainLayer()) != nullptr; }));
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonCampaign);
}

}  // namespace
}  // namespace storetest
