// The list-row templates and the price prompts, at a UI scale of 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WidgetTestSupport.h"
#include "app/startup/GameScreenFactory.h"
#include "engine/Containers.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "profile/AdvisorsData.h"
#include "profile/BrigadeData.h"
#include "profile/MatchSummary.h"
#include "profile/MultiplayerFriend.h"
#include "profile/PlayerProfile.h"
#include "ui/Bubble.h"
#include "ui/DivisionCooldownChecker.h"
#include "ui/ForfeitTimeLabel.h"
#include "ui/KVGlobals.h"
#include "ui/LastUpdatedLabel.h"

namespace {

using engine::Array;
using engine::LabelTTF;
using engine::Node;
using engine::Point;
using engine::Size;
using engine::Sprite;

constexpr engine::Color4B kWhite{255, 255, 255, 255};
// The row pictures of the sample pack.
constexpr float kMatchRowW = 480, kMatchRowH = 96;
// The friend row is 10 taller than this background, so its content height is 100.
constexpr float kFriendBackW = 200, kFriendBackH = 90;
// Used both as the step of the cursor after a brigade plate and as the distance between the slots
// of a division plate.
constexpr float kBrigadePlateH = 44;
constexpr float kDivisionPlateH = 290;

// A missing node or one of another kind gives a marker text, so the comparison fails with a
// readable message instead of a crash. An empty string therefore means a label that exists and is
// empty.
std::string textOf(Node* node) {
    auto* label = dynamic_cast<LabelTTF*>(node);
    return label ? label->getString() : "<no label>";
}

std::string imageOf(Node* node) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    return sprite ? sprite->getImageName() : "<no sprite>";
}

// Gives each test a layer in the scene and five retained lists for the buttons that the templates
// hand back. The helpers build match rows with fixed arguments, so that a test states just the
// summary it cares about.
class RowsTest : public widgettest::WidgetTest {
protected:
    RowsTest() {
        layer_ = Node::create();
        scene()->addChild(layer_);
        // The loop variable is a reference to the pointer, so the assignment fills the member
        // array. Each list is retained to last until the destructor, across the frames that a test
        // steps through.
        for (Array*& list : lists_) {
            list = Array::create();
            list->retain();
        }
        // The match list arrived 100 s ago.
        PlayerProfile::sharedProfile().setMatchSummariesUpdateTime(static_cast<int>(now()) - 100);
    }
    // Balances the retain in the constructor, one release for each list.
    ~RowsTest() override {
        for (Array* list : lists_) list->release();
    }

    // Takes the time from the label's own clock, so that the tests and the labels reckon ages from
    // the same source.
    long now() const { return LastUpdatedLabel::now(); }
    Node* layer() { return layer_; }
    // The index fixes the meaning of each list. The first four go to the match row template in the
    // order accept, decline, retract, view; the fifth serves the friend rows.
    Array* accepts() { return lists_[0]; }
    Array* declines() { return lists_[1]; }
    Array* retracts() { return lists_[2]; }
    Array* views() { return lists_[3]; }
    Array* removes() { return lists_[4]; }

    // The two ids differ so that a test can tell which one a row shows. Countdown and age are as
    // of the list's arrival, so a label built now sees 2900 s left and an age of 120 s.
    static MatchSummary summary(MatchStatus status) {
        MatchSummary s;
        s.status = status;
        s.matchId = 42;
        s.requestId = 7;
        s.opponentName = "Ana";
        s.turnNumber = 4;
        s.countdown = 3000;
        s.age = 20;
        return s;
    }
    // The caller's cursor is changed by the call, so repeated calls with the same cursor stack
    // rows downwards. A null summary asks for the search row.
    Sprite* matchRow(const MatchSummary* s, Point& cursor) {
        return KVGlobals::addMatchSummaryTemplateToLayer(layer_, cursor, 0, 5, s, kWhite, accepts(), declines(),
                                                         retracts(), views());
    }
    // Uses a throwaway cursor, for tests that look at one row's contents and not at its place in
    // the layer. Rows built this way lie on top of each other.
    Sprite* matchRow(const MatchSummary& s) {
        Point cursor(500, 700);
        return matchRow(&s, cursor);
    }

private:
    Node* layer_ = nullptr;
    Array* lists_[5] = {};
};

// --- the match row ---

TEST_F(RowsTest, AMatchRowHangsFromTheCursorAndMovesItDown) {
    Point cursor(500, 700);
    const MatchSummary first = summary(MatchStatusTurnMy);
    Sprite* row = matchRow(&first, cursor);
    EXPECT_EQ(row->getParent(), layer());
    // One below the 5 that the helper passes in.
    EXPECT_EQ(row->getZOrder(), 4);
    EXPECT_EQ(row->getTag(), 0);
    EXPECT_EQ(row->getImageName(), "MultiplayerMatchesBG.png");
    // The anchor is the middle of the top edge, so the cursor marks where the row's top goes.
    EXPECT_EQ(row->getAnchorPoint(), Point(0.5f, 1));
    EXPECT_EQ(row->getPosition(), Point(500, 700));
    // The cursor moves by the row's height and a gap of 5: 700 - 96 - 5 = 599.
    EXPECT_EQ(cursor, Point(500, 700 - kMatchRowH - 5));

    // The search row has the same height and gap as a row with a summary, so the cursor goes on
    // from 599 to 498.
    Sprite* second = matchRow(nullptr, cursor);
    EXPECT_EQ(second->getPosition(), Point(500, 700 - kMatchRowH - 5));
    EXPECT_EQ(cursor, Point(500, 700 - 2 * (kMatchRowH + 5)));

    // Without a parent the row is only built and placed.
    Sprite* loose = KVGlobals::addMatchSummaryTemplateToLayer(nullptr, cursor, 0, 5, &first, kWhite, nullptr, nullptr,
                                                              nullptr, nullptr);
    // The four lists are null as well here, and the row must still be built and placed at 498.
    EXPECT_EQ(loose->getParent(), nullptr);
    EXPECT_EQ(loose->getPosition(), Point(500, 700 - 2 * (kMatchRowH + 5)));
}

