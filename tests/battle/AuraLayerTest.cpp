// The aura outline: the mask of tiles in reach, the lines around it over the
// heights, the pulse of its colour, and what is drawn for the selected unit.
#include <gtest/gtest.h>

#include <numbers>

#include "BattleScreenTestSupport.h"
#include "battle/AuraLayer.h"
#include "battle/model/AbilityAura.h"
#include "battle/model/BattleBoard.h"
#include "engine/RecordingRenderer.h"

namespace battletest {
namespace {

using Line = AuraLayer::Line;

// verticalNonZero is a part of vertical, not a fourth kind: it leaves out the drops of length 0
// that are produced where neighbouring heights are equal.
struct Counts {
    int full = 0, half = 0, vertical = 0, verticalNonZero = 0;
};

Counts count(const std::vector<Line>& lines) {
    Counts c;
    for (const Line& l : lines) {
        if (l.kind == Line::FullEdge) ++c.full;
        else if (l.kind == Line::HalfEdge) ++c.half;
        else {
            ++c.vertical;
            // The small tolerance keeps rounding in the positions from turning a drop of no height
            // into a counted one.
            if (l.from.distance(l.to) > 0.001f) ++c.verticalNonZero;
        }
    }
    return c;
}

class AuraOutline : public ::testing::Test {
protected:
    AuraOutline() { board.setMapSize(10, 10); }
    // Builds the mask of tiles in reach and then the lines around it. The heights are read from
    // the board at this moment, so a test that wants a slope has to set them before calling.
    std::vector<Line> outline(int x, int y, int range, bool swarm) {
        return AuraLayer::outline(AuraLayer::auraMask(10, 10, x, y, range, swarm), board, 32, 16);
    }
    BattleBoard board;
};

TEST_F(AuraOutline, FlatGround) {
    // The expected counts are four edges a tile, less two for each pair of tiles that touch. The
    // cross has 5 tiles and 4 such pairs: 20 - 8 = 12. The swarm's four tiles give 16 - 8 = 8, and
    // the corner's three give 12 - 4 = 8.
    const struct {
        const char* name;
        int x, y, range;
        bool swarm;
        int full;
    } cases[] = {
        {"range 0", 5, 5, 0, false, 4},
        {"range 1: the cross", 5, 5, 1, false, 12},
        {"swarm, range 0: its block", 5, 5, 0, true, 8},
        {"range 0 on the left border", 0, 3, 0, false, 4},
        {"range 1 in the corner", 0, 0, 1, false, 8},
    };
    for (const auto& c : cases) {
        const Counts n = count(outline(c.x, c.y, c.range, c.swarm));
        EXPECT_EQ(n.full, c.full) << c.name;
        EXPECT_EQ(n.half, 0) << c.name;
        EXPECT_EQ(n.verticalNonZero, 0) << c.name << ": flat ground drops nowhere";
    }
    // The cross draws the lines of its diagonal neighbours, all of length 0.
    EXPECT_GT(count(outline(5, 5, 1, false)).vertical, 0);
}

TEST_F(AuraOutline, TheLeftBorderAlwaysDrawsTheNorthWestEdge) {
    const std::vector<Line> lines = outline(0, 3, 0, false);
    const engine::Point P = board.positionAt(0, 3);
    // positionAt gives the bottom corner of the tile's diamond, with half a width of 32 and half a
    // height of 16. The left corner is therefore at (-32, 16) from it and the top corner at (0,
    // 32).
    const engine::Point left = P + engine::Point(-32, 16), top = P + engine::Point(0, 32);
    bool found = false;
    // The direction counts too: the edge has to run from the left corner to the top, with exactly
    // these end points.
    for (const Line& l : lines) found = found || (l.from == left && l.to == top && l.kind == Line::FullEdge);
    EXPECT_TRUE(found);
}

TEST_F(AuraOutline, AStepDownBehindTheTileHalvesBothNorthernEdges) {
    // (5, 5) one level above (4, 4); both in, their shared neighbours out.
    MapArray mask(10, 10);
    mask.set(5, 5, 1);
    mask.set(4, 4, 1);
    board.getHeightMap().set(5, 5, 1);
    const std::vector<Line> lines = AuraLayer::outline(mask, board, 32, 16);
    const engine::Point P = board.positionAt(5, 5);
    int northern = 0, all = 0;
    for (const Line& l : lines) {
        if (l.kind != Line::HalfEdge) continue;
        ++all;
        const bool fromSide = l.from == P + engine::Point(-32, 16) || l.from == P + engine::Point(32, 16);
        // The northern edges rise from a side corner at 16 to the top corner at 32. Half an edge
        // stops midway, at 24, which is 1.5 times 16.
        if (fromSide && l.to.y == P.y + 1.5f * 16) ++northern;
    }
    EXPECT_EQ(northern, 2);
    // And the lower tile's southern edges meet the step from below.
    EXPECT_EQ(all, 4);
}

TEST(AuraPulse, WrapsAtAFullTurnAndRunsFromRedToWhite) {
    // The phase moves on by 0.1 before the colour is worked out, so each start value is set 0.1
    // below the phase under test.
    AuraLayer::setPulsePhase(-0.1f - std::numbers::pi_v<float> / 2);
    const engine::Color4F red = AuraLayer::nextPulseColour();  // sin(-π/2): t = 0
    EXPECT_FLOAT_EQ(red.r, 1);
    EXPECT_FLOAT_EQ(red.g, 0);
    EXPECT_FLOAT_EQ(red.b, 0);
    AuraLayer::setPulsePhase(std::numbers::pi_v<float> / 2 - 0.1f);
    const engine::Color4F white = AuraLayer::nextPulseColour();
    EXPECT_NEAR(white.g, 1, 0.01);
    // The step leads to 0.05 past a full turn, and the phase must come back to the start of the
    // range instead of growing further.
    AuraLayer::setPulsePhase(2 * std::numbers::pi_v<float> - 0.05f);
    AuraLayer::nextPulseColour();
    EXPECT_GE(AuraLayer::getPulsePhase(), 0);
    EXPECT_LT(AuraLayer::getPulsePhase(), 0.1f);
}

// The reach is fixed at 1 whatever the range field says, so the number of lines expected below
// does not depend on how the ability is set up.
class Aura : public AbilityAura {
public:
    Aura() : AbilityAura("TestAura") {}
    int auraRange() const override { return 1; }
};

class AuraDrawing : public BattleScreenTest {};

TEST_F(AuraDrawing, OnlyTheSelectedUnitsAurasAreDrawn) {
    BattleUnit* u = makeUnit(kInfantry, 1, 4, 4);
    engine::RecordingRenderer recorder;
    auto lines = [&] {
        // Cleared before each visit, so the result is the lines of one drawing pass and not a
        // running total.
        recorder.clear();
        scene().getAuraLayer()->visit(recorder, engine::AffineTransform::identity());
        return recorder.count(engine::DrawCommand::Kind::Line);
    };
    EXPECT_EQ(lines(), 0u) << "nothing selected";
    scene().board().setSelectedUnit(u);
    EXPECT_EQ(lines(), 0u) << "no aura";
    auto* aura = new Aura();
    aura->autorelease();
    u->addAbility(aura);
    const std::size_t drawn = lines();
    // The layer must find the unit's tile, reach and size by itself and draw as many lines as the
    // direct call. Twelve are the cross's full edges; its drops of length 0 may add to them.
    EXPECT_EQ(drawn, scene().getAuraLayer()->drawAuraAt(4, 4, 1, false).size());
    EXPECT_GE(drawn, 12u);
}

}  // namespace
}  // namespace battletest
