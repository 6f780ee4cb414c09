/*
 * Traces the border of the selected unit's aura reach as line segments over the diamond-shaped
 * tiles and draws them. On each draw the layer finds the board through its parent nodes, takes one
 * colour from the pulse and, for each aura ability, builds a mask of tiles and turns that mask
 * into lines. Masks and lines are not cached, so a new selection, position or height shows at the
 * next draw. What lasts between draws is the pulse phase, which all layers share.
 */
#include "battle/AuraLayer.h"

#include <cmath>
#include <numbers>

#include "battle/BattleScene.h"
#include "battle/model/AbilityAura.h"
#include "battle/model/Unit.h"
#include "engine/BlendFunc.h"
#include "engine/Renderer.h"

namespace {

constexpr float kLineWidth = 3.0f;
float s_phase = 0;

// The line primitives around the tile whose bottom corner is P.
struct Pen {
    std::vector<AuraLayer::Line>& lines;
    float w, h;
    void add(engine::Point a, engine::Point b, AuraLayer::Line::Kind kind) { lines.push_back({a, b, kind}); }
    // The half form stops where the tile behind, one level lower, meets this edge. With a level
    // drawn as h, that tile's lower left edge runs from (-w, 2h) to (0, h) relative to P and
    // crosses this one at (-w/2, 1.5h).
    void nw(engine::Point P, bool half) {
        add(P + engine::Point(-w, h), half ? P + engine::Point(-w / 2, 1.5f * h) : P + engine::Point(0, 2 * h),
            half ? AuraLayer::Line::HalfEdge : AuraLayer::Line::FullEdge);
    }
    void ne(engine::Point P, bool half) {
        add(P + engine::Point(w, h), half ? P + engine::Point(w / 2, 1.5f * h) : P + engine::Point(0, 2 * h),
            half ? AuraLayer::Line::HalfEdge : AuraLayer::Line::FullEdge);
    }
    // Mirrors the upper edges: a tile in front that is one level higher covers the inner half of
    // this edge, so the half form ends at (-w/2, h/2).
    void sw(engine::Point P, bool half) {
        add(P + engine::Point(-w, h), half ? P + engine::Point(-w / 2, h / 2) : P,
            half ? AuraLayer::Line::HalfEdge : AuraLayer::Line::FullEdge);
    }
    void se(engine::Point P, bool half) {
        add(P + engine::Point(w, h), half ? P + engine::Point(w / 2, h / 2) : P,
            half ? AuraLayer::Line::HalfEdge : AuraLayer::Line::FullEdge);
    }
    // A height level is h on screen. A positive n draws down from the point, a negative n draws
    // up, and 0 gives a line of no length.
    void vert(engine::Point from, int n) { add(from, from + engine::Point(0, -n * h), AuraLayer::Line::Vertical); }
    void vertLeft(engine::Point P, int n) { vert(P + engine::Point(-w, h), n); }
    void vertRight(engine::Point P, int n) { vert(P + engine::Point(w, h), n); }
};

}  // namespace

MapArray AuraLayer::auraMask(int width, int height, int x, int y, int range, bool swarm) {
    MapArray mask(width, height);
    mask.setWithinRadius(range, 1, x, y);
    // A swarm unit's (x, y) is the lowest-numbered tile of its block, so the other three centres
    // lie at +1. The four areas overlap, which is harmless as each writes the same 1.
    if (swarm) {
        mask.setWithinRadius(range, 1, x + 1, y);
        mask.setWithinRadius(range, 1, x, y + 1);
        mask.setWithinRadius(range, 1, x + 1, y + 1);
    }
    return mask;
}

