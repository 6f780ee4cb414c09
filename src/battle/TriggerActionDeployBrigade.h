#pragma once

#include "battle/TriggerAction.h"

class Unit;

// Brings onto the map the brigade of a faction's deployment area.
class TriggerActionDeployBrigade : public TriggerAction {
public:
    static constexpr const char* kClassName = "TriggerActionDeployBrigade";
    static TriggerAction* makeNew(engine::Dictionary* actionTemplate);

    bool initTriggerAction(engine::Dictionary* actionTemplate) override;
    void run(BattleScene* scene) override;
    void deployBrigade(BattleScene* scene);
    // The first unit of the battle's list of the faction and area, or null.
    Unit* findUnit(const BattleScene* scene) const;

    int getFactionID() const { return factionID_; }
    int getDeploymentIndex() const { return deploymentIndex_; }

private:
    explicit TriggerActionDeployBrigade(engine::Dictionary* actionTemplate);
    int factionID_ = 0;
    int deploymentIndex_ = 0;
};
