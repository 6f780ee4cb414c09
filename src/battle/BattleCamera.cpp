/*
 * Moves and scales the terrain node, from touches or from pan requests, and finds the tile under a
 * touch. A touch is recorded by touchBegan, followed by touchMoved and judged as a tap by
 * touchEnded; it stays recorded until touchCancelled or releaseTouches drops it. The panCameraTo
 * overloads reduce their subject to points and meet in the one that takes two points. Drags,
 * pinches and pans all pass through keepWithinBounds, which needs the scale the node will have,
 * before the position is used.
 */
#include "battle/BattleCamera.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleScene.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/EaseActions.h"
#include "engine/IntervalActions.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Touch.h"

void BattleCamera::touchBegan(engine::Touch* touch) {
    // A third finger is ignored. Each recorded touch is retained and must be released when it
    // leaves the list.
    if (!touchInputEnabled_ || activeTouches_.size() >= 2) return;
    touch->retain();
    activeTouches_.push_back({touch, scene_.convertToNodeSpace(touch->getLocation())});
    if (activeTouches_.size() == 2) {
        // Two fingers are never a tap; the flag stays set until the last of them is dropped.
        touchMoved_ = true;
        pinching_ = true;
        // Far outside any screen, so the first move of a new pinch cannot be taken for a repeat.
        lastPinchA_ = lastPinchB_ = {-1e9f, -1e9f};
        if (scene_.getBattleScenePhase() == BattleScenePhaseCommand) scene_.hideUnitBannersWhileZoom();
    }
}

// Returns null for a touch that is not recorded. The pointer is good only until the list changes.
BattleCamera::ActiveTouch* BattleCamera::findActiveTouch(engine::Touch* touch) {
    for (ActiveTouch& active : activeTouches_)
        if (active.touch == touch) return &active;
    return nullptr;
}

void BattleCamera::touchMoved(engine::Touch* touch) {
    engine::Node* terrain = scene_.getTerrainNode();
    if (!touchInputEnabled_ || !terrain) return;
    ActiveTouch* moved = findActiveTouch(touch);
    if (!moved) return;
    touchMoved_ = true;
    if (scene_.getBattleScenePhase() == BattleScenePhaseBattle || cameraLock || inputLocked) {
        // The position is followed even while the camera is held, or the map would jump by the
        // whole missed distance once it is free.
        moved->last = scene_.convertToNodeSpace(touch->getLocation());
        return;
    }

    engine::Point position = terrain->getPosition();
    if (activeTouches_.size() == 2) {
        ActiveTouch& a = activeTouches_[0];
        ActiveTouch& b = activeTouches_[1];
        const engine::Point curA = scene_.convertToNodeSpace(a.touch->getLocation());
        const engine::Point curB = scene_.convertToNodeSpace(b.touch->getLocation());
        const engine::Point prevA = a.last, prevB = b.last;
        auto same = [](engine::Point p, engine::Point q) {
            return std::fabs(p.x - q.x) < 0.01f && std::fabs(p.y - q.y) < 0.01f;
        };
        // Every call reads both fingers, so a second call at the same places, within 0.01, has
        // nothing left to do.
        if (same(curA, lastPinchA_) && same(curB, lastPinchB_)) return;
        lastPinchA_ = a.last = curA;
        lastPinchB_ = b.last = curB;
        const float now = curA.distance(curB), before = prevA.distance(prevB);
        // Fingers 200 apart that spread to 300 give 1.5; a distance of 0 gives 1, which avoids the
        // division and keeps the zoom.
        const float factor = now == 0 || before == 0 ? 1 : now / before;
        const float oldZoom = terrain->getScale();
        const float zoom = std::clamp(oldZoom * factor, BattleScene::kMinZoom, BattleScene::kMaxPinchZoom);
        // Taken from the clamped zoom, so a pinch held at a limit only drags. With ratio 2, the
        // node at x 40 and a finger going from 100 to 90, the node goes to 90 + (40 - 100) * 2 =
        // -30; the map point 60 from the node is now 120 from it, at 90 under the finger. The two
        // fingers' answers are averaged.
        const float ratio = oldZoom != 0 ? zoom / oldZoom : 1;
        // The map stays under the fingers.
        position = ((curA + (position - prevA) * ratio) + (curB + (position - prevB) * ratio)) * 0.5f;
        terrain->setScale(zoom);
        scene_.animateRadialMenu(0);
    } else {
        const engine::Point now = scene_.convertToNodeSpace(touch->getLocation());
        position = position + (now - moved->last);
        moved->last = now;
    }
    keepWithinBounds(position, terrain->getScale());
    terrain->setPosition(position);
}