TEST_F(RowsTest, TheSearchRowShowsTwoLinesAndAddsNoButtons) {
    Point cursor(500, 700);
    Sprite* row = matchRow(nullptr, cursor);
    // The exact count comes first, because the children are then taken by index and not by tag.
    ASSERT_EQ(row->getChildrenCount(), 2u);
    EXPECT_EQ(textOf(row->getChildren()[0]), "Looking for an opponent...");
    // The place is (240, 62); the second line comes 22 lower, at (240, 40).
    EXPECT_EQ(row->getChildren()[0]->getPosition(), Point(kMatchRowW / 2, kMatchRowH / 2 + 14));
    EXPECT_EQ(textOf(row->getChildren()[1]), "You will be told when an opponent accepts.");
    EXPECT_EQ(row->getChildren()[1]->getPosition(), Point(kMatchRowW / 2, kMatchRowH / 2 - 8));
    EXPECT_EQ(static_cast<LabelTTF*>(row->getChildren()[1])->getColor(), (engine::Color3B{80, 40, 0}));
    // Not even an empty sprite is added. A row without a summary has no entry, so the lists'
    // indices count just the rows that have one.
    for (Array* list : {accepts(), declines(), retracts(), views()}) EXPECT_EQ(list->count(), 0u);
}

// One index must serve the four lists alike: entry i belongs to the i-th row with a summary,
// whether or not that row shows the button. Where the button is absent, an empty sprite keeps the
// place.
TEST_F(RowsTest, EveryRowWithASummaryAddsOneEntryToEachList) {
    Point cursor(500, 700);
    const MatchSummary pending = summary(MatchStatusMyRequestPending), myTurn = summary(MatchStatusTurnMy),
                       declined = summary(MatchStatusDeclined);
    // A braced list is evaluated from left to right, so rows[i] is also the row behind entry i of
    // each list.
    Sprite* rows[] = {matchRow(&pending, cursor), matchRow(&myTurn, cursor), matchRow(&declined, cursor)};

    ASSERT_EQ(accepts()->count(), 3u);
    ASSERT_EQ(views()->count(), 3u);
    ASSERT_EQ(declines()->count(), 3u);
    ASSERT_EQ(retracts()->count(), 3u);
    // The entries are the very nodes that hang in the row, so a hit on a list entry is a hit on
    // the visible button.
    EXPECT_EQ(accepts()->objectAtIndex(0), rows[0]->getChildByTag(KVGlobals::kMatchRowAcceptTag));
    EXPECT_EQ(declines()->objectAtIndex(0), rows[0]->getChildByTag(KVGlobals::kMatchRowDeclineTag));
    EXPECT_EQ(views()->objectAtIndex(1), rows[1]->getChildByTag(KVGlobals::kMatchRowViewTag));
    // The stand-ins are empty sprites outside every row.
    for (auto [list, index] : {std::pair{accepts(), 1},
                               {accepts(), 2},
                               {views(), 0},
                               {views(), 2},
                               {retracts(), 0},
                               {retracts(), 1},
                               {retracts(), 2}}) {
        // Must be a real sprite and not null, so that code walking a list can use each entry
        // without a special case.
        auto* standIn = dynamic_cast<Sprite*>(list->objectAtIndex(static_cast<std::size_t>(index)));
        ASSERT_NE(standIn, nullptr);
        EXPECT_EQ(standIn->getParent(), nullptr);
        EXPECT_EQ(standIn->getImageName(), "");
    }
    // They outlive the frame: the lists hold them.
    harness().step(2);
    EXPECT_EQ(static_cast<Node*>(views()->objectAtIndex(0))->getParent(), nullptr);
}

// Each case lists the buttons a row must have, and the others are checked to be absent. The two
// waiting cases turn on the time left: 130 - 100 = 30 s gives a countdown and no button, 100 - 100
// = 0 gives the retract button and no countdown.
TEST_F(RowsTest, TheStatusDecidesTheButtonsAndTheCountdown) {
    struct Case {
        MatchStatus status;
        int countdown;  // as of the list's arrival 100 s ago
        // When set, the view button is withheld. The lost match has it set, while the won and
        // drawn ones leave it off and keep their button.
        bool noView;
        std::vector<int> buttons;
        int forfeitMode;  // -1: no forfeit label
    } cases[] = {
        {MatchStatusUnknown, 3000, false, {}, -1},
        {MatchStatusSentRequestWaiting, 130, false, {}, ForfeitTimeLabel::kModeRetraction},
        {MatchStatusSentRequestWaiting, 100, false, {KVGlobals::kMatchRowRetractTag}, -1},
        {MatchStatusMyRequestPending, 3000, false, {KVGlobals::kMatchRowAcceptTag, KVGlobals::kMatchRowDeclineTag}, -1},
        {MatchStatusTurnMy, 3000, false, {KVGlobals::kMatchRowViewTag}, ForfeitTimeLabel::kModeForfeiture},
        {MatchStatusTurnOther, -50, false, {KVGlobals::kMatchRowViewTag}, ForfeitTimeLabel::kModeForfeiture},
        {MatchStatusWin, 0, false, {KVGlobals::kMatchRowViewTag}, -1},
        {MatchStatusSurrenderedOpponent, 0, false, {KVGlobals::kMatchRowViewTag}, -1},
        {MatchStatusDraw, 0, false, {KVGlobals::kMatchRowViewTag}, -1},
        {MatchStatusLose, 0, true, {}, -1},
        {MatchStatusDeclined, 0, false, {}, -1},
        {MatchStatusRetractedOpponent, 0, false, {}, -1},
        {static_cast<MatchStatus>(14), 0, false, {}, -1},
    };
    const int buttonTags[] = {KVGlobals::kMatchRowAcceptTag, KVGlobals::kMatchRowDeclineTag,
                              KVGlobals::kMatchRowRetractTag, KVGlobals::kMatchRowViewTag};
    for (const Case& c : cases) {
        MatchSummary s = summary(c.status);
        s.countdown = c.countdown;
        s.noView = c.noView;
        Sprite* row = matchRow(s);
        const int status = c.status;
        // Goes through the four tags and not just the expected ones, so a surplus button fails the
        // case too.
        for (int tag : buttonTags) {
            const bool expected = std::find(c.buttons.begin(), c.buttons.end(), tag) != c.buttons.end();
            EXPECT_EQ(row->getChildByTag(tag) != nullptr, expected) << "status " << status << ", tag " << tag;
        }
        auto* forfeit = dynamic_cast<ForfeitTimeLabel*>(row->getChildByTag(KVGlobals::kMatchRowForfeitTag));
        // A missing label counts as -1, so one comparison covers both its presence and its mode.
        EXPECT_EQ(forfeit ? forfeit->mode : -1, c.forfeitMode) << "status " << status;
        if (forfeit) {
            // The 100 s since the list arrived are taken off: 3000 becomes 2900. The result may be
            // negative, as -50 becomes -150 and the label of the other player's turn stays.
            EXPECT_EQ(forfeit->secondsLeftAtReference, c.countdown - 100);
            EXPECT_EQ(forfeit->getAnchorPoint(), Point(0, 0));
            // The height is 0.16 * 96 = 15.36, the same as that of the last-updated label on the
            // other side of the row.
            EXPECT_EQ(forfeit->getPosition(), Point(72, 0.16f * kMatchRowH));
            EXPECT_EQ(forfeit->getFontSize(), 8);
        }
    }
}