std::vector<AuraLayer::Line> AuraLayer::outline(const MapArray& mask, const BattleBoard& board, float w, float h) {
    std::vector<Line> lines;
    Pen pen{lines, w, h};
    const int W = mask.width(), H = mask.height();
    // Tiles off the map are neither in nor out, so their rules do not apply.
    auto in = [&](int a, int b) { return mask.isValid(a, b) && mask.get(a, b) == 1; };
    // Both tests check validity first, and the height lookups below follow a successful in, so
    // heights are not read for tiles off the map.
    auto out = [&](int a, int b) { return mask.isValid(a, b) && mask.get(a, b) == 0; };
    auto d = [&](int a, int b) { return board.heightAt(a, b); };
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            if (mask.get(i, j) != 1) continue;
            const engine::Point P = board.positionAt(i, j);
            const int e = d(i, j);
            // On screen i - 1 is the upper left neighbour, j - 1 the upper right, j + 1 the lower
            // left and i + 1 the lower right. An edge on the map's rim needs its own case, since
            // out is false beyond the map. An edge between two tiles in reach gets no line.
            if (i == 0) pen.nw(P, false);
            else if (out(i - 1, j)) pen.nw(P, in(i - 1, j - 1) && e == d(i - 1, j - 1) + 1);
            if (j == 0) pen.ne(P, false);
            else if (out(i, j - 1)) pen.ne(P, in(i - 1, j - 1) && e == d(i - 1, j - 1) + 1);
            if (j == H - 1) pen.sw(P, false);
            else if (out(i, j + 1)) pen.sw(P, in(i + 1, j + 1) && d(i + 1, j + 1) == e + 1);
            if (i == W - 1) pen.se(P, false);
            else if (out(i + 1, j)) pen.se(P, in(i + 1, j + 1) && d(i + 1, j + 1) == e + 1);
            // The tile straight below touches this one only at the corner P. When it is lower, the
            // outline drops down the cliff between them: heights 3 and 1 give a line of 2h.
            if (in(i + 1, j + 1) && (out(i, j + 1) || out(i + 1, j)) && e - d(i + 1, j + 1) > 0)
                pen.vert(P, e - d(i + 1, j + 1));
            // The tile to the right shares the right corner. If it is higher the count is negative
            // and the line climbs to it instead.
            if (in(i + 1, j - 1) && (out(i, j - 1) || out(i + 1, j))) pen.vertRight(P, e - d(i + 1, j - 1));
            // Along the rim the full edges of neighbouring tiles end at different heights, so
            // these four cases join them at the corner the two tiles share.
            if (i == 0 && in(0, j + 1)) pen.vertLeft(P, e - d(0, j + 1));
            if (j == 0 && in(i + 1, 0)) pen.vertRight(P, e - d(i + 1, 0));
            if (j == H - 1 && in(i + 1, H - 1)) pen.vert(P, e - d(i + 1, H - 1));
            if (i == W - 1 && in(i, j + 1)) pen.vert(P, e - d(W - 1, j + 1));
        }
    }
    return lines;
}

BattleBoard* AuraLayer::board() const {
    // The layer must be a child of the terrain node, whose parent is the battle scene. Anywhere
    // else there is no board, and callers draw nothing.
    engine::Node* terrain = getParent();
    auto* scene = terrain ? dynamic_cast<BattleScene*>(terrain->getParent()) : nullptr;
    return scene ? &scene->board() : nullptr;
}

std::vector<AuraLayer::Line> AuraLayer::drawAuraAt(int x, int y, int range, bool swarm) const {
    const BattleBoard* b = board();
    if (!b) return {};
    // Truncated before and after halving, so a grid width of 49 gives 24 rather than 24.5.
    const float w = static_cast<float>(static_cast<int>(b->gridWidth) / 2);
    const float h = static_cast<float>(static_cast<int>(b->gridHeight) / 2);
    return outline(auraMask(b->getMapWidth(), b->getMapHeight(), x, y, range, swarm), *b, w, h);
}

float AuraLayer::getPulsePhase() { return s_phase; }

void AuraLayer::setPulsePhase(float phase) { s_phase = phase; }

engine::Color4F AuraLayer::nextPulseColour() {
    s_phase += 0.1f;
    // Wrapped so the pulse keeps its precision however long the game runs.
    constexpr float kTurn = 2 * std::numbers::pi_v<float>;
    // The step of 0.1 wraps about every 63 calls: 6.2 is still below the limit, while 6.3 becomes
    // about 0.017. The remainder is kept, so the colour does not jump.
    if (s_phase >= kTurn) s_phase = std::fmod(s_phase, kTurn);
    const float t = 0.5f + 0.5f * std::sin(s_phase);
    // Green and blue are rounded down to whole 255ths while red stays full. A phase of 0 gives t =
    // 0.5, hence 127/255.
    const float gb = static_cast<float>(static_cast<int>(255 * t)) / 255.0f;
    return {1.0f, gb, gb, 1.0f};
}

void AuraLayer::draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    const BattleBoard* b = board();
    const Unit* unit = b ? b->getSelectedUnit() : nullptr;
    if (unit) {
        // Taken once per draw, outside the loop, so several auras share a colour and do not speed
        // up the pulse. Without a selected unit the phase stands still.
        const engine::Color4F colour = nextPulseColour();
        for (const auto& ability : unit->getAbilities()) {
            const auto* aura = dynamic_cast<const AbilityAura*>(ability.get());
            if (!aura) continue;
            for (const Line& line : drawAuraAt(unit->getX(), unit->getY(), aura->auraRange(), unit->swarm))
                renderer.drawLine(nodeToWorld, line.from, line.to, colour, kLineWidth, engine::BlendFunc::alpha());
        }
    }
    engine::Layer::draw(renderer, nodeToWorld);
}
