// The division editor headless on the harness's manual clock against the
// scripted operation layer: the drag states, drops, OK and Cancel, the reply
// tables and statistics replies that arrive during an edit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScreenDriver.h"
#include "BrigadeSupport.h"
#include "app/Localization.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/testing/Harness.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

namespace {

using namespace brigadetest;

constexpr float kWidth = 800;
constexpr float kHeight = 480;
// Holds 201 in slot 1 and 203 in slot 3, with slots 2 and 4 empty, so one division offers filled
// and empty drop targets.
constexpr int kDivision = 15;
// Cast to the byte form that a request's operation code is compared with below.
constexpr auto kUpdate = static_cast<unsigned char>(OpCode::DivisionUpdateBrigades);
constexpr auto kStat = static_cast<unsigned char>(OpCode::RetrieveStat);

// Expectations look the text up in the catalogue, so a change of wording there does not break
// them.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// Records which callback the editor used.
class Parent : public engine::Node {
public:
    // The editor reports through a target and a selector, so these counters show how an edit
    // ended: saved, or given up.
    void onOK(engine::Ref*) { ++oks; }
    void onCancel(engine::Ref*) { ++cancels; }
    int oks = 0;
    int cancels = 0;
};

// The map sorts by slot number, so slots are added in that order. A slot left out is missing from
// the division, which is not the same as a slot present with 0.
Division division(int id, std::map<int, int> slots) {
    Division d;
    d.id = id;
    d.name = "Division " + std::to_string(id);
    for (const auto& [slot, progress] : slots) d.slots.push_back({slot, progress});
    return d;
}

// Runs the editor without a main menu: an empty scene holds a Parent, and the editor hangs below
// that. Tests drag between plates and rows and read the editor's own copy of the division. The
// player's data is shared by the process, so the constructor installs it afresh and the destructor
// resets it.
class ManageDivisionsEditLayerTest : public ::testing::Test {
protected:
    ManageDivisionsEditLayerTest()
        : harness_(testsupport::ScreenDriver::onAssets(CAMPAIGN_ASSETS_DIR, {kWidth, kHeight})) {
        installCatalogs();
        server_ = &ScriptedConnection::install();
        StartupHooks::install();
        PlayerStatLayer::sharedLayer();
        // The player is dated by the harness's clock, not by the real time, so brigade times come
        // out alike in each run.
        installPlayer(static_cast<int>(harness_.clock().wallSeconds()));
        PlayerProfile& p = PlayerProfile::sharedProfile();
        // Names sort otherwise than ids: the pool is 202, 203, 201.
        p.brigades[0].name = "Zulu";
        p.brigades[1].name = "Alpha";
        p.brigades[2].name = "Mike";
        // Division 3 has four slots that are present but empty. Division 15 has to stay last: a
        // later test removes the edited division with pop_back.
        p.divisions = {division(3, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}),
                       division(kDivision, {{1, kCoolingBrigade}, {2, 0}, {3, kEdgeBrigade}, {4, 0}})};
        harness_.runScene(engine::Scene::create());
        // Given to the autorelease pool and then to the scene as a child, so the fixture must not
        // delete parent_ itself.
        parent_ = new Parent();
        parent_->autorelease();
        harness_.runningScene()->addChild(parent_);
    }
    ~ManageDivisionsEditLayerTest() override { resetProcessStateForTests(); }
    // Returns null when the editor refuses the division. Both callbacks are connected before the
    // editor joins the tree, and one frame passes before a test reads positions. editor_ follows
    // only the latest editor, so a test that opens several removes the earlier one itself.
    ManageDivisionsEditLayer* open(int id = kDivision) {
        editor_ = ManageDivisionsEditLayer::create(id);
        if (!editor_) return nullptr;
        editor_->setOKCallback(parent_, engine::callfuncO_selector(&Parent::onOK));
        editor_->setCancelCallback(parent_, engine::callfuncO_selector(&Parent::onCancel));
        parent_->addChild(editor_, 50);
        harness_.step();
        return editor_;
    }
    // The server library is pumped by hand after each engine step. A chain such as update, reply,
    // reload, reply therefore needs several rounds; the tests allow six for it.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            harness_.step();
            ServerLib::getInstance()->update();
        }
    }
    // A box may hang on the scene or on the editor, so both are searched. The last child wins
    // within a list, and one on the editor wins over one on the scene. Null when neither has a
    // box; editor_ has to be null or still alive.
    MessageBox* lastBox() const {
        MessageBox* last = nullptr;
        for (engine::Node* child : harness_.runningScene()->getChildren())
            if (auto* box = dynamic_cast<MessageBox*>(child)) last = box;
        for (engine::Node* child : editor_ ? editor_->getChildren() : std::vector<engine::Node*>{})
            if (auto* box = dynamic_cast<MessageBox*>(child)) last = box;
        return last;
    }
    engine::Node* busy() const { return harness_.runningScene()->getChildByTag(KVGlobals::kBusyLayerTag); }
    // Reads the editor's copy, not the player's division, so a drop shows here before anything is
    // sent. 0 is an empty slot.
    int slot(int n) const { return editor_->getEditedDivision().GetBrigadeProgressIDAtSlot(n); }
    engine::Point poolPlate(int i) const { return centre(editor_->getPoolPlates()[i]); }
    engine::Point slotRow(int n) const { return centre(editor_->getSlotRow(n)); }
    // A drag in small steps, then the 0.2 s drop.
    void dragAndDrop(const engine::Point& from, const engine::Point& to) {
        harness_.drag(from, to, 8, 1);
        // 0.3 s outlasts the slide, so the editor is idle again and takes the next touch.
        harness_.advance(0.3);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    engine::testing::Harness harness_;
    FakeJavaBackend java_;
    ScriptedConnection* server_ = nullptr;
    Parent* parent_ = nullptr;
    ManageDivisionsEditLayer* editor_ = nullptr;
};

