// The match chat (the battle's message store, the chat view) and the
// tactical menu on a battle opened from match 77's table, over a scripted
// server.
#include <gtest/gtest.h>

#include <algorithm>

#include "BattleSceneTestSupport.h"
#include "app/PushNotificationInfo.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/ChatLayer.h"
#include "battle/TacticalMenu.h"
#include "battle/model/BattleTable.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/UTF8String.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"
#include "ui/TransitionDissolve.h"
#include "campaign/CodexMenuCategoryLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "frontend/OptionsMenuLayer.h"

namespace battletest {
namespace {

constexpr auto kChat = static_cast<unsigned char>(OpCode::MatchChat);
constexpr auto kChatGet = static_cast<unsigned char>(OpCode::MatchChatGet);
constexpr auto kChatRead = static_cast<unsigned char>(OpCode::MatchChatRead);
constexpr auto kResign = static_cast<unsigned char>(OpCode::MatchResign);

// A message table: id, sender faction, text; ages 0.
Table messages(std::initializer_list<std::tuple<int, int, std::string>> list) {
    Table t;
    for (const auto& [id, sender, text] : list) t.h(id, Table().i(2, sender).s(3, text).i(4, 0));
    return t;
}

RT::Hashtable chatReply(const Table& list, int unread) {
    RT::Hashtable p;
    p.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(list.table));
    p.put(RT::KeyObject<RT::nByte>(105), RT::ValueObject<int>(unread));
    return p;
}

int intParam(const RT::OperationRequest& r, RT::nByte key) {
    return RT::readValue<int>(r.getParameters(), RT::KeyObject<RT::nByte>(key), -999);
}

class MatchChat : public ScriptedBattleTest {
protected:
    // Match 77 with the chat, status, and opponent's player id given.
    static RT::Hashtable match(const Table& chat, int status = 3, int opponentPlayer = 9001, int unread = 0) {
        RT::Hashtable table = worldMatchTable(77);
        RT::Hashtable factions = BattleTable::tableAt(table, 6);
        RT::Hashtable opponent = BattleTable::tableAt(factions, 2);
        BattleTable::putInt(opponent, 2, opponentPlayer);
        BattleTable::putTable(factions, 2, opponent);
        BattleTable::putTable(table, 6, factions);
        BattleTable::putTable(table, 11, chat.table);
        BattleTable::putInt(table, 10, status);
        BattleTable::putInt(table, 20, unread);
        return table;
    }

    BattleScene* openBattle(const RT::Hashtable& table) {
        BattleScene* battle = pushBattle(table);
        if (battle) {
            EXPECT_TRUE(until([&] { return battle->hasLoadedOnce() && battle->getCurtainSquares().empty(); }));
        }
        return battle;
    }

    TacticalMenu* runningMenu() {
        engine::Scene* running = harness().runningScene();
        return running ? dynamic_cast<TacticalMenu*>(running->getChildByTag(TacticalMenu::kLayerTag)) : nullptr;
    }
    TacticalMenu* openMenu(BattleScene* battle) {
        battle->openTacticalMenu();
        EXPECT_TRUE(until([&] { return runningMenu() != nullptr; }));
        return runningMenu();
    }

    // A chat view of its own over the battle.
    ChatLayer* chatView(BattleScene* battle, float height = 300) {
        ChatLayer* view = ChatLayer::create({400, height}, battle);
        battle->addChild(view, 100);
        return view;
    }

    void answer(void (BattleScene::*handler)(engine::Ref*), BattleScene* battle, short code,
                const RT::Hashtable& parameters) {
        auto* op = new SentOperation(7, kChatGet, nullptr, nullptr);
        op->returnCode = code;
        op->parameters = &parameters;
        (battle->*handler)(op);
        op->parameters = nullptr;
        op->release();
    }
    void answer(void (TacticalMenu::*handler)(engine::Ref*), TacticalMenu* menu, short code,
                const RT::Hashtable& parameters = {}) {
        auto* op = new SentOperation(7, kChatGet, nullptr, nullptr);
        op->returnCode = code;
        op->parameters = &parameters;
        (menu->*handler)(op);
        op->parameters = nullptr;
        op->release();
    }

