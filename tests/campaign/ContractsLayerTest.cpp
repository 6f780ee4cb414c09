// The campaign map against the scripted server: its pins, pan and zoom, the
// bubble, the refresh and reset, the countdowns, the tutorial popups and the
// map tutorial.
#include <cmath>

#include "ContractsTestSupport.h"
#include "app/Localization.h"
#include "campaign/ContractInfoLayer.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "ui/Bubble.h"
#include "ui/TouchCaptureLayerColor.h"

namespace contractstest {
namespace {

// Looks up the expected wording, so the tests check which key was chosen and not a fixed sentence.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// A pin's tag is its contract id. The order of getPins is kept, because one test checks it.
std::vector<int> pinIds(ContractsLayer* map) {
    std::vector<int> ids;
    for (engine::Sprite* pin : map->getPins()) ids.push_back(pin->getTag());
    return ids;
}

// Adds nothing to the base fixture. The tests hold stats and contracts first and open the map
// second, since the layer builds its pins and picks its initial bubble from what is held at that
// time.
class ContractsLayerTest : public ContractsTest {};

// Of the seven listed contracts, 207, 122 and 106 get no pin. The two copies added afterwards must
// not get one either, because their type doesn't suit the row of their id.
TEST_F(ContractsLayerTest, OnlyTheRowsOfThePinTableGetPinsAndTheLowerPinComesFirst) {
    holdContracts(
        {{107, 1, 1, 0.5f, 0.6f}, {116, 2, 1, 0.5f, 0.3f}, {117, 3}, {121, 3}, {107 + 100, 1}, {122, 2}, {106, 1}});
    // A type-3 contract on a campaign row, and a campaign type on a skirmish row.
    PlayerStatLayer::sharedLayer()->contracts.push_back(PlayerStatLayer::sharedLayer()->contracts[0]);
    // The copies keep the ids 107 and 117 and change just the type. If rows were matched by id
    // alone, the list below would have six entries instead of four.
    PlayerStatLayer::sharedLayer()->contracts.back().contractType = 3;
    PlayerStatLayer::sharedLayer()->contracts.push_back(PlayerStatLayer::sharedLayer()->contracts[2]);
    PlayerStatLayer::sharedLayer()->contracts.back().contractType = 1;
    ContractsLayer* map = openMap();
    // 116 is lowest on the map (y 0.3), so it is drawn in front and found first.
    EXPECT_EQ(pinIds(map), (std::vector<int>{116, 117, 121, 107}));
    const float mapHeight = map->getMapNode()->getContentSize().height;
    // The depth falls as the pin rises on the map. On a map 100 high, y 0.3 gives about 70 and y
    // 0.6 about 40, so the lower pin covers the higher one where they overlap.
    EXPECT_EQ(map->pinWithId(116)->getZOrder(), static_cast<int>(mapHeight - 0.3f * mapHeight));
    EXPECT_FLOAT_EQ(map->pinWithId(107)->getScale(), 2.0f);
}

TEST_F(ContractsLayerTest, TheMapCoversTheViewAndPanAndPinchKeepItThere) {
    holdContracts({{108, 2}});
    ContractsLayer* map = openMap();
    engine::Node* node = map->getMapNode();
    const engine::Size view = map->getViewSize();
    const engine::Size size = node->getContentSize();
    // The larger ratio is the smallest scale that leaves no gap. With a view of 480 by 320 and a
    // map of 960 by 480 the ratios are 0.5 and about 0.67; at 0.5 the map would be just 240 high,
    // so 0.67 is needed.
    const float minimum = std::max(view.width / size.width, view.height / size.height);
    EXPECT_FLOAT_EQ(node->getScale(), minimum);
    // At the minimum scale one side fits the view exactly and the other may reach beyond it.
    EXPECT_TRUE(std::fabs(node->getScale() * size.width - view.width) < 0.01f ||
                std::fabs(node->getScale() * size.height - view.height) < 0.01f);
    // The map's position is its centre, so half the scaled size reaches out on either side. With a
    // scaled width of 800 and a view of 480, x may lie from 80 to 400. The scale and position are
    // read again at each call, and 0.01 allows for float rounding.
    const auto covers = [&] {
        const float S = node->getScale();
        const engine::Point p = node->getPosition();
        return p.x - S * size.width / 2 <= 0.01f && p.x + S * size.width / 2 >= view.width - 0.01f &&
               p.y - S * size.height / 2 <= 0.01f && p.y + S * size.height / 2 >= view.height - 0.01f;
    };
    // Touches are given in world coordinates, while the distances below are meant from the layer's
    // own corner.
    const engine::Point origin = map->convertToWorldSpace({0, 0});
    const auto at = [&](float x, float y) { return engine::Point{origin.x + x, origin.y + y}; };

    // A long drag toward the corner stops at the map's edge.
    harness_.drag(at(100, 100), at(600, 450), 8);
    EXPECT_TRUE(covers());
    // Spreading two fingers zooms in, never past 2.0; pinching never below the cover.
    const int a = harness_.touchDown(at(250, 240));
    const int b = harness_.touchDown(at(350, 240));
    // The fingers start 100 apart and end 500 apart, a fivefold spread that has to stop at the
    // maximum scale.
    for (int i = 1; i <= 10; ++i) {
        harness_.touchMove(a, at(250 - i * 20.0f, 240));
        harness_.touchMove(b, at(350 + i * 20.0f, 240));
    }
    EXPECT_FLOAT_EQ(node->getScale(), ContractsLayer::kMaxScale);
    EXPECT_TRUE(covers());
    // The gap shrinks from 500 to 20, so the fingers come close without crossing. That asks for
    // far less than the cover scale, and the map must hold at the minimum.
    for (int i = 1; i <= 20; ++i) {
        harness_.touchMove(a, at(50 + i * 12.0f, 240));
        harness_.touchMove(b, at(550 - i * 12.0f, 240));
    }
    EXPECT_FLOAT_EQ(node->getScale(), minimum);
    EXPECT_TRUE(covers());
    harness_.touchUp(a, at(230, 240));
    harness_.touchUp(b, at(370, 240));
    // Lifting the fingers after a pinch must not count as a tap on a pin.
    EXPECT_EQ(map->getBubble(), nullptr);
}

TEST_F(ContractsLayerTest, ATapOpensAPinButADragOrAPinchDoesNot) {
    holdContracts({{108, 2, 1, 0.5f, 0.5f}});
    ContractsLayer* map = openMap();
    engine::Sprite* pin = map->pinWithId(108);
    const engine::Point p = centre(pin);
    // Even a move of 3 units each way makes this a drag, although it starts and ends near the
    // pin's centre.
    harness_.drag(p, {p.x + 3, p.y + 3}, 2);
    EXPECT_EQ(map->getBubble(), nullptr);
    // A second finger came down: the lift of the first opens nothing, nor does
    // the second's while the pinch lasts.
    const int a = harness_.touchDown(p);
    const int b = harness_.touchDown({p.x + 100, p.y});
    harness_.touchUp(b, {p.x + 100, p.y});
    // The first finger lifts last, exactly where it came down on the pin, and still opens nothing
    // because a second finger had joined it.
    harness_.touchUp(a, p);
    EXPECT_EQ(map->getBubble(), nullptr);
    harness_.tap(centre(map->pinWithId(108)));
    ASSERT_NE(map->getBubble(), nullptr);
    EXPECT_EQ(map->getBubble()->getTag(), 108);
    EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDescription);
    EXPECT_TRUE(map->getDimmingLayer()->isVisible());
}

// In state 1 the listed types 1, 2 and 9 offer accept. In state 2 types 1, 3 and 5 keep it while 2
// and 4 lose it, and the state 3 contract has none. Type 4 shares its title with type 1, and the
// unlisted type 9 gets an empty title.
TEST_F(ContractsLayerTest, TheBubbleOffersAcceptByStateAndTypeAndTitlesByType) {
    struct Case {
        int id, type, state;
        bool accept;
        const char* title;
    };
    const Case cases[] = {
        {107, 1, 1, true, "MajorContract"},  {108, 2, 1, true, "MinorContract"},   {117, 3, 2, true, "BorderSkirmish"},
        {110, 1, 2, true, "MajorContract"},  {111, 5, 2, true, "TrainingGrounds"}, {112, 4, 2, false, "MajorContract"},
        {109, 2, 2, false, "MinorContract"}, {113, 1, 3, false, "MajorContract"},  {114, 9, 1, true, nullptr}};
    for (const Case& c : cases) {
        holdContracts({{c.id, c.type, c.state}});
        ContractsLayer* map = openMap(c.id);
        ASSERT_NE(map->getBubble(), nullptr) << c.id;
        engine::Node* accept = harness_.find({ContractsLayer::kAcceptMenuTag, ContractsLayer::kAcceptItemTag}, map);
        EXPECT_EQ(accept != nullptr, c.accept) << c.id;
        // Casting a null pointer gives null, so the cases without an accept item skip the enabled
        // check.
        auto* item = dynamic_cast<engine::MenuItem*>(accept);
        if (item) {
            EXPECT_TRUE(item->isEnabled());
        }
        // Cancel has to be there in all the cases, or a contract that can't be accepted would
        // leave its bubble without a button to close it.
        EXPECT_NE(harness_.find({ContractsLayer::kCancelMenuTag, ContractsLayer::kCancelItemTag}, map), nullptr);
        bool titled = false;
        for (engine::Node* child : map->getChildren())
            if (auto* label = dynamic_cast<engine::LabelTTF*>(child); label && child->getZOrder() == 19)
                titled = label->getString() == (c.title ? text("Contracts", c.title) : std::string());
        EXPECT_TRUE(titled) << c.id;
    }
}

TEST_F(ContractsLayerTest, ANewPinOverAnOpenBubbleTakesItsBarAndMenusAlong) {
    holdContracts({{107, 1, 1, 0.3f, 0.5f}, {108, 2, 1, 0.7f, 0.5f}});
    ContractsLayer* map = openMap(107);
    // The second pin is handed to the handler directly while the first bubble is still open. One
    // bar at depth 18 and one accept menu afterwards show that the first pin's set was removed and
    // not merely covered.
    map->OnPinTouch(map->pinWithId(108));
    frames(2);
    int bars = 0, acceptMenus = 0;
    for (engine::Node* child : map->getChildren()) {
        if (child->getZOrder() == 18) ++bars;
        if (child->getTag() == ContractsLayer::kAcceptMenuTag) ++acceptMenus;
    }
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(acceptMenus, 1);
    EXPECT_EQ(map->getBubble()->getTag(), 108);
}

// States 0 and 400 let the initial pin open its bubble; 300, 500, 600 and 700 hold it back. An id
// that is not among the held contracts, such as 131 or -1, opens nothing.
TEST_F(ContractsLayerTest, AnInitialPinOpensOnlyOutsideTheTutorialStatesAndOnlyWhenHeld) {
    struct Case {
        int tutorialState, pin;
        bool opens;
    };
    for (const Case& c : {Case{0, 108, true}, Case{400, 108, true}, Case{300, 108, false}, Case{500, 108, false},
                          Case{600, 108, false}, Case{700, 108, false}, Case{0, 131, false}, Case{0, -1, false}}) {
        holdContracts({{108, 2}});
        // Set before openMap, because the layer decides about the initial pin while it opens.
        PlayerStatLayer::sharedLayer()->tutorialState = c.tutorialState;
        ContractsLayer* map = openMap(c.pin);
        EXPECT_EQ(map->getBubble() != nullptr, c.opens) << c.tutorialState << " " << c.pin;
    }
}

TEST_F(ContractsLayerTest, CancelAndTheBackKeyCloseTheBubble) {
    holdContracts({{108, 2}});
    ContractsLayer* map = openMap(108);
    harness_.tap(centre(harness_.find({ContractsLayer::kCancelMenuTag, ContractsLayer::kCancelItemTag}, map)));
    // Closing takes several frames, so the bubble is checked after it has had time to go.
    frames(20);
    EXPECT_EQ(map->getBubble(), nullptr);
    EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleNone);
    EXPECT_FALSE(map->getDimmingLayer()->isVisible());
    EXPECT_EQ(map->getChildByTag(ContractsLayer::kAcceptMenuTag), nullptr);
    // Opens the same pin again, which also shows that the first close left the map usable, and
    // then closes it with the back key.
    map->OnPinTouch(map->pinWithId(108));
    frames(2);
    harness_.backKey();
    frames(20);
    EXPECT_EQ(map->getBubble(), nullptr);
}