TEST_F(RowsTest, ButtonsSitAtTheRightEdgeAtTheirScales) {
    // This comes to (470, 51). With the anchor at the middle of the right edge, a button ends 10
    // before the row's edge whatever its width or scale.
    const Point place(kMatchRowW - 10, kMatchRowH / 2 + 3);
    struct Case {
        MatchStatus status;
        int tag;
        const char* image;
        float scale;
    } cases[] = {
        {MatchStatusMyRequestPending, KVGlobals::kMatchRowAcceptTag, "CompanyBanner_Accept_Unselected.png", 0.5f},
        {MatchStatusTurnMy, KVGlobals::kMatchRowViewTag, "ViewBtn.png", 0.67f},
        {MatchStatusWin, KVGlobals::kMatchRowViewTag, "ViewBtn.png", 0.5f},
    };
    for (const Case& c : cases) {
        Node* b = matchRow(summary(c.status))->getChildByTag(c.tag);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(imageOf(b), c.image);
        // The view button uses one picture at two sizes: 0.67 when it is the player's turn and 0.5
        // when the match is won.
        EXPECT_FLOAT_EQ(b->getScale(), c.scale);
        EXPECT_EQ(b->getAnchorPoint(), Point(1, 0.5f));
        EXPECT_EQ(b->getPosition(), place);
    }
    MatchSummary waiting = summary(MatchStatusSentRequestWaiting);
    // With the 100 s taken off, the time left is -100, so the waiting is over and the retract
    // button takes the countdown's place.
    waiting.countdown = 0;
    Node* retract = matchRow(waiting)->getChildByTag(KVGlobals::kMatchRowRetractTag);
    EXPECT_EQ(imageOf(retract), "RetractBtn.png");
    EXPECT_FLOAT_EQ(retract->getScale(), 0.5f);

    // Decline sits left of accept by 1.1 times the accept button's shown width.
    Sprite* pending = matchRow(summary(MatchStatusMyRequestPending));
    Node* accept = pending->getChildByTag(KVGlobals::kMatchRowAcceptTag);
    Node* decline = pending->getChildByTag(KVGlobals::kMatchRowDeclineTag);
    EXPECT_EQ(imageOf(decline), "RetractBtn.png");
    EXPECT_FLOAT_EQ(decline->getScale(), 0.67f);
    // The content size is the unscaled one, so the accept button's scale of 0.5 has to be
    // multiplied in. A picture 100 wide would put decline at 470 - 55 = 415.
    EXPECT_FLOAT_EQ(decline->getPositionX(), place.x - 1.1f * 0.5f * accept->getContentSize().width);
    EXPECT_FLOAT_EQ(decline->getPositionY(), place.y);
}

// The status also decides which id is shown: requests that never became a match show the request
// id 7, running and finished matches the match id 42. A value outside the enumeration gives an
// empty id, whereas MatchStatusUnknown still shows the request id. Both share the same status
// line.
TEST_F(RowsTest, TheTextsOfAMatchRow) {
    struct Case {
        MatchStatus status;
        const char* id;
        const char* line;
    } cases[] = {
        {MatchStatusUnknown, "Request ID: 7", "Unknown state"},
        {MatchStatusMyRequestPending, "Request ID: 7", "Challenges you to a match"},
        {MatchStatusTurnMy, "Match ID: 42", "Your turn (round 4)"},
        {MatchStatusTurnOther, "Match ID: 42", "Their turn (round 4)"},
        {MatchStatusLose, "Match ID: 42", "You were defeated by Ana"},
        {MatchStatusSurrendered, "Match ID: 42", "You surrendered to Ana"},
        {MatchStatusDeclined, "Request ID: 7", "You declined the challenge"},
        {MatchStatusDeclinedOpponent, "Request ID: 7", "Ana declined your challenge"},
        {MatchStatusRetracted, "Request ID: 7", "You retracted the challenge"},
        {MatchStatusRetractedOpponent, "Request ID: 7", "Ana retracted the challenge"},
        {MatchStatusDraw, "Match ID: 42", "A draw"},
        {static_cast<MatchStatus>(-3), "", "Unknown state"},
        {static_cast<MatchStatus>(99), "", "Unknown state"},
    };
    for (const Case& c : cases) {
        Sprite* row = matchRow(summary(c.status));
        // An empty expected id still demands a label, because textOf gives another text for a
        // missing one.
        EXPECT_EQ(textOf(row->getChildByTag(KVGlobals::kMatchRowIdTag)), c.id);
        EXPECT_EQ(textOf(row->getChildByTag(KVGlobals::kMatchRowStatusTag)), c.line);
    }
}

