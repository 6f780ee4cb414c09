#pragma once

#include <cstdint>
#include <string>

#include "engine/Callbacks.h"
#include "engine/Geometry.h"

namespace engine {
class LabelTTF;
class LayerColor;
class Node;
class Sprite;
}  // namespace engine
class BattleScene;
class TouchCaptureLayerColor;
class Unit;
class UnitBanner;

// What the battle tutorials share: the lesson's step, the box at the bottom
// of the screen, the tap markers, the ground arrow and the full-screen touch
// layer that turns a tap into "next". Only the two tutorial maps build the
// nodes; elsewhere they stay null and every call does nothing. The lessons
// themselves are the screen's.
class BattleTutorial {
public:
    explicit BattleTutorial(BattleScene& scene) : scene_(scene) {}
    BattleTutorial(const BattleTutorial&) = delete;
    BattleTutorial& operator=(const BattleTutorial&) = delete;

    // Resets the lesson; on a tutorial map, builds the nodes once.
    void build(const engine::Size& winSize);
    void destroy();

    // The lesson's step, and the two move targets of tutorial one's step 2.
    int step = 0;
    int moveTargetCount = 0;
    bool moveTargetFlag1 = false;
    bool moveTargetFlag2 = false;
    // Tutorial two's dim layer and advantage wheel, made when first shown.
    engine::LayerColor* dimLayer = nullptr;
    engine::Sprite* advantageWheel = nullptr;
    int tutorial3Part = 0;  // the next line of tutorial three

    void fadeInBox(const std::string& text, int position, const std::string& speaker);
    void crossFadeText(const std::string& text, int position, const std::string& speaker);
    void fadeOutBox(float seconds, engine::Ref* target, engine::SEL_CallFunc selector, float delay);
    void fadeOutName(float seconds);
    bool isTextFading() const;

    void waitForTap(engine::SEL_CallFunc next);
    void releaseTouch();
    void tapped();

    void reparentToRadialMenuItem(engine::Node* marker, engine::Node* item);
    void reparentToUnitBanner(engine::Node* marker, UnitBanner* banner);
    void reparentToHUDButton(engine::Node* marker, engine::Node* button, float raise, float scale);
    bool reparentToUnitWithGameID(engine::Node* marker, int gameID);
    // Back on the screen, hidden, with the box: the banners are about to go.
    void reparentAllToScene();
    void setBannersTouch(bool touchable, std::uint8_t mask);

    void updateGroundArrow();
    bool isMoveTargetAllowed(const Unit* unit, int x, int y) const;
    void countMoveTarget(int x, int y);

    int getNamePosition() const { return namePosition_; }
    engine::Sprite* getBar() const { return bar_; }
    engine::LabelTTF* getTextLabel() const { return text_; }
    engine::Sprite* getNamePlate() const { return namePlate_; }
    engine::LabelTTF* getPlateNameLabel() const { return plateName_; }
    engine::Sprite* getTapArrow(int i) const { return i >= 0 && i < 2 ? tapArrows_[i] : nullptr; }
    engine::Node* getMarker(int i) const { return i >= 0 && i < 3 ? markers_[i] : nullptr; }
    engine::Sprite* getGroundArrow() const { return groundArrow_; }
    TouchCaptureLayerColor* getTouchLayer() const { return touchLayer_; }
    engine::SEL_CallFunc getTapTarget() const { return next_; }

private:
    void fadeNode(engine::Node* node, float delay, float seconds, std::uint8_t from, std::uint8_t to, bool hide);

    BattleScene& scene_;
    int namePosition_ = 0;
    engine::Sprite* bar_ = nullptr;
    engine::LabelTTF* text_ = nullptr;
    engine::Sprite* namePlate_ = nullptr;
    engine::LabelTTF* plateName_ = nullptr;
    engine::Sprite* tapArrows_[2] = {};
    engine::Node* markers_[3] = {};  // retained: they move between parents
    engine::Sprite* groundArrow_ = nullptr;
    TouchCaptureLayerColor* touchLayer_ = nullptr;
    engine::SEL_CallFunc next_ = nullptr;
    bool sheetLoaded_ = false;
};
