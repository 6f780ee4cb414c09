// The brigade and division pickers in the campaign map's bubble against the
// scripted operation layer: which picker a contract gets, what may be
// picked, the start with the pick, the way back to the description and the
// division editor's fades over the map.
#include "BrigadeSupport.h"
#include "ContractsTestSupport.h"
#include "app/Localization.h"
#include "campaign/ContractBrigadeSelectLayer.h"
#include "campaign/ContractDivisionSelectLayer.h"
#include "campaign/ContractInfoLayer.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "profile/Contract.h"
#include "ui/Bubble.h"
#include "ui/TouchCaptureLayerColor.h"

namespace contractstest {
namespace {

using namespace brigadetest;

// Expected wording comes from the same localization table the game reads, so the checks hold
// whatever the table says for a key.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The key is cast to a byte because the parameter table is keyed by byte, and a key of another
// type would not be the same key. -999 matches no id expected in these tests, so it cannot pass
// for a real one, as 0 could.
int intParameter(const RT::OperationRequest& request, int key) {
    return RT::readValue<int>(request.getParameters(), RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), -999);
}

// Each pair is a slot number and the progress id of the brigade in it. Progress id 0 stands for an
// empty slot, so {{1, 0}, {3, kEdgeBrigade}} is a division with a brigade but nothing in its first
// slot.
Division division(int id, std::vector<std::pair<int, int>> slots, bool onContract = false, bool inMatch = false) {
    Division d;
    d.id = id;
    d.name = "Division " + std::to_string(id);
    for (const auto& [slot, progress] : slots) d.slots.push_back({slot, progress});
    d.onContract = onContract;
    d.inMultiplayerMatch = inMatch;
    return d;
}

// The fixture fills the shared profile before a map exists, since the pickers take their lists
// from it. A test that wants other divisions replaces them before it calls pickerOn, which opens
// the map on one contract and swaps the bubble's description for a picker. From there the tests
// act mostly through real taps and read the result from the picker, the map's menus and the
// requests the scripted server received.
class ContractPickersTest : public ContractsTest {
protected:
    ContractPickersTest() {
        installCatalogs();
        installPlayer(static_cast<int>(harness_.clock().wallSeconds()));
        PlayerProfile& p = PlayerProfile::sharedProfile();
        // 201 rests and stands nowhere; 202 and 203 are in free divisions,
        // so the list is 202, 203 (by name), then the resting 201.
        p.brigades[0].name = "Zulu";
        p.brigades[1].name = "Alpha";
        p.brigades[1].inDivision = true;
        p.brigades[2].name = "Mike";
        p.brigades[2].inDivision = true;
        // Stored out of id order on purpose: the picker has to show 3, 5, 9, 12. Division 3 is the
        // one that can be picked. It sits at index 3, and the last test erases it by that index,
        // so keep the order when adding one.
        p.divisions = {division(12, {{1, 0}}, false, true), division(5, {{1, 0}, {3, kEdgeBrigade}}),
                       division(9, {{1, 0}}, true), division(3, {{1, kPlainBrigade}})};
    }

