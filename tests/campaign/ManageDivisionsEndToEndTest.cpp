// The divisions overview as a player uses it: logged in against the
// development server on loopback and shown as the main menu's screen, as a
// parent (and `vosk-host --open divisions`) shows it, on the harness's
// manual clock. Snapshots of each step go to the build tree.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "BrigadeSupport.h"
#include "CampaignServerTestSupport.h"
#include "app/Localization.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "campaign/ManageDivisionsLayer.h"
#include "profile/DivisionUnlockData.h"
#include "net/realtime/UTF8String.h"
#include "ui/ExtendedEditBox.h"
#include "ui/Tab.h"
#include "ui/TouchCaptureLayerColor.h"

namespace contractstest {
namespace {

using brigadetest::joined;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// Adds the divisions screen to the fixture that logs in to a server. Replies travel over a real
// connection, so no fixed number of frames covers them: the tests act by taps and drags and then
// wait until a condition holds.
class ManageDivisionsEndToEndTest : public CampaignServerTest {
protected:
    explicit ManageDivisionsEndToEndTest(bool draw = false) : CampaignServerTest(draw) {}
    bool idle() const { return busyLayer() == nullptr; }
    // Taps a plate's button once the carousel has centred the plate.
    void tapOnPlate(ManageDivisionsLayer* overview, int plate, engine::Node* button) {
        // The button moves with the carousel, so its centre is read only after the 0.2 s scroll
        // has had 0.3 s to finish.
        overview->scrollToIndex(static_cast<unsigned>(plate), 0.2f);
        pass(0.3);
        harness_.tap(centre(button));
        settle(2);
    }
    // Logs in as a new commander and puts the divisions overview on as the
    // main menu's screen; null (with the failure said) when it does not come.
    ManageDivisionsLayer* openOverview(const char* commander) {
        MainMenuScene* scene = logIn(commander);
        if (!scene) {
            ADD_FAILURE() << "no main menu after the login";
            return nullptr;
        }
        // Boxes left open would stand in the way of the taps that follow.
        dismissBoxes();
        ManageDivisionsLayer* overview = ManageDivisionsLayer::create();
        if (!overview) return nullptr;
        scene->transitionToMainLayer(overview);
        // The change of layer is waited for, since the scene need not report the overview as its
        // main layer straight away.
        if (!until([&] { return scene->getMainLayer() == overview; })) {
            ADD_FAILURE() << "the overview never became the main layer";
            return nullptr;
        }
        settle();
        return overview;
    }
    static std::string plateName(engine::Node* plate) {
        // A missing child and a child of another type both come out of the cast as null, so a
        // plate without a name gives empty text and the comparison simply fails.
        auto* name = dynamic_cast<engine::LabelTTF*>(plate->getChildByTag(ManageDivisionsLayer::kNameLabelTag));
        return name ? name->getString() : "";
    }
};

// The steps share one login and build on each other: the purchase, for example, counts on five
// divisions, and the brigades tab shows what is there after the edit. Keep their order when adding
// one.
TEST_F(ManageDivisionsEndToEndTest, APlayerRenamesEditsAndBuysDivisions) {
    ManageDivisionsLayer* overview = openOverview("Marshal");
    ASSERT_NE(overview, nullptr) << harness_.dump();
    const float W = overview->getWorkingWidth();

    // Plates 1 to 5 with their brigade rows; 9 and 12 (plates 3 and 4) busy;
    // plate 6 with prices and Purchase, the rest prices only.
    const auto* plates = &overview->getDivisionPlates();
    ASSERT_EQ(plates->size(), 20u);
    const char* names[] = {"First Division", "Second Line", "Border Guard", "Field Company", "Recruits"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(plateName((*plates)[k]), names[k]);
        // Tags 302 to 305 are the four brigade rows. A plate has all of them even where a slot is
        // empty, as on the fifth plate.
        for (int tag = 302; tag <= 305; ++tag) EXPECT_NE((*plates)[k]->getChildByTag(tag), nullptr) << k << " " << tag;
    }
    EXPECT_NE(joined((*plates)[2]).find(text("Division", "OnContract")), std::string::npos);
    EXPECT_NE(joined((*plates)[3]).find(text("Division", "Multiplayer")), std::string::npos);
    // Busy divisions still have entries in both button lists, so index k means the same division
    // in the lists and on the plates; their buttons carry tag 0.
    for (int k : {2, 3}) {
        EXPECT_EQ(overview->getTitleButtons()[k]->getTag(), 0);
        EXPECT_EQ(overview->getEditButtons()[k]->getTag(), 0);
    }
    // The plate's texts come joined by bars, so comparing the whole string also shows that nothing
    // else is written there. Plate 6 has one price and the button, plate 8 two prices and no
    // button.
    EXPECT_EQ(joined((*plates)[5]), "500|" + text("ManageDivisions", "Purchase"));
    EXPECT_EQ(joined((*plates)[7]), "2000|10");
    EXPECT_EQ(joined((*plates)[19]), "16000|80");
    snapshot("divisions_carousel");

    // Pulled past the first plate it springs back centred.
    const engine::Point first = centre((*plates)[0]);
    // Pulls the carousel 160 points to the right, where no plate comes before the first; two
    // seconds are enough for it to spring back to the middle of the working width.
    harness_.drag(first, first + engine::Point{160, 0}, 6, 1);
    pass(2.0);
    EXPECT_NEAR((*plates)[0]->getPositionX(), W / 2, 0.5);

    // Rename the first division.
    tapOnPlate(overview, 0, overview->getTitleButtons()[0]);
    auto* box = dynamic_cast<ExtendedEditBox*>(overview->getChildByTag(ManageDivisionsLayer::kNameBoxTag));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isKeyboardOpen());
    // Deletes as many characters as the old name has, 14, so the field is empty before typing.
    box->getNativeField()->deleteBackward(static_cast<int>(std::string("First Division").size()));
    // The spaces around the name are there to be trimmed: the question and the saved name both
    // read "New name".
    box->getNativeField()->type(" New name \n");
    ASSERT_TRUE(harness_.pressReturn());
    settle(2);
    ASSERT_EQ(boxes().size(), 1u);
    // Position 0 means that the question is the first text in the box; what follows it, such as
    // the button texts, is left open.
    EXPECT_EQ(joined(boxes().back())
                  .find(Localization::format(text("ManageDivisions", "RenamePrompt"), "First Division", "New name")),
              0u);
    snapshot("divisions_rename_box");
    // The second button confirms, here and in the purchase box; the first one closes a plain
    // message.
    tapButton(boxes().back(), 2);
    // The plates are fetched again at each check and not kept from before, in case the reload has
    // built new ones.
    ASSERT_TRUE(until([&] { return idle() && plateName(overview->getDivisionPlates()[0]) == "New name"; }))
        << harness_.logText();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getDivisionWithID(3)->name, "New name");
    EXPECT_EQ(overview->getChildByTag(ManageDivisionsLayer::kNameBoxTag), nullptr);

