// The campaign map as a player uses it: logged in against the development
// server on loopback, opened from the sidebar, panned, zoomed and its pins
// tapped, on the harness's manual clock. Snapshots of each step go to the
// build tree. Every wait is bounded in frames.
#include <chrono>
#include <filesystem>
#include <functional>

#include "CampaignServerTestSupport.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "campaign/ContractBrigadeSelectLayer.h"
#include "campaign/ContractDivisionSelectLayer.h"
#include "campaign/ContractResultLayer.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "frontend/PopupStoreLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "ui/Bubble.h"
#include "ui/ExtendedEditBox.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace contractstest {
namespace {

// Looks up a localised string, so a prompt is compared with whatever the running language's table
// holds and not with a literal.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// Steps the tests share. The helpers that return a pointer or a bool report failure as null or
// false, so the calling test can assert on it and print its own dump.
class CampaignEndToEndTest : public CampaignServerTest {
protected:
    // Taps the sidebar's campaign button and polls the scene until its main layer is the campaign
    // map. Null means either no button or a wait that ran out.
    ContractsLayer* openFromSidebar(MainMenuScene* scene) {
        engine::Node* sprite =
            engine::testing::Harness::findByTag(PlayerStatLayer::sharedLayer(), PlayerStatLayer::PSLButtonCampaign);
        if (!sprite) return nullptr;
        tap(sprite);
        ContractsLayer* map = nullptr;
        // The cast is stored inside the condition, so the layer that ended the wait is the one
        // returned, and a wait that runs out leaves null.
        until([&] { return (map = dynamic_cast<ContractsLayer*>(scene->getMainLayer())) != nullptr; });
        settle();
        return map;
    }
    // True only once a bubble is open whose tag is the tapped contract's id; a bubble left over
    // from another pin does not count.
    bool tapPin(ContractsLayer* map, int id) {
        engine::Sprite* pin = map->pinWithId(id);
        if (!pin) return false;
        tap(pin);
        return until([&] { return map->getBubble() && map->getBubble()->getTag() == id; });
    }
    // Returns void because ASSERT_NE needs it. A missing item is recorded as a failure and ends
    // this helper, but the calling test goes on to its next line.
    void tapAccept(ContractsLayer* map) {
        engine::Node* item = harness_.find({ContractsLayer::kAcceptMenuTag, ContractsLayer::kAcceptItemTag}, map);
        ASSERT_NE(item, nullptr);
        settle(10);
        tap(item);
    }
    // Looked up afresh at each call, so no pointer to a closed panel is kept. Null when the map
    // has no such child.
    ContractResultLayer* panelOf(ContractsLayer* map) {
        return dynamic_cast<ContractResultLayer*>(map->getChildByTag(ContractsLayer::kResultPanelTag));
    }
    // The panel must exist, be visible and have no busy layer left, since callers read its text
    // and tap it straight afterwards.
    bool waitForPanel(ContractsLayer* map) {
        return until([&] { return panelOf(map) && panelOf(map)->isVisible() && busyLayer() == nullptr; });
    }
    // Counts the starts the server recorded for one contract, each match adding 1. Starts are not
    // told apart by player.
    int startsOf(int contractId) {
        int n = 0;
        for (const auto& start : local_.service().contracts()->starts()) n += start.contractId == contractId;
        return n;
    }

