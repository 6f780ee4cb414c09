/*
 * Looks up a list of dialogue lines by the template's key and puts a dialogue layer showing them
 * on the scene once the action's delay has passed. The follow-up must be set before the delayed
 * showDialogue() runs, since that hands it to the layer or, when no layer is made, calls it
 * itself.
 */
#include "battle/TriggerActionDialogue.h"

#include "battle/BattleScene.h"
#include "battle/BattleSceneDialogueLayer.h"
#include "engine/Containers.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"

TriggerAction* TriggerActionDialogue::makeNew(engine::Dictionary* actionTemplate) {
    return new TriggerActionDialogue(actionTemplate);
}

TriggerActionDialogue::TriggerActionDialogue(engine::Dictionary* actionTemplate)
    : TriggerAction(kClassName, actionTemplate) {}

bool TriggerActionDialogue::initTriggerAction(engine::Dictionary* actionTemplate) {
    const engine::String* key = actionTemplate ? actionTemplate->valueForKey("dialogueKey") : nullptr;
    dialogueKey_ = key ? key->getString() : std::string();
    return true;
}

// Stores both parts even when one is null, and returns true only if there is something to call.
bool TriggerActionDialogue::setFollowUp(engine::Ref* target, engine::SEL_CallFunc followUp) {
    followUpTarget_ = target;
    followUp_ = followUp;
    return target && followUp;
}

void TriggerActionDialogue::run(BattleScene* scene) {
    if (!scene) return;
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(getDelay()),
        engine::CallFunc::create([self = retained<TriggerActionDialogue>(), scene] { self->showDialogue(scene); })));
}

void TriggerActionDialogue::showDialogue(BattleScene* scene) {
    engine::Dictionary* dialogues = scene->getDialogueDict();
    // A missing dictionary leaves the lines null; the layer's create() still gets them and
    // decides.
    engine::Array* lines = dialogues ? dialogues->arrayForKey(dialogueKey_) : nullptr;
    BattleSceneDialogueLayer* layer = BattleSceneDialogueLayer::create(scene, lines, followUpTarget_, followUp_);
    if (!layer) {
        // No dialogue to wait for: the script goes on.
        if (followUpTarget_ && followUp_) (followUpTarget_->*followUp_)();
        return;
    }
    layer->setAnchorPoint({0, 0});
    layer->setPosition({0, 0});
    scene->addChild(layer, kDialogueZ);
}
