// The recruiting screen and the brigade panel as a player uses them: logged
// in against the development server on loopback, the screens opened over the
// main menu as the host's --open does, on the harness's manual clock. Every
// wait is bounded in frames.

#include <chrono>
#include <memory>

#include "StoreTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "campaign/BrigadeSummary.h"
#include "campaign/CodexMenuCategoryLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/RecruitBrigadeLayer.h"
#include "engine/NotificationCenter.h"
#include "engine/TransitionScene.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/PopupStoreLayer.h"
#include "ui/MenuWithPriority.h"
#include "ui/ExtendedEditBox.h"
#include "ui/Tab.h"

namespace storetest {
namespace {

constexpr const char* kEmail = "recruiter@example.com";
constexpr const char* kPassword = "drums-and-banners";

class Counter : public engine::Ref {
public:
    void hit(engine::Ref*) { ++count; }
    int count = 0;
};

std::string allText(engine::Node* root) {
    std::string out;
    if (!root) return out;
    if (auto* l = dynamic_cast<engine::LabelTTF*>(root)) out += l->getString() + "|";
    for (engine::Node* child : root->getChildren()) out += allText(child);
    return out;
}

class ArmyScreensEndToEndTest : public StoreServerTest {
protected:
    ArmyScreensEndToEndTest() : StoreServerTest("vosk-army", kEmail, kPassword, "Recruiter") {}
    void SetUp() override {
        StoreServerTest::SetUp();
        local_.service().operations().setLogging(true);
    }
    MainMenuScene* logIn() {
        MainMenuScene* scene = StoreServerTest::logIn();
        // No screen of the game opens the army screens; a plain screen stands
        // in for their parent, since the lobby's tabs, registered first at
        // the same priority, would take the taps meant for theirs.
        if (scene) scene->transitionToMainLayer(engine::Layer::create());
        harness_.advance(0.5);
        settle();
        return scene;
    }
    BrigadeSummary* panel() const {
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* p = dynamic_cast<BrigadeSummary*>(child)) return p;
        return nullptr;
    }
    void tapNode(engine::Node* node) {
        tap(node);
        settle(3);
    }
    // The world's offers, as the recruit-shop data would hold them.
    static void fillRecruitData() {
        std::vector<BrigadeRecruitable>& offers = PlayerStatLayer::sharedLayer()->recruitableBrigades;
        offers.clear();
        for (auto [type, name, price] : {std::tuple{2, "Painted Warband", 20}, std::tuple{3, "Temple Guard", 80},
                                         std::tuple{1, "First Legion", 30}}) {
            BrigadeRecruitable r;
            r.brigade.brigadeTypeId = type;
            r.brigade.name = name;
            r.sortValue = price;
            offers.push_back(r);
        }
    }
};

TEST_F(ArmyScreensEndToEndTest, HireAnAdvisorThenBrowseABrigadeIntoTheCodex) {
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr) << harness_.dump();
    fillRecruitData();
    RecruitBrigadeLayer* recruit = RecruitBrigadeLayer::create();
    scene->addChild(recruit, 1000);
    settle(3);
    snapshot("recruiting-all");

    // Advisors, Hire, Yes: op 93, the stats, the new silver.
    tapNode(recruit->getTabs()[RecruitBrigadeLayer::kAdvisors]->getCenterNode());
    ASSERT_EQ(recruit->getCurrentTab(), RecruitBrigadeLayer::kAdvisors);
    snapshot("recruiting-advisors");
    ASSERT_EQ(recruit->getAdvisorHireButtons().size(), 2u);
    EXPECT_EQ(recruit->getSilverLabel()->getString(), "1200");
    tapNode(recruit->getAdvisorHireButtons()[1]);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(allText(boxes()[0]->getContent()).find("Hire Scout Mira"), std::string::npos);
    tapButton(boxes()[0], 2);
    ASSERT_TRUE(until([&] { return recruit->getSilverLabel()->getString() == "900" && busyLayer() == nullptr; }))
        << busyText() << harness_.logText();
    EXPECT_EQ(local_.service().army()->hiredAdvisors(SettingsManager::sharedInstance()->ZKNUserId()).count(2), 1u);