TEST_F(RowsTest, TheTextsStackUnderTheNameBesideTheBanner) {
    MatchSummary s = summary(MatchStatusTurnMy);
    // Any bubble depends on this count; the last check builds a row that leaves it at its default
    // and expects none.
    s.unreadChatCount = 3;
    Sprite* row = matchRow(s);

    Node* banner = row->getChildByTag(KVGlobals::kMatchRowBannerTag);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(imageOf(banner), "CompanyBanner-BackingMain.png");
    EXPECT_EQ(banner->getAnchorPoint(), Point(0, 0.5f));
    // The height is 0.54 * 96 = 51.84, a little above the middle of the row.
    EXPECT_EQ(banner->getPosition(), Point(10, 0.54f * kMatchRowH));

    auto* name = dynamic_cast<LabelTTF*>(row->getChildByTag(KVGlobals::kMatchRowNameTag));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Ana");
    EXPECT_EQ(name->getFontSize(), 14);
    EXPECT_EQ(name->getAnchorPoint(), Point(0, 1));
    // The name hangs from its top left corner at y = 91.
    EXPECT_EQ(name->getPosition(), Point(71, kMatchRowH - 5));

    auto* line = dynamic_cast<LabelTTF*>(row->getChildByTag(KVGlobals::kMatchRowStatusTag));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getAnchorPoint(), Point(0, 1));
    // The line starts where the name ends, so its place follows from the name's measured height. A
    // larger name font pushes it down without a change here.
    EXPECT_EQ(line->getPosition(), Point(71, kMatchRowH - 5 - name->getContentSize().height));
    // The text is held to 0.35 * 480 = 168, which leaves the right side of the row to the id, the
    // time and the buttons.
    EXPECT_EQ(line->getDimensions().width, 0.35f * kMatchRowW);
    EXPECT_EQ(line->getHorizontalAlignment(), engine::kTextAlignmentLeft);
    EXPECT_EQ(line->getColor(), engine::colors::black);

    Node* id = row->getChildByTag(KVGlobals::kMatchRowIdTag);
    EXPECT_EQ(id->getAnchorPoint(), Point(1, 1));
    // Anchored at its top right corner, so a longer id grows to the left and keeps its distance of
    // 15 from the edge.
    EXPECT_EQ(id->getPosition(), Point(kMatchRowW - 15, kMatchRowH - 6));

    auto* unread = dynamic_cast<Bubble*>(row->getChildByTag(KVGlobals::kMatchRowUnreadTag));
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(unread->getAnchorPoint(), Point(0, 1));
    EXPECT_EQ(unread->getPosition(), Point(11, kMatchRowH - 7));
    // The bubble keeps its number inside a centre node, so the text has to be looked for there and
    // not among the bubble's own children.
    ASSERT_EQ(unread->getCenterNode()->getChildrenCount(), 1u);
    EXPECT_EQ(textOf(unread->getCenterNode()->getChildren()[0]), "3");
    EXPECT_EQ(matchRow(summary(MatchStatusTurnMy))->getChildByTag(KVGlobals::kMatchRowUnreadTag), nullptr);
}

TEST_F(RowsTest, TheTimeLabelsCountFromTheListsArrival) {
    MatchSummary s = summary(MatchStatusTurnMy);
    s.age = 20;
    // Chosen so that exactly an hour is left once the 100 s are taken off: 3700 - 100 = 3600.
    s.countdown = 3700;
    Sprite* row = matchRow(s);

    auto* updated = dynamic_cast<LastUpdatedLabel*>(row->getChildByTag(KVGlobals::kMatchRowLastUpdatedTag));
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->referenceTime, now());
    // The age of 20 s at arrival and the 100 s since then are added into one start value, 120,
    // which reads as 2 minutes.
    EXPECT_EQ(updated->ageAtReference, 120);
    EXPECT_EQ(updated->getString(), "Updated 2 minutes ago");
    EXPECT_EQ(updated->getAnchorPoint(), Point(1, 0));
    EXPECT_EQ(updated->getPosition(), Point(kMatchRowW - 15, 0.16f * kMatchRowH));
    EXPECT_EQ(updated->getColor(), engine::colors::black);

    auto* forfeit = dynamic_cast<ForfeitTimeLabel*>(row->getChildByTag(KVGlobals::kMatchRowForfeitTag));
    ASSERT_NE(forfeit, nullptr);
    EXPECT_EQ(forfeit->getString(), "Forfeits in 1 hour");
    EXPECT_EQ(forfeit->getColor(), (engine::Color3B{80, 40, 0}));
    harness().advance(10.2);  // they run, at ten-second steps in the last hour
    // At exactly 3600 s the label was still brown. One ten-second step later less than an hour is
    // left, and it turns red.
    EXPECT_EQ(forfeit->getColor(), engine::colors::red);
}

TEST_F(RowsTest, ALongOpponentNameIsCutBetweenCharacters) {
    MatchSummary s = summary(MatchStatusWin);
    // The single-byte letter shifts the two-byte ones, so that they start at even offsets from 14
    // on and the limit of 255 bytes falls inside one of them.
    s.opponentName = "x";
    for (int i = 0; i < 200; ++i) s.opponentName += "\xC3\xA9";  // e acute, two bytes
    const std::string line = textOf(matchRow(s)->getChildByTag(KVGlobals::kMatchRowStatusTag));
    // "You defeated x" is 14 bytes; byte 255 would take half a letter.
    EXPECT_EQ(line.rfind("You defeated x\xC3\xA9", 0), 0u);
    // The cut goes back to the last whole letter: 14 + 120 * 2 = 254. A plain cut at 255 would
    // leave half a character, which is not valid UTF-8.
    EXPECT_EQ(line.size(), 254u);
    // The last two bytes form one complete letter.
    EXPECT_EQ(line.substr(252), "\xC3\xA9");
}