// Zero and negative seconds both read as already reset, and from 1 second the text names the
// remaining duration. The neighbouring labels are checked as well, so that a swap of the three
// tags shows up: the first gives the completed count of 3, the last a timer held at 0.
TEST_F(ContractsLayerTest, TheCountdownsSayResetAtZeroAndTheDurationFromOneSecond) {
    struct Case {
        int seconds;
        std::string expected;
    };
    const Case cases[] = {
        {0, text("Contracts", "SkirmishHasReset")},
        {-5, text("Contracts", "SkirmishHasReset")},
        {1, Localization::format(text("Contracts", "SkirmishWillReset"), KVGlobals::getDurationString(1))},
    };
    for (const Case& c : cases) {
        holdContracts({{108, 2}}, 3, c.seconds, 0);
        ContractsLayer* map = openMap();
        EXPECT_EQ(labelText(map, ContractsLayer::kCountdownTags[1]), c.expected) << c.seconds;
        EXPECT_EQ(labelText(map, ContractsLayer::kCountdownTags[0]),
                  Localization::format(text("Contracts", "CompletedXSkirmish"), 3));
        EXPECT_EQ(labelText(map, ContractsLayer::kCountdownTags[2]), text("Contracts", "MinorContractsHasReset"));
        EXPECT_NE(map->getChildByTag(ContractsLayer::kCountdownOutlineTags[1]), nullptr);
    }
}