    // As vosk-host --open pickers:CONTRACT does: the map shown, the bubble
    // opened, then its picker.
    ContractsLayer* openPickers(MainMenuScene* scene, ContractsLayer* map, int contract) {
        // Without a map, a new one is made the main layer and must be running before it is used; a
        // map passed in is reused as it stands.
        if (!map) {
            map = ContractsLayer::create(-1);
            scene->transitionToMainLayer(map);
            if (!until([&] { return scene->getMainLayer() == map && map->isRunning(); })) return nullptr;
        }
        // A bare node with the contract id as its tag takes the pin's place in the handler. It
        // never joins the scene, so the real pin need not be on screen.
        engine::Node* pin = engine::Node::create();
        pin->setTag(contract);
        map->OnPinTouch(pin);
        // Called directly, in place of a tap on the accept item.
        map->proceedContractConfirmed(nullptr);
        // Contract 107 is waited for with the division picker, any other id with the brigade
        // picker.
        const int picker = contract == 107 ? ContractsLayer::BubbleDivisionPicker : ContractsLayer::BubbleBrigadePicker;
        // The state alone is not enough: the cancel menu must be enabled as well before the picker
        // is handed to the caller.
        if (!until([&] {
                auto* cancel = dynamic_cast<engine::Menu*>(map->getChildByTag(ContractsLayer::kCancelMenuTag));
                return map->getBubbleState() == picker && cancel && cancel->isEnabled();
            }))
            return nullptr;
        settle(10);
        return map;
    }
};

// One login carried through several contracts in a fixed order. Each part must end with its
// bubble, panel or battle gone and the map back, because the next begins by tapping a pin.
TEST_F(CampaignEndToEndTest, APlayerSettlesFightsResumesAndRunsShortOfSilver) {
    MainMenuScene* scene = logIn("Wayfarer", 0);
    ASSERT_NE(scene, nullptr) << harness_.dump();
    ContractsLayer* map = openFromSidebar(scene);
    ASSERT_NE(map, nullptr) << harness_.dump();
    std::vector<int> ids;
    for (engine::Sprite* pin : map->getPins()) ids.push_back(pin->getTag());
    // Sorted so that the order of the pins does not matter, while a missing, extra or doubled pin
    // still fails the comparison.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{107, 108, 109, 110, 111, 112, 117, 118}));
    snapshot("campaign-map");

    // A drag pans the map; spreading two fingers zooms it in; pinching back.
    engine::Node* node = map->getMapNode();
    // The scale the map opens with, kept as the baseline for both zoom checks below.
    const float cover = node->getScale();
    const engine::Point middle = map->convertToWorldSpace({map->getViewSize().width / 2, 240});
    const engine::Point before = node->getPosition();
    harness_.drag(middle, {middle.x - 30, middle.y + 10}, 4);
    EXPECT_NE(node->getPosition().x, before.x);
    // The fingers start 80 apart. The last step, i = 6, puts each 160 from the middle, so they end
    // 320 apart, four times the first distance.
    const int a = harness_.touchDown({middle.x - 40, middle.y});
    const int b = harness_.touchDown({middle.x + 40, middle.y});
    for (int i = 1; i <= 6; ++i) {
        harness_.touchMove(a, {middle.x - 40 - i * 20.0f, middle.y});
        harness_.touchMove(b, {middle.x + 40 + i * 20.0f, middle.y});
        frame();
    }
    EXPECT_GT(node->getScale(), cover);
    snapshot("campaign-map-zoomed");
    // The pinch runs from 70 apart at i = 5 down to 20 at i = 0, a quarter of the 80 the gesture
    // began with. The scale can equal its opening value afterwards only if zooming out stops
    // there.
    for (int i = 5; i >= 0; --i) {
        harness_.touchMove(a, {middle.x - 10 - i * 5.0f, middle.y});
        harness_.touchMove(b, {middle.x + 10 + i * 5.0f, middle.y});
        frame();
    }
    harness_.touchUp(a, {middle.x - 10, middle.y});
    harness_.touchUp(b, {middle.x + 10, middle.y});
    EXPECT_FLOAT_EQ(node->getScale(), cover);
    // Neither the drag nor the two-finger gesture may count as a tap on a pin.
    EXPECT_EQ(map->getBubble(), nullptr);

    // 118's bubble shows its picture.
    ASSERT_TRUE(tapPin(map, 118));
    settle(10);
    snapshot("campaign-bubble-in-progress");
    harness_.tap(centre(harness_.find({ContractsLayer::kCancelMenuTag, ContractsLayer::kCancelItemTag}, map)));
    ASSERT_TRUE(until([&] { return map->getBubble() == nullptr; }));

    // 108 is settled at once: the panel after the refresh.
    ASSERT_TRUE(tapPin(map, 108));
    settle(10);
    snapshot("campaign-bubble");
    tapAccept(map);
    ASSERT_TRUE(waitForPanel(map)) << busyText();
    settle(10);
    ContractResultLayer* panel = panelOf(map);
    const std::string shown = harness_.dump(panel);
    EXPECT_NE(shown.find("-50"), std::string::npos);
    EXPECT_NE(shown.find("+5"), std::string::npos);
    EXPECT_NE(shown.find("+30 XP"), std::string::npos);
    snapshot("campaign-result");
    // The outcome is checked on both sides: the server's record of the contract and the silver the
    // client shows.
    EXPECT_EQ(contracts().stateOf(userId_, 108), devserver::ContractOperations::kStateDone);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSilver(), 1150);
    // Closing the panel takes it off the map, which could free it. The extra reference keeps it
    // alive for the getParent check, and the release below balances it.
    panel->retain();
    harness_.tap(centre(panel->getScrollItems().back()));
    EXPECT_EQ(panel->getParent(), nullptr);
    panel->release();
    EXPECT_EQ(map->getBubble(), nullptr);