    // The map is opened on the single contract held, so its bubble already shows that contract.
    // The 0.2 seconds give the opening time to finish before a test acts.
    ContractsLayer* openOn(int id, int type, int state = 1) {
        holdContracts({{id, type, state}});
        ContractsLayer* map = openMap(id);
        harness_.advance(0.2);
        return map;
    }
    // The map's picker for the bubble's contract, faded in.
    ContractsLayer* pickerOn(int id, int type, int state = 1) {
        // The confirmation is called directly instead of tapping Accept, because some cases, such
        // as type 2 in state 2, have no Accept button to tap.
        ContractsLayer* map = openOn(id, type, state);
        map->proceedContractConfirmed(nullptr);
        harness_.advance(0.25);
        return map;
    }
    // Returns null both when the bubble has closed and when its centre holds another kind of
    // layer, so a non-null result also proves which content is shown.
    template <class T>
    static T* content(ContractsLayer* map) {
        return map->getBubble() ? dynamic_cast<T*>(map->getBubble()->getCenterNode()) : nullptr;
    }
    static engine::Menu* menu(ContractsLayer* map, int tag) {
        return dynamic_cast<engine::Menu*>(map->getChildByTag(tag));
    }
    // Both menus must exist, as neither lookup is checked. That holds even for a contract without
    // an Accept button: its menu is still there, just without the item.
    static bool menusEnabled(ContractsLayer* map) {
        return menu(map, ContractsLayer::kAcceptMenuTag)->isEnabled() &&
               menu(map, ContractsLayer::kCancelMenuTag)->isEnabled();
    }
    // The touch goes through the normal dispatch at the node's centre, so a layer that captures
    // touches above it can block it. Two frames then run so that the effects of the tap are in
    // place before the next check.
    void tapNode(engine::Node* node) {
        harness_.tap(centre(node));
        frames(2);
    }
    void tapCancel(ContractsLayer* map) {
        tapNode(harness_.find({ContractsLayer::kCancelMenuTag, ContractsLayer::kCancelItemTag}, map));
    }
    std::vector<int> listedBrigades(ContractBrigadeSelectLayer* picker) const {
        std::vector<int> ids;
        for (const Brigade& b : picker->getBrigades()) ids.push_back(b.progressId);
        return ids;
    }
};

// Walks type and state pairs through the same confirmation. In state 1, types 1 and 3 lead to
// divisions and types 2, 4 and 5 to brigades; types 0 and 6, just outside that range, have no
// picker. In state 2 the odd types tried keep the description, while type 2 still gets its
// brigades.
TEST_F(ContractPickersTest, TheContractsTypeAndStateChooseThePicker) {
    enum Shown { Description, Brigades, Divisions };
    struct Case {
        int type;
        int state;
        Shown shown;
    };
    const Case cases[] = {
        {1, 1, Divisions}, {2, 1, Brigades},    {3, 1, Divisions},   {4, 1, Brigades},
        {5, 1, Brigades},  {1, 2, Description}, {3, 2, Description}, {5, 2, Description},
        {2, 2, Brigades},  {0, 1, Description}, {6, 1, Description},
    };
    for (const Case& c : cases) {
        const std::string which = "type " + std::to_string(c.type) + " state " + std::to_string(c.state);
        // Each case replaces the held contract and opens a new map, so nothing carries over from
        // the picker before it.
        ContractsLayer* map = pickerOn(108, c.type, c.state);
        ASSERT_NE(map->getBubble(), nullptr) << which;
        engine::MenuItem* accept = map->getAcceptButton();
        EXPECT_TRUE(menusEnabled(map)) << which;
        switch (c.shown) {
            case Description:
                // A type without a picker keeps its description and its menus.
                EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDescription) << which;
                ASSERT_NE(content<ContractInfoLayer>(map), nullptr) << which;
                // Confirming must not leave the description deaf to touches when no picker takes
                // its place.
                EXPECT_TRUE(content<ContractInfoLayer>(map)->isTouchEnabled()) << which;
                if (accept) {
                    EXPECT_TRUE(accept->isEnabled()) << which;
                }
                break;
            case Brigades:
                EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleBrigadePicker) << which;
                EXPECT_NE(content<ContractBrigadeSelectLayer>(map), nullptr) << which;
                break;
            case Divisions:
                EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDivisionPicker) << which;
                EXPECT_NE(content<ContractDivisionSelectLayer>(map), nullptr) << which;
                break;
        }
        // A picker shown: nothing is picked, so Accept waits.
        if (c.shown != Description && accept) {
            EXPECT_FALSE(accept->isEnabled()) << which;
        }
        // State 1 has the button for each type tried, and state 2 just for odd ones: {5, 2} gives
        // 5 % 2 == 1 and a button, {2, 2} gives 0 and a null pointer. This is why the checks above
        // test accept before using it.
        EXPECT_EQ(accept != nullptr, c.state == 1 || (c.state == 2 && c.type % 2 == 1)) << which;
    }
}

