/*
 * Keeps the registry of action factories and the part of an action common to its subclasses, the
 * type name and the delay. Creation takes two steps: the factory constructs the action, then
 * initTriggerAction reads the same template.
 */
#include "battle/TriggerAction.h"

#include <map>

#include "engine/Containers.h"

namespace {

std::map<std::string, TriggerAction::Factory>& registry() {
    static std::map<std::string, TriggerAction::Factory> factories;
    return factories;
}

}  // namespace

bool TriggerAction::registerTriggerAction(const std::string& name, Factory factory) {
    registry()[name] = std::move(factory);
    return true;
}

TriggerAction* TriggerAction::newTriggerActionWithTemplate(const std::string& name,
                                                           engine::Dictionary* actionTemplate) {
    const auto it = registry().find(name);
    // An unknown name and an empty factory both give null, which the Trigger constructor logs and
    // skips.
    if (it == registry().end() || !it->second) return nullptr;
    TriggerAction* action = it->second(actionTemplate);
    if (action) action->initTriggerAction(actionTemplate);
    return action;
}

bool TriggerAction::isRegistered(const std::string& name) { return registry().count(name) > 0; }

void TriggerAction::clearRegistry() { registry().clear(); }

TriggerAction::TriggerAction(std::string typeName, engine::Dictionary* actionTemplate)
    : typeName_(std::move(typeName)) {
    // A missing template is accepted and leaves the delay at 0.
    const engine::String* delay = actionTemplate ? actionTemplate->valueForKey("TriggerDelay") : nullptr;
    delay_ = delay ? delay->floatValue() : 0;
}
