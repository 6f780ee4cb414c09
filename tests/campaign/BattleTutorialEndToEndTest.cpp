// The battle tutorials against the development server on loopback: a player
// in a battle tutorial's state logs in, the loader shows the campaign map (or
// not) and opens the tutorial battle; the tutorial is played with taps (or
// its rounds sent straight), and once the won match has moved the tutorial
// state on and the battle has ended, the loader opens the campaign map in the
// main menu. Every wait is bounded in frames.
#include "CampaignServerTestSupport.h"
#include "app/Localization.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/BattleTutorialPhase.h"
#include "engine/Director.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/MessageBox.h"

namespace contractstest {
namespace {

struct Tutorial;

class TurnSender : public engine::Ref {
public:
    int answers = 0;
    int returnCode = 0;
    void onTurn(engine::Ref* operation) {
        ++answers;
        returnCode = static_cast<SentOperation*>(operation)->returnCode;
    }
};

class BattleTutorialEndToEndTest : public CampaignServerTest {
protected:
    ~BattleTutorialEndToEndTest() override {
        if (sender_) sender_->release();
    }

    // Through the real login screen; the login sequence replaces it with the
    // loader.
    BattleTutorialPhase* logInToLoader(const std::string& commander, int tutorialState) {
        const std::string email = commander + "@example.com";
        EXPECT_EQ(local_.service().accounts().registerWithEmail(email, kPassword, commander), 1);
        userId_ = local_.service().accounts().userIdOfCommander(commander);
        local_.service().players()->setTutorialState(userId_, tutorialState);
        LoginExistingAccountScene* screen = openLoginScreen();
        if (!screen) return nullptr;
        EXPECT_TRUE(typeLogin(screen, email, kPassword));
        BattleTutorialPhase* loader = nullptr;
        until([&] {
            loader = dynamic_cast<BattleTutorialPhase*>(
                harness_.runningScene()->getChildByTag(BattleTutorialPhase::kLayerTag));
            return loader != nullptr;
        });
        return loader;
    }
    BattleScene* runningBattle() {
        engine::Scene* running = harness_.runningScene();
        return running ? dynamic_cast<BattleScene*>(running->getChildByTag(BattleScene::kLayerTag)) : nullptr;
    }
    // The server plays the rounds to the scripted win, as the battle's
    // Submit would.
    void playToTheWin(int matchId, int rounds) {
        if (!sender_) sender_ = new TurnSender();
        for (int round = 1; round <= rounds; ++round) {
            const int n = sender_->answers;
            ServerLib::getInstance()->callMatchMakeTurn(matchId, RT::Hashtable(), round, sender_,
                                                        engine::callfuncO_selector(&TurnSender::onTurn));
            ASSERT_TRUE(until([&] { return sender_->answers > n; }));
            EXPECT_EQ(sender_->returnCode, 2) << round;
        }
    }

    void playThrough(const Tutorial& tutorial);

    // As a person plays it: taps on the screen, a few frames each.
    void tapAt(const engine::Point& p) {
        harness_.tap(p);
        settle(2);
    }
    void next() {
        tapAt({300, 300});
        pass(0.4);
    }
    void orderMove(BattleScene* scene, int gameID, int x, int y) {
        tapAt(banner(scene, gameID));
        pass(0.5);
        tapAt(item(scene->getRadialButton(1)));
        pass(0.5);
        tapAt(tile(scene, x, y));
        tapAt(tile(scene, x, y));
        pass(1.5);
    }
    static std::string line(const char* key) { return Localization()("Tutorial1Dialog", key, nullptr); }
    static std::string line2(const char* key) { return Localization()("Tutorial2Dialog", key, nullptr); }
    // The box shows that text of tutorial two, its fade over.
    bool showing2(BattleScene* scene, const char* key) {
        const bool ok = until([&] {
            engine::LabelTTF* label = scene->getTutorialTextLabel();
            return label && label->getString() == line2(key) && !scene->isTutorialTextFading();
        });
        if (!ok)
            ADD_FAILURE() << key << ": the box shows " << scene->getTutorialTextLabel()->getString() << " step "
                          << scene->tutorial().step;
        return ok;
    }
    // Banner, Target, the banner of unit 4: the pursue order of the radial menu.
    void pursueUnit4(BattleScene* scene, int gameID) {
        tapAt(banner(scene, gameID));
        pass(0.4);
        ASSERT_EQ(scene->getSelectedUnit(), scene->getUnitWithGameID(gameID));
        tapAt(item(scene->getRadialButton(0)));
        pass(0.4);
        tapAt(banner(scene, 4));
        pass(0.4);
    }
    void submitYes(BattleScene* scene) {
        tapAt(centre(scene->getSubmitButton()));
        ASSERT_NE(messageBox(), nullptr);
        tapAt(centre(messageBox()->getButton2()));
    }
    static std::string shown(BattleScene* scene) { return scene->getTutorialTextLabel()->getString(); }

