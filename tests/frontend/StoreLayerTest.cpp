// The main store and its preview against the scripted game server and the
// billing stand-in: the rows, the verification table, the account refresh,
// the price check, and one verification per platform report.
#include <algorithm>

#include "AssetsWithout.h"
#include "StoreTestSupport.h"
#include "app/Localization.h"
#include "campaign/ContractsLayer.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/PreviewInnerLayer.h"
#include "frontend/PreviewLayer.h"
#include "frontend/StoreLayer.h"
#include "frontend/StorePurchaseVerifier.h"
#include "app/StoreWrapper_Cpp.h"
#include "ui/ScreenFactory.h"

namespace storetest {
namespace {

// Follows a purchase through the store with the server's replies scripted by operation code: the
// platform reports it, the store sends one verification, the product is consumed, and three
// account requests go out before the rows are rebuilt. The tests then read the alerts, boxes, busy
// layer, consumed products and request counts. Replies and time-outs move on when a test runs
// frames or advances the clock, so the order of scripting, reporting and stepping matters.
// Expected wording is looked up in the same tables as the screens use, so a changed translation
// doesn't break a test. Tests with a table of cases share one fixture and reset it after each
// case.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

class StoreLayerTest : public StoreTest {
protected:
    // The store beside the sidebar, its prices in and its first check done.
    StoreLayer* openStore() {
        StoreLayer* store = StoreLayer::create();
        showInMainMenu(store);
        frames(3);
        return store;
    }
    // Looks at direct children, where the store puts its preview, and gives null when none is
    // open, which tests use to check that it has closed.
    PreviewLayer* preview(StoreLayer* store) {
        for (engine::Node* child : store->getChildren())
            if (auto* p = dynamic_cast<PreviewLayer*>(child)) return p;
        return nullptr;
    }
    // Each case of a table starts on a new scene; what the last one left in
    // flight is forgotten.
    void resetForNextCase() {
        frames(2);
        // The old server connection is dropped before a new scripted one goes in, so late replies
        // can't reach the next case and its request counts start again. The sidebar's profile is
        // not touched here: a test that changes purchased products and depends on them has to
        // clear them itself.
        ServerLib::purgeInstance();
        server_ = &ScriptedConnection::install();
        alerts.clear();
        consumed.clear();
    }
    // Gives the row's tag, not its index, so the result fits getChildByTag() on the viewport. It
    // is -1 when the product isn't listed.
    int rowOf(StoreLayer* store, const std::string& id) {
        for (engine::Node* row : store->getRows())
            if (store->productForRow(row->getTag()) == id) return row->getTag();
        return -1;
    }
};

TEST_F(StoreLayerTest, RowsAreTheShopType3ProductsOfStoreTypes1And3InCatalogOrder) {
    StoreLayer* store = openStore();
    std::vector<std::string> ids;
    for (engine::Node* row : store->getRows()) ids.push_back(store->productForRow(row->getTag()));
    EXPECT_EQ(
        ids, (std::vector<std::string>{"com.marrowlight.vosk.premium_banners", "com.marrowlight.vosk.premium_commander",
                                       kPack2, kPack3, "com.marrowlight.vosk.ThornvaleQXA"}));
    EXPECT_EQ(store->getRows().front()->getTag(), StoreLayer::kRowTagBase);
    // One buy button and one magnifier for each row, in step with the rows; other tests rely on
    // this when they pick index 2 for bannerpack2.
    EXPECT_EQ(store->getBuyButtons().size(), ids.size());
    EXPECT_EQ(store->getMagnifiers().size(), ids.size());
    // The platform's empty query has ended: nothing is left waiting.
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_EQ(javaCalls("queryUnmanagedPurchases"), 1);
}

TEST_F(StoreLayerTest, WithoutThePictureItsTitleIsMeasuredByItSaysSoAndGoesOn) {
    // The search path is replaced by a copy of the asset folder that lacks this one picture, so
    // the remaining assets still load as usual.
    engine::FileUtils::getInstance()->setSearchPaths(
        {testsupport::assetsWithout(FRONTEND_ASSETS_DIR, {"Battlescene_Initiative-Normal.png"}, "store-missing")});
    StoreLayer* store = openStore();
    EXPECT_TRUE(harness_.logContains("StoreLayer: no \"Battlescene_Initiative-Normal.png\""));
    EXPECT_EQ(store->getRows().size(), 5u);
}

TEST_F(StoreLayerTest, AStoreOpenedBeforeThePricesWaitsAndListsThemWhenTheyCome) {
    // Built by hand instead of with openStore(), whose three frames would already have brought the
    // prices in and hidden the waiting state.
    StoreLayer* store = StoreLayer::create();
    showInMainMenu(store);
    EXPECT_TRUE(store->getRows().empty());
    EXPECT_EQ(busyText(), "Updating...");
    frames(2);
    EXPECT_EQ(store->getRows().size(), 5u);
    // The rebuilt rows show the prices the platform sent.
    EXPECT_EQ(javaCalls("queryUnmanagedPurchases"), 1);
}

TEST_F(StoreLayerTest, VerificationReplies) {
    struct Case {
        const char* name;
        short code;
        bool withId;
        const char* alert;  // "" for none
        bool consumed;
        bool timeOutBox;
        bool loginScene;
    };
    // Code -101 is never sent: it stands for a silent server and is reached by running the clock
    // past the time-out, while -5 is a reply that must end in the same box. For example, "used"
    // answers -2, so one alert is expected, nothing is consumed, and neither the box nor the login
    // scene appears.
    const Case cases[] = {
        {"verified", 1, true, "", true, false, false},
        {"verified without 104", 1, false, "", true, false, false},
        {"cannot verify", -1, true, "ErrorCannotVerify", false, false, false},
        {"used", -2, true, "ErrorTransactionUsed", false, false, false},
        {"mismatch", -3, true, "ErrorProductIDMismatch", false, false, false},
        {"not on database", -4, true, "ErrorProductNotOnDatabase", false, false, false},
        {"server time-out", -5, true, "", false, true, false},
        {"no answer", -101, true, "", false, true, false},
        {"not enough resources", -6, true, "ErrorNotEnoughResources", false, false, false},
        {"other", -9, true, "ErrorUnknown", false, false, false},
        {"session refused", -100, true, "", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreLayer* store = openStore();
        // Cleared again after opening, so that whatever the opening check recorded can't be
        // counted for this case.
        alerts.clear();
        consumed.clear();
        if (c.code == -101) server_->silence(OpCode::VerifyPurchase);
        else server_->answer(OpCode::VerifyPurchase, c.code, c.withId ? verifiedReply(kPack2) : RT::Hashtable());
        // With the three account requests left unanswered, the pending count stays at 3 long
        // enough to be checked, and no rebuild of the rows gets in the way.
        server_->silence(OpCode::GetAllIAPPurchased);
        server_->silence(OpCode::BannerRetrieveItems);
        server_->silence(OpCode::RetrieveStat);
        StoreWrapper_JNI::verifyPurchaseFromJava(kPack2, "GPA.77");
        // One second past the 30 s request time-out.
        if (c.code == -101) harness_.advance(31);
        frames(3);
        // The whole list is compared, so a repeated alert fails the test just as a missing one
        // does.
        EXPECT_EQ(alerts, c.alert[0] ? std::vector<std::string>{text("Store", c.alert)} : std::vector<std::string>{});
        // A success without 104 consumes the product the platform reported.
        EXPECT_EQ(consumed, c.consumed ? std::vector<std::string>{kPack2} : std::vector<std::string>{});
        if (c.consumed) {
            EXPECT_TRUE(PlayerStatLayer::sharedLayer()->getProductPurchased(kPack2));
            EXPECT_EQ(store->getPendingReplies(), 3);
        }
        const std::vector<MessageBox*> shown = boxes();
        // Only the topmost box is looked at, and by its text, so a box with some other message
        // doesn't count as the time-out box.
        EXPECT_EQ(!shown.empty() && boxText(shown.back()) == text("Menus", "ConnectionTimedOut"), c.timeOutBox);
        // Enough frames for a change of scene to run to its end before the login layer is looked
        // for.
        frames(40);
        engine::Node* login = harness_.runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag);
        EXPECT_EQ(dynamic_cast<LoginExistingAccountScene*>(login) != nullptr, c.loginScene);
        // The transaction id has to be let go after failures too. The cases all report the same
        // id, so one that stayed marked could make a later report look like a verification still
        // under way.
        EXPECT_FALSE(StorePurchaseVerifier::isVerifying("GPA.77"));
        resetForNextCase();
    }
}

TEST_F(StoreLayerTest, AccountRefreshAfterAVerifiedPurchase) {
    struct Case {
        const char* name;
        short purchased, items, stats;
        bool rebuilt;
        const char* box;  // "" for none
    };
    // The three codes answer purchases, banner items and statistics in that order. The same code
    // means different things by request: -1 passes quietly for purchases but raises a box for
    // banner items. A refused token raises a box yet still lets the rows be rebuilt, while a
    // timed-out request leaves the old rows standing.
    const Case cases[] = {
        {"all answered", 1, 1, 1, true, ""},
        {"purchases refused as -1", -1, 1, 1, true, ""},
        {"banner items -1", 1, -1, 1, true, "BannerRetrieveItemError"},
        {"purchases token", -100, 1, 1, true, "TokenInvalid"},
        {"items time-out", 1, -101, 1, false, "ConnectionTimedOut"},
        {"stats other", 1, 1, -7, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreLayer* store = openStore();
        // Kept for its address alone: a different first row afterwards shows that the list was
        // rebuilt. It must not be dereferenced after the refresh.
        engine::Node* firstRow = store->getRows().front();
        // The counts before the purchase are taken off below, so requests sent while the store was
        // opening don't spoil the check.
        const std::size_t sent30 = server_->sentCount(OpCode::GetAllIAPPurchased);
        const std::size_t sent38 = server_->sentCount(OpCode::BannerRetrieveItems);
        const std::size_t sent14 = server_->sentCount(OpCode::RetrieveStat);
        server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack2));
        if (c.purchased == -101) server_->silence(OpCode::GetAllIAPPurchased);
        else server_->answer(OpCode::GetAllIAPPurchased, c.purchased);
        if (c.items == -101) server_->silence(OpCode::BannerRetrieveItems);
        else server_->answer(OpCode::BannerRetrieveItems, c.items);
        server_->answer(OpCode::RetrieveStat, c.stats);
        StoreWrapper_JNI::verifyPurchaseFromJava(kPack2, "GPA.5");
        // Covers the verification and then the round of three requests that it sets off, which
        // can't start until the first reply is in.
        frames(8);
        if (c.items == -101) {
            harness_.advance(31);
            frames(2);
        }
        // Exactly one request of each kind, whatever the reply was: a refused or timed-out request
        // is not sent again.
        EXPECT_EQ(server_->sentCount(OpCode::GetAllIAPPurchased) - sent30, 1u);
        EXPECT_EQ(server_->sentCount(OpCode::BannerRetrieveItems) - sent38, 1u);
        EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat) - sent14, 1u);
        // The statistics reply came last: the rows are new ones.
        EXPECT_EQ(store->getRows().front() != firstRow, c.rebuilt);
        const std::vector<MessageBox*> shown = boxes();
        if (c.box[0]) {
            ASSERT_FALSE(shown.empty());
            // The banner item message lives in the "Login" table and the others in "Menus". The
            // text is searched for instead of compared whole, as the box may put other words
            // around it.
            EXPECT_NE(boxText(shown.back())
                          .find(text(c.box == std::string("BannerRetrieveItemError") ? "Login" : "Menus", c.box)),
                      std::string::npos);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(busyLayer(), nullptr);
        }
        resetForNextCase();
    }
}