// The refresh counts its outstanding replies. The stats answer takes effect on its own and shows
// the reset button, but the busy layer stays until the contracts have come too.
TEST_F(ContractsLayerTest, TheRefreshEndsOnlyWhenBothRepliesCameAndTimeOutsAreSentAgain) {
    holdStats(false);
    holdContracts({{108, 2}});
    ContractsLayer* map = openMap();
    EXPECT_FALSE(map->getResetButton()->isVisible());
    server_->answer(OpCode::RetrieveStat, 1, statReply(true));
    server_->silence(OpCode::GetContracts);
    map->refreshData(nullptr);
    EXPECT_EQ(busyText(), text("Menus", "UpdatingAccount"));
    frames(3);
    EXPECT_TRUE(map->getResetButton()->isVisible());
    EXPECT_EQ(map->getPendingReplies(), 1);
    for (int i = 0; i < 2; ++i) {
        // Long enough for the waiting contracts request to time out and be sent again, with the
        // busy layer still up.
        harness_.advance(31);
        frames(3);
        EXPECT_NE(busyLayer(), nullptr) << i;
    }
    // One original request and two repeats. The next advance produces another repeat, which finds
    // the answer scripted below.
    EXPECT_EQ(server_->sentCount(OpCode::GetContracts), 3u);
    server_->answer(OpCode::GetContracts, 1, contractsReply({{108, 2}, {107, 1}}));
    harness_.advance(31);
    frames(3);
    harness_.advance(0.2);
    frames(3);
    EXPECT_EQ(busyLayer(), nullptr);
    // The map was opened with one contract, so two pins prove that the reply rebuilt them.
    EXPECT_EQ(pinIds(map).size(), 2u);
}

