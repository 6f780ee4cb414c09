// The match end on battles opened from the sample world's finished matches
// over a scripted server: the run-out bubble, the end screens, their accept
// button and the reward answer.
#include <gtest/gtest.h>

#include "BattleSceneTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "battle/model/BattleTable.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/MessageBox.h"

namespace battletest {
namespace {

// Opens sample matches as battle scenes over a scripted connection, then calls the match-end
// methods directly or hands them answers built by hand, and checks the scene that results. The
// fixture's openMatch has to run first: it stores the pushed scene in scene_, which the counting
// of end screens and the checks on the running scene read afterwards. Tests that open several
// battles in a loop pop each one before the next, unless the answer under test has already left
// it. The observer counts the notifications posted by the reward answer.
class Observer : public engine::Ref {
public:
    int posts = 0;
    void seen(engine::Ref*) { ++posts; }
};

class MatchEnd : public ScriptedBattleTest {
protected:
    // A sample match (its table changed by `change`) pushed over the lobby
    // and loaded, the curtain gone.
    BattleScene* openMatch(int matchId, const std::function<void(RT::Hashtable&)>& change = {}) {
        // The change is made before the scene is pushed, so the battle is built from the altered
        // table and shows its effects from the first frame.
        RT::Hashtable table = worldMatchTable(matchId);
        if (change) change(table);
        BattleScene* battle = pushBattle(table);
        if (!battle) return nullptr;
        scene_ = dynamic_cast<engine::Scene*>(battle->getParent());
        // The wait is capped at 600 frames, so a battle that fails to load breaks the expectation
        // below instead of hanging the test.
        for (int i = 0; i < 600 && !(battle->hasLoadedOnce() && battle->getCurtainSquares().empty()); ++i) frames(1);
        EXPECT_TRUE(battle->hasLoadedOnce());
        return battle;
    }
    // Key and value are captured by copy, since the returned function runs later, inside
    // openMatch.
    static std::function<void(RT::Hashtable&)> withInt(int key, int value) {
        return [=](RT::Hashtable& t) { BattleTable::putInt(t, key, value); };
    }
    // True under key 19 makes accept find the reward already collected, so no collect request is
    // sent; key 21 takes the type that decides what accept does next.
    static std::function<void(RT::Hashtable&)> collected(int type) {
        return [=](RT::Hashtable& t) {
            BattleTable::putBool(t, 19, true);
            BattleTable::putInt(t, 21, type);
        };
    }

    // The end screens on the scene, and the picture names of one.
    std::size_t endScreens() const {
        // Each matching tag adds 0 or 1. A result above 1 means that a new end screen was added
        // without taking the old one away.
        std::size_t n = 0;
        for (engine::Node* child : scene_->getChildren()) n += child->getTag() == BattleScene::kEndScreenTag;
        return n;
    }
    // Looks at direct children and no deeper. A null node gives false, so a missing end screen
    // fails an expected picture without a crash.
    static bool holdsPicture(engine::Node* node, const std::string& name) {
        if (!node) return false;
        for (engine::Node* child : node->getChildren())
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite && sprite->getImageName() == name)
                return true;
        return false;
    }
    // The assertion returns from this helper and not from the calling test, which then runs on
    // with the button untapped.
    void tapAccept(BattleScene* battle) {
        engine::MenuItemSprite* button = battle->getWinLossButton();
        ASSERT_NE(button, nullptr);
        tap(button);
        frames(1);
    }

    // A plain pointer that holds no reference. Once its scene has been popped it serves for
    // comparing addresses, until the next openMatch sets it again.
    engine::Scene* scene_ = nullptr;
};

TEST_F(MatchEnd, TheRunOutDisablesSubmitAndPutsOneBubbleOnReplay) {
    BattleScene* battle = openMatch(123);
    ASSERT_NE(battle, nullptr);
    // Two run-outs with no answer in between: the second has to find the bubble of the first and
    // must not add another.
    battle->onMatchTimerRunOut();
    battle->onMatchTimerRunOut();
    EXPECT_FALSE(battle->isSubmitEnabled());
    std::size_t bubbles = 0;
    for (engine::Node* child : battle->getReplayItem()->getChildren())
        bubbles += child->getTag() == BattleScene::kRoundEndedBubbleTag;
    EXPECT_EQ(bubbles, 1u);
    // The dropdown is closed: the bubble waits unseen.
    auto* bubble = dynamic_cast<Bubble*>(battle->getRoundEndedBubble());
    ASSERT_NE(bubble, nullptr);
    frames(20);
    EXPECT_EQ(dynamic_cast<engine::LabelTTF*>(bubble->getCenterNode())->getOpacity(), 0);

    // The status answer takes it away; with the dropdown open the next one shows.
    RT::Hashtable status;
    // The answer repeats the battle's present status, so the bubble's removal cannot come from a
    // change of status.
    BattleTable::putInt(status, 1, battle->getMatchStatus());
    RT::Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<RT::Hashtable>(status));
    auto* op = new SentOperation(7, 59, nullptr, nullptr);
    op->returnCode = 1;
    op->parameters = &parameters;
    battle->onMatchGetStatus(op);
    // The operation borrows the local table. The pointer is cleared before the release, so nothing
    // done on release can reach an object on the stack.
    op->parameters = nullptr;
    op->release();
    EXPECT_EQ(battle->getRoundEndedBubble(), nullptr);
    battle->toggleDropDownMenu(nullptr);
    frames(40);
    ASSERT_TRUE(battle->isDropdownOpen());
    // The same call and the same 20 frames as with the closed dropdown, so the opacity of 255
    // instead of 0 comes from the open dropdown.
    battle->onMatchTimerRunOut();
    frames(20);
    bubble = dynamic_cast<Bubble*>(battle->getRoundEndedBubble());
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(dynamic_cast<engine::LabelTTF*>(bubble->getCenterNode())->getOpacity(), 255);
}