TEST_F(ManageDivisionsEditLayerTest, BuildsPoolByNameAndPlateWithFourRows) {
    // An unknown division gives null, not an empty editor.
    EXPECT_EQ(ManageDivisionsEditLayer::create(99), nullptr);
    ASSERT_TRUE(open());
    ASSERT_EQ(editor_->getPool().size(), 3u);
    // By name the order is Alpha (202), Mike (203), Zulu (201). Mike already counts as taken
    // because slot 3 holds it.
    EXPECT_EQ(editor_->getPool()[0].progressId, kPlainBrigade);
    EXPECT_EQ(editor_->getPool()[1].progressId, kEdgeBrigade);
    EXPECT_EQ(editor_->getPool()[2].progressId, kCoolingBrigade);
    EXPECT_FALSE(editor_->getPool()[0].inDivision);
    EXPECT_TRUE(editor_->getPool()[1].inDivision);
    for (int n = 1; n <= 4; ++n) EXPECT_NE(editor_->getSlotRow(n), nullptr) << n;
    EXPECT_FALSE(editor_->didDivisionChange());
}

TEST_F(ManageDivisionsEditLayerTest, PoolBrigadeDroppedOnSlots) {
    ASSERT_TRUE(open());
    // Onto the empty slot 2.
    dragAndDrop(poolPlate(0), slotRow(2));
    EXPECT_EQ(slot(2), kPlainBrigade);
    EXPECT_TRUE(editor_->getPool()[0].inDivision);
    EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kIdle);
    // A brigade that is in the division keeps its plate in the pool; the overlay child marks it as
    // taken.
    EXPECT_NE(editor_->getPoolPlates()[0]->getChildByTag(ManageDivisionsEditLayer::kDisabledOverlayTag), nullptr);
    // Slot 3 gives its brigade back to the pool when 202 lands on it... after 202 left slot 2 for the pool.
    dragAndDrop(slotRow(2), poolPlate(0));
    EXPECT_EQ(slot(2), 0);
    EXPECT_FALSE(editor_->getPool()[0].inDivision);
    dragAndDrop(poolPlate(0), slotRow(3));
    EXPECT_EQ(slot(3), kPlainBrigade);
    EXPECT_FALSE(editor_->getPool()[1].inDivision);  // 203 went back
    EXPECT_EQ(editor_->getPoolPlates()[1]->getChildByTag(ManageDivisionsEditLayer::kDisabledOverlayTag), nullptr);
    // Dropped nowhere: it slides back and nothing changes.
    const engine::Point nowhere{poolPlate(1).x - 200, 20};
    // 203 was freed by the step before, so its plate can be picked up again. The target, 200
    // points to the left and near the bottom, lies on no slot.
    dragAndDrop(poolPlate(1), nowhere);
    EXPECT_EQ(slot(1), kCoolingBrigade);
    EXPECT_FALSE(editor_->getEditedDivision().containsBrigadeProgressID(kEdgeBrigade));
}

