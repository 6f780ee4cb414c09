#pragma once

#include <functional>
#include <memory>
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
    // True when the action takes it, and so calls it itself.
    virtual bool setFollowUp(engine::Ref* /*target*/, engine::SEL_CallFunc /*followUp*/) { return false; }

    const std::string& getTypeName() const { return typeName_; }
    float getDelay() const { return delay_; }

protected:
    // The type name and "TriggerDelay" (0 when missing).
    TriggerAction(std::string typeName, engine::Dictionary* actionTemplate);
    // A hold on the action for a delayed call: the trigger list may go first.
    template <class Self = TriggerAction>
    std::shared_ptr<Self> retained() {
        retain();
        return std::shared_ptr<Self>(static_cast<Self*>(this), [](Self* action) { action->release(); });
    }

private:
    std::string typeName_;
    float delay_ = 0;
};