    // Edit division 15: slot 1 empty, 206 in slot 3.
    tapOnPlate(overview, 4, overview->getEditButtons()[4]);
    // Waits until the editor is there and visible and the capture layer has stopped taking
    // touches, since a drag begun sooner might never reach the editor.
    ASSERT_TRUE(until([&] {
        return overview->getEditLayer() && overview->getEditLayer()->isVisible() &&
               !overview->getCaptureLayer()->isTouchEnabled();
    }));
    ManageDivisionsEditLayer* editor = overview->getEditLayer();
    // Moves 206 from slot 3 to slot 2 while slot 1 is still empty, so the first OK has to be
    // refused.
    harness_.drag(centre(editor->getSlotRow(3)), centre(editor->getSlotRow(2)), 8, 1);
    pass(0.3);
    ASSERT_EQ(editor->getEditedDivision().GetBrigadeProgressIDAtSlot(2), 206);
    editor->okBtnTapped(nullptr);
    settle(2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(joined(boxes().back()), text("ManageDivisions", "FirstSlotEmptyError"));
    tapButton(boxes().back(), 1);
    settle(2);
    EXPECT_TRUE(idle());
    // The pool is sorted by name, so the plate of 203 is found by its id. If it is not there, pick
    // stays -1 and the assertion stops the test before it is used as an index.
    int pick = -1;
    for (std::size_t i = 0; i < editor->getPool().size(); ++i)
        if (editor->getPool()[i].progressId == 203) pick = static_cast<int>(i);
    ASSERT_GE(pick, 0);
    const engine::Point from = centre(editor->getPoolPlates()[pick]);
    const engine::Point to = centre(editor->getSlotRow(1));
    // The finger is led by hand in eighths of the way, not by the harness's drag, so that a
    // picture can be taken at 4/8 with the row in the air.
    const int finger = harness_.touchDown(from);
    for (int i = 1; i <= 8; ++i) {
        harness_.touchMove(finger, from + (to - from) * (i / 8.0f));
        settle(1);
        if (i == 4) snapshot("divisions_editor_mid_drag");
    }
    harness_.touchUp(finger, to);
    pass(0.3);
    editor->okBtnTapped(nullptr);
    // The editor's removal together with an idle screen shows that the save has been answered, so
    // the player's division can be read next.
    ASSERT_TRUE(until([&] { return overview->getEditLayer() == nullptr && idle(); })) << harness_.logText();
    const Division* edited = PlayerStatLayer::sharedLayer()->getDivisionWithID(15);
    ASSERT_NE(edited, nullptr);
    // Slot 4, which the division never held, is sent as -1 and stays so.
    const int expected[] = {203, 206, 0, -1};
    // 203 was dragged in from the pool, and 206 moved up from slot 3 and left 0 there. An unfilled
    // slot may thus read 0 or -1, and code that looks for one has to accept both.
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(edited->GetBrigadeProgressIDAtSlot(slot), expected[slot - 1]);

    // Buy division 6: first the server's prices, then the division.
    tapOnPlate(overview, 5, overview->getPurchaseButton());
    // The first question still names 500, the price known on this side. The server asks another,
    // so it refuses and nothing is bought.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(joined(boxes().back()).find("500"), std::string::npos);
    tapButton(boxes().back(), 2);
    ASSERT_TRUE(until([&] { return !boxes().empty(); }));
    EXPECT_EQ(joined(boxes().back()), text("ManageDivisions", "ErrorPriceMismatch"));
    // The refusal also brings the current prices, which are written to the catalogue's cache file.
    // Once the box is closed the plate shows 800 and 20 in place of 500, and the second attempt
    // goes through.
    EXPECT_TRUE(std::filesystem::exists(CatalogFiles::cachePath(DivisionUnlockData::schema().fileName)));
    tapButton(boxes().back(), 1);
    ASSERT_TRUE(until([&] { return idle(); }));
    EXPECT_EQ(joined(overview->getDivisionPlates()[5]), "800|20|" + text("ManageDivisions", "Purchase"));
    tapOnPlate(overview, 5, overview->getPurchaseButton());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(joined(boxes().back()).find("800"), std::string::npos);
    tapButton(boxes().back(), 2);
    ASSERT_TRUE(until([&] { return idle() && PlayerStatLayer::sharedLayer()->profile().divisions.size() == 6; }))
        << harness_.logText();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSilver(), 400);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getCrests(), 25);
    // There is one Purchase button, and it moves on to the next plate for sale, index 6. The title
    // buttons grow from five to six with the new division.
    EXPECT_EQ(overview->getPurchaseButton()->getParent(), overview->getDivisionPlates()[6]);
    EXPECT_EQ(overview->getTitleButtons().size(), 6u);

    // The brigades tab: two columns by name; back to the same carousel.
    const float carouselX = overview->getDivisionPlates()[0]->getPositionX();
    harness_.tap(centre(overview->getBrigadesTabButton()->getCenterNode()));
    settle(10);
    ASSERT_EQ(overview->getTab(), ManageDivisionsLayer::kBrigadesTab);
    std::vector<int> order;
    for (const Brigade& b : overview->getSortedBrigades()) order.push_back(b.progressId);
    EXPECT_EQ(order, (std::vector<int>{203, 206, 202, 201, 205, 204}));
    const auto& brigadePlates = overview->getBrigadePlates();
    ASSERT_EQ(brigadePlates.size(), 6u);
    // Plates fill the two columns row by row: 0 and 1 stand side by side, while 0 and 4 share the
    // left column.
    EXPECT_LT(brigadePlates[0]->getPositionX(), brigadePlates[1]->getPositionX());
    EXPECT_FLOAT_EQ(brigadePlates[0]->getPositionX(), brigadePlates[4]->getPositionX());
    snapshot("divisions_brigades_tab");
    harness_.tap(centre(overview->getDivisionsTabButton()->getCenterNode()));
    settle(10);
    ASSERT_EQ(overview->getTab(), ManageDivisionsLayer::kDivisionsTab);
    EXPECT_FLOAT_EQ(overview->getDivisionPlates()[0]->getPositionX(), carouselX);
}