    MessageBox* messageBox() {
        engine::Scene* running = harness().runningScene();
        if (!running) return nullptr;
        for (engine::Node* child : running->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) return box;
        return nullptr;
    }
    void tapNode(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Rect box = node->getBoundingBox();
        harness().tap(node->getParent()->convertToWorldSpace({box.midX(), box.midY()}));
        frames(1);
    }
    std::size_t sent(unsigned char code) {
        frames(2);
        return server_.sentCount(code);
    }
    const RT::OperationRequest* lastSent(unsigned char code) const {
        for (auto it = server_.sent().rbegin(); it != server_.sent().rend(); ++it)
            if (it->getOperationCode() == code) return &*it;
        return nullptr;
    }
};

std::vector<int> rowTags(const ChatLayer* view) {
    std::vector<int> tags;
    for (const engine::Node* row : view->getRows()) tags.push_back(row->getTag());
    return tags;
}

// --- the chat store and the chat view ---

TEST_F(MatchChat, EachChangeOfSenderBringsAHeaderAndOwnMessagesStandRight) {
    BattleScene* battle =
        openBattle(match(messages({{1, 1, "a"}, {2, 1, "b"}, {3, 1, "c"}, {4, 2, "d"}, {5, 1, "e"}, {6, 1, "f"}})));
    ASSERT_NE(battle, nullptr);
    ASSERT_EQ(battle->getChatArray().size(), 6u);
    EXPECT_EQ(battle->getChatArray().front().messageId, 6);  // newest first
    ChatLayer* view = chatView(battle);
    EXPECT_EQ(rowTags(view), (std::vector<int>{1, 0, 0, 1, 1, 0}));
    // Oldest at the top, each row lower than the one before.
    for (std::size_t i = 1; i < view->getRows().size(); ++i)
        EXPECT_LT(view->getRows()[i]->getPositionY(), view->getRows()[i - 1]->getPositionY());
    const auto bubbleAnchorX = [&](std::size_t row) {
        return view->getRows()[row]->getChildByTag(ChatLayer::kBubbleTag)->getAnchorPoint().x;
    };
    EXPECT_EQ(bubbleAnchorX(0), 1.0f);  // the owner's faction, 1
    EXPECT_EQ(bubbleAnchorX(3), 0.0f);
}

TEST_F(MatchChat, FetchesAppendOnlyMessagesNotYetHeldUnderTheLastRow) {
    BattleScene* battle = openBattle(match(messages({{1, 1, "a"}, {2, 2, "b"}})));
    ASSERT_NE(battle, nullptr);
    ChatLayer* view = chatView(battle);
    ASSERT_EQ(view->getRows().size(), 2u);
    const float lastY = view->getRows()[1]->getPositionY();

    answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(Table(), 0));
    EXPECT_TRUE(battle->getDeltaChatArray().empty());
    EXPECT_EQ(view->getRows().size(), 2u);

    answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(messages({{4, 2, "d"}, {3, 2, "c"}}), 0));
    ASSERT_EQ(battle->getDeltaChatArray().size(), 2u);
    EXPECT_EQ(battle->getDeltaChatArray()[0].messageId, 4);
    ASSERT_EQ(view->getRows().size(), 4u);
    EXPECT_LT(view->getRows()[2]->getPositionY(), lastY);
    EXPECT_LT(view->getRows()[3]->getPositionY(), view->getRows()[2]->getPositionY());
    // Same sender as the last row shown: no header for message 3, none for 4.
    EXPECT_EQ(rowTags(view), (std::vector<int>{1, 1, 0, 0}));

    // A second fetch in flight answers message 4 again: only 5 is new.
    answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(messages({{4, 2, "d"}, {5, 1, "e"}}), 0));
    EXPECT_EQ(battle->getChatArray().size(), 5u);
    EXPECT_EQ(view->getRows().size(), 5u);

    // Any other code changes nothing.
    answer(&BattleScene::OnMatchChatGetSilent, battle, -101, chatReply(messages({{6, 1, "f"}}), 9));
    EXPECT_EQ(battle->getChatArray().size(), 5u);
    EXPECT_EQ(battle->getUnreadMessages(), 0);
}

TEST_F(MatchChat, RowsScrollOnlyOnceTheyAreTallerThanTheView) {
    BattleScene* battle = openBattle(match(messages({{1, 1, "a"}, {2, 2, "b"}})));
    ASSERT_NE(battle, nullptr);
    const float s = battle->getUIScale();
    ChatLayer* view = chatView(battle, 200 * s);
    const engine::Node* second = view->getRows()[1];
    ASSERT_LT(view->getRows()[0]->getPositionY() - (second->getPositionY() - second->getContentSize().height), 200 * s);
    const float firstY = view->getRows()[0]->getPositionY();
    frames(30);
    EXPECT_EQ(view->getRows()[0]->getPositionY(), firstY);

    int id = 3;
    while (view->getRows().size() < 12) {
        answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(messages({{id, 1 + id % 2, "more"}}), 0));
        ++id;
    }
    harness().advance(0.5);
    frames(2);
    const engine::Node* last = view->getRows().back();
    EXPECT_NEAR(last->getPositionY() - last->getContentSize().height, 20 * s, 0.5f);
    EXPECT_GT(view->getRows()[0]->getPositionY(), firstY);
}