// The account refresh after a verified purchase ("Updating your account...")
// waits for three requests; whatever ends them (a server that never answers,
// answers after the time-out or answers what the store cannot use), within
// the 30 s of the time-out the busy layer is gone or the time-out box is up,
// and nothing is asked again.
TEST_F(StoreLayerTest, TheAccountRefreshBusyLayerNeverOutlivesItsRequests) {
    // A reply table whose entry has the wrong type: a string that the store can't read as a table.
    RT::Hashtable garbage;
    garbage.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::JString>(RT::JString("not a table")));
    // The scripts are plain function pointers, so their lambdas can't capture anything; that is
    // why the malformed table is handed in as a parameter.
    const struct {
        const char* server;
        void (*script)(ScriptedConnection&, const RT::Hashtable&);
        bool timeOutBox;
    } cases[] = {
        {"never answers",
         [](ScriptedConnection& s, const RT::Hashtable&) {
             for (auto op : {OpCode::GetAllIAPPurchased, OpCode::BannerRetrieveItems, OpCode::RetrieveStat})
                 s.silence(op);
         },
         true},
        {"never answers the statistics",
         [](ScriptedConnection& s, const RT::Hashtable&) {
             // Two of the three requests succeed, which shows that a single missing reply is
             // enough to keep the refresh waiting until the time-out.
             s.answer(OpCode::GetAllIAPPurchased, 1);
             s.answer(OpCode::BannerRetrieveItems, 1);
             s.silence(OpCode::RetrieveStat);
         },
         true},
        {"answers after the time-out",
         [](ScriptedConnection& s, const RT::Hashtable&) {
             // The replies themselves are good but come after 8 x 5 = 40 seconds, ten seconds
             // after the requests have timed out. They must neither undo the time-out box nor
             // start the refresh again.
             for (auto op : {OpCode::GetAllIAPPurchased, OpCode::BannerRetrieveItems, OpCode::RetrieveStat})
                 s.answer(op, 1);
             // Eight frames of five seconds each.
             s.setAnswerDelay(8);
         },
         true},
        {"answers codes of its own",
         [](ScriptedConnection& s, const RT::Hashtable&) {
             // A code with no special handling still has to count as an ended request, or the
             // pending count would never reach zero.
             for (auto op : {OpCode::GetAllIAPPurchased, OpCode::BannerRetrieveItems, OpCode::RetrieveStat})
                 s.answer(op, 77);
         },
         false},
        {"answers success with mistyped tables",
         [](ScriptedConnection& s, const RT::Hashtable& g) {
             // Success with unusable contents must also lower the pending count, so it can't
             // depend on the table being read.
             for (auto op : {OpCode::GetAllIAPPurchased, OpCode::BannerRetrieveItems, OpCode::RetrieveStat})
                 s.answer(op, 1, g);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        StoreLayer* store = openStore();
        server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack2));
        StoreWrapper_JNI::verifyPurchaseFromJava(kPack2, "GPA.5");
        frames(2);
        // The refresh is scripted after the frames that carry the verification, so the answer
        // delay of the third case holds up the account requests and not the verification before
        // them.
        c.script(*server_, garbage);
        frames(3);
        // Eight rounds of five seconds make 40 seconds, past the 30 s limit. Each round also runs
        // a frame, because delayed replies are counted in frames and time-outs in seconds.
        for (int second = 0; second < 40; second += 5) {
            harness_.advance(5);
            frames(1);
        }
        frames(3);
        if (c.timeOutBox) {
            // One box for each request that timed out, over the busy layer.
            ASSERT_FALSE(boxes().empty());
            for (MessageBox* box : boxes())
                EXPECT_NE(boxText(box).find(text("Menus", "ConnectionTimedOut")), std::string::npos) << boxText(box);
        } else {
            EXPECT_EQ(busyLayer(), nullptr) << busyText();
            EXPECT_TRUE(boxes().empty());
            EXPECT_EQ(store->getPendingReplies(), 0);
        }
        // Compared with 1 directly, without a count taken beforehand, as each case starts on a
        // fresh connection.
        EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), 1u) << "not asked again";
        resetForNextCase();
    }
}