// A node's frame in world points.
engine::Rect worldFrame(engine::Node* node) {
    // Two opposite corners are converted and the size is taken from their distance, so the scale
    // of the node and its parents is included. This holds for upright nodes only, not for rotated
    // ones.
    const engine::Point low = node->convertToWorldSpace({0, 0});
    const engine::Point high = node->convertToWorldSpace({node->getContentSize().width, node->getContentSize().height});
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}
// Half a point of slack on each side, so rounding in the conversion does not count as sticking
// out.
bool holds(const engine::Rect& outer, const engine::Rect& inner) {
    return inner.origin.x >= outer.origin.x - 0.5f && inner.origin.y >= outer.origin.y - 0.5f &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 0.5f &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 0.5f;
}
// The comparisons are strict, so frames that only touch do not overlap: for spans 0 to 10 and 10
// to 20 the test 10 < 10 fails.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// Each plate as the player reads it: every brigade's name inside its row,
// every row inside the plate, and neither edit button over a row.
TEST_F(ManageDivisionsEndToEndTest, BrigadeNamesStayInTheirRowsClearOfTheButtons) {
    ManageDivisionsLayer* overview = openOverview("Herald");
    ASSERT_NE(overview, nullptr) << harness_.dump();
    const auto& titles = overview->getTitleButtons();
    const auto& edits = overview->getEditButtons();
    ASSERT_EQ(titles.size(), 5u);
    int names = 0;
    // Goes over the title buttons and not over the twenty plates, since the plates still for sale
    // have no brigade rows.
    for (std::size_t k = 0; k < titles.size(); ++k) {
        engine::Node* plate = overview->getDivisionPlates()[k];
        SCOPED_TRACE(plateName(plate));
        for (int tag = 302; tag <= 305; ++tag) {
            engine::Node* row = plate->getChildByTag(tag);
            ASSERT_NE(row, nullptr);
            const engine::Rect rowFrame = worldFrame(row);
            EXPECT_TRUE(holds(worldFrame(plate), rowFrame)) << tag;
            for (engine::Node* button : {titles[k], edits[k]})
                EXPECT_FALSE(overlap(worldFrame(button), rowFrame)) << "a button covers row " << tag;
            // The brigade's name is the row's child with tag 202; a row without such a label is
            // passed over.
            if (auto* name = dynamic_cast<engine::LabelTTF*>(row->getChildByTag(202))) {
                ++names;
                EXPECT_TRUE(holds(rowFrame, worldFrame(name))) << name->getString() << " runs past its row";
            }
        }
    }
    // Keeps the test from passing on nothing: if the labels were no longer found, no name would
    // have been checked above.
    EXPECT_GE(names, 5);
}