// The slots go from 201,0,203,0 to 203,0,201,0 by the swap and to 0,203,201,0 by the move to the
// empty slot. They stay so when 203 lands on its own row, and end as 0,203,0,0.
TEST_F(ManageDivisionsEditLayerTest, SlotBrigadeSwapsSlidesBackOrEmpties) {
    ASSERT_TRUE(open());
    dragAndDrop(slotRow(1), slotRow(3));  // swap
    EXPECT_EQ(slot(1), kEdgeBrigade);
    EXPECT_EQ(slot(3), kCoolingBrigade);
    dragAndDrop(slotRow(1), slotRow(2));  // onto an empty slot
    EXPECT_EQ(slot(1), 0);
    EXPECT_EQ(slot(2), kEdgeBrigade);
    // Lands one point away but still on row 2, so the brigade is neither swapped with itself nor
    // lost.
    dragAndDrop(slotRow(2), slotRow(2) + engine::Point{0, 1});  // its own slot
    EXPECT_EQ(slot(2), kEdgeBrigade);
    // The drop lands on 202's plate, yet the entry set free is 201's, at index 2: the brigade goes
    // back to its own place in the pool.
    dragAndDrop(slotRow(3), poolPlate(0));  // into the pool
    EXPECT_EQ(slot(3), 0);
    EXPECT_FALSE(editor_->getPool()[2].inDivision);
}

// The pick-up needs a leftward drag closer to horizontal than 0.84; a
// brigade already in the division cannot be picked up.
TEST_F(ManageDivisionsEditLayerTest, DirectionDecidesPickUpOrScroll) {
    struct Case {
        int pool;
        float dx, dy;
        int state;
    };
    // 16.6 / 20 = 0.83 picks up and 17 / 20 = 0.85 scrolls, so the first two rows close in on the
    // limit from both sides, and with both signs of dy. The last row moves 3 points, too little to
    // decide anything.
    const Case cases[] = {
        {0, -20, 16.6f, ManageDivisionsEditLayer::kPoolDrag},    // 0.83
        {0, -20, -17.0f, ManageDivisionsEditLayer::kScrolling},  // 0.85
        {0, 20, 0, ManageDivisionsEditLayer::kScrolling},
        {0, 0, 20, ManageDivisionsEditLayer::kScrolling},
        {1, -20, 0, ManageDivisionsEditLayer::kIgnored},
        {0, -3, 0, ManageDivisionsEditLayer::kUndecided},  // under the 5 threshold
    };
    ASSERT_TRUE(open());
    for (const Case& c : cases) {
        const engine::Point from = poolPlate(c.pool);
        const int id = harness_.touchDown(from);
        harness_.touchMove(id, from + engine::Point{c.dx, c.dy});
        EXPECT_EQ(editor_->getDragState(), c.state) << c.pool << " " << c.dx << "," << c.dy;
        // Ends with a cancel and not a release, so no case can drop a brigade on a slot. The wait
        // lets a slide or scroll finish before the next case reads its plate's centre.
        harness_.touchCancel(id, from + engine::Point{c.dx, c.dy});
        harness_.advance(0.3);
        harness_.step(20);
    }
    EXPECT_FALSE(editor_->didDivisionChange());
}

