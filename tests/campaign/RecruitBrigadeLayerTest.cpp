// The recruiting screen headless on the harness's manual clock against the
// scripted operation layer: tabs and their scroll, hired advisors, the
// shortfall prompts and the reply table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "BrigadeSupport.h"
#include "app/Localization.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/BrigadeSummary.h"
#include "campaign/RecruitBrigadeLayer.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/testing/Harness.h"
#include "frontend/PopupStoreLayer.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "ui/Tab.h"

namespace {

using namespace brigadetest;

// The fixed screen size that literal touch points such as {400, 200} rely on.
constexpr float kWidth = 800;
constexpr float kHeight = 480;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// Builds the whole screen in its constructor, so each test begins with the list already shown. The
// layer is created last because it needs the catalogs, the scripted connection and the player's
// offers in place.
class RecruitBrigadeLayerTest : public ::testing::Test {
protected:
    RecruitBrigadeLayerTest() : harness_(testsupport::ScreenDriver::onAssets(CAMPAIGN_ASSETS_DIR, {kWidth, kHeight})) {
        installCatalogs();
        AdvisorsData a1;
        a1.id = 1;
        a1.name = "Hale";
        a1.price = 2500;
        AdvisorsData a2;
        a2.id = 2;
        a2.name = "Mira";
        a2.price = 300;
        GameDataCatalog<AdvisorsData>::table() = {a1, a2};
        server_ = &ScriptedConnection::install();
        StartupHooks::install();
        PlayerStatLayer::sharedLayer();
        installPlayer(static_cast<int>(harness_.clock().wallSeconds()));
        PlayerProfile& p = PlayerProfile::sharedProfile();
        // The recruit data says advisor 1 has an hour left.
        RT::Hashtable offers;
        RT::Hashtable price;
        price.put(RT::KeyObject<int>(2), RT::ValueObject<int>(10));
        offers.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(price));
        RT::Hashtable hire;
        hire.put(RT::KeyObject<int>(1), RT::ValueObject<int>(1));
        hire.put(RT::KeyObject<int>(2), RT::ValueObject<int>(3600));
        RT::Hashtable hired;
        hired.put(RT::KeyObject<int>(1), RT::ValueObject<RT::Hashtable>(hire));
        RT::Hashtable reply;
        reply.put(RT::KeyObject<RT::nByte>('f'), RT::ValueObject<RT::Hashtable>(offers));
        reply.put(RT::KeyObject<RT::nByte>('g'), RT::ValueObject<RT::Hashtable>(hired));
        // Runs the profile's real reply handling, with 1 as the success code, so the hire time is
        // stored as it would be in play. The offer it brings is thrown away next, which is why the
        // ten offers are added after it.
        EXPECT_TRUE(p.storeDataFromRecruitBrigade(1, &reply));
        // Ten offers so the list scrolls.
        p.recruitableBrigades.clear();
        // Type ids cycle through 1, 2, 3 and prices run 10, 20 up to 100. With 45 lodestones the
        // player can afford offers 0 to 3, and offer 4 at 50 is the first out of reach.
        for (int i = 0; i < 10; ++i) {
            BrigadeRecruitable r;
            r.brigade.brigadeTypeId = 1 + i % 3;
            r.brigade.name = "Offer " + std::to_string(i);
            r.sortValue = 10 + 10 * i;
            p.recruitableBrigades.push_back(r);
        }
        harness_.runScene(engine::Scene::create());
        layer_ = RecruitBrigadeLayer::create();
        harness_.runningScene()->addChild(layer_);
        harness_.step();
    }
    // The tests share process-wide state such as the profile and the server connection, so it is
    // reset for the next one.
    ~RecruitBrigadeLayerTest() override { resetProcessStateForTests(); }
    // Replies are handled in ServerLib's update, called here by hand after each frame. A test that
    // waits for a reply therefore uses run() and not a bare step.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            harness_.step();
            ServerLib::getInstance()->update();
        }
    }
    // Boxes are direct children of the scene, and the last one found is the newest; null when
    // there is none.
    MessageBox* lastBox() const {
        MessageBox* last = nullptr;
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) last = box;
        return last;
    }
    engine::Node* busy() const { return harness_.runningScene()->getChildByTag(KVGlobals::kBusyLayerTag); }

    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    ScriptedConnection* server_ = nullptr;
    RecruitBrigadeLayer* layer_ = nullptr;
};