TEST_F(RowsTest, SnapshotOfAMatchRow) {
    // Loaded before the row is built, so the banner is made with this data in place.
    PlayerProfile::sharedProfile().loadCompanyStandard();
    MatchSummary s = summary(MatchStatusMyRequestPending);
    s.opponentBanner.values = {2, 1, 1, 3, 1, 1, 1, 1};
    s.unreadChatCount = 12;
    matchRow(s);
    // One frame runs between building the row and taking the picture.
    harness().step();
    snapshot("match_row");
}

// --- the friend row ---

TEST_F(RowsTest, AFriendRowOfAnAccountFriendHasARemoveButton) {
    MultiplayerFriend player;
    // Kind 0 shows name and gets a remove button, kind 1 shows facebookName and gets none. Both
    // names are filled in and differ, so a wrong choice is seen.
    player.kind = 0;
    player.name = "Brannoc";
    player.facebookName = "Bran F.";
    Point cursor(20, 600);
    Node* row = KVGlobals::addFriendTemplateToLayer(layer(), cursor, 0, 8, &player, {10, 20, 30, 128}, removes());

    EXPECT_EQ(row->getParent(), layer());
    // One below the 8 passed in, as with the match row.
    EXPECT_EQ(row->getZOrder(), 7);
    EXPECT_EQ(row->getContentSize(), Size(kFriendBackW, kFriendBackH + 10));
    EXPECT_EQ(row->getAnchorPoint(), Point(0, 1));
    EXPECT_EQ(row->getPosition(), Point(20, 600));
    // The step is the row's height of 100 and a gap of 25, so the cursor ends at 475.
    EXPECT_EQ(cursor, Point(20, 600 - (kFriendBackH + 10) - 25));

    auto* back = dynamic_cast<Sprite*>(row->getChildByTag(KVGlobals::kFriendRowBackgroundTag));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getImageName(), "FriendTemplateBG.png");
    // The four-part colour is split: red, green and blue tint the background, and the fourth part
    // becomes its opacity.
    EXPECT_EQ(back->getColor(), (engine::Color3B{10, 20, 30}));
    EXPECT_EQ(back->getOpacity(), 128);
    EXPECT_EQ(back->getPosition(), Point(kFriendBackW / 2, 0));

    Node* banner = row->getChildByTag(KVGlobals::kFriendRowBannerTag);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getAnchorPoint(), Point(0.5f, 0.4f));
    // The banner is placed at the top edge of the background, (100, 90), and reaches above it. The
    // 10 that the row has over the background make room for that.
    EXPECT_EQ(banner->getPosition(), Point(kFriendBackW / 2, kFriendBackH));
    // The scale is worked out from the picture so that the banner is shown 50 wide. A picture 100
    // wide would get 0.5.
    EXPECT_FLOAT_EQ(banner->getScale() * banner->getContentSize().width, 50);

    EXPECT_EQ(textOf(row->getChildByTag(KVGlobals::kFriendRowNameTag)), "Brannoc");
    EXPECT_EQ(row->getChildByTag(KVGlobals::kFriendRowNameTag)->getPosition(),
              Point(kFriendBackW / 2, 0.55f * kFriendBackH));

    // The button is a child of the banner and not of the row, so its position is in the banner's
    // unscaled coordinates and its scale is multiplied by the banner's. With a banner at 0.5, the
    // 1.5 is shown as 0.75.
    Node* remove = banner->getChildByTag(KVGlobals::kFriendRowRemoveTag);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(imageOf(remove), "cancel_btn.png");
    EXPECT_FLOAT_EQ(remove->getScale(), 1.5f);
    EXPECT_EQ(remove->getAnchorPoint(), Point(0, 1));
    EXPECT_EQ(remove->getPosition(), Point(banner->getContentSize().width, banner->getContentSize().height - 2));
    ASSERT_EQ(removes()->count(), 1u);
    EXPECT_EQ(removes()->objectAtIndex(0), remove);
}

TEST_F(RowsTest, AFacebookFriendShowsItsFacebookNameAndCannotBeRemoved) {
    MultiplayerFriend player;
    player.kind = 1;
    player.name = "Brannoc";
    player.facebookName = "Bran F.";
    Point cursor(20, 600);
    Node* row = KVGlobals::addFriendTemplateToLayer(layer(), cursor, 0, 8, &player, kWhite, removes());
    EXPECT_EQ(textOf(row->getChildByTag(KVGlobals::kFriendRowNameTag)), "Bran F.");
    Node* banner = row->getChildByTag(KVGlobals::kFriendRowBannerTag);
    // Without the remove button the banner's anchor is at 0.45 of its height instead of 0.4, so it
    // sits slightly lower.
    EXPECT_EQ(banner->getAnchorPoint(), Point(0.5f, 0.45f));
    EXPECT_EQ(banner->getChildByTag(KVGlobals::kFriendRowRemoveTag), nullptr);
    // Unlike the match rows, a friend row without a button adds nothing, so positions in this list
    // do not match row numbers.
    EXPECT_EQ(removes()->count(), 0u);

    // No friend: an empty row that goes nowhere.
    Node* empty = KVGlobals::addFriendTemplateToLayer(layer(), cursor, 0, 8, nullptr, kWhite, removes());
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    EXPECT_EQ(empty->getParent(), nullptr);
    // Still the 475 left by the first row: a null friend does not move the cursor.
    EXPECT_EQ(cursor, Point(20, 600 - (kFriendBackH + 10) - 25));
}

// --- brigade and division plates ---