    // 107 is a battle: pushed, and left with the exited-match count at 4.
    SettingsManager::sharedInstance()->setNumMatchExited(4);
    ASSERT_TRUE(tapPin(map, 107));
    tapAccept(map);
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }));
    auto* battle = dynamic_cast<BattleScene*>(harness_.runningScene()->getChildByTag(BattleScene::kLayerTag));
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->getMatchID(), 1001);  // the first match the server makes
    settle();
    // Taken while the battle is still open, to prove later that coming back to the map sends no
    // further start.
    const int contractsAsked = static_cast<int>(local_.service().contracts()->starts().size());
    engine::Director::sharedDirector()->popScene();
    ASSERT_TRUE(until([&] { return harness_.runningScene() == scene; }));
    ASSERT_TRUE(until([&] { return busyLayer() == nullptr && javaCalls("showRatingAlert") == 1; }))
        << javaCalls("showRatingAlert");
    EXPECT_EQ(map->getBubble(), nullptr);
    // The count was set to 4, so leaving this one battle makes it 5, and the rating alert awaited
    // above appears once along with it.
    EXPECT_EQ(SettingsManager::sharedInstance()->getNumMatchExited(), 5);
    EXPECT_EQ(static_cast<int>(local_.service().contracts()->starts().size()), contractsAsked);
    // The abandoned battle leaves 107 in state 2, unlike a settled contract, which the reset test
    // below finds in state 3.
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getContractWithID(107)->state, 2);

    // 110 is under way: the prompt, Yes, its match.
    ASSERT_TRUE(tapPin(map, 110));
    tapAccept(map);
    ASSERT_TRUE(until([&] { return !boxes().empty(); }));
    EXPECT_EQ(boxText(boxes()[0]), text("Contracts", "ResumeBattlePrompt"));
    tapButton(boxes()[0], 2);
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }));
    battle = dynamic_cast<BattleScene*>(harness_.runningScene()->getChildByTag(BattleScene::kLayerTag));
    // Match 77 was already under way, so Yes has to reopen it. A new match would not carry this
    // number, as 107's 1001 did not.
    EXPECT_EQ(battle->getMatchID(), 77);
    settle();
    engine::Director::sharedDirector()->popScene();
    ASSERT_TRUE(until([&] { return harness_.runningScene() == scene && busyLayer() == nullptr; }));

    // 117 is a border skirmish: the picker dissolves in with done disabled;
    // the top division, done: the start names division 7.
    ASSERT_TRUE(tapPin(map, 117));
    tapAccept(map);
    // The picker is there as soon as accept is tapped, but it may be used only after the wait
    // below sees it visible and its cancel menu taking touches.
    MultiplayerSelectDivisionLayer* picker = map->getDivisionPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(until([&] { return picker->isVisible() && map->getPickerCancelMenu()->isTouchEnabled(); }));
    settle(20);
    EXPECT_FALSE(map->getPickerDoneButton()->isEnabled());
    snapshot("campaign-division-picker");
    ASSERT_EQ(picker->getIcons().size(), 2u);
    harness_.tap(centre(picker->getIcons()[1]));
    ASSERT_TRUE(map->getPickerDoneButton()->isEnabled());
    harness_.tap(centre(map->getPickerDoneButton()));
    ASSERT_TRUE(until([&] { return harness_.runningScene()->getChildByTag(BattleScene::kLayerTag) != nullptr; }));
    ASSERT_FALSE(contracts().starts().empty());
    // The last recorded start is the one just sent, so contract and division are both read from
    // the back of the list.
    EXPECT_EQ(contracts().starts().back().contractId, 117);
    EXPECT_EQ(contracts().starts().back().division, 7);
    settle();
    engine::Director::sharedDirector()->popScene();
    ASSERT_TRUE(until([&] { return harness_.runningScene() == scene && busyLayer() == nullptr; }));
    // The same picker object is still valid after the battle: the map hides it and does not
    // discard it.
    EXPECT_FALSE(picker->isVisible());

    // 111 costs more silver than the player holds: the buy prompt, Yes, the store.
    ASSERT_TRUE(tapPin(map, 111));
    tapAccept(map);
    ASSERT_TRUE(until([&] { return !boxes().empty(); }));
    EXPECT_NE(harness_.dump(boxes()[0]).find("3850"), std::string::npos);
    tapButton(boxes()[0], 2);
    // The store opens as a direct child of the map, so only the map's own children are searched.
    ASSERT_TRUE(until([&] {
        for (engine::Node* child : map->getChildren())
            if (dynamic_cast<PopupStoreLayer*>(child)) return true;
        return false;
    }));
}

