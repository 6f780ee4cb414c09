#pragma once

#include <functional>
#include <string>

#include "engine/Callbacks.h"
#include "engine/Ref.h"

namespace engine {
class Dictionary;
}
class BattleScene;

// One step of a map trigger: deploy a brigade, show a dialogue, pan the
// camera. Made by class name from the action registry.
class TriggerAction : public engine::Ref {
public:
    // Constructs the action from its template; the registry then calls
    // initTriggerAction with the same template.
    using Factory = std::function<TriggerAction*(engine::Dictionary* actionTemplate)>;

    // True; a second registration under a name replaces the first.
    static bool registerTriggerAction(const std::string& name, Factory factory);
    // A new action (owned by the caller: release it), or null for an unknown name.
    static TriggerAction* newTriggerActionWithTemplate(const std::string& name, engine::Dictionary* actionTemplate);
    static bool isRegistered(const std::string& name);
    // Empties the registry (tests).
    static void clearRegistry();

    virtual bool initTriggerAction(engine::Dictionary* actionTemplate) = 0;
    // Starts the action's delay on the scene.
    virtual void run(BattleScene* scene) = 0;
    // What a dialogue calls when it ends; the other actions take no follow-up.
    virtual void setFollowUp(engine::Ref* /*target*/, engine::SEL_CallFunc /*followUp*/) {}

    const std::string& getTypeName() const { return typeName_; }
    float getDelay() const { return delay_; }

protected:
    // The type name and "TriggerDelay" (0 when missing).
    TriggerAction(std::string typeName, engine::Dictionary* actionTemplate);

private:
    std::string typeName_;
    float delay_ = 0;
};
