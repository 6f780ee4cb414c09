#pragma once

#include "battle/Trigger.h"

// Fires at each command phase's start of a won match.
class TriggerTypeMissionWin : public Trigger {
public:
    static constexpr const char* kClassName = "TriggerTypeMissionWin";
    static constexpr int kMatchStatusWon = 5;
    static Trigger* makeNew(engine::Dictionary* triggerTemplate);

    bool initTrigger(engine::Dictionary* triggerTemplate) override;
    bool checkTriggerConditions(BattleScene* scene) override;

private:
    explicit TriggerTypeMissionWin(engine::Dictionary* triggerTemplate);
};