class PlatesTest : public RowsTest {
protected:
    // The three brigades share type 6, and with it one name, but have their own progress ids.
    // Slots refer to those progress ids, so a test can put the same kind of brigade into several
    // slots and still tell them apart.
    PlatesTest() {
        BrigadeData::getBrigadeDataArray().push_back(BrigadeData(6, "Iron Guard", 1, -1, -1));
        PlayerProfile& profile = PlayerProfile::sharedProfile();
        profile.setStatUpdateTime(static_cast<int>(now()));
        for (int id : {11, 12, 13}) {
            Brigade b;
            b.progressId = id;
            b.brigadeTypeId = 6;
            profile.brigades.push_back(b);
        }
    }
    // A slot is written as its number and then a brigade's progress id, where 0 means empty. The
    // contract and match flags are left for the test to set.
    static Division division(std::vector<DivisionSlot> slots) {
        Division d;
        d.id = 5;
        d.name = "First";
        d.slots = std::move(slots);
        return d;
    }
};

TEST_F(PlatesTest, ABrigadePlateShowsItsTypesNameAndMovesTheCursorByItsHeight) {
    Point cursor(30, 500);
    // Starts out non-null on purpose, so that null afterwards proves the template wrote to it.
    Node* out = layer();  // cleared by the template
    Brigade* brigade = PlayerProfile::sharedProfile().getBrigadeWithID(11);
    Sprite* plate = KVGlobals::addBrigadeTemplateToLayer(layer(), cursor, 15, brigade, true, true, true, true,
                                                         {100, 100, 100, 255}, &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(plate->getParent(), layer());
    EXPECT_EQ(plate->getZOrder(), 14);
    EXPECT_EQ(plate->getImageName(), "MenuBackingSmall.png");
    EXPECT_EQ(plate->getColor(), (engine::Color3B{100, 100, 100}));
    EXPECT_EQ(plate->getAnchorPoint(), Point(0, 1));
    EXPECT_EQ(plate->getPosition(), Point(30, 500));
    // The cursor moves by the plate's height alone, with no gap: 500 - 44 = 456, the value that
    // the log line shows.
    EXPECT_EQ(cursor, Point(30, 500 - kBrigadePlateH));
    EXPECT_TRUE(harness().logContains("Node Add Child"));
    EXPECT_TRUE(harness().logContains("Before: 500.000000, After: 456.000000"));

    Node* name = plate->getChildByTag(KVGlobals::kBrigadePlateNameTag);
    EXPECT_EQ(textOf(name), "Iron Guard");
    // The label gets the 15 that was passed in, while the plate itself is one lower.
    EXPECT_EQ(name->getZOrder(), 15);
    EXPECT_EQ(name->getAnchorPoint(), Point(0, 0.5f));
    EXPECT_EQ(name->getPosition(), Point(0.2f * plate->getContentSize().width, kBrigadePlateH / 2));

    Sprite* empty =
        KVGlobals::addBrigadeTemplateToLayer(nullptr, cursor, 15, nullptr, false, false, false, false, kWhite);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    // A null brigade gives a bare plate that still takes up its space, so the cursor goes on to
    // 412. A null friend, by contrast, takes up none.
    EXPECT_EQ(cursor, Point(30, 500 - 2 * kBrigadePlateH));

    Sprite* overlay = KVGlobals::addBrigadeDisabledOverlay(plate);
    EXPECT_EQ(overlay->getParent(), plate);
    // Above the name's 15, so the overlay covers the plate's contents.
    EXPECT_EQ(overlay->getZOrder(), 100);
    EXPECT_EQ(overlay->getPosition(), Point(4.6f, kBrigadePlateH - 1));
}

TEST_F(PlatesTest, ADivisionPlateHoldsItsFourSlotsTaggedFrom302) {
    Point cursor(0, 600);
    Node* edit = nullptr;
    // One case for each kind of slot: 11 and 12 are brigades the player has, 0 is empty, and 99 is
    // an id that matches none of them.
    const Division d = division({{1, 11}, {2, 0}, {3, 12}, {4, 99}});
    Sprite* plate = KVGlobals::addDivisionTemplateToLayer(layer(), cursor, 15, &d, true, true, true, true, true, kWhite,
                                                          nullptr, &edit);
    // Two below the 15 passed in, where a brigade plate is one below.
    EXPECT_EQ(plate->getZOrder(), 13);
    EXPECT_EQ(cursor, Point(0, 600 - kDivisionPlateH));
    EXPECT_EQ(textOf(plate->getChildByTag(KVGlobals::kDivisionPlateNameTag)), "First");
    const bool named[] = {true, false, true, false};  // slot 4 holds a brigade the player lacks
    for (int slot = 1; slot <= 4; ++slot) {
        // Slot 1 has tag 302 and slot 4 has 305; 301 itself stays unused, as checked after the
        // loop.
        Node* row = plate->getChildByTag(301 + slot);
        ASSERT_NE(row, nullptr) << slot;
        EXPECT_EQ(imageOf(row), "MenuBackingSmall.png");
        // The rows go down by one brigade plate each, without gaps: 193, 149, 105, 61.
        EXPECT_EQ(row->getPosition(), Point(7, 193 - (slot - 1) * kBrigadePlateH));
        // An empty slot and one with an unknown brigade both still get their row, just without a
        // name.
        EXPECT_EQ(row->getChildByTag(KVGlobals::kBrigadePlateNameTag) != nullptr, named[slot - 1]) << slot;
    }
    EXPECT_EQ(plate->getChildByTag(301), nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, plate->getChildByTag(KVGlobals::kDivisionPlateEditTag));
    // Higher than the 100 of the disabling overlay, so the button stays on top when a plate is
    // disabled.
    EXPECT_EQ(edit->getZOrder(), 105);
    EXPECT_EQ(edit->getPosition(), Point(210, kDivisionPlateH - 32));
    // The reasons were asked for and slot 2 is empty, yet nothing covers the plate: it is the
    // first slot that has to be filled.
    EXPECT_EQ(plate->getChildByTag(KVGlobals::kDivisionPlateOverlayTag), nullptr);
}

TEST_F(PlatesTest, TheFirstReasonAskedForThatAppliesDisablesADivision) {
    // Only brigade 12 gets a cooldown, so a division rests when its second slot holds 12 and is
    // ready when it holds 13.
    PlayerProfile::sharedProfile().getBrigadeWithID(12)->cooldown = 600;
    struct Case {
        // The first four flags describe the division, the next four say which reasons the caller
        // wants shown. A contract and resting both win over an empty first slot, and a reason that
        // is not asked for gives way to the next that applies.
        bool emptyFirst, onContract, inMatch, resting;
        bool showEmpty, showContract, showMatch, showResting;
        const char* reason;  // null: no overlay
        // Does not follow from the overlay: an empty slot or a resting brigade keeps the edit
        // button, while both divisions on a contract lose it, even the one whose shown reason is
        // the match.
        bool edit;
    } cases[] = {
        {true, false, false, false, true, true, true, true, "The first slot is empty.", true},
        {true, false, false, false, false, true, true, true, nullptr, true},
        {true, true, false, false, true, true, true, true, "On a contract", false},
        {false, true, true, false, true, false, true, true, "In a multiplayer match", false},
        {true, false, false, true, true, true, true, true, "Resting", true},
        {false, false, false, true, true, true, true, false, nullptr, true},
    };
    for (const Case& c : cases) {
        Division d = division({{1, c.emptyFirst ? 0 : 11}, {2, c.resting ? 12 : 13}});
        d.onContract = c.onContract;
        d.inMultiplayerMatch = c.inMatch;
        Point cursor(0, 600);
        Node* edit = nullptr;
        Sprite* plate =
            KVGlobals::addDivisionTemplateToLayer(layer(), cursor, 15, &d, c.showEmpty, c.showContract, c.showMatch,
                                                  c.showResting, false, kWhite, nullptr, &edit);
        Node* overlay = plate->getChildByTag(KVGlobals::kDivisionPlateOverlayTag);
        EXPECT_EQ(edit != nullptr, c.edit);
        if (!c.reason) {
            // There is no overlay to look into in these cases, so the rest of the loop body is
            // skipped.
            EXPECT_EQ(overlay, nullptr);
            continue;
        }
        ASSERT_NE(overlay, nullptr) << c.reason;
        EXPECT_EQ(imageOf(overlay), "division_plate_disabled.png");
        EXPECT_EQ(overlay->getZOrder(), 100);
        auto* why = dynamic_cast<LabelTTF*>(overlay->getChildByTag(KVGlobals::kDivisionPlateReasonTag));
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(why->getString(), c.reason);
        EXPECT_EQ(why->getRotation(), -37);
        EXPECT_EQ(why->getColor(), (engine::Color3B{220, 220, 220}));
        // The checker is searched for by type among the plate's children. It is expected just
        // where resting is the shown reason, the one that can pass with time while the plate is on
        // screen.
        bool checking = false;
        for (Node* child : plate->getChildren()) checking |= dynamic_cast<DivisionCooldownChecker*>(child) != nullptr;
        EXPECT_EQ(checking, std::string(c.reason) == "Resting");
    }
}

TEST_F(PlatesTest, TheEditorsPlateTakesItsReasonsFromTheDivisionTable) {
    Division d = division({{1, 0}, {2, 11}});
    // The division has two grounds for being disabled, but just the first flag is set in the call,
    // so the empty slot is the reason shown.
    d.onContract = true;
    Point cursor(0, 600);
    Sprite* plate = KVGlobals::addEditDivisionTemplateToLayer(layer(), cursor, 15, &d, true, false, false, false, false,
                                                              kWhite, nullptr);
    EXPECT_EQ(plate->getImageName(), "divisionPlate_bg.png");
    // This plate adds a gap of 5 to its height, which the other division plate does not: 600 - 290
    // - 5 = 305.
    EXPECT_EQ(cursor, Point(0, 600 - kDivisionPlateH - 5));
    EXPECT_EQ(plate->getChildByTag(KVGlobals::kDivisionPlateEditTag), nullptr);
    ASSERT_NE(plate->getChildByTag(302), nullptr);
    Node* overlay = plate->getChildByTag(KVGlobals::kDivisionPlateOverlayTag);
    ASSERT_NE(overlay, nullptr);
    // The picture is named after the contract, but it also carries the text about the empty slot,
    // so the reason has to be read from the label.
    EXPECT_EQ(imageOf(overlay), "divisionPlate_onContract_overlay.png");
    Node* why = overlay->getChildByTag(KVGlobals::kDivisionPlateReasonTag);
    EXPECT_EQ(textOf(why), "The first slot is empty.");
    EXPECT_EQ(why->getPosition(), Point(31, overlay->getContentSize().height - 26));
}

TEST_F(PlatesTest, AnAdvisorPlateRisesFiveAboveTheCursor) {
    AdvisorsData hale;
    hale.id = 1;
    hale.name = "Hale";
    hale.description = "Knows the roads.";
    // Shown below as "3 day": 72 hours divided by 24.
    hale.duration = 72;
    AdvisorsData::getAdvisorsDataArray().push_back(hale);
    Point cursor(10, 400);
    Node* status = nullptr;
    // The advisor is named by its id of 1, which is why the entry is added to the global table
    // first. The last argument receives the status node.
    Sprite* plate = KVGlobals::addAdvisorTemplateToLayer(layer(), cursor, 15, 1, true, {193, 160, 10, 255}, &status);
    const float h = plate->getContentSize().height;
    EXPECT_EQ(plate->getPosition(), Point(10, 405));
    // The rise of 5 is taken off the step, so the cursor ends at 405 - h, one plate height below
    // the plate's own position.
    EXPECT_EQ(cursor, Point(10, 400 - (h - 5)));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status, plate->getChildByTag(KVGlobals::kAdvisorPlateStatusTag));
    EXPECT_EQ(status->getContentSize(), Size(30, 30));
    std::vector<std::string> texts;
    for (Node* child : plate->getChildren())
        if (auto* l = dynamic_cast<LabelTTF*>(child)) texts.push_back(l->getString());
    // Compares the labels in child order, so adding them in another order would fail as well.
    EXPECT_EQ(texts, (std::vector<std::string>{"Hale", "Knows the roads.", "3 day"}));
    // A hired advisor's plate is grey, whatever colour was passed in.
    EXPECT_EQ(plate->getColor(), (engine::Color3B{128, 128, 128}));  // hired
}