// A touch the system takes away mid-drag (a gesture, a call) ends the drag as
// a drop outside the pool: the lifted row slides home and nothing changes.
TEST_F(ManageDivisionsEditLayerTest, CancelledDragSlidesTheRowBackAndTheNextDragWorks) {
    struct Case {
        const char* what;
        bool fromSlot;
        int state;
    };
    const Case cases[] = {{"slot brigade", true, ManageDivisionsEditLayer::kSlotDrag},
                          {"pool copy", false, ManageDivisionsEditLayer::kPoolDrag}};
    ASSERT_TRUE(open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Point from = c.fromSlot ? slotRow(1) : poolPlate(0);
        const int id = harness_.touchDown(from);
        // 20 points straight left passes both the distance and the direction test, so a pool
        // brigade is picked up here. The second move takes the row away from home, which gives the
        // slide back some way to go.
        harness_.touchMove(id, from + engine::Point{-20, 0});
        harness_.touchMove(id, from + engine::Point{-60, -40});
        ASSERT_EQ(editor_->getDragState(), c.state);
        // Home is where a drop outside the pool sends it: the slot's row (now
        // its placeholder) or the pool plate.
        const engine::Point home =
            c.fromSlot ? editor_->convertToNodeSpace(
                             editor_->getDivisionPlate()->convertToWorldSpace(editor_->getSlotRow(1)->getPosition()))
                       : editor_->getPoolPlates()[0]->getPosition();
        engine::Node* lifted = editor_->getDraggedNode();
        ASSERT_NE(lifted, nullptr);
        // The extra reference keeps the row alive after the editor has let go of it, so its parent
        // and last position can still be read below.
        engine::RefPtr<engine::Node> held(lifted);
        harness_.touchCancel(id, from + engine::Point{-60, -40});
        // The row is not put back at once: a cancel goes through the same dropping state as a
        // release, and the editor is idle only after the slide.
        EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kDropping);
        harness_.advance(0.3);
        EXPECT_EQ(lifted->getParent(), nullptr) << "no row floats over the editor";
        // The slot's home was brought into the editor's space above so that it can be compared
        // with the row's own position; half a point absorbs rounding.
        EXPECT_NEAR(lifted->getPositionX(), home.x, 0.5);
        EXPECT_NEAR(lifted->getPositionY(), home.y, 0.5);
        EXPECT_EQ(editor_->getDraggedNode(), nullptr);
        EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kIdle);
        EXPECT_FALSE(editor_->didDivisionChange());
        EXPECT_EQ(editor_->getPoolPlates()[0]->getChildByTag(ManageDivisionsEditLayer::kDisabledOverlayTag), nullptr);
    }
    // A complete drag afterwards shows that the cancel left no finger or node behind that would
    // block the next touch.
    dragAndDrop(poolPlate(0), slotRow(2));
    EXPECT_EQ(slot(2), kPlainBrigade);
    EXPECT_EQ(editor_->getDraggedNode(), nullptr);
}

TEST_F(ManageDivisionsEditLayerTest, SecondFingerAndTapsDuringDropAreIgnored) {
    ASSERT_TRUE(open());
    const int first = harness_.touchDown(poolPlate(0));
    harness_.touchMove(first, poolPlate(0) + engine::Point{-20, 0});
    ASSERT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kPoolDrag);
    // If this finger were followed, it would carry 201 from slot 1 to slot 2. The first finger's
    // drag has to go on and slot 1 has to keep its brigade.
    const int second = harness_.touchDown(slotRow(1));
    harness_.touchMove(second, slotRow(2));
    harness_.touchUp(second, slotRow(2));
    EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kPoolDrag);
    EXPECT_EQ(slot(1), kCoolingBrigade);
    harness_.touchMove(first, slotRow(2));
    harness_.touchUp(first, slotRow(2));
    EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kDropping);
    // Were touches taken during the slide, this drag would send 203 back to the pool; the last
    // check finds it still in slot 3.
    harness_.drag(slotRow(3), poolPlate(0), 6, 0);  // during the drop
    EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kDropping);
    harness_.advance(0.3);
    EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kIdle);
    EXPECT_EQ(slot(2), kPlainBrigade);
    EXPECT_EQ(slot(3), kEdgeBrigade);
}