// The map is already the main layer after this login, with no sidebar tap. One tutorial square
// then leads through both steps: opening the bubble and accepting the contract.
TEST_F(CampaignEndToEndTest, TheMapTutorialLeadsANewPlayerToTheFirstContract) {
    MainMenuScene* scene = logIn("Recruit", 300);
    ASSERT_NE(scene, nullptr) << harness_.dump();
    auto* map = dynamic_cast<ContractsLayer*>(scene->getMainLayer());
    ASSERT_NE(map, nullptr) << harness_.dump();
    EXPECT_EQ(map->getPinId(), ContractsLayer::kTutorialOpeningPin);
    // The main menu's box first.
    ASSERT_TRUE(until([&] { return !boxes().empty(); }));
    // The square is asked for only after this box is answered and the scene has settled.
    tapButton(boxes()[0], 1);
    settle();
    TouchCaptureLayerColor* square = map->getTutorialSquare();
    ASSERT_NE(square, nullptr);
    // Being a child of pin 109, the square moves and scales with the map.
    EXPECT_EQ(square->getParent(), map->pinWithId(109));
    snapshot("campaign-tutorial");
    harness_.tap(centre(square));
    ASSERT_TRUE(until([&] { return map->getBubble() && map->getBubble()->getTag() == 109; }));
    settle(10);
    // The same square is tapped a second time, with its centre worked out again, and this tap
    // starts the contract.
    harness_.tap(centre(square));
    ASSERT_TRUE(waitForPanel(map)) << busyText();
    // Exactly one start, so the two taps did not send the contract twice. The tutorial state must
    // then agree on server and client.
    EXPECT_EQ(startsOf(109), 1);
    EXPECT_EQ(local_.service().players()->tutorialStateOf(userId_), 400);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 400);
    // The result's picture is in the pack.
    EXPECT_FALSE(panelOf(map)->isPictureMissing());
}

TEST_F(CampaignEndToEndTest, APlayerWhoCompletedTheCampaignResetsIt) {
    MainMenuScene* scene = logIn("Veteran", 0, true);
    ASSERT_NE(scene, nullptr) << harness_.dump();
    ContractsLayer* map = openFromSidebar(scene);
    ASSERT_NE(map, nullptr) << harness_.dump();
    ASSERT_TRUE(map->getResetButton()->isVisible());
    // A contract is settled first so that the reset has something to undo: 108 goes to state 3
    // here and must be back at 1 at the end.
    ASSERT_TRUE(tapPin(map, 108));
    tapAccept(map);
    ASSERT_TRUE(waitForPanel(map));
    harness_.tap(centre(panelOf(map)->getScrollItems().back()));
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getContractWithID(108)->state, 3);

    harness_.tap(centre(map->getResetButton()));
    ASSERT_TRUE(until([&] { return !boxes().empty(); }));
    EXPECT_EQ(boxText(boxes()[0]), text("Contracts", "ResetCampaign"));
    tapButton(boxes()[0], 2);
    // Both the busy layer and the prompt must be gone before the server's count and the client's
    // refreshed state are read.
    ASSERT_TRUE(until([&] { return busyLayer() == nullptr && boxes().empty(); })) << busyText();
    EXPECT_EQ(contracts().resetsOf(userId_), 1);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getContractWithID(108)->state, 1);
}