// --- the brigade panel ---

Node* g_panel = nullptr;
// Ownership of the factory goes to the registry, so it leaves its arguments and the node it made
// in these globals for the test to read.
int g_panelType = 0, g_panelProgress = 0;
struct PanelScreens : GameScreenFactory {
    Node* brigadeSummary(int type, int progress) override {
        g_panelType = type;
        g_panelProgress = progress;
        return g_panel = Node::create();
    }
};

TEST_F(RowsTest, TheBrigadePanelGoesOverTheRunningSceneThroughTheRegisteredFactory) {
    // With no panel on offer the call must return after logging, and the same call works once the
    // factory is installed.
    KVGlobals::showBrigadeSummaryPage(6, 11);
    EXPECT_TRUE(harness().logContains("no brigade panel for brigade type 6"));

    ScreenFactory::install(std::make_unique<PanelScreens>());
    KVGlobals::showBrigadeSummaryPage(6, 11);
    ASSERT_NE(g_panel, nullptr);
    EXPECT_EQ(g_panel->getParent(), scene());
    // This is 21 below the largest 32-bit int, which puts the panel over ordinary content and
    // leaves a few levels above it.
    EXPECT_EQ(g_panel->getZOrder(), 2147483626);
    EXPECT_EQ(g_panelType, 6);
    EXPECT_EQ(g_panelProgress, 11);
}

