/*
 * Adds the screen side to a formation: membership changes rescale banners, moves and wheels are
 * animated, and a ribbon is drawn through the banner centres. The rule changes go through the base
 * class or the units' own moves, and the extra work is done around them. Units that are not
 * BattleUnits are still moved, but without animation. The animated move and the wheel do nothing
 * until the formation has a parent node, and the wheel also needs the scene, which init stores.
 */
#include "battle/BattleFormation.h"

#include <algorithm>
#include <cmath>

#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Faction.h"
#include "battle/model/Pathfinder.h"
#include "engine/Actions.h"
#include "engine/GLView.h"
#include "ui/Create.h"

namespace {

// Scales a full colour channel of 255 down to 100, about 0.39 of its strength.
constexpr float kDim = 100.0f / 255.0f;

BattleUnit* screenUnit(Unit* u) { return dynamic_cast<BattleUnit*>(u); }

}  // namespace

BattleFormation* BattleFormation::create(BattleScene* scene, int formationID) {
    return createWith(new BattleFormation(), &BattleFormation::init, scene, formationID);
}

bool BattleFormation::init(BattleScene* scene, int formationID) {
    if (!Formation::init(scene ? &scene->board() : nullptr, formationID)) return false;
    scene_ = scene;
    return true;
}

// By the time removeUnit calls this, the leaving unit is no longer in units_, so its banner is
// rescaled on its own. A null leaving unit fails the cast and is skipped.
void BattleFormation::updateBannerScales(Unit* leaving) {
    for (Unit* u : units_)
        if (auto* bu = screenUnit(u); bu && bu->getBanner()) bu->getBanner()->updateScale();
    if (auto* bu = screenUnit(leaving); bu && bu->getBanner()) bu->getBanner()->updateScale();
}

bool BattleFormation::addUnit(Unit* unit) {
    if (!Formation::addUnit(unit)) return false;
    updateBannerScales(nullptr);
    return true;
}

void BattleFormation::removeUnit(Unit* unit) {
    if (std::find(units_.begin(), units_.end(), unit) == units_.end()) return;
    // Holds a reference across the base call, which may drop the formation's own, because the unit
    // is still needed for the banner rescale afterwards.
    engine::RefPtr<Unit> keep(unit);
    // A split-off third unit gets its own formation, whose addUnit rescales it.
    Formation::removeUnit(unit);
    updateBannerScales(unit);
}

void BattleFormation::moveFormation(int x, int y) {
    if (!getParent()) {
        Formation::moveFormation(x, y);
        return;
    }
    Unit* anchor = getAnchor();
    // On the map the plain move becomes the animated one with no duration and a still camera, and
    // the units keep the anchor's current animation.
    moveFormation(x, y, CameraMoveModeStay, 0, anchor ? anchor->getCurrentAnim() : UnitAnimIdle);
}

void BattleFormation::moveFormation(int x, int y, CameraMoveMode mode, float duration, UnitAnim anim) {
    if (!getParent() || units_.empty()) return;
    // The shift is measured from the front unit and applied to the whole line, which keeps its
    // shape. With the front at (4, 5) and a target of (6, 5), a neighbour at (5, 5) goes to (7,
    // 5).
    const int dx = x - units_.front()->getX();
    const int dy = y - units_.front()->getY();
    const std::vector<Unit*> line = units_;
    for (std::size_t i = 0; i < line.size(); ++i) {
        Unit* u = line[i];
        if (auto* bu = screenUnit(u))
            bu->moveUnit(u->getX() + dx, u->getY() + dy, i == 0 ? mode : CameraMoveModeStay, duration, anim);
        else u->moveUnit(u->getX() + dx, u->getY() + dy);
    }
    // One unit's move may clear a tile its neighbour has just stepped onto.
    for (Unit* u : line) u->markOccupancy();
}