// One of the two requests is refused while the other succeeds; the refusal must still give exactly
// one box, with no busy text left under it.
TEST_F(ContractsLayerTest, ARefusedSessionShowsTheTokenBox) {
    holdContracts({{108, 2}});
    ContractsLayer* map = openMap();
    server_->answer(OpCode::RetrieveStat, -100);
    server_->answer(OpCode::GetContracts, 1, contractsReply({{108, 2}}));
    map->refreshData(nullptr);
    frames(4);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), text("Menus", "TokenInvalid"));
    EXPECT_EQ(busyText(), "");
}

// The back key dismisses the question without sending anything, and button 2 confirms it. The
// reset is an ordinary contracts request with parameter 106 set to 1.
TEST_F(ContractsLayerTest, ResetAsksAndSendsTheContractsRequestWithTheResetFlag) {
    holdStats(true);
    holdContracts({{108, 2, 3}});
    ContractsLayer* map = openMap();
    ASSERT_TRUE(map->getResetButton()->isVisible());
    // Scripted before the question is even opened, so the confirmed reset finds both of its
    // answers waiting.
    answerRefresh({{108, 2}}, true);
    harness_.tap(centre(map->getResetButton()));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), text("Contracts", "ResetCampaign"));
    harness_.backKey();
    frames(2);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(server_->sentCount(OpCode::GetContracts), 0u);
    harness_.tap(centre(map->getResetButton()));
    tapButton(boxes()[0], 2);
    frames(4);
    ASSERT_EQ(server_->sentCount(OpCode::GetContracts), 1u);
    // Reading the last request works because the refresh sends the contracts request after the
    // stats request. If that order changed, this would look at the wrong one.
    const RT::OperationRequest& request = server_->sent().back();
    EXPECT_EQ(RT::readValue<int>(request.getParameters(), RT::KeyObject<RT::nByte>(106), -1), 1);
}

