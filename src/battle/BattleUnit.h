#pragma once

#include <string>
#include <vector>

#include "battle/BattleTypes.h"
#include "battle/UnitAnimations.h"
#include "battle/UnitBanner.h"
#include "battle/model/Ability.h"
#include "battle/model/Buff.h"
#include "battle/model/Unit.h"
#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/Color.h"
#include "engine/Ref.h"

class BattleScene;

namespace engine {
class Sprite;
}  // namespace engine

// 0 the camera stays, 1 it follows by half the unit's movement, any other
// value by the whole movement.
enum CameraMoveMode : int {
    CameraMoveModeStay = 0,
    CameraMoveModeHalf = 1,
    CameraMoveModeFollow = 2,
};

// A unit as the battle screen shows it: the animated sprite and its shadow,
// the banner above it, health texts and the animated move and attack. The
// rules stay in Unit.
class BattleUnit : public Unit {
public:
    static constexpr int kAnimationTag = 28475;
    static constexpr int kShakeTag = 28476;
    static constexpr double kNeverShown = -2147483648.0;

    // Null when the catalog has no record of the id, the unit has no unit
    // string (or one that is no bare file name) or its unit file is missing.
    static BattleUnit* create(BattleScene* scene, int unitDataID, Faction* faction);
    ~BattleUnit() override;

    virtual bool init(BattleScene* scene, int unitDataID, Faction* faction);
    BattleScene* getScene() const { return scene_; }

    // Creates the banner, or takes over a spare one that left the map with
    // its unit; the creator adds it to the terrain node.
    void initBanner(UnitBanner* spare = nullptr);
    // The banner, for a new unit to take over where it stands; the unit goes
    // on without one. Null when the banner cannot be reused.
    engine::RefPtr<UnitBanner> takeBanner();
    UnitBanner* getBanner() const { return banner_.get(); }
    // Puts the unit and its banner at the unit's tile, in its drawing order,
    // the banner as visible as the unit.
    void placeOnTile();
    // Takes the unit and its banner off the map.
    void removeFromMap();

    // --- facing and animation ---
    void setFacingWithAnim(UnitFacing facing, UnitAnim anim) override;
    void stopUnitAnimations();
    void resetIdleAnimation();

    // --- attack ---
    // As many strikes as fit into the duration, after a delay that fills
    // the rest, then back to idle.
    void playAttackAnimation(float duration, int targetX, int targetY);
    virtual void playAttackEffect();
    virtual void playAttackSound();

    // --- movement ---
    // Off the map the unit only changes tile (Unit::moveUnit).
    void moveUnit(int x, int y) override;
    void moveUnit(int x, int y, CameraMoveMode mode, float duration, UnitAnim anim);
    void reorderIntendedZOrder();

    // --- health ---
    void setHealth(float health) override;
    void attachmentChanged() override;
    bool reduceHealth(int amount) override { return reduceHealth(amount, FloatingTextAnimNone); }
    bool reduceHealth(int amount, FloatingTextAnim kinds);
    void reduceDoTHealth(int amount, FloatingTextAnim kinds);

    // --- floating texts ---
    void addFloatingTextMessage(const std::string& text, const engine::Color3B& colour, FloatingTextAnim kind);
    int getNumPendingFloatingTextMessage() const { return static_cast<int>(queue_.size()); }

    engine::Sprite* getSprite() const { return sprite_; }
    engine::Sprite* getShadow() const { return shadow_; }
    const std::string& getUnitString() const { return unitString_; }
    const std::vector<std::string>& getSpriteSheets() const { return spriteSheets_; }
    // Frames of the ready animation (north-east; other facings mirror it).
    std::size_t readyFrameCount() const { return animations_ ? animations_->readyFrameCount() : 0; }

    // A name that is safe to build a file name from: 1 to 255 characters,
    // no path separator, no "..", no control character.
    static bool isBareFileName(const std::string& name);

protected:
    BattleUnit() = default;

private:
    struct QueuedText {
        std::string text;
        engine::Color3B colour;
        FloatingTextAnim kind;
    };

    engine::Action* actionFor(UnitAnim anim, UnitFacing facing);
    void strike();
    void showAccumulatedHealthChange(float dt);
    void dispatchFloatingText(float dt);

    BattleScene* scene_ = nullptr;
    std::string unitString_;
    std::vector<std::string> spriteSheets_;
    // Shared by the units of the kind.
    engine::RefPtr<UnitAnimations> animations_;
    // This unit's actions on them, per facing, made when first run.
    engine::RefPtr<engine::Action> idle_[4];
    engine::RefPtr<engine::Action> walk_[4];
    engine::RefPtr<engine::Action> ready_;
    engine::RefPtr<engine::Action> ability_;
    engine::RefPtr<UnitBanner> banner_;
    engine::Sprite* sprite_ = nullptr;
    engine::Sprite* shadow_ = nullptr;

    std::vector<QueuedText> queue_;
    double lastFloatingTime_ = kNeverShown;
    float accumulatedChange_ = 0.0f;
    int accumulatedKinds_ = 0;
};