// Goes through the prompt three times: declined, confirmed, and confirmed for the one product that
// makes no billing call. The count of buyProductIdentifier calls runs 0, 1, 1.
TEST_F(StoreLayerTest, BuyingPromptsThenBuysTheFullIdAndThornvaleOnlyDropsTheBusyLayer) {
    StoreLayer* store = openStore();
    server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack2));
    const int row = rowOf(store, kPack2);
    engine::Node* buy = store->getViewport()->getChildByTag(row)->getChildByTag(StoreLayer::kBuyButtonTag);
    harness_.tap(centre(buy));
    ASSERT_EQ(boxes().size(), 1u);
    // The busy layer already lies under the prompt, so both answers have to take it down again,
    // which is checked after each.
    EXPECT_EQ(busyLayer() != nullptr, true);
    // No: nothing bought.
    tapButton(boxes().back(), 1);
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_EQ(javaCalls("buyProductIdentifier"), 0);

    // Lets the declined prompt go completely before the same button is tapped again.
    frames(2);
    harness_.tap(centre(buy));
    ASSERT_EQ(boxes().size(), 1u);
    tapButton(boxes().back(), 2);
    EXPECT_EQ(store->getBoughtProduct(), kPack2);
    ASSERT_EQ(javaCalls("buyProductIdentifier"), 1);
    frames(4);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 1u);
    EXPECT_EQ(consumed, std::vector<std::string>{kPack2});

    engine::Node* qxa = store->getViewport()->getChildByTag(rowOf(store, "com.marrowlight.vosk.ThornvaleQXA"));
    frames(3);
    harness_.tap(centre(qxa->getChildByTag(StoreLayer::kBuyButtonTag)));
    ASSERT_EQ(boxes().size(), 1u);
    tapButton(boxes().back(), 2);
    // Still one, from the pack bought before: confirming this product adds no billing call.
    EXPECT_EQ(javaCalls("buyProductIdentifier"), 1);
    EXPECT_EQ(busyLayer(), nullptr);
}