// Hears the division editor's end, as a parent does.
class EditorParent : public engine::Node {
public:
    // Counters and not flags, so a callback that fires twice would show. The Ref parameter is the
    // signature callfuncO_selector expects.
    void onOK(engine::Ref*) { ++oks; }
    void onCancel(engine::Ref*) { ++cancels; }
    int oks = 0;
    int cancels = 0;
};

// Runs the editor on its own under a plain parent node, without the campaign map, and follows one
// brigade from the pool into the edited division and then into the player's stats.
TEST_F(CampaignEndToEndTest, ADivisionEditIsSavedAndShowsInTheStats) {
    MainMenuScene* scene = logIn("Organiser", 0);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(PlayerStatLayer::sharedLayer()->getDivisionWithID(15), nullptr);
    auto* parent = new EditorParent();
    // The scene's addChild below takes the lasting reference, so the test never deletes the parent
    // itself.
    parent->autorelease();
    scene->addChild(parent, 40);
    ManageDivisionsEditLayer* editor = ManageDivisionsEditLayer::create(15);
    ASSERT_NE(editor, nullptr);
    editor->setOKCallback(parent, engine::callfuncO_selector(&EditorParent::onOK));
    editor->setCancelCallback(parent, engine::callfuncO_selector(&EditorParent::onCancel));
    parent->addChild(editor, 50);
    settle(2);
    // The first brigade of the pool that stands in no division of the player's.
    int pick = -1;
    // The loop stops at the first match. The index it leaves in pick serves both the pool and the
    // pool's plates, which are used in parallel below.
    for (std::size_t i = 0; i < editor->getPool().size() && pick < 0; ++i)
        if (!editor->getPool()[i].inDivision && !editor->isBrigadeInEditingDivision(static_cast<int>(i))) {
            bool elsewhere = false;
            for (const Division& d : PlayerProfile::sharedProfile().divisions)
                elsewhere = elsewhere || d.containsBrigadeProgressID(editor->getPool()[i].progressId);
            if (!elsewhere) pick = static_cast<int>(i);
        }
    ASSERT_GE(pick, 0);
    // Read before the drag, so the later checks go by the brigade's id and not by its place in the
    // pool.
    const int progressId = editor->getPool()[pick].progressId;
    harness_.drag(centre(editor->getPoolPlates()[pick]), centre(editor->getSlotRow(1)), 8, 1);
    harness_.advance(0.3);
    settle(2);
    // At this point only the editor's working division has the brigade; the stats are checked
    // after OK has been reported.
    ASSERT_EQ(editor->getEditedDivision().GetBrigadeProgressIDAtSlot(1), progressId);
    snapshot("division_editor");
    editor->okBtnTapped(nullptr);
    // The save ends some frames after the tap, so the parent's callback is awaited before the
    // stats are read.
    const bool ended = until([&] { return parent->oks == 1; });
    ASSERT_TRUE(ended) << harness_.logText();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getDivisionWithID(15)->GetBrigadeProgressIDAtSlot(1), progressId);
    EXPECT_EQ(parent->cancels, 0);
}

}  // namespace
}  // namespace contractstest

