// least form: only what the units, formations, banners and overlays call; the battle screen proper replaces it.
#include "battle/BattleScene.h"

#include "battle/BattleFormation.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "engine/Actions.h"
#include "engine/LabelTTF.h"

BattleScene* BattleScene::create() {
    auto* scene = new BattleScene();
    if (scene->init()) return engine::autoreleased(scene);
    delete scene;
    return nullptr;
}

bool BattleScene::init() {
    if (!engine::Layer::init()) return false;
    terrainNode_ = engine::Node::create();
    addChild(terrainNode_, 0);
    return true;
}

void BattleScene::addFloatingTextMessageOn(Unit* unit, const char* text, const engine::Color3B& colour,
                                           FloatingTextAnim) {
    if (!unit || !text) return;
    auto* label = engine::LabelTTF::create(text, "8-BIT WONDER.ttf", 16);
    label->setColor(colour);
    engine::Point p = unit->getPosition();
    p.y += gridHeight + 20;
    label->setPosition(p);
    terrainNode_->addChild(label, 2147483600);
    label->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::FadeOut::create(1.0f), engine::MoveBy::create(1.0f, {0, 50})),
        engine::RemoveSelf::create()));
}

void BattleScene::playUnitAttackSound(int unitDataID) { attackSounds.push_back(unitDataID); }

void BattleScene::playUnitAttackEffect(int, int, int) {}

void BattleScene::addGroundMarker(int x, int y, GroundMarkerType kind) {
    if (kind != GroundMarkerNone) markers.push_back({x, y, kind});
}

void BattleScene::unitBannerTapped(UnitBanner* banner) { tappedBanners.push_back(banner); }

Unit* BattleScene::createUnit(int unitDataID, Faction* faction) {
    BattleUnit* unit = BattleUnit::create(this, unitDataID, faction);
    if (unit) unit->initBanner();
    return unit;
}

Formation* BattleScene::createFormation(int formationID) { return BattleFormation::create(this, formationID); }

void BattleScene::addFormation(Formation* formation) {
    BattleBoard::addFormation(formation);
    if (formation && !formation->getParent()) terrainNode_->addChild(formation, BattleFormation::kZOrder);
}

void BattleScene::removeFormation(Formation* formation) {
    if (formation && formation->getParent() == terrainNode_) terrainNode_->removeChild(formation, true);
    BattleBoard::removeFormation(formation);
}

void BattleScene::reloadRoundData(const RoundState& state) {
    for (Unit* u : getUnitArray())
        if (auto* bu = dynamic_cast<BattleUnit*>(u)) bu->removeFromMap();
    for (Formation* f : getFormationArray())
        if (f->getParent()) f->removeFromParent();
    BattleBoard::reloadRoundData(state);
    for (Unit* u : getUnitArray())
        if (auto* bu = dynamic_cast<BattleUnit*>(u)) bu->placeOnTile();
    for (Unit* u : getUnitArray()) u->quiet = false;
}