TEST_F(RecruitBrigadeLayerTest, TabsKeepTheirOwnScroll) {
    ASSERT_EQ(layer_->getCurrentTab(), RecruitBrigadeLayer::kAll);
    ASSERT_EQ(layer_->getBrigadeRows().size(), 10u);
    // Sorted by price; nation tabs list the same.
    EXPECT_EQ(layer_->getOfferedBrigades().front().sortValue, 10);
    const float top = layer_->getListNodes().front()->getPositionY();
    // Dragging the finger from y 200 to 300 moves the list upward, which raises the first node's
    // y.
    harness_.drag({400, 200}, {400, 300}, 6, 1);
    run(2);
    const float scrolled = layer_->getListNodes().front()->getPositionY();
    ASSERT_GT(scrolled, top + 20);
    layer_->tabTapped(layer_->getTabs()[RecruitBrigadeLayer::kAdvisors]);
    // Leaving a tab is what saves its position, and a tab opened for the first time starts at the
    // top.
    EXPECT_FLOAT_EQ(layer_->getSavedScroll(RecruitBrigadeLayer::kAll), scrolled);
    EXPECT_FLOAT_EQ(layer_->getListNodes().front()->getPositionY() - 5, top - 5);
    layer_->tabTapped(layer_->getTabs()[RecruitBrigadeLayer::kAll]);
    EXPECT_FLOAT_EQ(layer_->getListNodes().front()->getPositionY(), scrolled);
    layer_->tabTapped(layer_->getTabs()[2]);
    EXPECT_EQ(layer_->getBrigadeRows().size(), 10u);
    EXPECT_TRUE(harness_.logContains("Tab 2 selected"));
}

TEST_F(RecruitBrigadeLayerTest, HiredAdvisorIsGreyAndItsHireDoesNothing) {
    layer_->tabTapped(layer_->getTabs()[RecruitBrigadeLayer::kAdvisors]);
    EXPECT_EQ(layer_->getHiredAdvisors(), std::vector<int>{1});
    ASSERT_EQ(layer_->getAdvisorHireButtons().size(), 2u);
    // Buttons follow the catalog order, so index 0 belongs to advisor 1, the one already hired.
    auto* hire = dynamic_cast<engine::Sprite*>(layer_->getAdvisorHireButtons()[0]);
    EXPECT_EQ(hire->getColor().r, 80);
    harness_.tap(centre(hire));
    harness_.step();
    EXPECT_EQ(lastBox(), nullptr);
    // An hour later the hire has run out.
    harness_.clock().setWallSeconds(harness_.clock().wallSeconds() + 3601);
    layer_->selectTab(RecruitBrigadeLayer::kAdvisors, 0, true);
    EXPECT_TRUE(layer_->getHiredAdvisors().empty());
}

// Where a person taps a Hire button: its middle, or just under its top edge,
// where the button stands over its brigade's row.
struct HireTap {
    const char* where;
    float fromTop;  // share of the button's height below its top edge; 0.5 is the middle
};
constexpr HireTap kHireTaps[] = {{"middle", 0.5f}, {"top edge", 0.08f}};

// Node coordinates grow upward, so the share from the top is turned round: on a button 50 high,
// 0.08 gives y = 50 * 0.92 = 46, just under the upper edge.
engine::Point onButton(engine::Node* button, float fromTop) {
    const engine::Size size = button->getContentSize();
    return button->convertToWorldSpace({size.width / 2, size.height * (1 - fromTop)});
}

// Converting to the node's own space accounts for its position, scale and parents; points on the
// edge count as inside.
bool inside(engine::Node* node, const engine::Point& world) {
    const engine::Point p = node->convertToNodeSpace(world);
    return p.x >= 0 && p.y >= 0 && p.x <= node->getContentSize().width && p.y <= node->getContentSize().height;
}

