/*
 * Checks the Tab widget, a content node inside a frame pieced together from corner, edge and
 * interior pictures. The frame tests build a tab for each side and compare the boxes, flips and
 * draw order of its child sprites. The touch tests place a tab in the scene with a Receiver as
 * callback target, send touches at scene coordinates, and read the Receiver's calls, the tab's
 * selected state and the count of touches that reached the probe behind. The remaining tests swap
 * the content, hide the frame and offer content that a tab must refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "WidgetTestSupport.h"
#include "engine/Sprite.h"
#include "ui/Tab.h"

namespace {

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using widgettest::Receiver;

// The sample frame pictures are 12 x 12.
constexpr float kBorder = 12;
// With a border of 12 on both sides this gives a frame of 144 x 64.
constexpr Size kContent{120, 40};

// Makes a fresh node without a parent at each call, because a tab refuses a node that already
// belongs elsewhere.
Node* content(Size size = kContent) {
    Node* node = Node::create();
    node->setContentSize(size);
    return node;
}

// Looks at the tab's direct children and tells the frame's parts apart by picture name. The cast
// skips children that are no sprites, such as the plain content node.
std::vector<Sprite*> partsNamed(Tab* tab, const std::string& image) {
    std::vector<Sprite*> parts;
    for (Node* child : tab->getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && sprite->getImageName() == image)
            parts.push_back(sprite);
    return parts;
}

// Compares with a small tolerance, since the boxes come from float arithmetic on position, anchor
// and scale and need not match to the last bit.
bool sameBox(const Rect& a, const Rect& b) {
    const auto near = [](float x, float y) { return std::fabs(x - y) < 1e-3f; };
    return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.size.width, b.size.width) &&
           near(a.size.height, b.size.height);
}

// Searches by box, so the tests do not depend on the order in which the tab adds its parts.
bool hasPartAt(const std::vector<Sprite*>& parts, const Rect& box) {
    for (Sprite* part : parts)
        if (sameBox(part->boundingBox(), box)) return true;
    return false;
}

class TabTest : public widgettest::WidgetTest {
protected:
    // A side-1 tab as the lobby makes them, its top-left corner at (300, 500).
    Tab* lobbyTab(Receiver* r, TabSide side = 1) {
        Tab* tab = Tab::create(0, 0, side, content(), -41, r, engine::menu_selector(&Receiver::onObject));
        tab->setPosition(300, 500);
        scene()->addChild(tab);
        return tab;
    }
    // The scene holds the receiver, so it outlives the touches that call it.
    Receiver* receiver() {
        Receiver* r = Receiver::create();
        scene()->addChild(r);
        return r;
    }
};

TEST_F(TabTest, TheJoiningSideHasReverseCornersAndNoEdgeLine) {
    // For side 1 the joining row starts at y = 12 + 40 = 52: reverse corners at x 0 and 132, with
    // a fill of 120 x 12 between them. Sides 0, 1, 2 and 3 join at the bottom, top, right and
    // left; 4 and -1 stand for values outside that range and give a closed, centred frame.
    const float b = kBorder, cw = kContent.width, ch = kContent.height;
    struct Case {
        TabSide side;
        Point anchor;
        std::optional<Rect> reverse1, reverse2, fill;  // none for a closed frame
    };
    const Case cases[] = {
        {0, {0, 0}, Rect{0, 0, b, b}, Rect{b + cw, 0, b, b}, Rect{b, 0, cw, b}},
        {1, {0, 1}, Rect{0, b + ch, b, b}, Rect{b + cw, b + ch, b, b}, Rect{b, b + ch, cw, b}},
        {2, {1, 1}, Rect{b + cw, b + ch, b, b}, Rect{b + cw, 0, b, b}, Rect{b + cw, b, b, ch}},
        {3, {0, 1}, Rect{0, b + ch, b, b}, Rect{0, 0, b, b}, Rect{0, b, b, ch}},
        {4, {0.5f, 0.5f}, std::nullopt, std::nullopt, std::nullopt},
        {-1, {0.5f, 0.5f}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Tab* tab = Tab::create(0, 0, c.side, content(), -41, nullptr, nullptr);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->getTabSide(), c.side);
        EXPECT_EQ(tab->getContentSize(), Size(cw + 2 * b, ch + 2 * b));
        EXPECT_EQ(tab->getAnchorPoint(), c.anchor);
        EXPECT_EQ(tab->getCenterNode()->getPosition(), Point(b, b));
        // The content has to lie above the interior pictures, which are at 1, or they would cover
        // it.
        EXPECT_EQ(tab->getCenterNode()->getZOrder(), 3);

        const auto reverse = partsNamed(tab, "Bubble_reverse_corner.png");
        const auto corners = partsNamed(tab, "Bubble_corner.png");
        const auto edges = partsNamed(tab, "Bubble_side.png");
        const auto interiors = partsNamed(tab, "Bubble_interior.png");
        // A joining side swaps two normal corners for reverse ones, so the total stays four.
        EXPECT_EQ(corners.size() + reverse.size(), 4u);
        for (Sprite* part : partsNamed(tab, "Bubble_interior.png")) EXPECT_EQ(part->getZOrder(), 1);
        if (!c.fill) {
            EXPECT_TRUE(reverse.empty());
            EXPECT_EQ(edges.size(), 4u);
            EXPECT_EQ(interiors.size(), 1u);
            continue;
        }
        ASSERT_EQ(reverse.size(), 2u);
        EXPECT_TRUE(hasPartAt(reverse, *c.reverse1));
        EXPECT_TRUE(hasPartAt(reverse, *c.reverse2));
        EXPECT_EQ(edges.size(), 3u);
        // The strip on the joining side is interior, not edge. An edge left there would draw a
        // line between the tab and what it joins.
        for (Sprite* edge : edges) EXPECT_FALSE(sameBox(edge->boundingBox(), *c.fill));
        // One interior piece lies behind the content and the other fills the gap in the joining
        // border.
        ASSERT_EQ(interiors.size(), 2u);
        EXPECT_TRUE(hasPartAt(interiors, *c.fill));
        EXPECT_TRUE(hasPartAt(interiors, {b, b, cw, ch}));
    }
}

TEST_F(TabTest, ReverseCornersAreFlippedTowardsTheirCorner) {
    struct Case {
        TabSide side;
        bool flips[2][2];  // {flip x, flip y} of the two reverse corners, left/top one first
    };
    const Case cases[] = {
        {0, {{false, false}, {true, false}}},  // bottom-left, bottom-right
        {1, {{false, true}, {true, true}}},    // top-left, top-right
        {2, {{false, false}, {false, true}}},  // top-right, bottom-right
        {3, {{true, false}, {true, true}}},    // top-left, bottom-left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Tab* tab = Tab::create(0, 0, c.side, content(), 0, nullptr, nullptr);
        auto reverse = partsNamed(tab, "Bubble_reverse_corner.png");
        // Stops the test here on a wrong count, as the loop below indexes two entries.
        ASSERT_EQ(reverse.size(), 2u);
        // Left before right, then top before bottom.
        std::sort(reverse.begin(), reverse.end(), [](Sprite* a, Sprite* b) {
            // For sides 2 and 3 both corners share one x, so y decides. It grows upwards, so the
            // larger y is the top one.
            if (a->getPositionX() != b->getPositionX()) return a->getPositionX() < b->getPositionX();
            return a->getPositionY() > b->getPositionY();
        });
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(reverse[i]->isFlipX(), c.flips[i][0]) << i;
            EXPECT_EQ(reverse[i]->isFlipY(), c.flips[i][1]) << i;
        }
    }
}

TEST_F(TabTest, ATapOnTheContentCallsBackAndOneOnTheBorderGoesThrough) {
    Receiver* r = receiver();
    Tab* tab = lobbyTab(r);
    EXPECT_EQ(dispatcher().priorityOf(tab, 0), -41);
    // Anchored at its top-left corner: the content spans (312..432, 448..488).
    harness().tap({370, 470});
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(r->last, tab);
    EXPECT_FALSE(tab->getSelected());
    EXPECT_EQ(probe()->began, 0);

    // The frame spans (300..444, 436..500), so both points lie on the tab but outside its content.
    // The two touches reach the probe.
    harness().tap({305, 470});  // the left border
    harness().tap({370, 443});  // the bottom border
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(probe()->began, 2);
}

TEST_F(TabTest, APressFollowsTheFingerAndOnlyALiftOnTheContentCounts) {
    Receiver* r = receiver();
    Tab* tab = lobbyTab(r);
    const int id = harness().touchDown({370, 470});
    EXPECT_TRUE(tab->getSelected());
    // Leaving the content only clears the pressed look. The tab keeps following this touch, so
    // coming back presses it again.
    harness().touchMove(id, {600, 300});
    EXPECT_FALSE(tab->getSelected());
    harness().touchMove(id, {380, 460});
    EXPECT_TRUE(tab->getSelected());
    harness().touchMove(id, {600, 300});
    harness().touchUp(id, {600, 300});
    EXPECT_EQ(r->calls, 0);
    EXPECT_FALSE(tab->getSelected());

    // Lifted far away without a move in between: still no call and no pressed look.
    const int jump = harness().touchDown({370, 470});
    // The place of the lift itself has to be judged, because the last state the tab knew was
    // pressed.
    harness().touchUp(jump, {600, 300});
    EXPECT_EQ(r->calls, 0);
    EXPECT_FALSE(tab->getSelected());

    const int cancelled = harness().touchDown({370, 470});
    // The cancel comes on the content, where a lift would have called the receiver.
    harness().touchCancel(cancelled, {370, 470});
    EXPECT_FALSE(tab->getSelected());
    EXPECT_EQ(r->calls, 0);
}

TEST_F(TabTest, TheHitAreaFollowsANewContentNodeButTheFrameKeepsItsSize) {
    Receiver* r = receiver();
    Tab* tab = lobbyTab(r);
    const Size frame = tab->getContentSize();
    tab->setCenterNode(content({40, 20}));
    EXPECT_EQ(tab->getContentSize(), frame);
    // The centre size still tells the size the frame was built for, not that of the new node.
    EXPECT_EQ(tab->getCenterSize(), kContent);
    EXPECT_EQ(tab->getCenterNode()->getPosition(), Point(kBorder, kBorder));
    // The new content spans (312..352, 448..468), so this point misses it, while (320, 450) below
    // hits it.
    harness().tap({420, 470});  // on the old content, off the new one
    EXPECT_EQ(r->calls, 0);
    harness().tap({320, 450});
    EXPECT_EQ(r->calls, 1);
}

TEST_F(TabTest, AHiddenFrameLeavesTheContentAndTheTouches) {
    Receiver* r = receiver();
    Tab* tab = lobbyTab(r);
    tab->setTabVisible(false);
    int shown = 0;
    for (Node* child : tab->getChildren())
        if (child != tab->getCenterNode()) shown += child->isVisible();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(tab->getCenterNode()->isVisible());
    harness().tap({370, 470});
    EXPECT_EQ(r->calls, 1);

    // The tab is already registered at -41, so the new priority has to reach the dispatcher and
    // not just a field.
    tab->setTouchPriority(-500);
    EXPECT_EQ(dispatcher().priorityOf(tab, 0), -500);
}

TEST_F(TabTest, ATabNeedsAContentNodeOfItsOwn) {
    EXPECT_EQ(Tab::create(0, 0, 1, nullptr, -41, nullptr, nullptr), nullptr);
    EXPECT_EQ(Tab::create(0, 0, 1, probe(), -41, nullptr, nullptr), nullptr);
    EXPECT_TRUE(harness().logContains("Tab: no content node"));
}

}  // namespace