TEST_F(MatchEnd, TheVictoryPictureFollowsTheDeployedDivision) {
    BattleScene* battle = openMatch(121);
    ASSERT_NE(battle, nullptr);
    const struct {
        int division;
        const char* picture;
    } cases[] = {{2, "Zirazor - Victory.png"},
                 {1, "Ostrel - Victory.png"},
                 {0, "Ostrel - Victory.png"},
                 {3, "Ostrel - Victory.png"}};
    for (const auto& c : cases) {
        // The division is changed on the board of a running battle, which shows that the picture
        // is picked when the screen is shown and not when the battle is opened.
        battle->board().deployedDivisionID = c.division;
        battle->showVictoryScreen();
        EXPECT_TRUE(holdsPicture(battle->getEndScreen(), c.picture)) << c.division;
        // Nothing is removed between the rounds, so a count of one means that each call replaced
        // the screen before it.
        EXPECT_EQ(endScreens(), 1u);
    }
}

TEST_F(MatchEnd, TheAcceptButtonComesOnlyAfterItsDelay) {
    BattleScene* battle = openMatch(121, collected(1));
    ASSERT_NE(battle, nullptr);
    const struct {
        void (BattleScene::*show)();
        float delay;
    } cases[] = {{&BattleScene::showVictoryScreen, 3.5f},
                 {&BattleScene::showLoseScreen, 4.2f},
                 {&BattleScene::showDrawScreen, 4.2f}};
    for (const auto& c : cases) {
        (battle->*c.show)();
        engine::MenuItemSprite* button = battle->getWinLossButton();
        ASSERT_NE(button, nullptr);
        // For the victory the clock goes to 3.4 s and then to 3.55 s, for the other two to 4.1 s
        // and 4.25 s. The 0.05 s past the delay keeps float rounding from deciding the result.
        harness().advance(c.delay - 0.1);
        // Being visible or enabled too early is a failure on its own, while after the delay the
        // button must be both.
        EXPECT_FALSE(button->isVisible() || button->isEnabled()) << c.delay;
        harness().advance(0.15);
        EXPECT_TRUE(button->isVisible() && button->isEnabled()) << c.delay;
        auto* menu = dynamic_cast<MenuWithPriority*>(button->getParent());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getTouchPriority(), BattleScene::kEndScreenMenuPriority);
    }
}

TEST_F(MatchEnd, ADefeatReplacedByADrawLeavesOnlyTheDraw) {
    BattleScene* battle = openMatch(121, collected(1));
    ASSERT_NE(battle, nullptr);
    battle->showLoseScreen();
    battle->showDrawScreen();
    EXPECT_EQ(endScreens(), 1u);
    // The count alone would also hold if the defeat had stayed and the draw had been dropped, so
    // the pictures are checked both ways.
    EXPECT_TRUE(holdsPicture(battle->getEndScreen(), "Draw_Logo.png"));
    EXPECT_FALSE(holdsPicture(battle->getEndScreen(), "Lose_Logo.png"));
}