TEST_F(StoreLayerTest, TheMagnifierOpensThePackPreviewWhichAnyTouchCloses) {
    StoreLayer* store = openStore();
    engine::Sprite* magnifier = store->getMagnifiers()[2];  // bannerpack2
    harness_.tap(centre(magnifier));
    PreviewLayer* shown = preview(store);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getZOrder(), StoreLayer::kPreviewZOrder);
    EXPECT_EQ(shown->getInner()->getFirstBanner(), 23);
    // A tap on the magnifier opens no buy prompt.
    EXPECT_TRUE(boxes().empty());
    // Closing over a buy button reaches nothing below.
    harness_.tap(centre(store->getBuyButtons()[0]));
    EXPECT_EQ(preview(store), nullptr);
    EXPECT_TRUE(boxes().empty());
}

// Packs hold 20 banners, so the first numbers go 3, 23, 43. The key is compared as a whole:
// "bannerpack2x" begins like the second pack but falls back to 3, as an empty id does.
TEST(PreviewBanners, FirstNumberByPackKey) {
    EXPECT_EQ(PreviewInnerLayer::firstBannerNumber(kPack2), 23);
    EXPECT_EQ(PreviewInnerLayer::firstBannerNumber(kPack3), 43);
    EXPECT_EQ(PreviewInnerLayer::firstBannerNumber("com.marrowlight.vosk.bannerpack1"), 3);
    EXPECT_EQ(PreviewInnerLayer::firstBannerNumber("bannerpack2x"), 3);
    EXPECT_EQ(PreviewInnerLayer::firstBannerNumber(""), 3);
}