TEST_F(ContractPickersTest, ARestingBrigadeRefusesATapAndAcceptStartsWithThePickedOne) {
    ContractsLayer* map = pickerOn(108, 2);
    auto* picker = content<ContractBrigadeSelectLayer>(map);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(listedBrigades(picker), (std::vector<int>{kPlainBrigade, kEdgeBrigade, kCoolingBrigade}));
    engine::MenuItem* accept = map->getAcceptButton();

    // Plates run parallel to the brigade list, so index 1 is 203, index 2 the resting 201 and
    // index 0 is 202.
    tapNode(picker->getPlates()[1]);
    EXPECT_EQ(picker->getSelectedBrigadeProgressID(), kEdgeBrigade);
    EXPECT_TRUE(accept->isEnabled());
    // The resting brigade: the earlier pick stays, lit; the rest stay dim.
    tapNode(picker->getPlates()[2]);
    EXPECT_EQ(picker->getSelectedBrigadeProgressID(), kEdgeBrigade);
    EXPECT_TRUE(accept->isEnabled());
    // A second valid tap moves the pick instead of adding to it: the new plate turns to full
    // colour (255) and the former one drops to 100.
    tapNode(picker->getPlates()[0]);
    EXPECT_EQ(picker->getSelectedBrigadeProgressID(), kPlainBrigade);
    EXPECT_EQ(picker->getPlates()[0]->getColor().r, 255);
    EXPECT_EQ(picker->getPlates()[1]->getColor().r, 100);

    // With no answer to the start request the map stays waiting, so the busy text can still be
    // read at the end.
    server_->silence(OpCode::StartContract);
    tapNode(accept);
    ASSERT_EQ(server_->sentCount(OpCode::StartContract), 1u);
    // Key 103 carries the contract id and key 102 the progress id of the picked brigade. back() is
    // the start request as long as nothing else is sent after it.
    EXPECT_EQ(intParameter(server_->sent().back(), 103), 108);
    EXPECT_EQ(intParameter(server_->sent().back(), 102), kPlainBrigade);
    EXPECT_EQ(busyText(), text("Menus", "UpdatingAccount"));
}

// A type 5 contract lists brigade types from the catalog, not just the brigades the player can
// send. The pick is therefore sent as a type id, where other brigade contracts send a progress id.
TEST_F(ContractPickersTest, TrainingGroundsListEveryTemplateAndStartWithItsType) {
    ContractsLayer* map = pickerOn(111, 5);
    auto* picker = content<ContractBrigadeSelectLayer>(map);
    ASSERT_NE(picker, nullptr);
    // By the owned brigades' names: Alpha (202, Empty Camp), Mike (203,
    // Edge Watch), Zulu (201, First Legion, resting, yet here with none).
    std::vector<int> types;
    // 201 rests in the profile, yet its entry here must carry no cooldown, or its plate would
    // refuse the tap.
    for (const Brigade& b : picker->getBrigades()) {
        types.push_back(b.brigadeTypeId);
        EXPECT_FALSE(b.isOnCooldown()) << b.brigadeTypeId;
    }
    EXPECT_EQ(types, (std::vector<int>{kEmptyType, kEdgeType, kFullType}));
    EXPECT_EQ(listedBrigades(picker), (std::vector<int>{kPlainBrigade, kEdgeBrigade, kCoolingBrigade}));

    // A template the player does not own: progress id 0, still a pick.
    GameDataCatalog<BrigadeData>::table().push_back(BrigadeData(7, "Aardvarks", 1, 0, -1));
    // The notification makes the open picker rebuild its list from the changed catalog.
    // "Aardvarks" sorts before "Alpha", so the new type comes first.
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd", nullptr);
    ASSERT_EQ(picker->getBrigades().front().brigadeTypeId, 7);
    EXPECT_EQ(picker->getBrigades().front().progressId, 0);
    tapNode(picker->getPlates()[0]);
    // Progress id 0 is a real pick here, so Accept cannot be decided by asking whether the id is
    // above zero.
    EXPECT_EQ(picker->getSelectedBrigadeProgressID(), 0);
    ASSERT_TRUE(map->getAcceptButton()->isEnabled());
    server_->silence(OpCode::StartContract);
    tapNode(map->getAcceptButton());
    ASSERT_EQ(server_->sentCount(OpCode::StartContract), 1u);
    // Key 102 now holds the type id, 7. The progress id would be 0 and could not tell the server
    // which template was chosen.
    EXPECT_EQ(intParameter(server_->sent().back(), 102), 7);
}

