// Finished matches played to their end as a person would against the
// development server on the harness's manual clock: the victory and the
// defeat with their accept button and the reward, and the move timer
// running out. Snapshots go to the build tree.
#include <gtest/gtest.h>

#include "ServerMatchTestSupport.h"
#include "app/Localization.h"
#include "engine/NotificationCenter.h"
#include "ui/Bubble.h"

namespace battletest {
namespace {

class Observer : public engine::Ref {
public:
    int posts = 0;
    void seen(engine::Ref*) { ++posts; }
};

class MatchEndEndToEnd : public ServerMatchTest {
protected:
    // The reward as the server holds it for the account.
    bool collectedOnServer(int matchId) {
        const RT::Hashtable* table = matches().matchTable(user(), matchId);
        return table && RT::readValue<bool>(*table, RT::KeyObject<int>(19), false);
    }
    void tapAccept(BattleScene* scene) { tapNode(scene->getWinLossButton()); }
};

TEST_F(MatchEndEndToEnd, TheWonMatchShowsTheVictoryAndAcceptCollectsTheRewardAndStays) {
    signIn();
    BattleScene* scene = openMatch(121);
    ASSERT_NE(scene, nullptr);
    engine::Scene* battleScene = harness().runningScene();
    ASSERT_TRUE(until([&] { return scene->getEndScreen() != nullptr; }));
    EXPECT_EQ(scene->getStatusLabel()->getString(),
              Localization::format(Localization()("Multiplayer", "MS_WIN", nullptr), "Warden"));

    // Before 3.5 s the accept button is not there to tap.
    harness().advance(3.4);
    tapAccept(scene);
    frames(5);
    EXPECT_NE(scene->getEndScreen(), nullptr);
    EXPECT_TRUE(matches().receivedCollects().empty());

    harness().advance(0.1);
    ASSERT_TRUE(scene->getWinLossButton()->isEnabled());
    snapshot("battle-victory-at-3.5s");
    tapAccept(scene);
    EXPECT_EQ(scene->getEndScreen(), nullptr);
    EXPECT_TRUE(busy(scene));
    ASSERT_TRUE(until([&] { return !busy(scene); }));
    EXPECT_EQ(matches().receivedCollects(), std::vector<int>{121});
    EXPECT_TRUE(collectedOnServer(121));
    EXPECT_FALSE(scene->isRewardPending());
    frames(10);
    EXPECT_EQ(harness().runningScene(), battleScene);
}

TEST_F(MatchEndEndToEnd, TheLostCampaignMatchShowsTheDefeatAndAcceptCollectsAndLeaves) {
    Observer* observer = new Observer();
    engine::NotificationCenter::getInstance()->addObserver(observer, engine::callfuncO_selector(&Observer::seen),
                                                           "MatchConcluded", nullptr);
    signIn();
    BattleScene* scene = openMatch(122);
    ASSERT_NE(scene, nullptr);
    engine::Scene* battleScene = harness().runningScene();
    ASSERT_TRUE(until([&] { return scene->getEndScreen() != nullptr; }));

    harness().advance(4.1);
    EXPECT_FALSE(scene->getWinLossButton()->isVisible());
    harness().advance(0.1);
    ASSERT_TRUE(scene->getWinLossButton()->isEnabled());
    snapshot("battle-defeat-at-4.2s");
    tapAccept(scene);
    ASSERT_TRUE(until([&] { return harness().runningScene() != battleScene; }));
    EXPECT_EQ(observer->posts, 1);
    EXPECT_EQ(matches().receivedCollects(), std::vector<int>{122});
    EXPECT_TRUE(collectedOnServer(122));

    engine::NotificationCenter::getInstance()->removeObserver(observer, "MatchConcluded");
    observer->release();
}

TEST_F(MatchEndEndToEnd, WhenTheMoveTimeRunsOutSubmitIsDisabledAndReplayCarriesOneBubble) {
    signIn();
    BattleScene* scene = openMatch(123);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    ASSERT_TRUE(scene->getCountdownLabel()->isVisible());
    EXPECT_TRUE(scene->isSubmitEnabled());
    // The player has the dropdown open when the time runs out.
    tapNode(scene->getDropdownToggleButton());
    frames(40);
    ASSERT_TRUE(scene->isDropdownOpen());

    ASSERT_TRUE(until([&] { return scene->getRoundEndedBubble() != nullptr; }, 60 * 15))
        << scene->getCountdownLabel()->getString() << " submit " << scene->isSubmitEnabled();
    EXPECT_FALSE(scene->isSubmitEnabled());
    frames(60);
    std::size_t bubbles = 0;
    for (engine::Node* child : scene->getReplayItem()->getChildren())
        bubbles += child->getTag() == BattleScene::kRoundEndedBubbleTag;
    EXPECT_EQ(bubbles, 1u);
    snapshot("battle-run-out-bubble");
}

}  // namespace
}  // namespace battletest
