#pragma once

#include "engine/Node.h"

// Watches a division and, once none of its brigades is resting any more,
// takes the parent's cooldown overlay (kOverlayTag) away and then itself.
class DivisionCooldownChecker : public engine::Node {
public:
    static constexpr int kOverlayTag = 222;

    static DivisionCooldownChecker* create(int divisionId);
    using engine::Node::init;
    // Sets the id.
    bool init(int divisionId);

    int getDivisionId() const { return divisionId_; }
    void startCooldownChecking();

    void tick(float dt);

private:
    DivisionCooldownChecker() = default;

    int divisionId_ = 0;
};