    TurnSender* sender_ = nullptr;
};

struct Tutorial {
    const char* commander;
    int state;
    int match;
    bool showsMap;
    int rounds;
    int stateAfter;
    int pin;
};

void BattleTutorialEndToEndTest::playThrough(const Tutorial& c) {
    BattleTutorialPhase* loader = logInToLoader(c.commander, c.state);
    ASSERT_NE(loader, nullptr) << harness_.dump();
    EXPECT_EQ(loader->getMatchId(), c.match);
    EXPECT_EQ(loader->getMapPicture() != nullptr, c.showsMap);
    if (c.showsMap) {
        pass(2.5);
        EXPECT_EQ(runningBattle(), nullptr) << "the map shows for three seconds";
    }
    ASSERT_TRUE(until([&] { return runningBattle() && runningBattle()->hasLoadedOnce(); })) << harness_.dump();
    BattleScene* battle = runningBattle();
    EXPECT_EQ(battle->getMatchID(), c.match);
    EXPECT_TRUE(battle->isTutorialMap());

    playToTheWin(c.match, c.rounds);
    EXPECT_EQ(local_.service().players()->tutorialStateOf(userId_), c.stateAfter);
    // Accepting the end screen: the account is refreshed, then the battle pops.
    battle->removeWinLossScreen();
    MainMenuScene* menu = nullptr;
    ASSERT_TRUE(until([&] { return (menu = dynamic_cast<MainMenuScene*>(harness_.runningScene())) != nullptr; }))
        << harness_.dump();
    settle();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, c.stateAfter);
    auto* map = dynamic_cast<ContractsLayer*>(menu->getMainLayer());
    ASSERT_NE(map, nullptr) << harness_.dump();
    EXPECT_EQ(map->getPinId(), c.pin);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonCampaign);
}

TEST_F(BattleTutorialEndToEndTest, TutorialOneShowsTheMapAndLeadsToTheCampaignTutorialPin) {
    playThrough({"Novice", 200, 131, true, 1, 300, ContractsLayer::kTutorialOpeningPin});
}

TEST_F(BattleTutorialEndToEndTest, TutorialTwoSkipsTheMapAndLeadsToTheCampaignMap) {
    playThrough({"Veteran", 400, 132, false, 2, 500, -1});
}

TEST_F(BattleTutorialEndToEndTest, TutorialOneIsPlayedWithTapsFromTheLoginToTheCampaignTutorialPin) {
    BattleTutorialPhase* loader = logInToLoader("Recruit", 200);
    ASSERT_NE(loader, nullptr) << harness_.dump();
    ASSERT_TRUE(until([&] { return runningBattle() && runningBattle()->getTutorialTapTarget() != nullptr; }))
        << harness_.dump();
    BattleScene* scene = runningBattle();
    pass(0.5);
    EXPECT_EQ(shown(scene), line("Part1"));
    next();
    pass(1.0);
    EXPECT_EQ(shown(scene), line("Part1b"));
    next();
    EXPECT_EQ(shown(scene), line("Part2"));
    next();
    ASSERT_EQ(scene->tutorial().step, 1);
    tapAt(centre(scene->getInitiativeButton()));
    pass(0.4);
    EXPECT_EQ(shown(scene), line("Part3"));
    next();
    EXPECT_EQ(shown(scene), line("Part9"));
    next();
    EXPECT_EQ(shown(scene), line("Part7"));
    next();

    // The move lesson: a tile off the lesson is refused, the lesson's taken.
    ASSERT_EQ(scene->tutorial().step, 2);
    tapAt(banner(scene, 2));
    pass(0.5);
    ASSERT_EQ(scene->getSelectedUnit(), scene->getUnitWithGameID(2));
    tapAt(item(scene->getRadialButton(1)));
    pass(0.5);
    tapAt(tile(scene, 10, 4));
    EXPECT_EQ(scene->getGroundMarker(10, 4, GroundMarkerTypeConfirmMovement), nullptr);
    tapAt(tile(scene, 11, 4));
    tapAt(tile(scene, 11, 4));
    pass(1.5);
    orderMove(scene, 1, 9, 4);
    ASSERT_EQ(scene->tutorial().step, 3);
    EXPECT_EQ(shown(scene), line("Part8"));
    next();

    // Submit and Yes: the server resolves the round won; the replay, the end
    // dialogue, the victory.
    ASSERT_EQ(scene->tutorial().step, 4);
    tapAt(centre(scene->getSubmitButton()));
    MessageBox* box = nullptr;
    for (engine::Node* child : harness_.runningScene()->getChildren())
        if (auto* b = dynamic_cast<MessageBox*>(child)) box = b;
    ASSERT_NE(box, nullptr);
    tapAt(centre(box->getButton2()));
    ASSERT_TRUE(until([&] { return shown(scene) == line("Part6") && scene->getTutorialTapTarget() != nullptr; }))
        << shown(scene) << harness_.dump();
    pass(0.5);
    next();
    EXPECT_EQ(shown(scene), line("Part6b"));
    next();
    ASSERT_TRUE(until([&] { return scene->getWinLossButton() && scene->getWinLossButton()->isEnabled(); }));
    EXPECT_EQ(local_.service().players()->tutorialStateOf(userId_), 300);

    // Accept: the account (300), the contracts, then the battle goes and the
    // loader opens the campaign map at its tutorial pin.
    tapAt(centre(scene->getWinLossButton()));
    MainMenuScene* menu = nullptr;
    ASSERT_TRUE(until([&] { return (menu = dynamic_cast<MainMenuScene*>(harness_.runningScene())) != nullptr; }))
        << harness_.dump();
    settle();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 300);
    auto* map = dynamic_cast<ContractsLayer*>(menu->getMainLayer());
    ASSERT_NE(map, nullptr) << harness_.dump();
    EXPECT_EQ(map->getPinId(), ContractsLayer::kTutorialOpeningPin);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSelectedButton(), PlayerStatLayer::PSLButtonCampaign);
}