TEST_F(MatchChat, OnlyAChatPushForThisMatchFetchesWhatIsNew) {
    BattleScene* battle = openBattle(match(messages({{1, 1, "a"}})));
    ASSERT_NE(battle, nullptr);
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    const auto push = [&](int matchId, bool isChat) {
        auto* info = new PushNotificationInfo(matchId, 0, isChat);
        centre->postNotification("PushNotificationChat", info);
        info->release();
        return sent(kChatGet);
    };
    EXPECT_EQ(push(78, true), 0u);
    EXPECT_EQ(push(77, false), 0u);
    EXPECT_EQ(push(77, true), 1u);
    ASSERT_NE(lastSent(kChatGet), nullptr);
    EXPECT_EQ(intParam(*lastSent(kChatGet), 102), 77);
    EXPECT_EQ(intParam(*lastSent(kChatGet), 104), 1);
}

TEST_F(MatchChat, RowsShownWhileUnreadSendTheReadMark) {
    BattleScene* battle = openBattle(match(messages({{1, 1, "a"}, {2, 2, "b"}}), 3, 9001, 2));
    ASSERT_NE(battle, nullptr);
    ASSERT_EQ(battle->getUnreadMessages(), 2);
    chatView(battle);
    EXPECT_EQ(sent(kChatRead), 1u);
    EXPECT_EQ(intParam(*lastSent(kChatRead), 103), 2);
    EXPECT_EQ(battle->getUnreadMessages(), 0);
    answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(messages({{3, 2, "c"}}), 1));
    EXPECT_EQ(sent(kChatRead), 2u);
    EXPECT_EQ(battle->getUnreadMessages(), 0);
    answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(messages({{4, 1, "d"}}), 0));
    EXPECT_EQ(sent(kChatRead), 2u);
}

TEST_F(MatchChat, TextsCutAtNineHundredNinetyNineBytesKeepWholeCharacters) {
    // 998 ASCII bytes, then a two-byte letter that would end at byte 1000.
    std::string text(998, 'x');
    text += "\xC3\xA9";
    BattleScene* battle = openBattle(match(messages({{1, 2, text}})));
    ASSERT_NE(battle, nullptr);
    ChatLayer* view = chatView(battle);
    const engine::Node* bubble = view->getRows()[0]->getChildByTag(ChatLayer::kBubbleTag);
    ASSERT_NE(bubble, nullptr);
    const engine::LabelTTF* label = nullptr;
    std::vector<const engine::Node*> todo{bubble};
    while (!todo.empty() && !label) {
        const engine::Node* n = todo.back();
        todo.pop_back();
        label = dynamic_cast<const engine::LabelTTF*>(n);
        for (const engine::Node* c : n->getChildren()) todo.push_back(c);
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), std::string(998, 'x'));
}

// --- the tactical menu ---

TEST_F(MatchChat, OnlyATextClosedByTheReturnKeyWithMoreThanBlanksIsSent) {
    BattleScene* battle = openBattle(match(Table()));
    ASSERT_NE(battle, nullptr);
    TacticalMenu* menu = openMenu(battle);
    ASSERT_NE(menu, nullptr);
    ExtendedEditBox* box = menu->getEntryBox();
    EXPECT_EQ(box->getHandlerPriority(), TacticalMenu::kEntryBoxPriority);

    ASSERT_TRUE(harness().typeText(box, " \r\n \t", true));
    EXPECT_EQ(sent(kChat), 0u);
    EXPECT_EQ(box->getText(), " \r\n \t");

    box->setText("");
    ASSERT_TRUE(harness().typeText(box, "Hold the ridge"));
    box->resignFocus();
    EXPECT_EQ(sent(kChat), 0u);

    box->setText("");
    ASSERT_TRUE(harness().typeText(box, "  Hold\nthe ridge ", true));
    EXPECT_EQ(sent(kChat), 1u);
    const RT::JString sentText =
        RT::readValue<RT::JString>(lastSent(kChat)->getParameters(), RT::KeyObject<RT::nByte>(103));
    EXPECT_EQ(RT::toUTF8(sentText.cstr(), sentText.length()), "Holdthe ridge");
    EXPECT_EQ(box->getText(), "");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu));

    // Stored: the chat is fetched and the screen stays blocked until it answers.
    answer(&TacticalMenu::OnMatchChat, menu, 1);
    EXPECT_EQ(sent(kChatGet), 1u);
    EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu));
    answer(&TacticalMenu::OnMatchChatGet, menu, 1, chatReply(messages({{1, 1, "Holdthe ridge"}}), 0));
    EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(menu->getChatLayer()->getRows().size(), 1u);
}