// The editor compares with the player's division: changing that one stands
// for edits made by hand.
TEST_F(ManageDivisionsEditLayerTest, OkSendsOnlyValidChanges) {
    // An edit without a difference is not a save: OK then sends nothing and ends through the
    // cancel callback.
    struct Case {
        int division;
        std::map<int, int> held;  // what the player's division becomes
        bool sends;
        bool firstSlotBox;
    };
    // Against the editor's copy, the first row is equal. The second lacks slot 3, so the editor's
    // 203 counts as a change. The third sets the player's 201 against four empty slots, which may
    // be sent although slot 1 is empty.
    const Case cases[] = {
        {kDivision, {{1, kCoolingBrigade}, {2, 0}, {3, kEdgeBrigade}, {4, 0}}, false, false},  // unchanged
        {kDivision, {{1, kCoolingBrigade}}, true, false},
        {3, {{1, kCoolingBrigade}}, true, false},  // all four empty is allowed
    };
    // Slot 1 empty and slot 3 filled.
    ASSERT_TRUE(open());
    // Leaves 0,0,203,0: a brigade further down with the first slot empty, which OK refuses with a
    // box and without a request.
    dragAndDrop(slotRow(1), poolPlate(0));
    ASSERT_EQ(slot(1), 0);
    editor_->okBtnTapped(nullptr);
    run(2);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(joined(lastBox()).find(text("ManageDivisions", "FirstSlotEmptyError")), std::string::npos);
    EXPECT_EQ(server_->sentCount(kUpdate), 0u);
    lastBox()->removeFromParentAndCleanup(true);
    editor_->removeFromParentAndCleanup(true);
    for (const Case& c : cases) {
        ASSERT_TRUE(open(c.division));
        // The player's division is changed only after the editor has opened and taken its copy;
        // done before, both would be the same and no case would send.
        PlayerStatLayer::sharedLayer()->getDivisionWithID(c.division)->slots.clear();
        for (const auto& [n, id] : c.held)
            PlayerStatLayer::sharedLayer()->getDivisionWithID(c.division)->SetBrigadeProgressIDAtSlot(n, id);
        // The server keeps the requests of earlier cases, so each case counts from where the last
        // one stopped.
        const std::size_t before = server_->sentCount(kUpdate);
        const int cancels = parent_->cancels;
        editor_->okBtnTapped(nullptr);
        run(4);
        EXPECT_EQ(server_->sentCount(kUpdate), before + (c.sends ? 1 : 0)) << c.division;
        EXPECT_EQ(parent_->cancels, cancels + (c.sends ? 0 : 1));
        editor_->removeFromParentAndCleanup(true);
        // The update has no scripted answer in this test, so the busy layer is taken off by hand
        // before the next case.
        KVGlobals::removeBusyLayerFromFirstSceneParent(parent_);
    }
}

TEST_F(ManageDivisionsEditLayerTest, SavedUpdateSendsTheTableAndReloads) {
    ASSERT_TRUE(open());
    // Both answers are set before OK is tapped: the reply to the update leads to the statistics
    // request, and the reply to that ends the edit.
    server_->answer(kUpdate, 1);
    server_->answer(kStat, 1);
    dragAndDrop(poolPlate(0), slotRow(2));
    editor_->okBtnTapped(nullptr);
    run(6);
    ASSERT_EQ(server_->sentCount(kUpdate), 1u);
    const RT::OperationRequest* request = nullptr;
    // The list also holds the statistics request, so the update is found by its code.
    for (const RT::OperationRequest& r : server_->sent())
        if (r.getOperationCode() == kUpdate) request = &r;
    ASSERT_NE(request, nullptr);
    const RT::Hashtable& p = request->getParameters();
    EXPECT_EQ(RT::ValueObject<int>(p.getValue(RT::KeyObject<RT::nByte>(103))).getDataCopy(), kDivision);
    // Parameter 102 maps slot numbers to brigades, here 1: 201, 2: 202, 3: 203, 4: 0. The empty
    // slot is sent too, as 0, and not left out.
    const RT::Hashtable slots = RT::ValueObject<RT::Hashtable>(p.getValue(RT::KeyObject<RT::nByte>(102))).getDataCopy();
    const int expected[] = {kCoolingBrigade, kPlainBrigade, kEdgeBrigade, 0};
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(RT::ValueObject<int>(slots.getValue(RT::KeyObject<int>(n))).getDataCopy(), expected[n - 1]) << n;
    EXPECT_EQ(server_->sentCount(kStat), 1u);
    EXPECT_EQ(parent_->oks, 1);
    EXPECT_EQ(busy(), nullptr);
}

TEST_F(ManageDivisionsEditLayerTest, UpdateAndReloadReplies) {
    // The two shorts are the return codes scripted for the update and the reload; oks is how far
    // the OK count must rise.
    struct Case {
        short update, stat;
        const char* table;
        const char* key;  // the box; null: none
        int oks;
    };
    // A failed update shows a box and does not report OK. -100 gives the token box from either
    // reply, while another failure of the reload is passed over.
    const Case cases[] = {
        {-100, 1, "Menus", "TokenInvalid", 0},
        {-3, 1, "ManageDivisions", "UpdateDivisionError", 0},
        {1, -7, nullptr, nullptr, 1},  // the update stands: the reload's failure ends the edit too
        {1, -100, "Menus", "TokenInvalid", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open());
        // Gives 201,203,0,0, a real change with slot 1 still filled, so OK sends it.
        dragAndDrop(slotRow(3), slotRow(2));
        server_->answer(kUpdate, c.update);
        server_->answer(kStat, c.stat);
        const int oks = parent_->oks;
        editor_->okBtnTapped(nullptr);
        run(6);
        EXPECT_EQ(parent_->oks, oks + c.oks) << c.update << "/" << c.stat;
        if (c.key) {
            ASSERT_NE(lastBox(), nullptr);
            EXPECT_NE(joined(lastBox()).find(text(c.table, c.key)), std::string::npos) << c.key;
            // With an error box the busy layer is still up; when the edit ends without a box it
            // has gone.
            EXPECT_NE(busy(), nullptr);
            lastBox()->removeFromParentAndCleanup(true);
        } else {
            EXPECT_EQ(busy(), nullptr);
        }
        KVGlobals::removeBusyLayerFromFirstSceneParent(parent_);
        editor_->removeFromParentAndCleanup(true);
        // lastBox() reads the children of editor_, so it must not keep pointing at the removed
        // editor.
        editor_ = nullptr;
    }
}