    // All: a brigade plate opens its panel.
    fillRecruitData();
    // The sidebar, still on stage under the screen, takes the touches over the
    // left-hand tabs first: the tab is pressed through its handler.
    recruit->tabTapped(recruit->getTabs()[RecruitBrigadeLayer::kAll]);
    settle(3);
    ASSERT_EQ(recruit->getCurrentTab(), RecruitBrigadeLayer::kAll);
    ASSERT_EQ(recruit->getBrigadeRows().size(), 3u) << recruit->getOfferedBrigades().size();
    Counter closed;
    closed.retain();
    engine::NotificationCenter::getInstance()->addObserver(&closed, engine::callfuncO_selector(&Counter::hit),
                                                           BrigadeSummary::kClosedNotification, nullptr);
    // Sorted by price: the First Legion is the second offer.
    ASSERT_EQ(recruit->getOfferedBrigades()[1].brigade.brigadeTypeId, 1);
    tapNode(recruit->getBrigadeRows()[1]);
    BrigadeSummary* p = panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getBrigadeTypeID(), 1);
    tapNode(p->getExpandButton());
    settle(180);
    ASSERT_TRUE(p->isExpanded());
    ASSERT_FALSE(p->isAnimating());
    // A banner: the unit button; it opens the codex on that unit, faded in.
    engine::Node* legionary = p->getUnitNode()->getChildByTag(0);
    ASSERT_NE(legionary, nullptr);
    harness_.tap(centre(legionary));
    settle(2);
    ASSERT_TRUE(p->getUnitInfoButton()->isVisible());
    const int unitId = p->getUnitInfoButton()->getTag();
    tapNode(p->getUnitInfoButton());
    EXPECT_NE(dynamic_cast<engine::TransitionFade*>(harness_.runningScene()), nullptr);
    settle(40);
    auto* codex = dynamic_cast<CodexMenuLayer*>(harness_.runningScene()->getChildByTag(CodexMenuLayer::kSceneLayerTag));
    ASSERT_NE(codex, nullptr) << harness_.dump();
    EXPECT_TRUE(codex->getUnitList()->isArticleShown());
    EXPECT_EQ(unitId, 1);
    EXPECT_TRUE(harness_.backKey());
    settle(60);
    ASSERT_EQ(harness_.runningScene(), scene);
    // Close collapses; close again: gone.
    tapNode(p->getCloseButton());
    EXPECT_FALSE(p->isExpanded());
    settle(120);
    EXPECT_NE(panel(), nullptr);
    tapNode(p->getCloseButton());
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(closed.count, 1);
    engine::NotificationCenter::getInstance()->removeObserver(&closed, BrigadeSummary::kClosedNotification);
    closed.release();
}

TEST_F(ArmyScreensEndToEndTest, ReplenishTheCoolingBrigadeAndRespecTheScriptedOne) {
    MainMenuScene* scene = logIn();
    ASSERT_NE(scene, nullptr);
    // Ashguard (203) rests about 3,700 s at login.
    KVGlobals::showBrigadeSummaryPage(3, 203);
    settle(2);
    BrigadeSummary* p = panel();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getReplenishMenu(), nullptr);
    const int before = p->getLastRemainingSeconds();
    EXPECT_GT(before, 3600);
    settle(130);
    EXPECT_LT(p->getLastRemainingSeconds(), before);
    snapshot("brigade-cooling");

    tapNode(p->getReplenishMenu()->getChildByTag(BrigadeSummary::kReplenishButtonTag));
    ASSERT_EQ(boxes().size(), 1u);
    tapButton(boxes()[0], 2);
    const int silver = PlayerStatLayer::sharedLayer()->getSilver();
    ASSERT_TRUE(until([&] { return p->getReplenishMenu() == nullptr && busyLayer() == nullptr; })) << busyText();
    EXPECT_LT(PlayerStatLayer::sharedLayer()->getSilver(), silver);

    // The world refuses this brigade's respec: the shortfall it names, then the store.
    ASSERT_NE(p->getRespecMenu(), nullptr);
    tapNode(p->getRespecMenu()->getChildren().front());
    ASSERT_EQ(boxes().size(), 1u);
    tapButton(boxes()[0], 2);
    ASSERT_TRUE(until([&] { return p->getRespecShortfall() == 25 && !boxes().empty(); }));
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_NE(allText(boxes()[0]->getContent()).find("25"), std::string::npos) << allText(boxes()[0]->getContent());
    tapButton(boxes()[0], 2);
    PopupStoreLayer* store = nullptr;
    for (engine::Node* child : p->getChildren())
        if (auto* s = dynamic_cast<PopupStoreLayer*>(child)) store = s;
    ASSERT_NE(store, nullptr);
    store->remove(nullptr);
    settle(3);
    // The panel takes taps again.
    tapNode(p->getArrowsMenu()->getChildren().front());
    EXPECT_EQ(p->getPage(), 1);
    (void)scene;
}

}  // namespace
}  // namespace storetest