TEST_F(ContractPickersTest, OnlyAFreeDivisionWithItsFirstSlotFilledIsPicked) {
    ContractsLayer* map = pickerOn(107, 1);
    auto* picker = content<ContractDivisionSelectLayer>(map);
    ASSERT_NE(picker, nullptr);
    std::vector<int> ids;
    for (const Division& d : picker->getDivisions()) ids.push_back(d.id);
    // The profile holds 12, 5, 9, 3, so this order shows that the picker sorts by id. The plate
    // indexes below rely on it.
    ASSERT_EQ(ids, (std::vector<int>{3, 5, 9, 12}));
    // The busy ones have no edit button; each refusal shows its reason.
    EXPECT_NE(picker->editButtonOf(0), nullptr);
    EXPECT_NE(picker->editButtonOf(1), nullptr);
    EXPECT_EQ(picker->editButtonOf(2), nullptr);
    EXPECT_EQ(picker->editButtonOf(3), nullptr);
    // Indexed like the plates, with null for the free division 3. Divisions 9 and 12 have an empty
    // first slot too, so being on a contract or in a match takes precedence over "SlotEmpty" as
    // the reason shown.
    const char* reasons[] = {nullptr, "SlotEmpty", "OnContract", "Multiplayer"};
    for (int i = 0; i < 4; ++i) {
        engine::Node* overlay = picker->getPlates()[i]->getChildByTag(KVGlobals::kDivisionPlateOverlayTag);
        // Compares presence with expectation in both directions: a free division must have no
        // overlay, and a refused one must have it.
        ASSERT_EQ(overlay != nullptr, reasons[i] != nullptr) << ids[i];
        if (!overlay) continue;
        auto* reason = dynamic_cast<engine::LabelTTF*>(overlay->getChildByTag(KVGlobals::kDivisionPlateReasonTag));
        ASSERT_NE(reason, nullptr) << ids[i];
        EXPECT_EQ(reason->getString(), text("Brigade", reasons[i])) << ids[i];
    }

    engine::MenuItem* accept = map->getAcceptButton();
    tapNode(picker->getPlates()[0]);
    ASSERT_EQ(picker->getSelectedDivisionProgressID(), 3);
    EXPECT_TRUE(accept->isEnabled());
    // A stats refresh drops the pick and disables Accept again.
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd", nullptr);
    // -1 means nothing is picked. Accept has to follow at once, or it could start a contract with
    // a division that is no longer chosen.
    EXPECT_EQ(picker->getSelectedDivisionProgressID(), -1);
    EXPECT_FALSE(accept->isEnabled());
    // The refresh dropped the pick, so it is made again on plates fetched anew from the picker,
    // not on pointers kept from before.
    tapNode(picker->getPlates()[0]);
    server_->silence(OpCode::StartContract);
    tapNode(accept);
    ASSERT_EQ(server_->sentCount(OpCode::StartContract), 1u);
    EXPECT_EQ(intParameter(server_->sent().back(), 103), 107);
    EXPECT_EQ(intParameter(server_->sent().back(), 102), 3);
}

// Here 9 and 12 have their first slot filled, so the contract or match flag alone is what refuses
// them. Division 5 is refused for its empty first slot, although its third one is filled.
TEST_F(ContractPickersTest, ATapOnADivisionThatCannotGoKeepsThePick) {
    const Division all[] = {division(5, {{1, 0}, {3, kEdgeBrigade}}), division(9, {{1, kEdgeBrigade}}, true),
                            division(12, {{1, kEdgeBrigade}}, false, true)};
    for (const Division& refused : all) {
        // Set before the map opens, so the picker is built from it. As 3 is the lowest id, it
        // takes plate 0 and the refused division plate 1 in each round.
        PlayerProfile::sharedProfile().divisions = {division(3, {{1, kPlainBrigade}}), refused};
        ContractsLayer* map = pickerOn(107, 1);
        auto* picker = content<ContractDivisionSelectLayer>(map);
        ASSERT_NE(picker, nullptr);
        tapNode(picker->getPlates()[0]);
        ASSERT_EQ(picker->getSelectedDivisionProgressID(), 3) << refused.id;
        // The second plate's top left corner, clear of its edit button.
        engine::Sprite* plate = picker->getPlates()[1];
        // Node coordinates start at the bottom left with y pointing up, so height - 15 lies near
        // the top edge. The edit button has to be avoided because division 5 has one, and a tap
        // there would open the editor instead.
        harness_.tap(plate->convertToWorldSpace({15, plate->getContentSize().height - 15}));
        frames(2);
        EXPECT_EQ(picker->getSelectedDivisionProgressID(), 3) << refused.id;
        EXPECT_TRUE(map->getAcceptButton()->isEnabled()) << refused.id;
        EXPECT_EQ(picker->getPlates()[1]->getColor().r, 100) << refused.id;
    }
}

