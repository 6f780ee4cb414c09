// The currency popup store over a test parent: its lists, its purchase, its
// verification table and the statistics refresh that closes it.
#include "StoreTestSupport.h"
#include "app/Localization.h"
#include "app/StoreWrapper_Cpp.h"
#include "engine/Sprite.h"
#include "frontend/PopupStoreLayer.h"
#include "frontend/StorePurchaseVerifier.h"
#include "ui/MenuWithPriority.h"

namespace storetest {
namespace {

// Drives the popup store through taps, scripted server replies and calls that stand in for the
// Java side, then checks what reached Java, the server and the screen. The usual path is a tap on
// a buy button, a buy call to Java, a verification request, and on success the pack being consumed
// and a statistics refresh started. Replies are scripted before the tap that needs them, and
// frames() lets them arrive. The alerts and consumed lists keep growing, so tests that loop over
// cases clear the lists they compare.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

class PopupStoreLayerTest : public StoreTest {
protected:
    // Prices are synced into the product list before the popup is created, and the parent is
    // already running in the main menu when the popup is added to it. The popup comes back as a
    // raw pointer that its parent keeps alive, so it may dangle once the popup is closed.
    PopupStoreLayer* openPopup(bool silver, bool leaveVerification = false) {
        StoreWrapper_Cpp::sharedInstance()->syncPricesToIAPProductsList();
        engine::Layer* parent = engine::Layer::create();
        showInMainMenu(parent);
        frames(2);
        PopupStoreLayer* popup = PopupStoreLayer::create(leaveVerification, 2, silver);
        parent->addChild(popup, PopupStoreLayer::kFrameZOrder);
        frames(1);
        return popup;
    }
    // Closing takes the popup off its parent, so a null parent means closed. The popup must still
    // be alive to be asked: a test that lets it close has to retain it first.
    bool isOpen(PopupStoreLayer* popup) { return popup->getParent() != nullptr; }
    // Takes the first item of the first non-empty MenuWithPriority among the direct children, so
    // it depends on child order. Returns null when there is no such menu, which callers must
    // check.
    static engine::Node* closeButton(PopupStoreLayer* popup) {
        for (engine::Node* child : popup->getChildren())
            if (auto* menu = dynamic_cast<MenuWithPriority*>(child))
                if (!menu->getChildren().empty()) return menu->getChildren().front();
        return nullptr;
    }
};

TEST_F(PopupStoreLayerTest, ListsKeepSilverOrLodestonePacksNumberedByShownRow) {
    struct Case {
        bool silver;
        std::vector<std::string> keys;
    };
    for (const Case& c : {Case{true, {"silver_small", "silver_large"}}, Case{false, {"lodestone_small"}}}) {
        PopupStoreLayer* popup = openPopup(c.silver);
        std::vector<std::string> keys;
        // Goes from button to tag to product key, so a tag that no longer matches its row shows up
        // as a wrong key. The vectors are compared in order, so silver_small must come before
        // silver_large.
        for (engine::Sprite* buy : popup->getBuyButtons()) keys.push_back(popup->keyForTag(buy->getTag()));
        EXPECT_EQ(keys, c.keys) << c.silver;
        // The first shown row is 0 whatever came before it in the catalog.
        EXPECT_EQ(popup->getBuyButtons().front()->getTag(), 0);
        popup->remove(nullptr);
    }
}

TEST_F(PopupStoreLayerTest, ABuyTapBuysTheFullIdAndFurtherTapsWaitForItsEnd) {
    PopupStoreLayer* popup = openPopup(true);
    server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kSilverSmall));
    // With no reply to the refresh it stays outstanding, which is what holds the pending count at
    // 1 for the checks below.
    server_->silence(OpCode::RetrieveStat);
    engine::Sprite* buy = popup->getBuyButtons()[0];
    harness_.tap(centre(buy));
    ASSERT_EQ(javaCalls("buyProductIdentifier"), 1);
    // Reads the latest Java call, so the purchase must be the last thing the tap asks of Java.
    EXPECT_EQ(std::get<std::string>(java_.calls().back().args[0]), kSilverSmall);
    EXPECT_TRUE(popup->isPurchaseUnderWay());
    frames(2);
    // The first pack is already verified and consumed after these frames, but its refresh is still
    // pending, so a tap on the other pack must not start a second purchase.
    harness_.tap(centre(popup->getBuyButtons()[1]));
    frames(3);
    EXPECT_EQ(javaCalls("buyProductIdentifier"), 1);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 1u);
    EXPECT_EQ(consumed, std::vector<std::string>{kSilverSmall});
    EXPECT_EQ(popup->getPendingReplies(), 1);
    // Prices arriving now rebuild the rows but leave the refresh busy.
    StoreWrapper_JNI::initIAPPricesFromJava({{kSilverSmall, "$0.99"}});
    // The rows were rebuilt, so the buttons are fetched afresh from here on; the earlier buy
    // pointer may no longer be valid.
    EXPECT_EQ(popup->getBuyButtons().size(), 2u);
    EXPECT_EQ(popup->getPendingReplies(), 1);
    frames(2);
    harness_.tap(centre(popup->getBuyButtons()[1]));
    EXPECT_EQ(javaCalls("buyProductIdentifier"), 1);
    ASSERT_TRUE(isOpen(popup));
    // The refresh ends with its time-out: the box, not a second request.
    harness_.advance(31);
    frames(4);
    EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), 1u);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxText(boxes()[0]).find(Localization()("Menus", "ConnectionTimedOut", nullptr)), std::string::npos);
}