// State 600 raises its popup while the campaign is not completed, and state 700 does so either
// way. The button then asks the server for state 0, and the held state follows once the answer is
// in.
TEST_F(ContractsLayerTest, TheTutorialStatePopupsAskForStateZero) {
    struct Case {
        int state;
        bool completed;
        const char* box;
    };
    const Case cases[] = {{600, false, "TutorialState600"},
                          {700, false, "TutorialState700"},
                          {700, true, "TutorialState700"},
                          {600, true, nullptr},
                          {0, false, nullptr},
                          {300, false, nullptr}};
    for (const Case& c : cases) {
        holdStats(c.completed);
        holdContracts({{108, 2}});
        ContractsLayer* map = openMap();
        // Set after the map is open, so the popup comes from the removal of the busy layer below
        // and not from opening the map.
        PlayerStatLayer::sharedLayer()->tutorialState = c.state;
        server_->answer(OpCode::TutorialSetState, 1);
        map->removeBusyLayerFromRunningScene(nullptr);
        if (!c.box) {
            EXPECT_TRUE(boxes().empty()) << c.state;
            continue;
        }
        ASSERT_EQ(boxes().size(), 1u) << c.state;
        EXPECT_EQ(boxText(boxes()[0]), text("Menus", c.box));
        tapButton(boxes()[0], 1);
        // No frame passes between the tap and this check, so the busy text has to appear with the
        // tap itself.
        EXPECT_EQ(busyText(), text("BattleScene", "CheckingForUpdates"));
        frames(4);
        EXPECT_EQ(busyLayer(), nullptr);
        EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 0);
    }
}

// A refused change keeps the held state at 600. Removing the busy layer in that state normally
// raises the popup again, so the OK button has to free the map without starting that circle.
TEST_F(ContractsLayerTest, AnUnexpectedTutorialStateAnswerShowsABoxWhoseOkFreesTheMap) {
    holdStats(false);
    holdContracts({{108, 2}});
    ContractsLayer* map = openMap();
    PlayerStatLayer::sharedLayer()->tutorialState = 600;
    server_->answer(OpCode::TutorialSetState, -7);
    map->setTutorialStateComplete(nullptr);
    frames(4);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxText(boxes()[0]), text("Contracts", "TutorialStateError"));
    tapButton(boxes()[0], 1);
    frames(2);
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_TRUE(boxes().empty());  // not asked again
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->tutorialState, 600);
}

// One square leads through both steps: attached to pin 109 it opens the bubble, and tapped again
// it sends the start. The blocker covers the map until the first tap and is hidden once the bubble
// is open.
TEST_F(ContractsLayerTest, TheMapTutorialLeadsFromPin109ToItsStartOnce) {
    holdStats(false, 300);
    holdContracts({{108, 2, 1, 0.3f, 0.3f}, {109, 2, 1, 0.5f, 0.5f}});
    ContractsLayer* map = openMap(ContractsLayer::kTutorialOpeningPin);
    frames(2);
    TouchCaptureLayerColor* square = map->getTutorialSquare();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->getParent(), map->pinWithId(109));
    ASSERT_NE(map->getTutorialBlocker(), nullptr);
    EXPECT_TRUE(map->getTutorialBlocker()->isVisible());
    // The blocker swallows a tap on the other pin.
    harness_.tap(centre(map->pinWithId(108)));
    EXPECT_EQ(map->getBubble(), nullptr);
    harness_.tap(centre(square));
    ASSERT_NE(map->getBubble(), nullptr);
    EXPECT_EQ(map->getBubble()->getTag(), 109);
    EXPECT_FALSE(map->getTutorialBlocker()->isVisible());
    server_->silence(OpCode::StartContract);
    // The centre is worked out anew here, because the square may stand elsewhere once the bubble
    // is open.
    harness_.tap(centre(square));
    frames(3);
    ASSERT_EQ(server_->sentCount(OpCode::StartContract), 1u);
    EXPECT_EQ(RT::readValue<int>(server_->sent().back().getParameters(), RT::KeyObject<RT::nByte>(103), 0), 109);
    // Entering again runs no second tutorial.
    map->onExit();
    map->onEnter();
    frames(2);
    // The same pointer as before means that no second square was made.
    EXPECT_EQ(map->getTutorialSquare(), square);
}

