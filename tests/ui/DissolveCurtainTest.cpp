/*
 * Checks a curtain of square tiles that appear and vanish at different moments. The tests start a
 * show or hide, run a short step to catch the curtain half done, then advance by the longest wait
 * and count the visible tiles. The last two tests hide during a show, once dropping the shows
 * still waiting and once keeping them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "WidgetTestSupport.h"
#include "engine/Layer.h"
#include "ui/DissolveCurtain.h"

namespace {

class DissolveCurtainTest : public widgettest::WidgetTest {
protected:
    DissolveCurtain* curtain(const engine::Rect& area, float side) {
        DissolveCurtain* made = DissolveCurtain::create(area, side);
        scene()->addChild(made, DissolveCurtain::kZOrder);
        return made;
    }
    static int shown(const DissolveCurtain* curtain) {
        int n = 0;
        for (engine::Node* tile : curtain->getTiles()) n += tile->isVisible();
        return n;
    }
};

TEST_F(DissolveCurtainTest, HiddenTilesCoverTheAreaFromItsTopLeftCorner) {
    // 100 x 60 beside a 24-wide sidebar in tiles of 25: 4 columns, 3 rows,
    // the last ones reaching past the right and bottom edges.
    DissolveCurtain* c = curtain({{24, 0}, {100, 60}}, 25);
    const auto& tiles = c->getTiles();
    ASSERT_EQ(tiles.size(), 12u);
    // The top row hangs from the upper edge, so its y is 60 - 25 = 35. The last tile is in column
    // 4 and row 3, at x = 24 + 3 * 25 = 99 and y = 60 - 3 * 25 = -15.
    EXPECT_EQ(tiles.front()->boundingBox(), engine::Rect({24, 35}, {25, 25}));
    EXPECT_EQ(tiles[1]->boundingBox().minX(), 49);
    EXPECT_EQ(tiles[4]->boundingBox().maxY(), 35);
    EXPECT_EQ(tiles.back()->boundingBox(), engine::Rect({99, -15}, {25, 25}));
    EXPECT_EQ(tiles.front()->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(tiles.front()->getOpacity(), 255);
    EXPECT_EQ(shown(c), 0);

    // A side of 0 gives no tiles at all.
    EXPECT_TRUE(curtain({{0, 0}, {100, 60}}, 0)->getTiles().empty());
}

TEST_F(DissolveCurtainTest, TilesComeOneByOneAndAllWithinTheLongestWait) {
    // 41 columns by 31 rows make 1271 tiles, enough for a short first step to find some shown and
    // others still waiting.
    DissolveCurtain* c = curtain({{0, 0}, {1024, 768}}, 25);
    const int all = static_cast<int>(c->getTiles().size());
    c->show();
    harness().step(1, 0.05f);
    EXPECT_GT(shown(c), 0);
    EXPECT_LT(shown(c), all) << "they come one by one, not all at once";
    harness().advance(DissolveCurtain::kLongestDelay);
    EXPECT_EQ(shown(c), all);

    c->hide();
    harness().step(1, 0.05f);
    EXPECT_GT(shown(c), 0);
    EXPECT_LT(shown(c), all);
    harness().advance(DissolveCurtain::kLongestDelay);
    EXPECT_EQ(shown(c), 0);
}

TEST_F(DissolveCurtainTest, AHideBeforeTheShowHasEndedWins) {
    DissolveCurtain* c = curtain({{0, 0}, {1024, 768}}, 25);
    c->show();
    harness().step(1, 0.05f);
    c->hide();
    // Twice the longest wait leaves time for any show still pending to reveal itself.
    harness().advance(2 * DissolveCurtain::kLongestDelay);
    EXPECT_EQ(shown(c), 0) << "no tile of the first show comes up after the hide";
}

TEST_F(DissolveCurtainTest, AHideKeepingTheWaitingShowsLetsThemComeFirst) {
    DissolveCurtain* c = curtain({{0, 0}, {1024, 768}}, 25);
    c->show();
    harness().step(1, 0.05f);
    const int atTheHide = shown(c);
    ASSERT_LT(atTheHide, static_cast<int>(c->getTiles().size()));
    c->hide(DissolveCurtain::Waiting::Kept);
    // Shows and hides overlap here, so the final count would say nothing; the highest count seen
    // over 30 small steps does.
    int most = atTheHide;
    for (int i = 0; i < 30; ++i) {
        harness().step(1, 0.01f);
        most = std::max(most, shown(c));
    }
    EXPECT_GT(most, atTheHide) << "tiles still waiting to show come up";
}

}  // namespace