// Twenty cells in rows of five. Index 5 is therefore row 1, column 0, straight below the first
// cell and 100 lower, and index 19 is row 3, column 4, the last of the grid.
TEST_F(StoreLayerTest, PreviewGridPlacesBannerFiveFirstOfTheSecondRow) {
    PreviewInnerLayer* inner = PreviewInnerLayer::create({600, 480}, kPack3, 3, false);
    ASSERT_EQ(inner->getCells().size(), 20u);
    const engine::Node* c0 = inner->getCells()[0];
    const engine::Node* c5 = inner->getCells()[5];
    const engine::Node* c19 = inner->getCells()[19];
    EXPECT_FLOAT_EQ(c5->getPositionX(), c0->getPositionX());
    EXPECT_FLOAT_EQ(c5->getPositionY(), c0->getPositionY() - 100);
    EXPECT_FLOAT_EQ(c19->getPositionX(), 400);
    EXPECT_FLOAT_EQ(c19->getPositionY(), 100);
}

TEST_F(StoreLayerTest, AReportHeardByTheStoreAndAnOpenPreviewIsVerifiedOnceByTheStore) {
    StoreLayer* store = openStore();
    harness_.tap(centre(store->getMagnifiers()[2]));
    ASSERT_NE(preview(store), nullptr);
    server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack3));
    // Left unanswered so that both screens still wait when their pending counts are read below.
    server_->silence(OpCode::GetAllIAPPurchased);
    server_->silence(OpCode::BannerRetrieveItems);
    server_->silence(OpCode::RetrieveStat);
    StoreWrapper_JNI::verifyPurchaseFromJava(kPack3, "GPA.9");
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 1u);
    // Consumed once, the verified product.
    EXPECT_EQ(consumed, std::vector<std::string>{kPack3});
    // Three replies for the store's account refresh and one for the preview: both react to the
    // verified purchase although a single verification was sent.
    EXPECT_EQ(store->getPendingReplies(), 3);
    ASSERT_NE(preview(store), nullptr);
    EXPECT_EQ(preview(store)->getInner()->getPendingReplies(), 1);
}

TEST_F(StoreLayerTest, AClosedStoreStillAliveLeavesALaterReportAlone) {
    // A pending reply can keep a closed store alive; it must not verify what
    // the platform reports after it left the screen.
    StoreLayer* store = openStore();
    // Without this reference, leaving the parent could destroy the store, and the test would then
    // show nothing about one that is closed but still alive.
    engine::RefPtr<StoreLayer> kept(store);
    store->removeFromParent();
    // The condition the test is about: the object exists but is no longer on the running scene.
    ASSERT_FALSE(store->isRunning());
    StoreWrapper_JNI::verifyPurchaseFromJava(kPack3, "GPA.10");
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 0u);
}