// New contracts rebuild the pins, the tutorial's square with them: the
// blocker over the whole screen must not stay behind with nothing to lift it.
TEST_F(ContractsLayerTest, PinsRebuiltUnderTheMapTutorialLiftItsBlocker) {
    holdStats(false, 300);
    holdContracts({{108, 2, 1, 0.3f, 0.3f}, {109, 2, 1, 0.5f, 0.5f}});
    ContractsLayer* map = openMap(ContractsLayer::kTutorialOpeningPin);
    frames(2);
    ASSERT_NE(map->getTutorialSquare(), nullptr);
    ASSERT_TRUE(map->getTutorialBlocker()->isVisible());
    // Posting the notification directly rebuilds the pins without a server round trip, while the
    // tutorial still waits for its first tap.
    engine::NotificationCenter::getInstance()->postNotification("ContractsUpdated");
    frames(2);
    EXPECT_FALSE(map->getTutorialBlocker()->isVisible());
    // Hiding the blocker is not enough: a layer that still takes touches would go on swallowing
    // taps unseen.
    EXPECT_FALSE(map->getTutorialBlocker()->isTouchEnabled());
    // Two outcomes are accepted: the map has let go of the square, or it still holds one that has
    // no parent and takes no touches.
    if (TouchCaptureLayerColor* square = map->getTutorialSquare()) {
        EXPECT_EQ(square->getParent(), nullptr);
        EXPECT_FALSE(square->isTouchEnabled());
    }
    // The screen answers again: a tap on a pin opens its bubble.
    harness_.tap(centre(map->pinWithId(108)));
    ASSERT_NE(map->getBubble(), nullptr);
    EXPECT_EQ(map->getBubble()->getTag(), 108);
}

// The tutorial state is 300 but the pin it needs is not held. The map must open without a square
// and leave a log line, instead of waiting on a pin that can't be tapped.
TEST_F(ContractsLayerTest, WithoutPin109TheMapTutorialIsSkippedAndLogged) {
    holdStats(false, 300);
    holdContracts({{108, 2}});
    ContractsLayer* map = openMap(ContractsLayer::kTutorialOpeningPin);
    frames(2);
    EXPECT_EQ(map->getTutorialSquare(), nullptr);
    EXPECT_TRUE(harness_.logContains("map tutorial"));
}

// The picture loads from a plain file name that exists. A missing file, a name with a folder in
// front and an empty name all count as missing, yet the bubble still opens and its info layer
// keeps the contract id.
TEST_F(ContractsLayerTest, TheBubbleShowsOnlyABareAndPresentPictureFileElseItsNameOnGrey) {
    struct Case {
        const char* image;
        bool missing;
    };
    for (const Case& c : {Case{"Contract107.png", false}, Case{"nowhere.png", true}, Case{"../x.png", true},
                          Case{"art/Contract107.png", true}, Case{"", true}}) {
        holdContracts({{108, 2, 1, 0.5f, 0.5f, 0, c.image}});
        ContractsLayer* map = openMap(108);
        ASSERT_NE(map->getBubble(), nullptr);
        auto* info = dynamic_cast<ContractInfoLayer*>(map->getBubble()->getCenterNode());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->isPictureMissing(), c.missing) << c.image;
        EXPECT_EQ(info->getContractId(), 108);
    }
}

}  // namespace
}  // namespace contractstest