TEST_F(ContractPickersTest, TheListScrollsOnlyUnderTheFingerAndAHiddenPickerTakesNoTouch) {
    ContractsLayer* map = pickerOn(107, 1);
    auto* picker = content<ContractDivisionSelectLayer>(map);
    ASSERT_NE(picker, nullptr);
    engine::Sprite* first = picker->getPlates()[0];
    const float top = first->getPositionY();
    const engine::Point inside = centre(first);
    const int finger = harness_.touchDown(inside);
    harness_.touchMove(finger, {inside.x, inside.y - 30});
    // The list follows the finger one to one: 30 down on the screen is 30 less in y.
    EXPECT_FLOAT_EQ(first->getPositionY(), top - 30);
    // Over the sidebar, outside the picker: the list stays.
    harness_.touchMove(finger, {5, inside.y - 90});
    EXPECT_FLOAT_EQ(first->getPositionY(), top - 30);
    harness_.touchUp(finger, {5, inside.y - 90});
    // Pulled down from its top, it springs back.
    harness_.advance(2.0);
    EXPECT_NEAR(first->getPositionY(), top, 0.5f);
    // The finger went down on a plate and came up again, but the movement made it a drag, so
    // nothing is picked.
    EXPECT_EQ(picker->getSelectedDivisionProgressID(), -1);

    // The same tap is made hidden and then visible. The second one succeeding proves that the
    // first was refused for the visibility and not for a bad position.
    picker->setVisible(false);
    tapNode(first);
    EXPECT_EQ(picker->getSelectedDivisionProgressID(), -1);
    picker->setVisible(true);
    tapNode(first);
    EXPECT_EQ(picker->getSelectedDivisionProgressID(), 3);
}

TEST_F(ContractPickersTest, CancelFadesBackToTheDescriptionWithEveryButton) {
    // Type 2 brings the brigade picker and type 1 the division picker; both must go back in the
    // same way.
    for (int type : {2, 1}) {
        ContractsLayer* map = pickerOn(108, type);
        tapCancel(map);
        // The menus are off as soon as the fade begins, so another tap cannot cancel or accept
        // while the content is being exchanged.
        EXPECT_FALSE(menu(map, ContractsLayer::kCancelMenuTag)->isEnabled()) << type;
        // Past the middle of the fade: the description has already replaced the picker, but the
        // menus wait until it has fully appeared.
        harness_.advance(0.12);
        EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDescription) << type;
        ASSERT_NE(content<ContractInfoLayer>(map), nullptr) << type;
        EXPECT_FALSE(menusEnabled(map)) << type;
        harness_.advance(0.12);
        EXPECT_TRUE(menusEnabled(map)) << type;
        // The picker had switched Accept off because nothing was picked. Going back must switch it
        // on again, or the contract could not be accepted from its description.
        EXPECT_TRUE(map->getAcceptButton()->isEnabled()) << type;
        // The bubble stays; a second cancel closes it.
        tapCancel(map);
        harness_.advance(0.3);
        EXPECT_EQ(map->getBubble(), nullptr) << type;
    }
}

TEST_F(ContractPickersTest, TheBrigadeListStartsBelowAMarginOf65TimesTheScale) {
    // The scale has to be scripted before the layers are created, since they place their titles
    // while being built.
    java_.answer(javanames::kGameActivity, "getDeviceBasedUIScale", "()F", 2.0f);
    holdContracts({{108, 2}, {107, 1}});
    const engine::Size size{600, 900};
    ContractBrigadeSelectLayer* brigades =
        ContractBrigadeSelectLayer::create(size, *PlayerStatLayer::sharedLayer()->getContractWithID(108));
    ContractDivisionSelectLayer* divisions =
        ContractDivisionSelectLayer::create(size, *PlayerStatLayer::sharedLayer()->getContractWithID(107));
    ASSERT_NE(brigades, nullptr);
    ASSERT_NE(divisions, nullptr);
    // 900 - 65 * 2 = 770 for the brigade picker. The division picker applies no such margin, so
    // its title stays at the full height of 900; both use the same size, which makes the
    // difference visible.
    EXPECT_FLOAT_EQ(brigades->getTitle()->getPositionY(), 900 - 65 * 2);
    EXPECT_FLOAT_EQ(divisions->getTitle()->getPositionY(), 900);
    EXPECT_FLOAT_EQ(brigades->getTitle()->getPositionX(), 300);
    EXPECT_EQ(brigades->getContractType(), 2);
}

