#pragma once

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"
#include "net/realtime/Hashtable.h"

class Ability;
class BattleScene;
class BattleUnit;
class Unit;

namespace engine {
class FiniteTimeAction;
class Sprite;
}  // namespace engine

// What the abilities' presentations share: effect sprites on the terrain
// node, frame animations, the tile corners they stand on, the result table's
// units and the test every delayed step makes before it touches the battle.
class AbilityPresentation {
public:
    static constexpr int kEffectTag = 452034;
    static constexpr int kEffectZ = INT_MAX - 3;
    static constexpr const char* kBlankFrame = "InvisibleFrame.png";
    static constexpr float kFrameDelay = 0.1f;

    // The battle screen of the ability's owner; null off the screen.
    static BattleScene* sceneOf(const Ability* ability);

    // stem + n + ".png" for n from first to last, n padded with zeros to width digits.
    static std::vector<std::string> frames(const std::string& stem, int first, int last, int width = 1);
    // The frames by name (the blank frame is the whole image); a frame no
    // sheet holds is left out, and with none at all the animation's time
    // passes as a wait, so the steps after it still run on time.
    static engine::FiniteTimeAction* animate(const std::vector<std::string>& names, float delay = kFrameDelay);

    // A sprite showing the frame (or, for image, the whole image), on the
    // terrain node at the effects' z and tag. A missing picture gives an
    // empty sprite, so its sequence still runs.
    static engine::Sprite* addFrameEffect(BattleScene* scene, const std::string& frame, const engine::Point& anchor,
                                          const engine::Point& position);
    static engine::Sprite* addImageEffect(BattleScene* scene, const std::string& image, const engine::Point& anchor,
                                          const engine::Point& position);
    // The end of an effect's sequence.
    static engine::FiniteTimeAction* removal(BattleScene* scene, engine::Sprite* sprite);

    // The tile's centre lowered by half the grid height (integer halves).
    static engine::Point bottomCorner(const BattleScene* scene, int x, int y);
    // The tile's centre.
    static engine::Point centre(const BattleScene* scene, int x, int y);

    // The units of a result table with their values, in the table's order;
    // ids of no unit of the battle are skipped, a value that is no int is 0.
    static std::vector<std::pair<engine::RefPtr<Unit>, int>> resultUnits(const BattleScene* scene,
                                                                         const RT::Hashtable& results);
    static bool onBoard(const BattleScene* scene, const Unit* unit);

    // The replay a use starts in; its delayed steps compare against it.
    static int replayGeneration(const BattleScene* scene);
    // Fast-forward was tapped or another replay has started since.
    static bool isCut(const BattleScene* scene, int generation);

    // A step of a use: holds the ability and its owner until it runs, then
    // calls body with whether the use still plays (see isCut). use is the
    // ability's count of uses: once a later use has begun, the step does
    // nothing at all, as the lists are that use's now.
    static engine::FiniteTimeAction* step(Ability* ability, const int& use, std::function<void(bool live)> body);

    // Inspire's three rising icons over the unit's tile.
    static void showRisingIcons(BattleScene* scene, Unit* unit);

    // Health change with the plain floating text; a negative amount heals.
    static void reduceHealth(Unit* unit, int amount);
    static void playSound(const std::string& name);
    // The owner's sprite, or null.
    static engine::Sprite* spriteOf(Unit* unit);
    static bool useLowResUnits();
};