namespace contractstest {
namespace {

// Covers both pickers in one session: a brigade chosen and sent for 108, then a division editor
// opened from 107's picker and left again without starting anything.
TEST_F(CampaignEndToEndTest, APlayerPicksABrigadeForOneContractAndEditsADivisionForAnother) {
    MainMenuScene* scene = logIn("Chooser", 0);
    ASSERT_NE(scene, nullptr) << harness_.dump();
    ContractsLayer* map = openPickers(scene, nullptr, 108);
    ASSERT_NE(map, nullptr) << harness_.dump();
    auto* brigades = dynamic_cast<ContractBrigadeSelectLayer*>(map->getBubble()->getCenterNode());
    ASSERT_NE(brigades, nullptr);
    snapshot("contract_brigade_picker");
    // After the loop, resting is the last brigade on cooldown and free the first one off cooldown
    // with a sort type of at most 2. With ready, cooling, ready, cooling they would be 3 and 0.
    int resting = -1;
    int free = -1;
    for (std::size_t i = 0; i < brigades->getBrigades().size(); ++i) {
        const Brigade& b = brigades->getBrigades()[i];
        if (b.isOnCooldown()) resting = static_cast<int>(i);
        else if (free < 0 && b.contractSortType <= 2) free = static_cast<int>(i);
    }
    ASSERT_GE(resting, 0);
    ASSERT_GE(free, 0);
    engine::MenuItem* accept = map->getAcceptButton();
    ASSERT_NE(accept, nullptr);
    // A brigade on cooldown must not be selectable: the index stays at -1 and accept stays
    // disabled, so nothing can be sent.
    harness_.tap(centre(brigades->getPlates()[resting]));
    settle(2);
    EXPECT_EQ(brigades->getSelectedIndex(), -1);
    EXPECT_FALSE(accept->isEnabled());
    harness_.tap(centre(brigades->getPlates()[free]));
    settle(2);
    // Copied while the picker is open, because the start is checked after it has been used.
    const int picked = brigades->getBrigades()[free].progressId;
    ASSERT_EQ(brigades->getSelectedBrigadeProgressID(), picked);
    ASSERT_TRUE(accept->isEnabled());
    harness_.tap(centre(accept));
    ASSERT_TRUE(waitForPanel(map)) << busyText();
    ASSERT_FALSE(contracts().starts().empty());
    EXPECT_EQ(contracts().starts().back().contractId, 108);
    // For a brigade contract the start's division field carries the chosen brigade's progress id,
    // not a division's.
    EXPECT_EQ(contracts().starts().back().division, picked);
    EXPECT_EQ(contracts().stateOf(userId_, 108), devserver::ContractOperations::kStateDone);
    EXPECT_NE(harness_.dump(panelOf(map)).find("+30 XP"), std::string::npos);
    harness_.tap(centre(panelOf(map)->getScrollItems().back()));
    ASSERT_TRUE(until([&] { return map->getBubble() == nullptr; }));

    // 107 asks for a division; a free one's edit button opens the editor.
    ASSERT_NE(openPickers(scene, map, 107), nullptr);
    auto* divisions = dynamic_cast<ContractDivisionSelectLayer*>(map->getBubble()->getCenterNode());
    ASSERT_NE(divisions, nullptr);
    ASSERT_FALSE(divisions->getDivisions().empty());
    snapshot("contract_division_picker");
    // The edit button is tried on a division that could be sent, so the editor is reached by
    // choice and not because the division is unusable.
    ASSERT_TRUE(divisions->getDivisions()[0].usableForContract());
    engine::Node* edit = divisions->editButtonOf(0);
    ASSERT_NE(edit, nullptr);
    harness_.tap(centre(edit));
    // Visible is not enough: the fade layer must also have stopped taking touches before the
    // editor's menu is tapped.
    ASSERT_TRUE(until([&] {
        return map->getDivisionEditor() && map->getDivisionEditor()->isVisible() &&
               !map->getFadeLayer()->isTouchEnabled();
    }));
    ManageDivisionsEditLayer* editor = map->getDivisionEditor();
    EXPECT_EQ(editor->getEditedDivision().id, divisions->getDivisions()[0].id);
    MenuWithPriority* menu = nullptr;
    for (engine::Node* child : editor->getChildren())
        if (auto* m = dynamic_cast<MenuWithPriority*>(child)) menu = m;
    ASSERT_NE(menu, nullptr);
    // Leaves through the item bound to the back key. The map must then drop the editor, hide the
    // fade layer and show the division picker again.
    harness_.tap(centre(menu->getKeyBackMenuItem()));
    ASSERT_TRUE(until([&] { return map->getDivisionEditor() == nullptr; }));
    ASSERT_TRUE(until([&] { return !map->getFadeLayer()->isVisible(); }));
    EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDivisionPicker);
    // The newest start is still 108's, so opening and leaving the editor sent none for 107.
    EXPECT_EQ(contracts().starts().back().contractId, 108);
}

}  // namespace
}  // namespace contractstest
