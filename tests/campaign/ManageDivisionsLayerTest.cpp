// The divisions overview in the main-menu scene, headless on the harness's
// manual clock against the scripted operation layer: the plates, the
// carousel, renaming, buying a division with its reply tables, the editor's
// fades and the brigades tab.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "BrigadeSupport.h"
#include "ContractsTestSupport.h"
#include "app/Localization.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "campaign/ManageDivisionsLayer.h"
#include "engine/NotificationCenter.h"
#include "engine/TextureCache.h"
#include "frontend/PopupStoreLayer.h"
#include "profile/CatalogFiles.h"
#include "profile/DivisionUnlockData.h"
#include "ui/ClippingLayer.h"
#include "net/realtime/UTF8String.h"
#include "ui/ExtendedEditBox.h"
#include "ui/Tab.h"
#include "ui/TouchCaptureLayerColor.h"

namespace contractstest {
namespace {

using brigadetest::joined;
// The codes are narrowed to one byte, so they compare directly with a sent request's operation
// code and serve as the key for the server script's answer, silence and sentCount calls.
constexpr auto kRename = static_cast<unsigned char>(OpCode::DivisionSetName);
constexpr auto kUnlock = static_cast<unsigned char>(OpCode::DivisionUnlock);
constexpr auto kStat = static_cast<unsigned char>(OpCode::RetrieveStat);

// Expected texts come from the loaded localization table, so a change of wording there does not
// break the assertions.
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// Builds a division for the profile. The map gives progress id by slot number, so a slot cannot
// occur twice and the slots are appended in ascending order. With both flags left out the division
// is idle, which the overview needs before it offers renaming or editing.
Division division(int id, const std::string& name, std::map<int, int> slots, bool onContract = false,
                  bool inMatch = false) {
    Division d;
    d.id = id;
    d.name = name;
    for (const auto& [slot, progress] : slots) d.slots.push_back({slot, progress});
    d.onContract = onContract;
    d.inMultiplayerMatch = inMatch;
    return d;
}

// Reads an integer parameter of a request by its one-byte key. The key must be wrapped as nByte:
// the tables in these tests also use int keys, which are a different key type.
int intAt(const RT::Hashtable& t, RT::nByte key) {
    return RT::ValueObject<int>(t.getValue(RT::KeyObject<RT::nByte>(key))).getDataCopy();
}

// Each test starts with a profile of two held divisions and three brigades, a price table and a
// temporary cache folder. Nothing is on screen yet: a test calls open() first, because the plate
// helpers go through overview_, which is null until then.
class ManageDivisionsLayerTest : public ContractsTest {
protected:
    ManageDivisionsLayerTest() {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        // If it fails, folder_ stays empty and the destructor skips the removal.
        char pattern[] = "/tmp/vosk-divisions-XXXXXX";
        if (::mkdtemp(pattern)) folder_ = pattern;
        // The provider captures its own copy of the path, so it does not refer back to the fixture
        // object.
        const std::string folder = folder_;
        CatalogFiles::setCacheFolderProvider([folder] { return folder; });
        brigadetest::installCatalogs();
        // The player is set up from the manual clock's wall time, not the machine's, so anything
        // timed in the profile agrees with the clock the layer runs on.
        brigadetest::installPlayer(static_cast<int>(harness_.clock().wallSeconds()));
        PlayerProfile& p = PlayerProfile::sharedProfile();
        // Names sort otherwise than ids: the brigades tab is 202, 203, 201.
        p.brigades[0].name = "Zulu";
        // With Alpha on 202, Mike on 203 and Zulu on 201, an order by name cannot be mistaken for
        // an order by id.
        p.brigades[1].name = "Alpha";
        p.brigades[2].name = "Mike";
        // Plate 0 is the idle division 3 and plate 1 is division 9, which is out on a contract.
        // Position and id differ on purpose, so mixing them up shows in the sent parameters.
        p.divisions = {division(3, "First", {{1, brigadetest::kCoolingBrigade}}),
                       division(9, "Second", {{1, brigadetest::kPlainBrigade}}, true)};
        // Division 11 has no price.
        std::vector<DivisionUnlockData> prices;
        // Silver is 100 times the number, and even numbers also cost that many lodestones: 3 costs
        // 300 and 0, 4 costs 400 and 4, 20 costs 2000 and 20. Skipping 11 leaves 17 records.
        for (int n = 3; n <= 20; ++n)
            if (n != 11) prices.emplace_back(n, 100 * n, n % 2 == 0 ? n : 0);
        GameDataCatalog<DivisionUnlockData>::table() = prices;
    }
    // The provider is process-wide, so it is cleared before the folder it names is deleted.
    ~ManageDivisionsLayerTest() override {
        CatalogFiles::setCacheFolderProvider(nullptr);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Puts the overview into a main-menu scene and runs three frames to let it settle. Message
    // boxes that came up on entry are dismissed, since the tests treat the last box, or the
    // absence of boxes, as the result of their own action.
    ManageDivisionsLayer* open() {
        overview_ = ManageDivisionsLayer::create();
        MainMenuScene* scene = MainMenuScene::create();
        scene->transitionToMainLayer(overview_);
        harness_.runScene(scene);
        frames(3);
        dismissBoxes();
        return overview_;
    }
    float W() const { return overview_->getWorkingWidth(); }
    // A plate's x in the overview's space.
    float plateX(int k) const { return overview_->getDivisionPlates()[k]->getPositionX(); }
    // Takes the last entry of boxes() as the newest box; null when none is open.
    MessageBox* lastBox() const {
        std::vector<MessageBox*> all = boxes();
        return all.empty() ? nullptr : all.back();
    }
    // The texts of a box come back as one string, captions included. Without a box the placeholder
    // makes a comparison fail readably instead of dereferencing null.
    std::string lastBoxText() const { return lastBox() ? joined(lastBox()) : "(no box)"; }
    void closeBoxes() {
        for (MessageBox* box : boxes()) box->removeFromParentAndCleanup(true);
    }
    // The loop runs on after a match, so the latest request with this code wins; null means none
    // was sent. The result points into the recorded request, not to a copy, so read it before more
    // requests go out.
    const RT::Hashtable* lastSent(unsigned char code) const {
        const RT::OperationRequest* found = nullptr;
        for (const RT::OperationRequest& r : server_->sent())
            if (r.getOperationCode() == code) found = &r;
        return found ? &found->getParameters() : nullptr;
    }
    // Taps where the node stands at this moment, so its plate must first be scrolled into view.
    // The two frames let the layer act on the touch.
    void tapNode(engine::Node* node) {
        harness_.tap(centre(node));
        frames(2);
    }

    std::string folder_;
    ManageDivisionsLayer* overview_ = nullptr;
};

TEST_F(ManageDivisionsLayerTest, PlatesShowDivisionsThenPricesAndOnePurchaseButton) {
    ASSERT_TRUE(open());
    const auto& plates = overview_->getDivisionPlates();
    ASSERT_EQ(plates.size(), 20u);
    EXPECT_NE(joined(plates[0]).find("First"), std::string::npos);
    // The busy division: its reason overlay, both buttons grey and dead.
    EXPECT_NE(joined(plates[1]).find(text("Division", "OnContract")), std::string::npos);
    // The button lists have entries just for the two held divisions, so their index is the plate
    // index.
    ASSERT_EQ(overview_->getTitleButtons().size(), 2u);
    ASSERT_EQ(overview_->getEditButtons().size(), 2u);
    EXPECT_EQ(overview_->getTitleButtons()[0]->getTag(), ManageDivisionsLayer::kEditNameTag);
    EXPECT_EQ(overview_->getEditButtons()[0]->getTag(), ManageDivisionsLayer::kEditDivisionTag);
    for (engine::Node* b : {overview_->getTitleButtons()[1], overview_->getEditButtons()[1]}) {
        // A dead button carries tag 0 in place of its action tag, and its tint is darkened to 166.
        EXPECT_EQ(b->getTag(), 0);
        EXPECT_EQ(static_cast<engine::Sprite*>(b)->getColor().r, 166);
    }
    // Plate 3 (division 3) has prices and the only Purchase; division 11 none.
    ASSERT_NE(overview_->getPurchaseButton(), nullptr);
    // Past the held divisions a plate's index is the division number minus one, so plates[2] is
    // division 3, the first one on sale.
    EXPECT_EQ(overview_->getPurchaseButton()->getParent(), plates[2]);
    // Texts are joined with a bar. Division 3 costs no lodestones, so no second price appears
    // between 300 and the caption, while division 4 gives "400|4" with no caption.
    EXPECT_EQ(joined(plates[2]), "300|" + text("ManageDivisions", "Purchase"));
    EXPECT_EQ(joined(plates[3]), "400|4");
    EXPECT_EQ(joined(plates[10]), "");
    EXPECT_EQ(joined(plates[19]), "2000|20");
    // A tap on the grey rename button of the busy plate does nothing.
    overview_->scrollToIndex(1, 0);
    tapNode(overview_->getTitleButtons()[1]);
    EXPECT_EQ(overview_->getChildByTag(ManageDivisionsLayer::kNameBoxTag), nullptr);
    tapNode(overview_->getEditButtons()[1]);
    EXPECT_EQ(overview_->getEditLayer(), nullptr);
    // The rows hand back no buttons: a tap on a brigade row opens nothing.
    overview_->scrollToIndex(0, 0);
    // A panel opened from a row would be added to the scene, so an unchanged number of children
    // shows that nothing opened.
    const std::size_t children = harness_.runningScene()->getChildren().size();
    tapNode(plates[0]->getChildByTag(ManageDivisionsLayer::kFirstSlotTag));
    EXPECT_EQ(harness_.runningScene()->getChildren().size(), children);
    EXPECT_TRUE(overview_->getPressedButtons().empty());
    // Purchase buys division 3.
    overview_->scrollToIndex(2, 0);
    tapNode(overview_->getPurchaseButton());
    EXPECT_EQ(overview_->getPurchaseDivision(), 3);
}

TEST_F(ManageDivisionsLayerTest, CarouselScaleAndScrollToIndex) {
    ASSERT_TRUE(open());
    // The samples fit a straight fall of 0.3 per working width on both sides: 1/6 off the middle
    // gives 1 - 0.05 = 0.95 and 1/3 gives 0.9. From there on the scale stays at 0.9, as 0.34 and 2
    // check.
    const struct {
        float offset;  // from the middle, in W
        float scale;
    } cases[] = {{0, 1}, {1.0f / 6, 0.95f}, {-1.0f / 6, 0.95f}, {1.0f / 3, 0.9f}, {0.34f, 0.9f}, {2, 0.9f}};
    for (const auto& c : cases)
        EXPECT_NEAR(overview_->carouselScaleAt(W() / 2 + c.offset * W()), c.scale, 1e-4) << c.offset;
    EXPECT_FLOAT_EQ(plateX(0), W() / 2);
    EXPECT_FLOAT_EQ(overview_->getDivisionPlates()[0]->getScale(), 1);
    // The scroll lasts 0.2 s and the clock moves 0.3 s, so the plates are at rest when they are
    // measured.
    overview_->scrollToIndex(4, 0.2f);
    harness_.advance(0.3);
    frames(2);
    EXPECT_NEAR(plateX(4), W() / 2, 0.01);
    // The offset for index 4 is the place of plate 0 when plate 4 is in the middle, not the place
    // of plate 4 itself.
    EXPECT_NEAR(plateX(0), overview_->getXOffsetForIndex(4), 0.01);
    EXPECT_FLOAT_EQ(overview_->getDivisionPlates()[4]->getScale(), 1);
    EXPECT_NEAR(overview_->getDivisionPlates()[0]->getScale(), overview_->carouselScaleAt(plateX(0)), 1e-4);
    // A tap while the carousel still moves only stops it.
    overview_->scrollToIndex(0, 0.2f);
    frames(2);
    tapNode(overview_->getTitleButtons()[0]);
    EXPECT_EQ(overview_->getChildByTag(ManageDivisionsLayer::kNameBoxTag), nullptr);
    EXPECT_GT(std::fabs(plateX(0) - W() / 2), 1);
    // At rest, the finger on a button shows its pressed picture until it moves.
    overview_->scrollToIndex(0, 0);
    auto* edit = static_cast<engine::Sprite*>(overview_->getEditButtons()[0]);
    // The finger stays down here. Its id ties the later move and release to the same touch.
    const int finger = harness_.touchDown(centre(edit));
    // The cache returns the same texture object for the same file name, so comparing pointers
    // tells which picture is shown.
    EXPECT_EQ(edit->getTexture(),
              engine::TextureCache::sharedTextureCache()->addImage("managearmy_editDivision_btn_selected.png"));
    harness_.touchMove(finger, centre(edit) + engine::Point{-30, 0});
    EXPECT_EQ(edit->getTexture(),
              engine::TextureCache::sharedTextureCache()->addImage("managearmy_editDivision_btn.png"));
    EXPECT_TRUE(overview_->getPressedButtons().empty());
    // Once the finger has moved, the touch counts as a drag, so lifting it must not open the
    // editor.
    harness_.touchUp(finger, centre(edit) + engine::Point{-30, 0});
    frames(2);
    EXPECT_EQ(overview_->getEditLayer(), nullptr);
}

TEST_F(ManageDivisionsLayerTest, DragPastFirstPlateSpringsBackAndGlideLosesFivePercent) {
    ASSERT_TRUE(open());
    const engine::Point from = centre(overview_->getDivisionPlates()[0]);
    // Pulls the first plate 150 to the right, where there is no further plate to show. Over 100 of
    // that must be followed, so the list gives way at its end and the return to the middle
    // afterwards is a real movement.
    harness_.drag(from, from + engine::Point{150, 0}, 6, 1);
    EXPECT_GT(plateX(0), W() / 2 + 100);
    harness_.advance(2.0);
    frames(10);
    EXPECT_NEAR(plateX(0), W() / 2, 0.5);
    engine::Node* first = overview_->getDivisionPlates()[0];
    EXPECT_NEAR(first->getPositionX() - first->getContentSize().width / 2, W() / 2 - first->getContentSize().width / 2,
                0.5);
    // A flick left inside the band: each tick keeps 95 % of the speed.
    const int id = harness_.touchDown(from);
    harness_.touchMove(id, from + engine::Point{-20, 0});
    harness_.touchMove(id, from + engine::Point{-60, 0});
    harness_.touchUp(id, from + engine::Point{-60, 0});
    const float v0 = overview_->scroller().velocity();
    // The tick is called by hand so that exactly one step lies between two readings: v0, then 0.95
    // v0, then 0.9025 v0. The loss holds although 0 is passed as the time, so it goes by tick and
    // not by elapsed time.
    overview_->updateScrollingButtons(0);
    const float v1 = overview_->scroller().velocity();
    overview_->updateScrollingButtons(0);
    EXPECT_NEAR(v1 / v0, 0.95f, 1e-4);
    EXPECT_NEAR(overview_->scroller().velocity() / v1, 0.95f, 1e-4);
}

TEST_F(ManageDivisionsLayerTest, RenameAsksOnlyForANewNameAndSendsItTrimmed) {
    ASSERT_TRUE(open());
    // Outer blanks and line breaks are dropped before the comparison with the old name. " New name
    // \n" becomes "New name" and asks; "Fi\nrst\r" becomes "First", which is no change; blanks
    // alone leave an empty name, which is ignored.
    const struct {
        const char* typed;
        bool asks;
    } cases[] = {{" New name \n", true}, {"First", false}, {" \r\n\t ", false}, {"Fi\nrst\r", false}};
    for (const auto& c : cases) {
        overview_->startEditDivisionName(0);
        auto* box = dynamic_cast<ExtendedEditBox*>(overview_->getChildByTag(ManageDivisionsLayer::kNameBoxTag));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isKeyboardOpen());
        EXPECT_EQ(box->getText(), "First");
        EXPECT_EQ(box->getMaxLength(), 50);
        // While the name box is open the capture layer takes the touches, and it must let go again
        // on each way out, whether or not a prompt follows.
        EXPECT_TRUE(overview_->getCaptureLayer()->isTouchEnabled());
        // The box opens filled with the current name, so it is emptied before typing; otherwise
        // the typed text would be added to "First".
        box->setText("");
        box->getNativeField()->type(c.typed);
        box->getNativeField()->pressReturn();
        // The prompt is checked before any frame runs because it appears within the return key's
        // own handling, while the edit box is given two frames to go.
        EXPECT_EQ(!boxes().empty(), c.asks) << c.typed;
        frames(2);
        EXPECT_EQ(overview_->getChildByTag(ManageDivisionsLayer::kNameBoxTag), nullptr);
        EXPECT_FALSE(overview_->getCaptureLayer()->isTouchEnabled());
        if (c.asks) {
            EXPECT_EQ(overview_->getNewName(), "New name");
            // Looks for the prompt at position 0 instead of testing equality, because the joined
            // text goes on with the button captions.
            EXPECT_EQ(
                lastBoxText().find(Localization::format(text("ManageDivisions", "RenamePrompt"), "First", "New name")),
                0u)
                << lastBoxText();
            // The second button confirms; the request goes out within the next frames.
            tapButton(lastBox(), 2);
            frames(4);
            const RT::Hashtable* sent = lastSent(kRename);
            ASSERT_NE(sent, nullptr);
            // The request names the division by its id, 3, and not by its plate index, 0.
            EXPECT_EQ(intAt(*sent, 103), 3);
            EXPECT_EQ(RT::ValueObject<RT::JString>(sent->getValue(RT::KeyObject<RT::nByte>(102)))
                          .getDataCopy()
                          .UTF8Representation()
                          .cstr(),
                      std::string("New name"));
            EXPECT_EQ(busyText(), text("ManageDivisions", "RenamingDivision"));
            // Clears the busy layer and the boxes so that the next case's check for an open box is
            // not answered by this one.
            KVGlobals::removeBusyLayerFromFirstSceneParent(overview_);
            closeBoxes();
        }
    }
}

TEST_F(ManageDivisionsLayerTest, RenameRepliesAndStatReplies) {
    ASSERT_TRUE(open());
    // A reply of 1 leads on to a statistics request, and the other codes lead to a box with the
    // named text. The busy layer has to survive the reply in each case, since it is asserted
    // before the two branches part.
    const struct {
        short code;
        const char* table;
        const char* key;  // the box; null: a stat request instead
    } cases[] = {
        {1, nullptr, nullptr},
        {-2, "ManageDivisions", "RenameProfanityFilter"},
        {-1, "ManageDivisions", "RenameInvalidFormat"},
        {-100, "Menus", "TokenInvalid"},
        {-7, "ManageDivisions", "RenameError"},  // not in the table: the busy layer must not stay
    };
    for (const auto& c : cases) {
        server_->answer(kRename, c.code);
        // With the statistics request left unanswered, the busy layer stays up with its new text
        // long enough to be read.
        server_->silence(kStat);
        const std::size_t stats = server_->sentCount(kStat);
        // Calls the confirm handler directly, without the edit box or prompt, because just the
        // reply handling is under test.
        overview_->onRenameConfirmYes(nullptr);
        frames(6);
        ASSERT_NE(busyLayer(), nullptr) << c.code;
        if (!c.key) {
            EXPECT_EQ(server_->sentCount(kStat), stats + 1);
            EXPECT_EQ(busyText(), text("Menus", "UpdatingAccount"));
            KVGlobals::removeBusyLayerFromFirstSceneParent(overview_);
            continue;
        }
        EXPECT_EQ(lastBoxText(), text(c.table, c.key)) << c.code;
        // The busy layer is still there, as asserted above, but without a text: it goes on
        // blocking the screen beneath the error box until that box is dismissed.
        EXPECT_EQ(busyText(), "");
        // The tap that should lift the busy layer is checked for codes other than -100; after that
        // one the layer is removed by hand below.
        if (c.code != -100) {
            tapButton(lastBox(), 1);
            frames(2);
            EXPECT_EQ(busyLayer(), nullptr) << c.code;
        }
        closeBoxes();
        KVGlobals::removeBusyLayerFromFirstSceneParent(overview_);
    }
    // Statistics: -101 asks again, another code only drops the busy layer.
    server_->answer(kStat, -101);
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(overview_, "x", true);
    ServerLib::getInstance()->callRetrieveStat(overview_,
                                               engine::callfuncO_selector(&ManageDivisionsLayer::onRetrieveStat));
    // Counted after the first call has been made. More than one further request is demanded, so a
    // single late send would not pass as a repeat.
    const std::size_t before = server_->sentCount(kStat);
    frames(6);
    EXPECT_GT(server_->sentCount(kStat), before + 1);  // asked again, as long as it times out
    server_->answer(kStat, -5);
    frames(6);
    EXPECT_EQ(busyLayer(), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ManageDivisionsLayerTest, PurchaseOffersTheStoreForAShortfallAndSendsTheCatalogPrices) {
    ASSERT_TRUE(open());
    PlayerProfile& p = PlayerProfile::sharedProfile();
    // Division 3: 300 silver, no lodestones; division 4: 400 and 4.
    p.setSilver(250);
    overview_->buyDivision(3);
    EXPECT_EQ(overview_->getPurchaseShortfall(), 50);
    EXPECT_EQ(server_->sentCount(kUnlock), 0u);
    // The second button of the shortfall box opens the store, which is added to the overview
    // itself and not to the scene.
    tapButton(lastBox(), 2);
    frames(2);
    bool store = false;
    for (engine::Node* child : overview_->getChildren()) store = store || dynamic_cast<PopupStoreLayer*>(child);
    EXPECT_TRUE(store);
    closeBoxes();
    p.setSilver(1000);
    // Crests are the count that lodestone prices are checked against. Silver now covers the 400,
    // so 3 crests against a price of 4 leave a shortfall of 1.
    p.setCrests(3);
    overview_->buyDivision(4);
    EXPECT_EQ(overview_->getPurchaseShortfall(), 1);
    closeBoxes();
    // No record: nothing happens.
    overview_->buyDivision(11);
    EXPECT_TRUE(boxes().empty());
    // Both prices are now covered, and the shortfall kept from the previous attempt has to go back
    // to 0.
    p.setCrests(45);
    overview_->buyDivision(4);
    EXPECT_EQ(overview_->getPurchaseShortfall(), 0);
    const std::string prompt = lastBoxText();
    // The prompt is put together from several pieces, so its parts are looked for one by one.
    EXPECT_NE(prompt.find(text("ManageDivisions", "BuyDivisionFor")), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("400"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find(Localization::format(text("ManageDivisions", "and%d"), 4)), std::string::npos) << prompt;
    // An unanswered purchase keeps its busy text on screen for the last check.
    server_->silence(kUnlock);
    tapButton(lastBox(), 2);
    frames(4);
    const RT::Hashtable* sent = lastSent(kUnlock);
    ASSERT_NE(sent, nullptr);
    // Key 102 is the division, 103 its silver price and 105 its lodestone price, both as the
    // catalog has them, so the server can compare them with its own.
    EXPECT_EQ(intAt(*sent, 102), 4);
    EXPECT_EQ(intAt(*sent, 103), 400);
    EXPECT_EQ(intAt(*sent, 105), 4);
    EXPECT_EQ(intAt(*sent, 106), 0);
    EXPECT_EQ(busyText(), text("ManageDivisions", "PurchasingDivision"));
}

TEST_F(ManageDivisionsLayerTest, PurchaseReplies) {
    ASSERT_TRUE(open());
    // For a shortfall the reply gives the missing amount under the byte key 'k'. A value of the
    // wrong type must read as 0 and still bring up the prompt.
    RT::Hashtable lodestonesShort;
    putByteInt(lodestonesShort, 'k', 7);
    RT::Hashtable silverWrongType;
    putByteString(silverWrongType, 'k', "lots");
    const struct {
        short code;
        RT::Hashtable reply;
        const char* key;  // the box's text key; null: a buy prompt or a stat request
        int shortfall;
    } cases[] = {
        {1, {}, nullptr, 0},
        {-3, lodestonesShort, nullptr, 7},
        {-2, silverWrongType, nullptr, 0},
        {-9, {}, "ErrorDivisionUnlock", 0},
        {-101, {}, nullptr, 0},
    };
    for (const auto& c : cases) {
        server_->answer(kUnlock, c.code, c.reply);
        server_->silence(kStat);
        const std::size_t stats = server_->sentCount(kStat);
        // buyDivision records which division is meant, and the confirm handler relies on that. As
        // the handler is called directly, the prompt is still open and is closed by hand before
        // the reply comes in.
        overview_->buyDivision(3);
        overview_->buyDivisionConfirmTapped(nullptr);
        closeBoxes();
        frames(6);
        if (c.code == 1) {
            EXPECT_EQ(server_->sentCount(kStat), stats + 1);
            EXPECT_EQ(busyText(), text("Menus", "UpdatingAccount"));
        } else if (c.code == -3 || c.code == -2) {
            EXPECT_EQ(busyLayer(), nullptr);
            EXPECT_EQ(overview_->getPurchaseShortfall(), c.shortfall);
            // The expected text is built with the same factory that makes the box's content. Just
            // the beginning is compared because the captions follow.
            const std::string wanted = joined(c.code == -3 ? KVGlobals::getBuyLodestonesTextNode(c.shortfall)
                                                           : KVGlobals::getBuySilverTextNode(c.shortfall));
            EXPECT_EQ(lastBoxText().substr(0, wanted.size()), wanted);
        } else {
            // Code -101 has no key in the table, so for it the test looks at nothing but the
            // dismissal of its box and busy layer.
            if (c.key) {
                EXPECT_EQ(lastBoxText(), text("ManageDivisions", c.key));
            }
            tapButton(lastBox(), 1);
            frames(2);
            EXPECT_EQ(busyLayer(), nullptr) << c.code;
        }
        closeBoxes();
        KVGlobals::removeBusyLayerFromFirstSceneParent(overview_);
    }
}

TEST_F(ManageDivisionsLayerTest, PriceMismatchReplacesTheCatalogAndItsCacheFile) {
    ASSERT_TRUE(open());
    // The reply carries a price table keyed by division number. Each entry holds the number under
    // 1, silver under 2 and lodestones under 3, so division 3 now costs 3000 and 1.
    RT::Hashtable entries;
    for (int n = 3; n <= 4; ++n) {
        RT::Hashtable entry;
        putInt(entry, 1, n);
        putInt(entry, 2, 1000 * n);
        putInt(entry, 3, 1);
        entries.put(RT::KeyObject<int>(n), RT::ValueObject<RT::Hashtable>(entry));
    }
    RT::Hashtable reply;
    putByteTable(reply, 'h', entries);
    server_->answer(kUnlock, -4, reply);
    server_->silence(kStat);
    overview_->buyDivision(3);
    overview_->buyDivisionConfirmTapped(nullptr);
    closeBoxes();
    frames(3);
    EXPECT_EQ(lastBoxText(), text("ManageDivisions", "ErrorPriceMismatch"));
    // Two records in place of 17 show that the old table was replaced and not merged with the new
    // one.
    ASSERT_EQ(DivisionUnlockData::getDivisionUnlockDataArray().size(), 2u);
    EXPECT_EQ(DivisionUnlockData::getDivisionUnlockData(3)->price2, 3000);
    // The cache file holds the new table whole.
    GameDataCatalog<DivisionUnlockData>::table().clear();
    ASSERT_TRUE(DivisionUnlockData::loadDataFromFile());
    EXPECT_EQ(DivisionUnlockData::getDivisionUnlockData(4)->price2, 4000);
    const std::size_t stats = server_->sentCount(kStat);
    // Dismissing the mismatch box is what starts the statistics request.
    tapButton(lastBox(), 1);
    frames(2);
    EXPECT_EQ(server_->sentCount(kStat), stats + 1);
    EXPECT_EQ(busyText(), text("Menus", "UpdatingAccount"));
    // The stat reply's end rebuilds the plates with the new prices.
    engine::NotificationCenter::getInstance()->postNotification("RetrieveStatEnd");
    EXPECT_EQ(joined(overview_->getDivisionPlates()[2]), "3000|1|" + text("ManageDivisions", "Purchase"));
    // Plate 5 is division 6, which showed 600 and 6 before and has no record in the new table.
    EXPECT_EQ(joined(overview_->getDivisionPlates()[5]), "");
}

TEST_F(ManageDivisionsLayerTest, EditorFadesInAndOutAndOpensOnlyForAHeldDivision) {
    ASSERT_TRUE(open());
    tapNode(overview_->getEditButtons()[0]);
    ASSERT_NE(overview_->getEditLayer(), nullptr);
    // The editor exists at once but stays hidden while the capture layer fades in over the screen.
    // It is shown once that half is done, and the second half fades the capture layer out again.
    EXPECT_FALSE(overview_->getEditLayer()->isVisible());
    EXPECT_TRUE(overview_->getCaptureLayer()->isTouchEnabled());
    harness_.advance(0.35);
    frames(2);
    EXPECT_TRUE(overview_->getEditLayer()->isVisible());
    harness_.advance(0.35);
    frames(2);
    // Touches must be released as well as the layer hidden, or the editor could not be used.
    EXPECT_FALSE(overview_->getCaptureLayer()->isVisible());
    EXPECT_FALSE(overview_->getCaptureLayer()->isTouchEnabled());
    // Cancelling runs the same two halves: the editor is gone after the first, and touches are
    // free after the second.
    overview_->getEditLayer()->cancelBtnTapped(nullptr);
    harness_.advance(0.35);
    frames(2);
    EXPECT_EQ(overview_->getEditLayer(), nullptr);
    harness_.advance(0.35);
    frames(2);
    EXPECT_FALSE(overview_->getCaptureLayer()->isTouchEnabled());
    // OK removes the editor at once.
    overview_->fadeInDivisionEditLayer(0);
    ASSERT_NE(overview_->getEditLayer(), nullptr);
    overview_->onEditLayerOK(overview_->getEditLayer());
    EXPECT_EQ(overview_->getEditLayer(), nullptr);
    // Lets what is left of the fades run out, so the last check on the capture layer is not
    // disturbed by them.
    harness_.advance(1);
    frames(2);
    // A division a stat reply took away opens nothing.
    PlayerProfile::sharedProfile().divisions[0].id = 44;
    overview_->fadeInDivisionEditLayer(5);
    EXPECT_EQ(overview_->getEditLayer(), nullptr);
    EXPECT_FALSE(overview_->getCaptureLayer()->isTouchEnabled());
}

TEST_F(ManageDivisionsLayerTest, BrigadesTabInTwoColumnsByNameKeepsEachTabsScroll) {
    ASSERT_TRUE(open());
    // Moves away from the starting position, since a carousel that was simply rebuilt at its start
    // would otherwise pass for a restored one.
    overview_->scrollToIndex(3, 0);
    const float divisionX = plateX(0);
    harness_.tap(centre(overview_->getBrigadesTabButton()->getCenterNode()));
    frames(2);
    ASSERT_EQ(overview_->getTab(), ManageDivisionsLayer::kBrigadesTab);
    const auto& plates = overview_->getBrigadePlates();
    ASSERT_EQ(plates.size(), 3u);
    // By name the order is Alpha, Mike, Zulu.
    EXPECT_EQ(overview_->getSortedBrigades()[0].progressId, brigadetest::kPlainBrigade);
    EXPECT_EQ(overview_->getSortedBrigades()[1].progressId, brigadetest::kEdgeBrigade);
    EXPECT_EQ(overview_->getSortedBrigades()[2].progressId, brigadetest::kCoolingBrigade);
    // Plates fill row by row: 0 and 1 share the first row, and 2 starts the second row under 0.
    EXPECT_LT(plates[0]->getPositionX(), plates[1]->getPositionX());
    EXPECT_FLOAT_EQ(plates[0]->getPositionX(), plates[2]->getPositionX());
    EXPECT_FLOAT_EQ(plates[0]->getPositionY(), plates[1]->getPositionY());
    EXPECT_GT(plates[0]->getPositionY(), plates[2]->getPositionY());
    overview_->brigadesTabTapped(nullptr);  // the current tab: nothing
    EXPECT_EQ(overview_->getBrigadePlates()[0], plates[0]);
    overview_->divisionsTabTapped(nullptr);
    EXPECT_FLOAT_EQ(plateX(0), divisionX);
}

// Kept as they are: the start index changes nothing, and the layer's end
// asks the Java side about the Google+ prompt.
TEST_F(ManageDivisionsLayerTest, StartIndexIsUnusedAndTheEndOffersGooglePlus) {
    // The Java side says the prompt is wanted, so a sign-in call is expected and its absence right
    // after removal means something.
    java_.answer(javanames::kGameActivity, "shouldWeShowGooglePlusLoginPrompt", "()Z", true);
    java_.define(javanames::kGameActivity, "googlePlusSignIn", "()V");
    harness_.runScene(engine::Scene::create());
    ManageDivisionsLayer* layer = ManageDivisionsLayer::createWithStartIndex(7);
    ASSERT_NE(layer, nullptr);
    harness_.runningScene()->addChild(layer);
    frames(2);
    // The first plate stands in the middle, where it would also stand with no start index given.
    EXPECT_FLOAT_EQ(layer->getDivisionPlates()[0]->getPositionX(), layer->getWorkingWidth() / 2);
    layer->removeFromParentAndCleanup(true);
    // Removing the layer does not call Java on the spot; the call comes with the next frame, so
    // checking straight away would miss it.
    EXPECT_EQ(javaCalls("googlePlusSignIn"), 0);
    frames(1);
    EXPECT_EQ(javaCalls("googlePlusSignIn"), 1);
}

}  // namespace
}  // namespace contractstest
