#pragma once

#include <cstddef>
#include <vector>

#include "battle/BattleTypes.h"
#include "engine/Geometry.h"

namespace engine {
class Touch;
}  // namespace engine
class BattleScene;
class Faction;
class Formation;
class Unit;

// The battle screen's touches and camera: the map dragged and pinched under
// the fingers, taps turned into tiles, and the camera's moves kept within the
// map data file's limits.
class BattleCamera {
public:
    explicit BattleCamera(BattleScene& scene) : scene_(scene) {}
    BattleCamera(const BattleCamera&) = delete;
    BattleCamera& operator=(const BattleCamera&) = delete;

    // The map data file's camera limits: left, right, top, bottom.
    float mapLimitLeft = 0, mapLimitRight = 0, mapLimitTop = 0, mapLimitBottom = 0;
    // The map's vertical draw offset (points), added where the camera aims at
    // a formation or a unit.
    float mapOffsetY = 0;
    float mapOffsetX = 0;
    bool cameraLock = false;
    bool skipImpassableTiles = false;
    // The turn cycle's input lock: finger movements are ignored while set.
    bool inputLocked = false;

    void touchBegan(engine::Touch* touch);
    void touchMoved(engine::Touch* touch);
    // A tap: the tile's labels, and with one finger the tile's order.
    void touchEnded(engine::Touch* touch);
    void touchCancelled(engine::Touch* touch);
    // No gesture under way; and every touch let go.
    void resetGesture() { touchMoved_ = pinching_ = false; }
    void releaseTouches();
    bool isTouchInputEnabled() const { return touchInputEnabled_; }
    void setTouchInputEnabled(bool enabled) { touchInputEnabled_ = enabled; }
    bool isPinching() const { return pinching_; }
    bool isTouchMoved() const { return touchMoved_; }
    std::size_t getActiveTouchCount() const { return activeTouches_.size(); }
    engine::Point getLastTappedTile() const { return lastTappedTile_; }

    engine::Point convertTouchToMapXY(engine::Touch* touch) const;
    engine::Point convertGridPointToMapXY(const engine::Point& p) const;
    engine::Point getTerrainPosAdjustedForLimits(const engine::Point& position) const;
    void panCameraTo(const engine::Point& from, const engine::Point& to, float zoom, bool raise, float duration,
                     CameraPanMode mode);
    void panCameraTo(int x, int y, float zoom, bool raise, float duration, CameraPanMode mode);
    void panCameraTo(Formation* formation, float zoom, bool raise, float duration, CameraPanMode mode);
    void panCameraTo(Unit* unit, float zoom, bool raise, float duration, CameraPanMode mode);
    void panCameraTo(const Faction* faction, int areaId, float zoom, bool raise, float duration, CameraPanMode mode);
    void centerOnSelectedUnit();

private:
    // The touches in progress (retained), with the location last handled:
    // moves are measured from it, so two fingers reported one after the
    // other move the map as one gesture.
    struct ActiveTouch {
        engine::Touch* touch;
        engine::Point last;
    };
    ActiveTouch* findActiveTouch(engine::Touch* touch);
    void keepWithinBounds(engine::Point& position, float zoom) const;

    BattleScene& scene_;
    bool touchInputEnabled_ = false;
    std::vector<ActiveTouch> activeTouches_;
    bool touchMoved_ = false;
    bool pinching_ = false;
    engine::Point lastPinchA_{-1e9f, -1e9f};
    engine::Point lastPinchB_{-1e9f, -1e9f};
    engine::Point lastTappedTile_{-1, -1};
};