TEST_F(MatchEnd, AcceptingWithTheRewardCollectedStaysInTypes1And5AndRefreshesTheAccountElse) {
    const struct {
        int type;
        bool refreshes;
    } cases[] = {{1, false}, {5, false}, {2, true}};
    for (const auto& c : cases) {
        BattleScene* battle = openMatch(121, collected(c.type));
        ASSERT_NE(battle, nullptr);
        ASSERT_EQ(endScreens(), 1u) << "the victory of status 5";
        // Brings the clock to the victory's delay, before which the accept button cannot be
        // tapped.
        harness().advance(3.5);
        // Taken before the tap because the connection counts over the whole test; the check below
        // compares against this number and not against zero.
        const std::size_t stats = server_.sentCount(static_cast<unsigned char>(OpCode::RetrieveStat));
        tapAccept(battle);
        frames(3);
        EXPECT_EQ(endScreens(), 0u);
        EXPECT_EQ(server_.sentCount(static_cast<unsigned char>(OpCode::MatchCollectReward)), 0u);
        EXPECT_EQ(server_.sentCount(static_cast<unsigned char>(OpCode::RetrieveStat)), stats + (c.refreshes ? 1 : 0));
        EXPECT_EQ(KVGlobals::isBusyLayerOfFirstSceneParentVisible(battle), c.refreshes) << c.type;
        // Type 2 is still on the battle here too, with its refresh sent and the busy layer up.
        EXPECT_EQ(harness().runningScene(), scene_);
        // Without this pop the next round would push its battle on top of this one.
        engine::Director::sharedDirector()->popScene();
        frames(2);
    }
}

TEST_F(MatchEnd, TheRewardAnswerPostsTheConclusionAndKeepsThePlayerOnTimeOutAndRefusal) {
    Observer* observer = new Observer();
    engine::NotificationCenter::getInstance()->addObserver(observer, engine::callfuncO_selector(&Observer::seen),
                                                           "MatchConcluded", nullptr);
    // Code 1 clears the pending reward, and the type decides whether the player leaves: type 1
    // stays, type 2 pops. Time-out and refusal keep both the player and the pending reward and put
    // up a box. Another failure, here -7, leaves without a box although the reward is still
    // pending.
    const struct {
        short code;
        int type;
        bool pops;
        bool stillPending;
        const char* box;  // the message's table and key, or none
        const char* key;
    } cases[] = {
        {1, 1, false, false, nullptr, nullptr},
        {1, 2, true, false, nullptr, nullptr},
        {static_cast<short>(ServerLib::kTimeoutReturnCode), 2, false, true, "", ""},
        {static_cast<short>(ServerLib::kSessionRefusedReturnCode), 2, false, true, "Menus", "TokenInvalid"},
        {-7, 2, true, true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        BattleScene* battle = openMatch(122, withInt(21, c.type));
        ASSERT_NE(battle, nullptr);
        ASSERT_TRUE(battle->isRewardPending());
        // The observer lives through all rounds, so each one checks for a single new post,
        // whatever the return code.
        const int posts = observer->posts;
        auto* op = new SentOperation(7, 56, nullptr, nullptr);
        op->returnCode = c.code;
        battle->onMatchCollectReward(op);
        op->release();
        EXPECT_EQ(observer->posts, posts + 1) << c.code;
        EXPECT_EQ(battle->isRewardPending(), c.stillPending) << c.code;
        frames(2);
        EXPECT_EQ(harness().runningScene() != scene_, c.pops) << c.code;
        MessageBox* box = messageBox();
        // A null table name in the case means that no message box may be up.
        EXPECT_EQ(box != nullptr, c.box != nullptr) << c.code;
        if (box && c.key && *c.key) {
            auto* label = dynamic_cast<engine::LabelTTF*>(box->getContent());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getString(), Localization()(c.box, c.key, nullptr));
        }
        // Where the answer has already popped the battle, a second pop would take away the scene
        // beneath it. In the other rounds the box goes first, so the next round cannot find it.
        if (!c.pops) {
            if (box) box->removeFromParentAndCleanup(true);
            engine::Director::sharedDirector()->popScene();
            frames(2);
        }
    }
    // Unregistered before the release, so the center is not left with a pointer to a freed
    // observer.
    engine::NotificationCenter::getInstance()->removeObserver(observer, "MatchConcluded");
    observer->release();
}

TEST_F(MatchEnd, TheDefeatOfAResignationShowsOnceAndClearsTheFlag) {
    BattleScene* battle = openMatch(121, [](RT::Hashtable& t) {
        // With 3 under key 10 match 121 opens without its victory, so the end screen counted later
        // can be credited to the resignation.
        BattleTable::putInt(t, 10, 3);
        BattleTable::putInt(t, 21, 2);
    });
    ASSERT_NE(battle, nullptr);
    ASSERT_EQ(endScreens(), 0u);
    battle->playerResigned();
    // The resignation sets a flag, and this call, made by hand here, turns it into the defeat and
    // clears it.
    battle->onEnterTransitionDidFinish();
    EXPECT_EQ(battle->getMatchStatus(), 7);
    EXPECT_EQ(endScreens(), 1u);
    EXPECT_TRUE(holdsPicture(battle->getEndScreen(), "Lose_Logo.png"));
    EXPECT_FALSE(battle->isResigned());
    // Back from another screen: no second defeat.
    battle->getEndScreen()->removeFromParentAndCleanup(true);
    // The status is still 7, so it is the cleared flag that keeps the defeat from coming back.
    battle->onEnterTransitionDidFinish();
    EXPECT_EQ(endScreens(), 0u);
}

}  // namespace
}  // namespace battletest