void BattleCamera::touchEnded(engine::Touch* touch) {
    // Only a touch that never moved is a tap. One that misses the map is still passed on, as tile
    // (-1, -1).
    if (findActiveTouch(touch) && touchInputEnabled_ && !touchMoved_) {
        const engine::Point tile = convertTouchToMapXY(touch);
        scene_.updateTileLabels(static_cast<int>(tile.x), static_cast<int>(tile.y));
        lastTappedTile_ = tile;
        if (activeTouches_.size() == 1) scene_.mapTileTapped(static_cast<int>(tile.x), static_cast<int>(tile.y));
    }
}

void BattleCamera::touchCancelled(engine::Touch* touch) {
    const auto it = std::find_if(activeTouches_.begin(), activeTouches_.end(),
                                 [touch](const ActiveTouch& active) { return active.touch == touch; });
    if (it == activeTouches_.end()) return;
    // Tested before the erase: the pinch ends, and the banners return, when the first of the two
    // fingers goes.
    if (touchInputEnabled_ && activeTouches_.size() == 2) {
        pinching_ = false;
        scene_.unhideUnitBannersWhileZoom();
    }
    activeTouches_.erase(it);
    touch->release();
    // Not reset while a finger is left, so the end of a pinch cannot turn into a tap.
    if (activeTouches_.empty()) touchMoved_ = false;
}

// --- touch to tile ---

engine::Point BattleCamera::convertTouchToMapXY(engine::Touch* touch) const {
    // The grid lies on the terrain node as it is: without the grid's
    // pictures the terrain node answers the same.
    engine::Node* ground =
        scene_.getGridBatch() ? static_cast<engine::Node*>(scene_.getGridBatch()) : scene_.getTerrainNode();
    if (!touch || !ground) return {-1, -1};
    return convertGridPointToMapXY(ground->convertTouchToNodeSpace(touch));
}

