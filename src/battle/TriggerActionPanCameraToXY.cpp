/*
 * Reads a target, a zoom and a duration from the template and, after the action's delay, asks the
 * scene to pan its camera there. Values that are missing are read as 0, and panCamera() swaps an
 * unusable zoom or duration for a default just before the pan.
 */
#include "battle/TriggerActionPanCameraToXY.h"

#include "battle/BattleScene.h"
#include "engine/Containers.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

namespace {

constexpr float kShortestPan = 0.01f;

}  // namespace

TriggerAction* TriggerActionPanCameraToXY::makeNew(engine::Dictionary* actionTemplate) {
    return new TriggerActionPanCameraToXY(actionTemplate);
}

TriggerActionPanCameraToXY::TriggerActionPanCameraToXY(engine::Dictionary* actionTemplate)
    : TriggerAction(kClassName, actionTemplate) {}

bool TriggerActionPanCameraToXY::initTriggerAction(engine::Dictionary* actionTemplate) {
    auto read = [actionTemplate](const char* key) -> const engine::String* {
        return actionTemplate ? actionTemplate->valueForKey(key) : nullptr;
    };
    x_ = read("panToX") ? read("panToX")->intValue() : 0;
    y_ = read("panToY") ? read("panToY")->intValue() : 0;
    zoom_ = read("zoomToScale") ? read("zoomToScale")->floatValue() : 0;
    duration_ = read("panDuration") ? read("panDuration")->floatValue() : 0;
    return true;
}

void TriggerActionPanCameraToXY::run(BattleScene* scene) {
    if (!scene) return;
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(getDelay()),
        engine::CallFunc::create([self = retained<TriggerActionPanCameraToXY>(), scene] { self->panCamera(scene); })));
}

void TriggerActionPanCameraToXY::panCamera(BattleScene* scene) {
    // The defaults are written back to the fields, so after a pan without "panDuration" and
    // "zoomToScale" the getters give 0.01 and 1 instead of 0.
    if (duration_ <= 0) duration_ = kShortestPan;
    if (zoom_ <= 0) zoom_ = 1;
    scene->panCameraTo(x_, y_, zoom_, false, duration_, CameraPanModeLinear);
}