TEST_F(BattleTutorialEndToEndTest, TutorialTwoIsPlayedWithTapsFromTheLoginToTheCampaignMap) {
    BattleTutorialPhase* loader = logInToLoader("Sergeant", 400);
    ASSERT_NE(loader, nullptr) << harness_.dump();
    ASSERT_TRUE(until([&] { return runningBattle() && runningBattle()->getTutorialTapTarget() != nullptr; }))
        << harness_.dump();
    BattleScene* scene = runningBattle();
    ASSERT_TRUE(showing2(scene, "Part1"));
    next();
    pass(1.3);
    ASSERT_TRUE(showing2(scene, "Part11"));
    next();
    ASSERT_TRUE(showing2(scene, "Part12"));

    // Three pursue orders on unit 4, then Submit: the server resolves round 1.
    pursueUnit4(scene, 1);
    ASSERT_TRUE(showing2(scene, "Part16"));
    next();
    ASSERT_TRUE(showing2(scene, "Part21"));
    next();
    pass(0.7);
    pursueUnit4(scene, 2);
    ASSERT_TRUE(showing2(scene, "Part17"));
    pursueUnit4(scene, 3);
    ASSERT_TRUE(showing2(scene, "Part22"));
    next();
    ASSERT_EQ(scene->tutorial().step, 9);
    submitYes(scene);

    // Round 2 replays, then the advantage wheel's lesson and an ordinary Submit.
    ASSERT_TRUE(showing2(scene, "Part23"));
    EXPECT_EQ(scene->getRoundNum(), 2);
    for (const char* key : {"Part27", "Part28", "Part29"}) {
        next();
        ASSERT_TRUE(showing2(scene, key));
    }
    next();  // the bar back
    for (const char* key : {"Part30", "Part31", "Part26"}) {
        next();
        ASSERT_TRUE(showing2(scene, key));
    }
    next();
    ASSERT_TRUE(until([&] { return scene->isSubmitEnabled(); }));
    submitYes(scene);

    // The win: the last dialogue, the victory, accept; the account moves to
    // 500 and the campaign map opens without a pin.
    ASSERT_TRUE(showing2(scene, "Part24"));
    next();
    ASSERT_TRUE(showing2(scene, "Part24b"));
    next();
    ASSERT_TRUE(until([&] { return scene->getWinLossButton() && scene->getWinLossButton()->isEnabled(); }));
    EXPECT_EQ(local_.service().players()->tutorialStateOf(userId_), 500);
    tapAt(centre(scene->getWinLossButton()));
    MainMenuScene* menu = nullptr;
    ASSERT_TRUE(until([&] { return (menu = dynamic_cast<MainMenuScene*>(harness_.runningScene())) != nullptr; }))
        << harness_.dump();
    settle();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 500);
    auto* map = dynamic_cast<ContractsLayer*>(menu->getMainLayer());
    ASSERT_NE(map, nullptr) << harness_.dump();
    EXPECT_EQ(map->getPinId(), -1);

    // The lessons' bar, arrows and markers and the victory's letters were all
    // in the pack.
    for (const engine::testing::LogLine& line : harness_.log()) {
        auto has = [&](const char* piece) { return line.text.find(piece) != std::string::npos; };
        EXPECT_FALSE((has("missing file") && has(".png")) || has("no sprite frame named") || has("has no texture") ||
                     (has("cannot load") && has(".png")))
            << line.tag << ": " << line.text;
    }
}

}  // namespace
}  // namespace contractstest