engine::Point BattleCamera::convertGridPointToMapXY(const engine::Point& p) const {
    const float W = scene_.board().gridWidth, H = scene_.board().gridHeight;
    // Written as !(W > 0) so that NaN is turned away as well as zero and negative sizes.
    if (!(W > 0) || !(H > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {-1, -1};
    // a and b count tiles along the two diagonals of a flat grid. With cells of 100 by 50, the
    // point (50, -25) gives a = 2 and b = 1, so the search starts at tile (2, 1).
    const double a = p.x / W - p.y / H + 1;
    const double b = -p.x / W - p.y / H + 1;
    const double fa = a - std::floor(a), fb = b - std::floor(b);
    // Keeps the indices within int for the casts below and the walk short.
    if (std::fabs(a) > 1e6 || std::fabs(b) > 1e6) return {-1, -1};
    const long long i0 = static_cast<long long>(std::floor(a)), j0 = static_cast<long long>(std::floor(b));
    auto hits = [&](long long i, long long j) {
        // Checked first, so terrain and centre are asked only for tiles on the map.
        if (!scene_.isValid(static_cast<int>(i), static_cast<int>(j))) return false;
        if (skipImpassableTiles &&
            scene_.terrainAt(static_cast<int>(i), static_cast<int>(j)) == BattleBoard::kTerrainImpassable)
            return false;
        const engine::Point c = scene_.positionCenterAt(static_cast<int>(i), static_cast<int>(j));
        // The tile is a diamond: in a cell of 100 by 50, a point 20 right of and 10 above the
        // centre gives 10 + 10 = 20, within 25, and is a hit.
        return std::fabs(p.y - c.y) + std::fabs(p.x - c.x) / (W / H) <= H / 2;
    };
    // Steps with i + 1 or j + 1 below 0 test nothing; start past them.
    for (long long n = std::max({0LL, -1 - i0, -1 - j0});; ++n) {
        const long long i = i0 + n, j = j0 + n;
        // Both indices grow with each turn, so the walk ends here at the latest.
        if (i >= scene_.getMapWidth() || j >= scene_.getMapHeight()) return {-1, -1};
        if (hits(i, j)) return {static_cast<float>(i), static_cast<float>(j)};
        // One more of i and j is one tile further down the screen; between two such tiles lies the
        // neighbour on the side of the larger fraction. From a = 2.7 and b = 1.2 the order is (2,
        // 1), (3, 1), (3, 2), (4, 2).
        const long long ni = fa > fb ? i + 1 : i, nj = fa > fb ? j : j + 1;
        if (hits(ni, nj)) return {static_cast<float>(ni), static_cast<float>(nj)};
    }
}

// --- camera ---

void BattleCamera::keepWithinBounds(engine::Point& position, float zoom) const {
    // The zoom divides below; a zero, negative or NaN zoom leaves the position as it was.
    if (!(zoom > 0)) return;
    // The view is taken M smaller than the window on each side, so a map edge may come that far
    // inside the window. M grows with the zoom and the interface scale.
    const float Z = zoom, U = scene_.getUIScale(), M = 160 * Z * U;
    const float W = scene_.getWinSize().width, H = scene_.getWinSize().height;
    // The view in the terrain node's space, were the node at position.
    const float viewLeft = (M + mapLimitLeft * Z * U - position.x) / Z;
    const float viewRight = (W - (M + mapLimitRight * Z * U) - position.x) / Z;
    const float viewBottom = (M + mapLimitBottom * Z * U - position.y) / Z;
    const float viewTop = (H - (M + mapLimitTop * Z * U) - position.y) / Z;
    const int w = scene_.getMapWidth(), h = scene_.getMapHeight();
    // The map is a diamond too: its left, right, bottom and top corners belong to four different
    // corner tiles.
    const float mapLeft = scene_.positionAt(0, h - 1).x - scene_.board().gridWidth / 2;
    const float mapRight = scene_.positionAt(w - 1, 0).x + scene_.board().gridWidth / 2;
    const float mapBottom = scene_.positionAt(w - 1, h - 1).y;
    const float mapTop = scene_.positionAt(0, 0).y + scene_.board().gridHeight;

    // A map narrower than the view is centred. Otherwise at most one edge can be out, and the node
    // moves by the gap times Z: viewLeft 100, mapLeft 150 and Z 0.5 shift it by -25, which brings
    // viewLeft to 150.
    if (viewRight - viewLeft > mapRight - mapLeft) {
        position.x += ((viewLeft + viewRight) / 2 - (mapLeft + mapRight) / 2) * Z;
    } else if (viewLeft < mapLeft) {
        position.x += (viewLeft - mapLeft) * Z;
    } else if (viewRight > mapRight) {
        position.x += (viewRight - mapRight) * Z;
    }
    // The height is settled apart from the width, so a map can be centred one way and held at its
    // edge the other.
    if (viewTop - viewBottom > mapTop - mapBottom) {
        position.y += ((viewBottom + viewTop) / 2 - (mapBottom + mapTop) / 2) * Z;
    } else if (viewBottom < mapBottom) {
        position.y += (viewBottom - mapBottom) * Z;
    } else if (viewTop > mapTop) {
        position.y += (viewTop - mapTop) * Z;
    }
}

engine::Point BattleCamera::getTerrainPosAdjustedForLimits(const engine::Point& position) const {
    engine::Node* terrain = scene_.getTerrainNode();
    engine::Point adjusted = position;
    if (terrain) keepWithinBounds(adjusted, terrain->getScale());
    return adjusted;
}

void BattleCamera::panCameraTo(const engine::Point& from, const engine::Point& to, float zoom, bool raise,
                               float duration, CameraPanMode mode) {
    engine::Node* terrain = scene_.getTerrainNode();
    if (!terrain) return;
    const float W = scene_.getWinSize().width, H = scene_.getWinSize().height;
    const engine::Point middle = (from + to) * 0.5f;
    // A negative zoom keeps the present scale, 0 fits both points into the view, and a positive
    // one is taken as given.
    float Z = zoom;
    if (zoom < 0) {
        Z = terrain->getScale();
    } else if (zoom == 0) {
        const float d = from.distance(to);
        // The points should span about 52% of the width: 800 apart in a window of 1000 gives 520.8
        // / 800 = 0.651. If their height then exceeds about 53% of the window, the zoom comes from
        // the height instead. Equal points give 1, and fitting never goes beyond 1.
        Z = d == 0 ? 1 : W * 0.5208f / d;
        if (d != 0 && std::fabs(to.y - from.y) * Z > H * 0.53125f) Z = H * 0.53125f / d;
        Z = std::min(Z, 1.0f);
    }
    // The lower limit holds for all three kinds of zoom.
    Z = std::max(Z, BattleScene::kMinZoom);

    engine::Point target(W / 2, H / 2);
    if (raise) target.y += 30 * scene_.getUIScale();
    // Places the node so that the middle falls on the target: 500 - 600 * 0.5 = 200, and 200 + 600
    // * 0.5 is 500 again.
    engine::Point position = target - middle * Z;
    // Uses the scale at the end of the pan, not the present one, as the limits depend on it.
    keepWithinBounds(position, Z);

    if (duration > 0) {
        engine::ActionInterval* move = engine::MoveBy::create(duration, position - terrain->getPosition());
        // Only the move is eased; the scale beside it changes evenly.
        if (mode == CameraPanModeEaseOut) move = engine::EaseExponentialOut::create(move);
        terrain->runAction(engine::Spawn::create(move, engine::ScaleTo::create(duration, Z)));
    } else {
        terrain->setScale(Z);
        terrain->setPosition(position);
    }
}

void BattleCamera::panCameraTo(int x, int y, float zoom, bool raise, float duration, CameraPanMode mode) {
    const engine::Point centre = scene_.positionCenterAt(x, y);
    // With both points equal, a zoom of 0 comes out as 1.
    panCameraTo(centre, centre, zoom, raise, duration, mode);
}

void BattleCamera::panCameraTo(Formation* formation, float zoom, bool raise, float duration, CameraPanMode mode) {
    if (!formation || formation->getUnitCount() == 0) return;
    const engine::Point centre = formation->getCenterPosition() + engine::Point(0, scene_.board().gridHeight);
    panCameraTo(centre, centre, zoom, raise, duration, mode);
}

void BattleCamera::panCameraTo(Unit* unit, float zoom, bool raise, float duration, CameraPanMode mode) {
    if (!unit) return;
    const engine::Point at = unit->getPosition() + engine::Point(0, scene_.board().gridHeight);
    panCameraTo(at, at, zoom, raise, duration, mode);
}

void BattleCamera::panCameraTo(const Faction* faction, int areaId, float zoom, bool raise, float duration,
                               CameraPanMode mode) {
    engine::Node* terrain = scene_.getTerrainNode();
    if (!faction || !terrain) return;
    for (const DeploymentArea& area : scene_.board().getDeploymentAreas()) {
        // The first area with this id, this owner and a marker wins; without one the camera stays
        // where it is.
        if (area.areaId != areaId || area.ownerPlayerId != faction->playerId || !area.marker) continue;
        engine::Node* marker = area.marker;
        const engine::Size size = marker->getContentSize();
        const engine::Point anchor = marker->getAnchorPoint();
        // Aims at the middle of the marker's right edge: with anchor 0.5, width 100 and scale 1
        // that is 50 right of its position.
        engine::Point at = marker->getPosition() + engine::Point((1 - anchor.x) * size.width * marker->getScaleX(),
                                                                 (0.5f - anchor.y) * size.height * marker->getScaleY());
        // The marker's position is in its parent's space, so it goes through world space into the
        // terrain's.
        if (engine::Node* parent = marker->getParent())
            at = terrain->convertToNodeSpace(parent->convertToWorldSpace(at));
        panCameraTo(at, at, zoom, raise, duration, mode);
        return;
    }
}

void BattleCamera::centerOnSelectedUnit() {
    Unit* unit = scene_.getSelectedUnit();
    if (!unit) return;
    const engine::Point at = unit->getPosition() + engine::Point(0, 1.25f * scene_.board().gridHeight);
    // The -1 keeps the player's zoom; only the position changes.
    panCameraTo(at, at, -1, false, 0.2f, CameraPanModeEaseOut);
}

void BattleCamera::releaseTouches() {
    // Pairs with the retain in touchBegan and must come before the list is emptied.
    for (ActiveTouch& active : activeTouches_) active.touch->release();
    activeTouches_.clear();
}
