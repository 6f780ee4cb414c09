#pragma once

#include "battle/BattleUnit.h"
#include "battle/model/Formation.h"

class BattleScene;

// A formation as the battle screen shows it: the ribbon that joins its
// banners, the animated move, wheel and turn-about. The rules stay in
// Formation.
class BattleFormation : public Formation {
public:
    static constexpr int kZOrder = 2147483546;

    static BattleFormation* create(BattleScene* scene, int formationID);
    virtual bool init(BattleScene* scene, int formationID);
    BattleScene* getScene() const { return scene_; }

    // Membership keeps the banners' size in step with the line.
    bool addUnit(Unit* unit) override;
    void removeUnit(Unit* unit) override;

    // Off the map the units only change tiles (Formation::moveFormation).
    void moveFormation(int x, int y) override;
    // Every unit moves by (x - anchor x, y - anchor y); the camera follows
    // the anchor only.
    void moveFormation(int x, int y, CameraMoveMode mode, float duration, UnitAnim anim);
    // The replay's quarter turn towards facing, pivoting on the unit at that
    // side, with movement markers on the tiles it sweeps.
    void wheelFormation(UnitFacing facing);
    // Every unit walks on in its new facing.
    void wheelChangeFacingAtMidPoint();

    void draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) override;
    // Lines of two or more whose banners all show.
    void drawFormationRibbon(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld);

protected:
    BattleFormation() = default;

private:
    void updateBannerScales(Unit* leaving);

    BattleScene* scene_ = nullptr;
};
