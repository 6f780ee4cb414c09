/*
 * Makes map triggers by name and runs them. A factory from the registry builds the trigger, the
 * base constructor reads the duration and creates the actions from the template, and initTrigger
 * then reads what the subclass needs. runWithFollowUp starts the actions in order and sees to it
 * that the follow-up is called by an action or by the trigger, not by both.
 */
#include "battle/Trigger.h"

#include <map>

#include "battle/BattleScene.h"
#include "battle/TriggerAction.h"
#include "engine/Containers.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Platform.h"

namespace {

// The map is created on first use, so triggers can register during static initialisation, whatever
// order the source files are initialised in.
std::map<std::string, Trigger::Factory>& registry() {
    static std::map<std::string, Trigger::Factory> factories;
    return factories;
}

}  // namespace

bool Trigger::registerTrigger(const std::string& name, Factory factory) {
    registry()[name] = std::move(factory);
    return true;
}

Trigger* Trigger::newTriggerWithTemplate(const std::string& name, engine::Dictionary* triggerTemplate) {
    const auto it = registry().find(name);
    if (it == registry().end() || !it->second) return nullptr;
    Trigger* trigger = it->second(triggerTemplate);
    // Called after construction because a virtual call from the base constructor would not reach
    // the subclass. Its result is not looked at, so the trigger is returned either way.
    if (trigger) trigger->initTrigger(triggerTemplate);
    return trigger;
}

bool Trigger::isRegistered(const std::string& name) { return registry().count(name) > 0; }

void Trigger::clearRegistry() { registry().clear(); }

Trigger::Trigger(std::string name, TriggerType type, engine::Dictionary* triggerTemplate)
    : name_(std::move(name)), type_(type) {
    if (!triggerTemplate) return;
    if (const engine::String* duration = triggerTemplate->valueForKey("TriggerDuration"))
        duration_ = duration->floatValue();
    engine::Array* actions = triggerTemplate->arrayForKey("TriggerActions");
    if (!actions) return;
    for (engine::Ref* item : *actions) {
        auto* actionTemplate = dynamic_cast<engine::Dictionary*>(item);
        if (!actionTemplate) continue;
        const engine::String* kind = actionTemplate->valueForKey("TriggerActionType");
        TriggerAction* action =
            kind ? TriggerAction::newTriggerActionWithTemplate(kind->getString(), actionTemplate) : nullptr;
        if (action) {
            // The reference that came with the new action is kept, with no further retain; the
            // destructor gives it back.
            actions_.push_back(action);
        } else {
            engine::platform::logf(engine::platform::LogLevel::Warn, "Trigger",
                                   "trigger %s: action \"%s\" is unknown; skipped", name_.c_str(),
                                   kind ? kind->getCString() : "");
        }
    }
}

Trigger::~Trigger() {
    // Released and not deleted, since a delayed call may still hold the action through retained().
    for (TriggerAction* action : actions_) action->release();
}

void Trigger::runWithFollowUp(BattleScene* scene, engine::SEL_CallFunc followUp) {
    if (!scene) return;
    // The follow-up runs once per run: the first action that takes it calls
    // it, and then the trigger does not, whatever its duration.
    bool taken = false;
    for (TriggerAction* action : actions_) {
        // The follow-up is offered before run, so the action has it when it starts. Once one has
        // taken it, the later actions are not asked.
        if (!taken && followUp) taken = action->setFollowUp(scene, followUp);
        action->run(scene);
    }
    if (!followUp || taken) return;
    if (duration_ > 0) {
        // The wait runs on the scene and captures nothing of the trigger, so it does not depend on
        // the trigger staying alive.
        scene->runAction(
            engine::Sequence::create(engine::DelayTime::create(duration_), engine::CallFunc::create(scene, followUp)));
    } else if (duration_ == 0) {
        (scene->*followUp)();
    }
}