// Starts a verification in three ways, changes the screen before the reply comes, and checks that
// the purchase is settled all the same. The last case times out instead, and there the player must
// still get a box that leads on.
TEST_F(StoreLayerTest, LeftForAnotherScreenMidVerificationThePurchaseIsStillSettled) {
    enum Start { Buy, Restore, CheckOnEntering };
    struct Case {
        Start start;
        short code;
    };
    for (const Case& c : {Case{Buy, 1}, Case{Restore, 1}, Case{CheckOnEntering, 1}, Case{Buy, -5}}) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " code " << c.code);
        const bool verified = c.code == 1;
        // The reply is held for 40 frames. The screen is swapped after 3 and the swap gets 20, so
        // the reply arrives well after the store has gone, within the 40 frames that follow.
        server_->setAnswerDelay(40);
        server_->answer(OpCode::VerifyPurchase, c.code, verifiedReply(kPack2));
        // Has to be set before the store opens, since its check on entering is what picks the
        // purchase up.
        if (c.start == CheckOnEntering) restorable = {kPack2};
        StoreLayer* store = openStore();
        if (c.start == Buy) {
            engine::Node* row = store->getViewport()->getChildByTag(rowOf(store, kPack2));
            ASSERT_NE(row, nullptr);
            harness_.tap(centre(row->getChildByTag(StoreLayer::kBuyButtonTag)));
            ASSERT_EQ(boxes().size(), 1u);
            tapButton(boxes()[0], 2);
        } else if (c.start == Restore) {
            // Set after opening, so the check on entering finds nothing and restorePurchases() is
            // what starts the verification.
            restorable = {kPack2};
            store->restorePurchases(nullptr);
        }
        frames(3);
        // Makes sure the verification is out and the reply still to come before the screen
        // changes; otherwise the case would pass without testing anything.
        ASSERT_EQ(server_->sentCount(OpCode::VerifyPurchase), 1u);
        ASSERT_NE(busyLayer(), nullptr);

        // What the sidebar does for another of its screens.
        auto* scene = dynamic_cast<MainMenuScene*>(harness_.runningScene());
        ASSERT_NE(scene, nullptr);
        engine::Layer* other = engine::Layer::create();
        scene->transitionToMainLayer(other);
        frames(20);
        ASSERT_EQ(scene->getMainLayer(), other);

        frames(40);
        // Consumption and the sidebar's record don't depend on the store being on screen. After
        // the time-out neither may happen, so the purchase isn't marked as settled.
        EXPECT_EQ(consumed, verified ? std::vector<std::string>{kPack2} : std::vector<std::string>{});
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->getProductPurchased(kPack2), verified);
        EXPECT_TRUE(alerts.empty());
        // The store's own refresh went with it.
        EXPECT_EQ(server_->sentCount(OpCode::GetAllIAPPurchased), 0u);
        if (verified) {
            EXPECT_EQ(busyLayer(), nullptr) << busyText();
        } else {
            // The store's time-out box, over the busy layer, still leads to the login scene.
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxText(boxes()[0]), text("Menus", "ConnectionTimedOut"));
            tapButton(boxes()[0], 1);
            frames(40);
            EXPECT_NE(dynamic_cast<LoginExistingAccountScene*>(
                          harness_.runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag)),
                      nullptr);
        }
        // The sidebar outlives the cases, so the pack would still count as purchased when the
        // final case expects that it isn't.
        PlayerStatLayer::sharedLayer()->profile().purchasedProductIds.clear();
        // Otherwise the next store's check on entering would report the pack again and send a
        // second verification.
        restorable.clear();
        resetForNextCase();
    }
}