TEST_F(ManageDivisionsEditLayerTest, CancelAsksOnlyAfterChanges) {
    ASSERT_TRUE(open());
    // Nothing has changed yet, so the cancel is reported at once, without a question.
    editor_->cancelBtnTapped(nullptr);
    EXPECT_EQ(parent_->cancels, 1);
    dragAndDrop(slotRow(3), slotRow(2));
    // Now there is a change, so the tap only raises the question and the count stays at 1 until it
    // is confirmed.
    editor_->cancelBtnTapped(nullptr);
    EXPECT_EQ(parent_->cancels, 1);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_NE(joined(lastBox()).find(text("ManageDivisions", "AbandonChangesPrompt")), std::string::npos);
    editor_->confirmAbandonChangesTapped(nullptr);
    EXPECT_EQ(parent_->cancels, 2);
}

TEST_F(ManageDivisionsEditLayerTest, StatReplyDuringEditKeepsSlotsAndHandlesLosses) {
    ASSERT_TRUE(open());
    dragAndDrop(poolPlate(0), slotRow(2));
    PlayerProfile& p = PlayerProfile::sharedProfile();
    // The edge brigade is gone; the division's edits stay.
    p.brigades.pop_back();
    // The removed entry is 203, which slot 3 holds. The profile is changed first and the
    // notification follows, as at the end of a statistics reply, so the editor rebuilds its pool
    // from the new data.
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd");
    EXPECT_EQ(editor_->getPool().size(), 2u);
    EXPECT_EQ(slot(2), kPlainBrigade);
    EXPECT_EQ(slot(3), kEdgeBrigade);
    // Its row dropped into the pool just empties the slot.
    dragAndDrop(slotRow(3), poolPlate(0));
    EXPECT_EQ(slot(3), 0);
    EXPECT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kIdle);
    EXPECT_EQ(editor_->getDraggedNode(), nullptr);
    // The division itself is gone: the edit ends as a cancel.
    p.divisions.pop_back();
    // Division 15 was the last entry, so the edited division can no longer be found. The cancel is
    // reported directly, although there are unsaved edits.
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd");
    EXPECT_EQ(parent_->cancels, 1);
}

TEST_F(ManageDivisionsEditLayerTest, AStatReplyDuringAPoolDragKeepsTheDraggedBrigade) {
    ASSERT_TRUE(open());
    // Pool order 202, 203, 201: pick up the first, then a reply renames it to
    // the end of the order while it is in flight.
    const engine::Point from = poolPlate(0), to = slotRow(2);
    const int finger = harness_.touchDown(from);
    // Four of eight steps bring the finger half-way, and the drag is left hanging there while the
    // reply arrives.
    for (int i = 1; i <= 4; ++i) {
        harness_.touchMove(finger, {from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
        harness_.step();
    }
    ASSERT_EQ(editor_->getDragState(), ManageDivisionsEditLayer::kPoolDrag);
    // The id is read before the reply, because the same index may stand for another brigade
    // afterwards.
    const int dragged = editor_->getPool()[static_cast<std::size_t>(editor_->getDraggedIndex())].progressId;
    // Alpha becomes Zz, so the order turns from 202, 203, 201 into 203, 201, 202. Index 0 is then
    // 203, and an editor that kept only the old index would drop the wrong brigade.
    PlayerProfile::sharedProfile().brigades[1].name = "Zz";
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd");
    EXPECT_NE(editor_->getPool().front().progressId, dragged);
    harness_.touchUp(finger, to);
    harness_.advance(0.3);
    EXPECT_EQ(slot(2), dragged);
}

}  // namespace