// Each unit moves by its place in the line times the sum of the old and new facing steps. Say the
// facing is (0, 1), g is (1, 0) and the pivot stands at (3, 5): the unit at (2, 5) moves by (1, 1)
// to (3, 6), and a third at (1, 5) by (2, 2) to (3, 7). The line ends up square to its new facing.
void BattleFormation::wheelFormation(UnitFacing g) {
    if (!getParent() || !scene_ || units_.size() < 2 || !isUnitFacing(g)) return;
    const auto [gx, gy] = Pathfinder::getXYForFacing(g);
    // Read before any unit turns, since the sweep is worked out from the old facing.
    const UnitFacing facing = getFacing();
    const auto [fx, fy] = Pathfinder::getXYForFacing(facing);
    // The pivot is the unit on the side it wheels to.
    if (units_[1]->getX() == units_[0]->getX() + gx && units_[1]->getY() == units_[0]->getY() + gy)
        std::reverse(units_.begin(), units_.end());
    // The second unit's starting tile is kept because its move changes it, and both the corner
    // marker and the terrain scroll need the old one.
    const int sx = units_[1]->getX();
    const int sy = units_[1]->getY();
    Unit* pivot = units_.front();
    pivot->setFacingOnly(g);
    scene_->addGroundMarker(pivot->getX(), pivot->getY(), GroundMarkerTypeMovement);

    // Half the wheel's length: the moves take 2 * t, so 0.8 s, or about 0.53 s for a fast mover.
    const float t = pivot->fastMover ? 0.2667f : 0.4f;
    // The copy keeps the pivot first, so line[1] below is still its neighbour whatever
    // reorderAnchorUnit does to units_.
    const std::vector<Unit*> line = units_;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const int n = static_cast<int>(i);
        Unit* u = line[i];
        scene_->addGroundMarker(u->getX(), u->getY(), GroundMarkerTypeMovement);
        const int tx = u->getX() + n * (fx + gx);
        const int ty = u->getY() + n * (fy + gy);
        if (auto* bu = screenUnit(u)) bu->moveUnit(tx, ty, CameraMoveModeStay, 2 * t, UnitAnimWalk);
        else u->moveUnit(tx, ty);
        scene_->addGroundMarker(tx, ty, GroundMarkerTypeMovement);
        u->setFacingOnly(g);
    }
    // The tile straight ahead of the second unit's start, which it cuts across on its diagonal; in
    // the example above, (2, 6).
    scene_->addGroundMarker(sx + fx, sy + fy, GroundMarkerTypeMovement);
    reorderAnchorUnit();

    // The facings are already set, but the walk in the new direction starts only halfway through
    // the move.
    runAction(engine::Sequence::create(engine::DelayTime::create(t),
                                       engine::CallFunc::create([this] { wheelChangeFacingAtMidPoint(); })));
    if (engine::Node* terrain = scene_->getTerrainNode()) {
        const Unit* second = line[1];
        // The terrain slides against the second unit's shift, so that unit holds its place on the
        // screen. The shift is in map points and has to be scaled: (40, 20) at a scale of 0.5
        // moves the terrain by (-20, -10).
        const engine::Point d = scene_->positionAt(second->getX(), second->getY()) - scene_->positionAt(sx, sy);
        terrain->runAction(engine::MoveBy::create(2 * t, -d * terrain->getScale()));
    }
}

void BattleFormation::wheelChangeFacingAtMidPoint() {
    for (Unit* u : units_) u->setFacingWithAnim(u->getFacing(), UnitAnimWalk);
}

void BattleFormation::draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    Formation::draw(renderer, nodeToWorld);
    if (scene_ && scene_->shouldDrawFormationRibbons()) drawFormationRibbon(renderer, nodeToWorld);
}

void BattleFormation::drawFormationRibbon(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) {
    if (units_.size() < 2) return;
    std::vector<engine::Point> centres;
    for (Unit* u : units_) {
        auto* bu = screenUnit(u);
        UnitBanner* banner = bu ? bu->getBanner() : nullptr;
        // One banner missing, hidden or off the scene drops the whole ribbon, so no broken line is
        // drawn.
        if (!banner || !banner->isVisible() || !banner->getParent()) return;
        // Into this node's space, wherever the banner hangs.
        const engine::Point world = banner->getParent()->convertToWorldSpace(banner->getCentre());
        centres.push_back(convertToNodeSpace(world));
    }
    const Faction* faction = units_.front()->getFaction();
    const engine::Color3B c = faction ? faction->getFactionColor() : engine::colors::white;
    const float dim = scene_ && scene_->shouldDimFormationRibbons() ? kDim : 1.0f;
    const engine::Color4F colour{c.r / 255.0f * dim, c.g / 255.0f * dim, c.b / 255.0f * dim, 1.0f};
    const float s = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    engine::GLView* view = engine::GLView::sharedOpenGLView();
    // The black pass covers all segments before the coloured one starts, which leaves a border of
    // 1.5 * s on each side and keeps a later segment's black off an earlier one's colour.
    for (const auto& [half, fill] : {std::pair{6.5f * s, engine::Color4F{0, 0, 0, 1}}, std::pair{5.0f * s, colour}}) {
        for (std::size_t i = 0; i + 1 < centres.size(); ++i) {
            const engine::Point p = centres[i];
            const engine::Point q = centres[i + 1];
            const engine::Point v = q - p;
            const float length = std::sqrt(v.x * v.x + v.y * v.y);
            // Two banners on the same spot have no direction, and the division below would be by
            // zero.
            if (!(length > 0)) continue;
            // At right angles to the segment and half the ribbon's width long: v = (30, 40) has
            // length 50, so a half of 5 gives (-4, 3).
            const engine::Point side = engine::Point{-v.y, v.x} * (half / length);
            view->drawSolidPoly(renderer, nodeToWorld, {p + side, p - side, q - side, q + side}, fill);
        }
    }
}
