/*
 * Marks a ring of target tiles around the caster, lists the cross of tiles shown around a chosen
 * one and gives the camera its point.
 */
#include "battle/model/AblBombard.h"

#include "battle/model/BattleBoard.h"
#include "battle/model/Formation.h"
#include "battle/model/MapArray.h"
#include "battle/model/Unit.h"

AblBombard* AblBombard::create() { return createAbility<AblBombard>(); }

bool AblBombard::init() {
    showsTargetArea = true;
    showsTargetTileBanner = false;
    return true;
}

void AblBombard::getUsableMap(MapArray* map) const {
    map->clearMap(0);
    if (!owner) return;
    std::vector<std::pair<int, int>> centres;
    // A swarm is measured from its own block even when it has a formation.
    if (owner->swarm || !owner->getFormation()) {
        centres = owner->getTiles();
    } else {
        for (const Unit* u : owner->getFormation()->getUnits()) centres.emplace_back(u->getX(), u->getY());
    }
    // A tile near one centre is cleared even when it lies in another's ring.
    for (const auto& [cx, cy] : centres) map->setWithinRadius(secondaryValue, 1, cx, cy);
    // With primaryValue 2 and secondaryValue 4, distances up to 4 become 1, then 0 and 1 are
    // cleared, leaving 2 to 4. Clearing inside the first loop would let a later centre refill
    // cleared tiles.
    for (const auto& [cx, cy] : centres) map->setWithinRadius(primaryValue - 1, 0, cx, cy);
}

void AblBombard::getHighlightPositions(int x, int y, std::vector<int>& xs, std::vector<int>& ys) const {
    xs = {x, x + 1, x, x - 1, x};
    ys = {y, y, y + 1, y, y - 1};
}

engine::Point AblBombard::getCameraPanPositionForTargetTile(int x, int y) const {
    const BattleBoard* board = owner ? owner->getBoard() : nullptr;
    return board ? board->positionCenterAt(x, y) : engine::Point{0.0f, 0.0f};
}