// The panel is looked for among the scene's direct children; null means it is not open.
BrigadeSummary* brigadePanel(engine::Node* scene) {
    for (engine::Node* child : scene->getChildren())
        if (auto* p = dynamic_cast<BrigadeSummary*>(child)) return p;
    return nullptr;
}

TEST_F(RecruitBrigadeLayerTest, TappedHireButtonAsksToHireAndSendsTheBrigade) {
    // Both rounds use the same layer, so each has to clear away what it opened before the next
    // begins.
    for (const HireTap& t : kHireTaps) {
        SCOPED_TRACE(t.where);
        // Offer 0 costs 10 lodestones; the player has 45.
        engine::Node* hire = layer_->getBrigadeHireButtons()[0];
        const engine::Point at = onButton(hire, t.fromTop);
        if (t.fromTop < 0.5f) {
            // Guards the premise of the second round: if the layout changed so that button and row
            // no longer overlapped there, the tap would prove nothing.
            ASSERT_TRUE(inside(layer_->getBrigadeRows()[0], at)) << "the button overlaps the row there";
        }
        harness_.tap(at);
        harness_.step();
        // The touch belongs to the button alone. An open panel here would mean that the row
        // beneath had reacted as well.
        EXPECT_EQ(brigadePanel(harness_.runningScene()), nullptr);
        ASSERT_NE(lastBox(), nullptr);
        EXPECT_TRUE(harness_.logContains("Hire button tapped index: 0, ID to buy: " +
                                         std::to_string(layer_->getOfferedBrigades()[0].brigade.brigadeTypeId)));
        server_->silence(OpCode::PurchaseBrigadeShop);
        // Compared as a difference, because the first round's request is still in the record
        // during the second.
        const std::size_t sent = server_->sentCount(OpCode::PurchaseBrigadeShop);
        harness_.tap(centre(lastBox()->getButton2()));
        run(3);
        ASSERT_EQ(server_->sentCount(OpCode::PurchaseBrigadeShop), sent + 1);
        // The fallback of -1 cannot equal a type id, which is 1 to 3 here, so a missing parameter
        // fails the check.
        EXPECT_EQ(RT::readValue<int>(server_->sent().back().getParameters(), RT::KeyObject<RT::nByte>(102), -1),
                  layer_->getOfferedBrigades()[0].brigade.brigadeTypeId);
        // The silenced purchase gets no reply to end it, so the busy layer is taken off by hand.
        // The log is emptied so the next round cannot match this round's line.
        layer_->removeBusyLayerFromRunningScene(nullptr);
        harness_.clearLog();
    }
}

TEST_F(RecruitBrigadeLayerTest, LodestoneShortfallSendsNothingAndOffersTheStore) {
    for (const HireTap& t : kHireTaps) {
        SCOPED_TRACE(t.where);
        // Offer 4 costs 50 lodestones; the player has 45.
        engine::Node* hire = layer_->getBrigadeHireButtons()[4];
        // The price is 5 above what the player has, so the tap must lead to the shortfall box and
        // not to the hire prompt or the row's panel.
        harness_.tap(onButton(hire, t.fromTop));
        harness_.step();
        EXPECT_EQ(brigadePanel(harness_.runningScene()), nullptr);
        ASSERT_NE(lastBox(), nullptr);
        EXPECT_NE(lastBox()->getContent(), nullptr);
        harness_.tap(centre(lastBox()->getButton2()));
        harness_.step();
        run(3);
        // Neither round may send a purchase, so the count is compared with 0 and not with an
        // earlier value.
        EXPECT_EQ(server_->sentCount(OpCode::PurchaseBrigadeShop), 0u);
        PopupStoreLayer* store = nullptr;
        for (engine::Node* child : layer_->getChildren())
            if (auto* s = dynamic_cast<PopupStoreLayer*>(child)) store = s;
        ASSERT_NE(store, nullptr);
        // The store would cover the list and be found again in the second round.
        store->removeFromParentAndCleanup(true);
        harness_.step();
    }
}