TEST_F(MatchChat, AgainstAComputerSideTheMenuShowsTheObjectivesAndNoChat) {
    BattleScene* battle = openBattle(match(Table(), 3, -1));
    ASSERT_NE(battle, nullptr);
    TacticalMenu* menu = openMenu(battle);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getObjectivesTitle(), nullptr);
    EXPECT_FALSE(menu->getChatLayer()->isVisible());
    EXPECT_FALSE(menu->getRefreshButton()->isVisible());
    EXPECT_FALSE(menu->getEntryBox()->isVisible());
    EXPECT_FALSE(menu->getEntryBox()->isEnabled());
    menu->removeBusyLayerFromRunningScene(nullptr);
    EXPECT_FALSE(menu->getEntryBox()->isEnabled());
    frames(40);
    snapshot("tactical_menu_objectives_computer_side");
}

TEST_F(MatchChat, OnAFinishedMatchOnlyResignIsOff) {
    BattleScene* battle = openBattle(match(Table(), 6));
    ASSERT_NE(battle, nullptr);
    TacticalMenu* menu = openMenu(battle);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->getResignButton()->isEnabled());
    EXPECT_TRUE(menu->getCodexButton()->isEnabled());
    EXPECT_TRUE(menu->getOptionsButton()->isEnabled());
    tapNode(menu->getCloseButton());
    EXPECT_TRUE(until([&] { return harness().runningScene() == battle->getParent(); }));
}

TEST_F(MatchChat, ResignYesThenTheMenuPopsAndTheBattleShowsTheEnd) {
    BattleScene* battle = openBattle(match(Table()));
    ASSERT_NE(battle, nullptr);
    TacticalMenu* menu = openMenu(battle);
    ASSERT_NE(menu, nullptr);
    tapNode(menu->getResignButton());
    ASSERT_NE(messageBox(), nullptr);
    tapNode(messageBox()->getButton2());
    EXPECT_EQ(sent(kResign), 1u);
    RT::Hashtable unread;
    unread.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<int>(3));
    answer(&TacticalMenu::OnMatchResign, menu, 1, unread);
    EXPECT_TRUE(battle->isResigned());
    EXPECT_EQ(sent(kChatGet), 1u);  // the unread count changed
    EXPECT_TRUE(until([&] { return battle->getMatchStatus() == 7; }));
    EXPECT_EQ(harness().runningScene(), battle->getParent());
    EXPECT_FALSE(battle->isResigned());  // shown once
}

TEST_F(MatchChat, FailedAnswersStayUnderTheirBoxOrPopBothScenes) {
    using Handler = void (TacticalMenu::*)(engine::Ref*);
    struct Case {
        const char* name;
        Handler handler;
        short code;
        bool popsBoth;
    };
    const Case cases[] = {
        {"chat time-out", &TacticalMenu::OnMatchChat, -101, false},
        {"chat other", &TacticalMenu::OnMatchChat, -9, false},
        {"chat not found", &TacticalMenu::OnMatchChat, -2, true},
        {"fetch not owned", &TacticalMenu::OnMatchChatGet, -3, true},
        {"fetch other", &TacticalMenu::OnMatchChatGet, -9, false},
        {"resign time-out", &TacticalMenu::OnMatchResign, -101, false},
        {"resign not found", &TacticalMenu::OnMatchResign, -2, true},
        {"resign other", &TacticalMenu::OnMatchResign, -9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleScene* battle = openBattle(match(Table()));
        ASSERT_NE(battle, nullptr);
        TacticalMenu* menu = openMenu(battle);
        ASSERT_NE(menu, nullptr);
        answer(c.handler, menu, c.code);
        ASSERT_NE(messageBox(), nullptr);
        EXPECT_TRUE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu));
        tapNode(messageBox()->getButton1());
        frames(2);
        if (c.popsBoth) {
            // Back to the screen that opened the battle.
            EXPECT_EQ(harness().runningScene()->getChildByTag(BattleScene::kLayerTag), nullptr);
            EXPECT_EQ(runningMenu(), nullptr);
        } else {
            EXPECT_EQ(runningMenu(), menu);
            EXPECT_FALSE(KVGlobals::isBusyLayerOfFirstSceneParentVisible(menu));
            EXPECT_TRUE(menu->getEntryBox()->isEnabled());
            engine::Director::sharedDirector()->popScenes(2);
            frames(2);
        }
    }
}

