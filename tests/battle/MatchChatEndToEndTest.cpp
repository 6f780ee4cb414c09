// The match chat and the tactical menu as a person uses them against the
// development server: a message typed and sent, the opponent's answer
// brought by a chat push, and a resignation.
#include <gtest/gtest.h>

#include "ServerMatchTestSupport.h"
#include "TextContrast.h"
#include "app/NativeCallbacks.h"
#include "battle/ChatLayer.h"
#include "battle/BattleSceneOutlineOverlay.h"
#include "battle/TacticalMenu.h"
#include "battle/model/BattleTable.h"
#include "devserver/ops/ChatOperations.h"
#include "engine/NotificationCenter.h"
#include "ui/ExtendedEditBox.h"
#include "ui/TransitionDissolve.h"

namespace battletest {
namespace {

class Observer : public engine::Ref {
public:
    int posts = 0;
    void seen(engine::Ref*) { ++posts; }
};

class ChatEndToEnd : public ServerMatchTest {
protected:
    TacticalMenu* runningMenu() {
        engine::Scene* running = harness().runningScene();
        return running ? dynamic_cast<TacticalMenu*>(running->getChildByTag(TacticalMenu::kLayerTag)) : nullptr;
    }
    // The server's copy of the match, as the account plays it.
    int serverValue(int matchId, int key) {
        const RT::Hashtable* table = matches().matchTable(user(), matchId);
        return table ? BattleTable::intAt(*table, key) : -1;
    }
    // Into the menu from the battle's command phase: the dropdown, then its
    // Chat item, through the dissolve.
    TacticalMenu* enterMenu(BattleScene* scene) {
        EXPECT_TRUE(until([&] { return commandPhaseReady(scene); }));
        tapNode(scene->getDropdownToggleButton());
        harness().advance(0.45);
        frame();
        tapNode(scene->getChatItem());
        EXPECT_NE(dynamic_cast<TransitionDissolve*>(harness().runningScene()), nullptr);
        EXPECT_TRUE(until([&] { return runningMenu() != nullptr; }));
        return runningMenu();
    }
};

TEST_F(ChatEndToEnd, AMessageIsSentTheAnswerComesByPushAndTheMenuCloses) {
    signIn();
    BattleScene* scene = openMatch(77);
    ASSERT_NE(scene, nullptr);
    TacticalMenu* menu = enterMenu(scene);
    ASSERT_NE(menu, nullptr);
    ChatLayer* chat = menu->getChatLayer();
    ASSERT_EQ(chat->getRows().size(), 1u);  // the match's "Good luck."

    ASSERT_TRUE(harness().typeText(menu->getEntryBox(), "Hold the gu\xC3\xA9", true));
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu));
    EXPECT_EQ(chat->getRows().size(), 1u);  // the row comes with the fetch
    ASSERT_TRUE(until([&] { return !KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu); }));
    ASSERT_EQ(chat->getRows().size(), 2u);
    ASSERT_EQ(scene->getChatArray().size(), 2u);
    EXPECT_EQ(scene->getChatArray()[0].messageId, 2);
    EXPECT_EQ(scene->getChatArray()[0].text, "Hold the gu\xC3\xA9");
    EXPECT_EQ(scene->getChatArray()[0].sender, scene->getOwnerFaction()->factionId);
    EXPECT_TRUE(menu->getEntryBox()->isEnabled());

    // The opponent answers; the phone's push brings the fetch, the row and the read mark.
    ASSERT_TRUE(local_.service().chat()->opponentSays(user(), 77, "Come and take it"));
    NativeCallbacks::youGotChatNotification(77);
    ASSERT_TRUE(until([&] { return chat->getRows().size() == 3; }));
    EXPECT_EQ(chat->getRows()[2]->getTag(), ChatLayer::kHeaderRowTag);
    EXPECT_EQ(scene->getChatArray()[0].text, "Come and take it");
    ASSERT_TRUE(until([&] { return serverValue(77, 20) == 0; }));
    EXPECT_EQ(scene->getUnreadMessages(), 0);

    tapNode(menu->getCloseButton());
    ASSERT_TRUE(until([&] { return harness().runningScene() == scene->getParent(); }));
}

TEST_F(ChatEndToEnd, TheMessageBeingTypedCanBeReadOnTheEntryBar) {
    signIn();
    BattleScene* scene = openMatch(77);
    ASSERT_NE(scene, nullptr);
    TacticalMenu* menu = enterMenu(scene);
    ASSERT_NE(menu, nullptr);
    harness().advance(0.7);  // the bar has faded in
    ASSERT_TRUE(harness().typeText(menu->getEntryBox(), "Hold the line"));
    frame();
    const testsupport::TextContrast text =
        testsupport::textContrastInside(harness().snapshotImage(), menu->getEntryBox());
    EXPECT_GE(text.readablePixels, 40) << "strongest contrast " << text.strongest;
}

TEST_F(ChatEndToEnd, ResignYesPopsTheMenuAndTheBattleShowsTheDefeatAndCollectsTheReward) {
    Observer* observer = new Observer();
    engine::NotificationCenter::getInstance()->addObserver(observer, engine::callfuncO_selector(&Observer::seen),
                                                           "MatchConcluded", nullptr);
    signIn();
    // A friend's match (type 2) with its reward to come: match 77's table under its own id.
    RT::Hashtable table = *matches().playTable(user(), 77);
    BattleTable::putInt(table, 8, 9077);
    BattleTable::putInt(table, 21, 2);
    BattleTable::putBool(table, 19, false);
    matches().hold(user(), 9077, table, 77);
    BattleScene* scene = openMatch(9077);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(until([&] { return commandPhaseReady(scene); }));
    EXPECT_TRUE(scene->getOutlineOverlay()->isVisible());
    TacticalMenu* menu = enterMenu(scene);
    ASSERT_NE(menu, nullptr);

    tapNode(menu->getResignButton());
    ASSERT_NE(messageBox(), nullptr);
    tapNode(messageBox()->getButton2());
    // Resigned while the menu goes; the battle, running again, shows the end once.
    bool sawResigned = false;
    ASSERT_TRUE(until([&] {
        sawResigned = sawResigned || scene->isResigned();
        return harness().runningScene() == scene->getParent();
    }));
    EXPECT_TRUE(sawResigned);
    EXPECT_FALSE(scene->isResigned());
    EXPECT_EQ(scene->getMatchStatus(), 7);
    EXPECT_TRUE(scene->isMatchOver());
    EXPECT_EQ(serverValue(9077, 10), 7);
    // No more orders: the command phase's frame goes with Submit.
    EXPECT_FALSE(scene->isSubmitEnabled());
    EXPECT_FALSE(scene->getOutlineOverlay()->isVisible());

    // The defeat plays; its accept, after 4.2 s, collects the reward and leaves the battle.
    engine::Scene* battleScene = harness().runningScene();
    ASSERT_NE(scene->getEndScreen(), nullptr);
    harness().advance(4.2);
    frame();
    ASSERT_TRUE(scene->getWinLossButton() && scene->getWinLossButton()->isEnabled());
    tapNode(scene->getWinLossButton());
    ASSERT_TRUE(until([&] { return harness().runningScene() != battleScene; }));
    EXPECT_EQ(observer->posts, 1);
    EXPECT_EQ(matches().receivedCollects(), std::vector<int>{9077});
    engine::NotificationCenter::getInstance()->removeObserver(observer, "MatchConcluded");
    observer->release();
}

}  // namespace
}  // namespace battletest