TEST_F(RecruitBrigadeLayerTest, HireReplies) {
    const struct {
        short code;
        const char* brigadeKey;
        const char* advisorKey;
    } rows[] = {
        {-5, "HireErrorInsufficientLodestones", "ErrorInsufficientLodestones"},
        {-3, "HireErrorNoRenown", "Error"},
        {-2, "HireErrorNoFavour", "NotYetExpired"},
        {-8, "HireError", "Error"},
    };
    for (const auto& row : rows) {
        // Both purchases use the same codes but have their own texts, so each row is run once for
        // a brigade and once for an advisor.
        for (bool advisor : {false, true}) {
            server_->answer(advisor ? OpCode::AdvisorPurchase : OpCode::PurchaseBrigadeShop, row.code);
            // The statistics request is answered with success, which lets the refresh finish and
            // take the busy layer away.
            server_->answer(OpCode::RetrieveStat, 1);
            const std::size_t stats = server_->sentCount(OpCode::RetrieveStat);
            if (advisor) layer_->buyAdvisorConfirmTapped(nullptr);
            else layer_->buyBrigadeConfirmTapped(nullptr);
            run(3);
            ASSERT_NE(lastBox(), nullptr);
            auto* label = dynamic_cast<engine::LabelTTF*>(lastBox()->getContent());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(),
                      advisor ? text("AdvisorPurchase", row.advisorKey) : text("RecruitBrigade", row.brigadeKey))
                << row.code;
            // The busy layer stays beneath the error box. Dismissing the box sends one statistics
            // request, and its reply ends the wait.
            EXPECT_NE(busy(), nullptr);
            harness_.tap(centre(lastBox()->getButton1()));
            run(4);
            EXPECT_EQ(server_->sentCount(OpCode::RetrieveStat), stats + 1) << row.code;
            EXPECT_EQ(busy(), nullptr) << row.code;
        }
    }
}

TEST_F(RecruitBrigadeLayerTest, SilverShortfallReplyAndSessionRefusal) {
    // The missing silver comes as an int under the byte key 1, and the layer keeps it as the
    // amount to offer.
    RT::Hashtable missing;
    missing.put(RT::KeyObject<RT::nByte>(1), RT::ValueObject<int>(640));
    server_->answer(OpCode::PurchaseBrigadeShop, -4, missing);
    layer_->buyBrigadeConfirmTapped(nullptr);
    run(3);
    EXPECT_EQ(layer_->getAmount(), 640);
    // Unlike the errors in HireReplies, a shortfall drops the busy layer as soon as the reply is
    // in, since the prompt is all that remains.
    EXPECT_EQ(busy(), nullptr);
    ASSERT_NE(lastBox(), nullptr);
    harness_.tap(centre(lastBox()->getButton1()));
    run(2);

    // The purchase itself succeeds here; it is the statistics request following it that is
    // refused.
    server_->answer(OpCode::AdvisorPurchase, 1);
    server_->answer(OpCode::RetrieveStat, -100);
    layer_->buyAdvisorConfirmTapped(nullptr);
    run(6);
    // The session is gone: the box, and the busy layer stays under it.
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(dynamic_cast<engine::LabelTTF*>(lastBox()->getContent())->getString(), text("Menus", "TokenInvalid"));
    EXPECT_NE(busy(), nullptr);
}

TEST_F(RecruitBrigadeLayerTest, BrigadePlateOpensItsPanel) {
    engine::Node* row = layer_->getBrigadeRows()[0];
    // The middle of the row is clear of its Hire button, so this touch goes to the row.
    harness_.tap(centre(row));
    harness_.step();
    BrigadeSummary* panel = nullptr;
    for (engine::Node* child : harness_.runningScene()->getChildren())
        if (auto* p = dynamic_cast<BrigadeSummary*>(child)) panel = p;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBrigadeTypeID(), layer_->getOfferedBrigades()[0].brigade.brigadeTypeId);
    // An offer is known by its type alone, so the panel is opened with 0 as the progress id.
    EXPECT_EQ(panel->getBrigadeProgressID(), 0);
    EXPECT_EQ(lastBox(), nullptr);
}

}  // namespace
