#pragma once

#include "battle/Trigger.h"

// Fires at the check after a round's replay when the round number is the
// template's "triggerAtEndOfRound".
class TriggerTypeRoundElapsed : public Trigger {
public:
    static constexpr const char* kClassName = "TriggerTypeRoundElapsed";
    static Trigger* makeNew(engine::Dictionary* triggerTemplate);

    bool initTrigger(engine::Dictionary* triggerTemplate) override;
    bool checkTriggerConditions(BattleScene* scene) override;
    int getTriggerAtEndOfRound() const { return triggerAtEndOfRound_; }

private:
    explicit TriggerTypeRoundElapsed(engine::Dictionary* triggerTemplate);
    int triggerAtEndOfRound_ = 0;
};