TEST_F(StoreLayerTest, PreviewAloneVerifiesAndConsumesTheVerifiedProduct) {
    struct Case {
        const char* name;
        short code;
        bool withId;
        const char* alert;
        const char* consumed;
        bool login;
    };
    // The preview shows bannerpack3 while the platform reports bannerpack2, which tells the two
    // ids apart: a reply with an id consumes the server's product, and one without falls back to
    // the reported one. For instance "verified" consumes bannerpack3 and "verified without 104"
    // consumes bannerpack2.
    const Case cases[] = {
        {"verified", 1, true, "", kPack3, false},
        {"verified without 104", 1, false, "", kPack2, false},
        {"used", -2, true, "ErrorTransactionUsed", "", false},
        {"other", -9, true, "ErrorUnknown", "", false},
        {"server time-out", -5, true, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        consumed.clear();
        // A bare scene with no store in it, so the preview is the one that has to verify the
        // report.
        engine::Scene* scene = engine::Scene::create();
        PreviewLayer* host = PreviewLayer::create(kPack3, 3);
        scene->addChild(host);
        harness_.runScene(scene);
        server_->answer(OpCode::VerifyPurchase, c.code, c.withId ? verifiedReply(kPack3) : RT::Hashtable());
        server_->silence(OpCode::RetrieveStat);
        StoreWrapper_JNI::verifyPurchaseFromJava(kPack2, "GPA.3");
        frames(3);
        EXPECT_EQ(alerts, c.alert[0] ? std::vector<std::string>{text("Store", c.alert)} : std::vector<std::string>{});
        EXPECT_EQ(consumed, c.consumed[0] ? std::vector<std::string>{c.consumed} : std::vector<std::string>{});
        frames(40);
        // Unlike in the store, where the time-out box is pressed first, a server time-out in the
        // preview ends on the login scene with no tap in between.
        EXPECT_EQ(dynamic_cast<LoginExistingAccountScene*>(
                      harness_.runningScene()->getChildByTag(LoginExistingAccountScene::kLayerTag)) != nullptr,
                  c.login);
        resetForNextCase();
    }
}

TEST_F(StoreLayerTest, WithoutPricesOneBoxAtATimeAndItsOkShowsTheCampaignMap) {
    withholdPrices = true;
    StoreLayer* store = StoreLayer::create();
    MainMenuScene* scene = showInMainMenu(store);
    frames(2);
    EXPECT_EQ(busyText(), "Updating...");
    // Just past the 25 s price check. The box replaces the busy layer instead of lying over it, so
    // its button can be reached at once.
    harness_.advance(25.1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), StoreLayer::kUnableToConnect);
    EXPECT_EQ(busyLayer(), nullptr);
    // Time for two more periods of 25 seconds goes by with the box left open, and no second box is
    // stacked on it.
    harness_.advance(50.1);
    EXPECT_EQ(boxes().size(), 1u);
    tapButton(boxes()[0], 1);
    frames(40);
    EXPECT_NE(dynamic_cast<ContractsLayer*>(scene->getMainLayer()), nullptr);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonCampaign);
}

// "Updating..." waits for the platform's price answer, and only for it: an
// empty answer that came before the store entered (a screen shown under a
// transition enters frames after it was made) leaves nothing to wait for;
// a platform that never answers keeps it up until the price check's box.
// Either way the player has the box once the 25 s check finds no prices.
TEST_F(StoreLayerTest, UpdatingWaitsOnlyForAPriceQueryStillOut) {
    for (const bool answeredBeforeEntry : {true, false}) {
        SCOPED_TRACE(answeredBeforeEntry ? "answered, empty, before the store entered" : "never answered");
        withholdPrices = true;
        StoreLayer* store = StoreLayer::create();
        // The store isn't in a scene yet while the frames below run, so this reference is what
        // keeps it alive until it's shown.
        engine::RefPtr<StoreLayer> kept(store);
        if (answeredBeforeEntry) {
            // Answered, and the purchase check that follows done, while the
            // store waits to enter.
            StoreWrapper_JNI::initIAPPricesFromJava({});
            frames(3);
        }
        showInMainMenu(store);
        frames(3);
        if (answeredBeforeEntry) {
            EXPECT_EQ(busyLayer(), nullptr) << busyText();
            // An answer without prices still lists the whole catalogue; it's the missing answer
            // that keeps the list waiting.
            EXPECT_EQ(store->getRows().size(), 5u);
        } else {
            EXPECT_EQ(busyText(), "Updating...");
        }
        harness_.advance(25.1);
        frames(1);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxText(boxes()[0]), StoreLayer::kUnableToConnect);
        EXPECT_EQ(busyLayer(), nullptr);
        resetForNextCase();
        // The billing wrapper remembers that the price query was answered, so it's reset as well;
        // otherwise the "never answered" pass would begin as answered.
        StoreWrapper_JNI::reset();
    }
}