TEST_F(ContractPickersTest, EditOpensTheEditorBehindAFadeAndCancelFadesBack) {
    ContractsLayer* map = pickerOn(107, 1);
    auto* picker = content<ContractDivisionSelectLayer>(map);
    ASSERT_NE(picker, nullptr);
    // Index 1 is division 5, which cannot be picked for its empty first slot. It can still be
    // edited, as that is how the slot gets filled.
    engine::Node* edit = picker->editButtonOf(1);
    ASSERT_NE(edit, nullptr);
    // Pressed while the finger is down.
    const int finger = harness_.touchDown(centre(edit));
    ASSERT_EQ(picker->getPressedButtons().size(), 1u);
    harness_.touchUp(finger, centre(edit));
    frames(1);
    EXPECT_TRUE(picker->getPressedButtons().empty());
    EXPECT_EQ(picker->getTappedEditDivisionProgressID(), 5);
    // A tap on the edit button must not count as a tap on the plate beneath it.
    EXPECT_EQ(picker->getSelectedDivisionProgressID(), -1);

    ManageDivisionsEditLayer* editor = map->getDivisionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getParent(), map);
    EXPECT_EQ(editor->getEditedDivision().id, 5);
    TouchCaptureLayerColor* fade = map->getFadeLayer();
    // The editor is already a child of the map but stays hidden until the fade covers the screen,
    // so it never pops up in plain view. Meanwhile the fade takes the touches meant for what lies
    // below.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(fade->isVisible());
    EXPECT_TRUE(fade->isTouchEnabled());
    // Each half of the fade ends within 0.32 seconds: after the first the editor is shown, after
    // the second the fade is gone. It must also give up its touches then, or the editor could not
    // be used.
    harness_.advance(0.32);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(fade->isTouchEnabled());
    harness_.advance(0.32);
    EXPECT_FALSE(fade->isVisible());
    EXPECT_FALSE(fade->isTouchEnabled());

    // Cancel without a change: the editor goes behind the fade.
    editor->cancelBtnTapped(nullptr);
    EXPECT_TRUE(fade->isVisible());
    // The editor outlives the cancel until the screen is covered, and is removed at the turn of
    // the fade.
    EXPECT_EQ(map->getDivisionEditor(), editor);
    harness_.advance(0.32);
    EXPECT_EQ(map->getDivisionEditor(), nullptr);
    harness_.advance(0.32);
    EXPECT_FALSE(fade->isVisible());
    EXPECT_FALSE(fade->isTouchEnabled());
    EXPECT_EQ(map->getBubbleState(), ContractsLayer::BubbleDivisionPicker);
}

TEST_F(ContractPickersTest, ASavedEditClosesTheEditorAtOnceAndAnUnheldDivisionOpensNothing) {
    ContractsLayer* map = pickerOn(107, 1);
    auto* picker = content<ContractDivisionSelectLayer>(map);
    tapNode(picker->editButtonOf(0));
    // Longer than both halves of the opening fade together (0.32 + 0.32 = 0.64), so the editor is
    // fully open.
    harness_.advance(0.7);
    ManageDivisionsEditLayer* editor = map->getDivisionEditor();
    ASSERT_NE(editor, nullptr);
    map->onEditDivisionOK(editor);
    // Checked before another frame runs: a saved edit removes the editor directly, without the
    // fade that a cancel uses. The editor pointer must not be used after this.
    EXPECT_EQ(map->getDivisionEditor(), nullptr);
    frames(1);
    EXPECT_FALSE(map->getFadeLayer()->isVisible());

    // The division went from the profile before the tap reached the map.
    PlayerProfile::sharedProfile().divisions.erase(PlayerProfile::sharedProfile().divisions.begin() + 3);
    // No refresh was announced, so the picker still shows the plate of division 3 and its button
    // can be tapped. The picker records the id as usual; the map then finds no such division and
    // opens neither editor nor fade.
    tapNode(picker->editButtonOf(0));
    EXPECT_EQ(picker->getTappedEditDivisionProgressID(), 3);
    EXPECT_EQ(map->getDivisionEditor(), nullptr);
    EXPECT_FALSE(map->getFadeLayer()->isVisible());
}

}  // namespace
}  // namespace contractstest