// The pixels a node's drawing adds to the picture: shown against hidden.
std::vector<engine::Point> pixelsOf(engine::testing::Harness& harness, engine::Node* node) {
    // Anything else that changes between the two pictures would be counted as the node's, so the
    // screen has to be at rest. The node has to be visible on entry, and it is left visible.
    const engine::Image with = harness.snapshotImage();
    node->setVisible(false);
    const engine::Image without = harness.snapshotImage();
    node->setVisible(true);
    std::vector<engine::Point> changed;
    // Picture rows count from the top and points from the bottom, so y is turned over: in a
    // picture 480 high, row 0 becomes 479.
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const engine::Color4B a = with.pixel(x, y), b = without.pixel(x, y);
            // The three channel differences are added up and must exceed 60: 20 in each is not
            // enough, 21 in each (63) is. Faint changes are left out that way.
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60)
                changed.push_back({static_cast<float>(x), static_cast<float>(with.height - 1 - y)});
        }
    return changed;
}

// The same fixture with drawing switched on, which pixelsOf needs for its pictures.
class ManageDivisionsRenameTest : public ManageDivisionsEndToEndTest {
protected:
    ManageDivisionsRenameTest() : ManageDivisionsEndToEndTest(true) {}
};

// The name's entry box as a person sees it: the division's name in the box,
// readable over its background, the caret after it, nothing past the frame;
// rubbed out with the back-space key, the typed name is what is asked and sent.
TEST_F(ManageDivisionsRenameTest, TheBoxShowsTheOldNameAndCaretInsideItsFrame) {
    ManageDivisionsLayer* overview = openOverview("Scribe");
    ASSERT_NE(overview, nullptr) << harness_.dump();

    tapOnPlate(overview, 0, overview->getTitleButtons()[0]);
    auto* box = dynamic_cast<ExtendedEditBox*>(overview->getChildByTag(ManageDivisionsLayer::kNameBoxTag));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isKeyboardOpen());
    pass(0.3);  // the carousel has centred the plate
    snapshot("divisions_rename_open");
    EXPECT_EQ(box->getText(), "First Division");
    const engine::Point low = box->convertToWorldSpace({0, 0});
    const engine::Point high = box->convertToWorldSpace({box->getContentSize().width, box->getContentSize().height});
    // Picture pixels are compared directly with world points, with one point of slack on each
    // side.
    auto inside = [&](const engine::Point& p) {
        return p.x >= low.x - 1 && p.x <= high.x + 1 && p.y >= low.y - 1 && p.y <= high.y + 1;
    };
    const std::vector<engine::Point> name = pixelsOf(harness_, box->getTextLabel());
    // Text in the colour of its background would change hardly a pixel, so the count stands for
    // being readable.
    EXPECT_GT(name.size(), 60u) << "the old name cannot be seen in the box";
    for (const engine::Point& p : name) ASSERT_TRUE(inside(p)) << "text drawn at " << p.x << "," << p.y;
    const std::vector<engine::Point> caret = pixelsOf(harness_, box->getCaret());
    ASSERT_FALSE(caret.empty()) << "no caret";
    // The right end of the name is taken from the drawn pixels, not from the label's size; the
    // caret may start at most one point before it.
    float nameRight = 0;
    for (const engine::Point& p : name) nameRight = std::max(nameRight, p.x);
    for (const engine::Point& p : caret) {
        ASSERT_TRUE(inside(p));
        EXPECT_GE(p.x, nameRight - 1) << "the caret is not after the name";
    }

    // Back-space to empty, then the new name.
    for (int i = 0; i < 14; ++i) box->getNativeField()->deleteBackward();
    EXPECT_TRUE(box->getPlaceholderLabel()->isVisible());
    box->getNativeField()->type("Iron Corps");
    settle(2);
    snapshot("divisions_rename_typed");
    // Measured again, because the new text must keep within the frame just as the old one did.
    for (const engine::Point& p : pixelsOf(harness_, box->getTextLabel())) ASSERT_TRUE(inside(p));
    ASSERT_TRUE(harness_.pressReturn());
    settle(2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(joined(boxes().back())
                  .find(Localization::format(text("ManageDivisions", "RenamePrompt"), "First Division", "Iron Corps")),
              0u);
    tapButton(boxes().back(), 2);
    // Waits for the answer and for the plate to show the new name, so the change has gone the
    // whole way and not just into the box.
    ASSERT_TRUE(until([&] { return idle() && plateName(overview->getDivisionPlates()[0]) == "Iron Corps"; }))
        << harness_.logText();
}

}  // namespace
}  // namespace contractstest