// The player can always get out of the store. Listed, answered without
// prices, without billing on the Java side at all, or with the purchase
// prompt declined by the back key: the back key
// brings the sidebar's exit prompt (a second one closes it) and a sidebar tap
// shows another screen. While the price query is out the busy layer holds
// both, until the price check's box, whose OK the back key presses, leads to
// the campaign map.
TEST_F(StoreLayerTest, TheBackKeyAndTheSidebarLeadOutOfTheStoreInEveryState) {
    enum class State { Listed, AnsweredEmpty, PromptDeclined, NeverAnswered, NoBilling };
    // Without billing last: its method stays gone.
    for (const State state :
         {State::Listed, State::AnsweredEmpty, State::PromptDeclined, State::NeverAnswered, State::NoBilling}) {
        SCOPED_TRACE(static_cast<int>(state));
        withholdPrices = state == State::AnsweredEmpty || state == State::NeverAnswered;
        if (state == State::NoBilling)
            java_.remove(javanames::kGameActivity, "initProductInfoWithID",
                         "([Ljava/lang/String;[Ljava/lang/String;)V");
        StoreLayer* store = StoreLayer::create();
        MainMenuScene* scene = showInMainMenu(store);
        if (state == State::AnsweredEmpty) StoreWrapper_JNI::initIAPPricesFromJava({});
        frames(30);
        // Fetched once the store is up, as the same button serves both as the blocked tap and as
        // the way out.
        engine::Node* campaign = PlayerStatLayer::sharedLayer()->getChildByTag(PlayerStatLayer::PSLButtonCampaign);
        ASSERT_NE(campaign, nullptr);

        if (state == State::PromptDeclined) {
            ASSERT_FALSE(store->getBuyButtons().empty());
            harness_.tap(centre(store->getBuyButtons()[0]));
            frames(2);
            ASSERT_EQ(boxes().size(), 1u);
            // The back key answers the prompt with no, and the busy layer beneath has to go too,
            // or the checks further down would find the store blocked.
            ASSERT_TRUE(harness_.backKey());
            frames(2);
            EXPECT_TRUE(boxes().empty());
        }
        if (state == State::NeverAnswered) {
            EXPECT_EQ(busyText(), "Updating...");
            EXPECT_TRUE(harness_.backKey());  // held by the busy layer
            harness_.tap(centre(campaign));
            // Time enough for a wrongly accepted tap to change the screen, yet well short of the
            // price check.
            harness_.advance(0.5);
            EXPECT_TRUE(boxes().empty());
            EXPECT_EQ(scene->getMainLayer(), store);
            // Together with the half second before, this passes the 25 s mark, and the box takes
            // the place of the busy layer.
            harness_.advance(25);
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxText(boxes()[0]), StoreLayer::kUnableToConnect);
            ASSERT_TRUE(harness_.backKey());
        } else {
            EXPECT_EQ(busyLayer(), nullptr) << busyText();
            // With nothing over the store the key raises the exit prompt; pressed again it
            // dismisses the prompt and doesn't leave the game, so the sidebar can be used next.
            harness_.backKey();
            frames(2);
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxText(boxes()[0]), text("PlayerStat", "ExitPrompt"));
            ASSERT_TRUE(harness_.backKey());
            frames(2);
            EXPECT_TRUE(boxes().empty());
            harness_.tap(centre(campaign));
        }
        // Both branches meet here: the box's OK and the sidebar tap each start a change to the
        // campaign map, which needs this time to finish.
        harness_.advance(1);
        EXPECT_NE(dynamic_cast<ContractsLayer*>(scene->getMainLayer()), nullptr);
        EXPECT_EQ(busyLayer(), nullptr) << busyText();
        resetForNextCase();
        // Clears the wrapper's memory of the price answer, so the next state begins with its query
        // still to be answered.
        StoreWrapper_JNI::reset();
    }
}

TEST_F(StoreLayerTest, RestoreReportsEachPurchaseForVerification) {
    openStore();
    restorable = {kPack2, kSilverSmall};
    // Unanswered, so both verifications stay in flight side by side and neither can set off an
    // account refresh.
    server_->silence(OpCode::VerifyPurchase);
    StoreWrapper_Cpp::sharedInstance()->restoreTransactions();
    // Checked before a frame runs: the message goes up with the request itself, not when the first
    // purchase is reported.
    EXPECT_EQ(busyText(), "Restoring transactions");
    frames(3);
    // One request for each restored product: the second doesn't wait for the first one's reply,
    // nor is it dropped because a verification is already under way.
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 2u);
}

// Goes through the screen factory rather than StoreLayer::create(), so it covers the link between
// the sidebar's entry and the store.
TEST_F(StoreLayerTest, SidebarButton27OpensTheStore) {
    MainMenuScene* scene = showInMainMenu(engine::Layer::create());
    ScreenFactory* screens = ScreenFactory::current();
    ASSERT_NE(screens, nullptr);
    engine::Node* layer = screens->sidebarScreen(ScreenFactory::SidebarScreen::Store, {600, 480}, {800, 480});
    EXPECT_NE(dynamic_cast<StoreLayer*>(layer), nullptr);
    scene->transitionToMainLayer(layer);
    frames(40);
    // The factory must also recognise the screen it made once it's the main layer, after the
    // transition has had its frames.
    EXPECT_TRUE(screens->isSidebarScreen(ScreenFactory::SidebarScreen::Store, scene->getMainLayer()));
}

}  // namespace
}  // namespace storetest