// Each refusal must raise exactly one alert, end the purchase and leave the popup open for another
// try. For example, -5 must leave alerts holding just the ErrorTimeout text.
TEST_F(PopupStoreLayerTest, VerificationReplies) {
    struct Case {
        short code;
        const char* alert;
    };
    const Case cases[] = {{-1, "ErrorCannotVerify"},
                          {-2, "ErrorTransactionUsed"},
                          {-3, "ErrorProductIDMismatch"},
                          {-4, "ErrorProductNotOnDatabase"},
                          {-5, "ErrorTimeout"},
                          {-6, "ErrorNotEnoughResources"},
                          {-8, "ErrorUnknown"}};
    for (const Case& c : cases) {
        PopupStoreLayer* popup = openPopup(false);
        // The whole list is compared below, so an alert left from the previous code would fail
        // this round.
        alerts.clear();
        server_->answer(OpCode::VerifyPurchase, c.code);
        harness_.tap(centre(popup->getBuyButtons()[0]));
        frames(3);
        EXPECT_EQ(alerts, std::vector<std::string>{text("Store", c.alert)}) << c.code;
        EXPECT_FALSE(popup->isPurchaseUnderWay()) << c.code;
        EXPECT_TRUE(isOpen(popup));
        popup->remove(nullptr);
    }
}

TEST_F(PopupStoreLayerTest, ClosedMidVerificationThePurchaseIsStillSettled) {
    // The close button sits above the busy layer: the player can close the
    // popup while the server checks a purchase that is already paid.
    struct Case {
        short code;
        const char* alert;  // "" for none
        bool verified;
    };
    // The refusal first: the success records the pack for the rest of the test.
    for (const Case& c : {Case{-3, "ErrorProductIDMismatch", false}, Case{1, "", true}}) {
        SCOPED_TRACE(c.code);
        PopupStoreLayer* popup = openPopup(true);
        // The count runs on across rounds, so each round checks for one more than it started with:
        // 0 to 1 for the refusal, then 1 to 2 for the success.
        const std::size_t verifications = server_->sentCount(OpCode::VerifyPurchase);
        // Kept because the popup may be freed on closing; whether it has gone is then read from
        // the parent's children, not from the popup.
        engine::Node* parent = popup->getParent();
        alerts.clear();
        consumed.clear();
        // Long enough for the reply to be outstanding during the 3 frames before the close tap and
        // the 1 after it; the 40 frames that follow let it arrive with the popup gone.
        server_->setAnswerDelay(30);
        server_->answer(OpCode::VerifyPurchase, c.code, verifiedReply(kSilverSmall));
        server_->answer(OpCode::RetrieveStat, 1);
        harness_.tap(centre(popup->getBuyButtons()[0]));
        frames(3);
        ASSERT_EQ(server_->sentCount(OpCode::VerifyPurchase), verifications + 1);
        ASSERT_NE(busyLayer(), nullptr);
        engine::Node* close = closeButton(popup);
        ASSERT_NE(close, nullptr);
        harness_.tap(centre(close));
        frames(1);
        for (engine::Node* child : parent->getChildren()) ASSERT_EQ(dynamic_cast<PopupStoreLayer*>(child), nullptr);

        frames(40);
        EXPECT_EQ(consumed, c.verified ? std::vector<std::string>{kSilverSmall} : std::vector<std::string>{});
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->getProductPurchased(kSilverSmall), c.verified);
        EXPECT_EQ(alerts, c.alert[0] ? std::vector<std::string>{text("Store", c.alert)} : std::vector<std::string>{});
        EXPECT_EQ(busyLayer(), nullptr) << busyText();
        // The closed popup's own refresh is left out.
        EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), 0u);
        server_->setAnswerDelay(1);
    }
}

// With leaveVerification set, a purchase reported by Java sends no verification from here. The
// direct provideContent call plays the other screen's success, and the popup must answer it with
// its own refresh.
TEST_F(PopupStoreLayerTest, LeavingVerificationToAnotherScreenStillRefreshesOnItsSuccess) {
    PopupStoreLayer* popup = openPopup(true, true);
    server_->answer(OpCode::VerifyPurchase, 1, verifiedReply(kSilverSmall));
    server_->answer(OpCode::RetrieveStat, 1);
    StoreWrapper_JNI::verifyPurchaseFromJava(kSilverSmall, "GPA.40");
    frames(3);
    EXPECT_EQ(server_->sentCount(OpCode::VerifyPurchase), 0u);
    StoreWrapper_Cpp::sharedInstance()->provideContent(kSilverSmall);
    // Checked with no frame in between, so the refresh has to start inside provideContent and
    // cannot have been answered yet.
    EXPECT_EQ(popup->getPendingReplies(), 1);
}

// Asking again would keep the busy layer up for as long as the server stays
// away: the time-out box stands over it instead.
TEST_F(PopupStoreLayerTest, AStatisticsTimeOutShowsTheTimeOutBoxOverTheOpenPopup) {
    PopupStoreLayer* popup = openPopup(true);
    // Keeps the popup valid for the isOpen check even if the time-out were to close it; the
    // release at the end balances it.
    popup->retain();
    server_->silence(OpCode::RetrieveStat);
    StoreWrapper_Cpp::sharedInstance()->provideContent(kSilverSmall);
    frames(3);
    // Runs the clock past the request's time-out, and the frames after it let the box appear.
    harness_.advance(31);
    frames(3);
    EXPECT_TRUE(isOpen(popup));
    EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), 1u);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxText(boxes()[0]).find(Localization()("Menus", "ConnectionTimedOut", nullptr)), std::string::npos);
    popup->release();
}

}  // namespace
}  // namespace storetest
