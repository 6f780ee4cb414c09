#pragma once

#include <string>

#include "battle/TriggerAction.h"

// Shows a conversation of the map's dialogue file; its end calls the
// trigger's follow-up.
class TriggerActionDialogue : public TriggerAction {
public:
    static constexpr const char* kClassName = "TriggerActionDialogue";
    static constexpr int kDialogueZ = 30;
    static TriggerAction* makeNew(engine::Dictionary* actionTemplate);

    bool initTriggerAction(engine::Dictionary* actionTemplate) override;
    void run(BattleScene* scene) override;
    bool setFollowUp(engine::Ref* target, engine::SEL_CallFunc followUp) override;
    void showDialogue(BattleScene* scene);

    const std::string& getDialogueKey() const { return dialogueKey_; }

private:
    explicit TriggerActionDialogue(engine::Dictionary* actionTemplate);
    std::string dialogueKey_;
    engine::Ref* followUpTarget_ = nullptr;  // the scene: not retained
    engine::SEL_CallFunc followUp_ = nullptr;
};