// --- price prompts ---

TEST_F(RowsTest, TheBuySilverPromptCentresItsLineWithTheIconInside) {
    Node* prompt = KVGlobals::getBuySilverTextNode(40);
    // The first line is built from three nodes, text, icon and full stop, because the icon stands
    // inside the sentence. The second line is a single label.
    ASSERT_EQ(prompt->getChildrenCount(), 4u);
    Node* first = prompt->getChildren()[0];
    Node* icon = prompt->getChildren()[1];
    Node* dot = prompt->getChildren()[2];
    Node* second = prompt->getChildren()[3];
    EXPECT_EQ(textOf(first), "You need 40 more");
    EXPECT_EQ(textOf(dot), ".");
    EXPECT_EQ(textOf(second), "Would you like to buy some?");
    EXPECT_EQ(icon->getContentSize().height, 12);

    // The gaps are 3 before the icon and 1 between the icon and the full stop.
    const float line1 =
        first->getContentSize().width + 3 + icon->getContentSize().width + 1 + dot->getContentSize().width;
    const Size size = prompt->getContentSize();
    // The wider of the two lines sets the width, so neither sticks out of the node.
    EXPECT_FLOAT_EQ(size.width, std::max(line1, second->getContentSize().width));
    EXPECT_FLOAT_EQ(size.height, first->getContentSize().height + second->getContentSize().height);

    // Half of the spare width: a first line of 160 in a prompt 200 wide starts at 20. It is 0 when
    // the first line is the wider one.
    const float left = (size.width - line1) / 2;
    EXPECT_EQ(first->getAnchorPoint(), Point(0, 1));
    EXPECT_EQ(first->getPosition(), Point(left, size.height));
    EXPECT_EQ(icon->getAnchorPoint(), Point(0, 1));
    EXPECT_FLOAT_EQ(icon->getPositionX(), left + first->getContentSize().width + 3);
    // The icon hangs 4 lower than the text beside it, whose top is at the top of the prompt.
    EXPECT_FLOAT_EQ(icon->getPositionY(), size.height - 4);
    EXPECT_FLOAT_EQ(dot->getPositionX(), icon->getPositionX() + icon->getContentSize().width + 1);
    EXPECT_FLOAT_EQ(dot->getPositionY(), size.height);
    EXPECT_EQ(second->getAnchorPoint(), Point(0.5f, 1));
    // Centred through its anchor, so it needs no offset of its own, and it starts where the first
    // line's text ends.
    EXPECT_EQ(second->getPosition(), Point(size.width / 2, size.height - first->getContentSize().height));
}

TEST_F(RowsTest, TheOtherPromptsFillTheirTexts) {
    // Has to come before the table, because the prompts are built while the table is filled. At
    // 150 silver each, 2 lodestones make the 300 in the texts below.
    PlayerProfile::sharedProfile().setLodestoneToSilverValue(150);
    struct Case {
        Node* prompt;
        std::vector<std::string> texts;
    } cases[] = {
        {KVGlobals::getBuyLodestonesTextNode(3), {"You need 3 more", ".", "Would you like to buy some?"}},
        {KVGlobals::getContractPricePromptTextNode(250),
         {"This contract costs 250", ".", "You do not have enough silver."}},
        {KVGlobals::getConfirmContractPricePromptTextNode(250), {"Start this contract for 250", "?"}},
        {KVGlobals::getLodestoneConvertTextNode(2), {"Convert 2", "Lodestones", "into 300", "?"}},
        {KVGlobals::getBuyLodestonesToConvertTextNode(2),
         {"You need 2 more", "Lodestones", "into 300", ".", "Would you like to buy some?"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        // Children that are not labels, such as the icons, are passed over, so the expected lists
        // hold just the pieces of text in the order they were added.
        for (Node* child : c.prompt->getChildren())
            if (auto* l = dynamic_cast<LabelTTF*>(child)) texts.push_back(l->getString());
        EXPECT_EQ(texts, c.texts);
    }
}

}  // namespace