TEST_F(MatchChat, TheCodexAndOptionsComeWithTheDissolveAndTheBackKeyCloses) {
    BattleScene* battle = openBattle(match(Table()));
    ASSERT_NE(battle, nullptr);
    // Built ahead of the chat view, behind the buttons once registered.
    TacticalMenu* unentered = TacticalMenu::create(battle);
    ASSERT_NE(unentered, nullptr);
    EXPECT_EQ(unentered->getEntryBox()->getHandlerPriority(), TacticalMenu::kEntryBoxBuildPriority);

    battle->openTacticalMenu();
    frames(1);
    EXPECT_NE(dynamic_cast<TransitionDissolve*>(harness().runningScene()), nullptr);
    ASSERT_TRUE(until([&] { return runningMenu() != nullptr; }));
    TacticalMenu* menu = runningMenu();
    EXPECT_TRUE(menu->getEntryBox()->isEnabled());

    const auto pushedLayer = [&] {
        engine::Scene* running = harness().runningScene();
        return running && !dynamic_cast<TransitionDissolve*>(running) ? running->getChildByTag(100) : nullptr;
    };
    tapNode(menu->getOptionsButton());
    EXPECT_FALSE(menu->getEntryBox()->isEnabled());
    EXPECT_NE(dynamic_cast<TransitionDissolve*>(harness().runningScene()), nullptr);
    ASSERT_TRUE(until([&] { return dynamic_cast<OptionsMenuLayer*>(pushedLayer()) != nullptr; }));
    EXPECT_TRUE(static_cast<OptionsMenuLayer*>(pushedLayer())->isBattle());
    engine::Director::sharedDirector()->popScene();
    ASSERT_TRUE(until([&] { return runningMenu() == menu; }));

    // On a unit's page the codex's Back button returns to the list; the back
    // key is its close button's, and leaves the codex for the menu.
    for (UnitData& unit : GameDataCatalog<UnitData>::table())
        if (unit.id == 1) unit.nation = 2;  // a Zirazor, so the codex lists it
    tapNode(menu->getCodexButton());
    ASSERT_TRUE(until([&] { return dynamic_cast<CodexMenuLayer*>(pushedLayer()) != nullptr; }));
    CodexMenuCategoryLayer* list = static_cast<CodexMenuLayer*>(pushedLayer())->getUnitList();
    ASSERT_FALSE(list->getItems().empty());
    tapNode(list->getItems().front());
    ASSERT_TRUE(until([&] { return list->isArticleShown(); }));
    ASSERT_TRUE(harness().backKey());
    ASSERT_TRUE(until([&] { return runningMenu() == menu; }));

    ASSERT_TRUE(harness().backKey());
    ASSERT_TRUE(until([&] { return harness().runningScene() == battle->getParent(); }));
}

TEST_F(MatchChat, ARefreshKeepsEachMessagesKeyAsItsId) {
    BattleScene* battle = openBattle(match(messages({{1, 1, "a"}})));
    ASSERT_NE(battle, nullptr);
    RT::Hashtable refreshed = match(messages({{2, 2, "b"}, {5, 1, "e"}}));
    RT::Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(refreshed));
    answer(&BattleScene::onMatchGetRefresh, battle, 1, parameters);
    ASSERT_EQ(battle->getChatArray().size(), 2u);
    EXPECT_EQ(battle->getChatArray()[0].messageId, 5);
    EXPECT_EQ(battle->getChatArray()[1].messageId, 2);
    answer(&BattleScene::OnMatchChatGetSilent, battle, 1, chatReply(messages({{5, 1, "e"}}), 0));
    EXPECT_EQ(battle->getChatArray().size(), 2u);
}

TEST_F(MatchChat, PictureOfTheMenuWithChatRows) {
    BattleScene* battle = openBattle(match(messages({{1, 1, "Ready on the left flank."},
                                                     {2, 2, "Your pikes will not hold the ford."},
                                                     {3, 2, "Last chance to yield."},
                                                     {4, 1, "We hold."}})));
    ASSERT_NE(battle, nullptr);
    TacticalMenu* menu = openMenu(battle);
    ASSERT_NE(menu, nullptr);
    frames(40);
    snapshot("tactical_menu_chat");
}

}  // namespace
}  // namespace battletest
