#pragma once

#include <string>

#include "engine/Layer.h"

// The campaign map of contracts, shown beside the sidebar. The least form:
// the screen and the pin it was opened on.
class ContractsLayer : public engine::Layer {
public:
    // Opens on the contract pin (-1: none; 113 in the campaign tutorial).
    static ContractsLayer* create(int pinId);
    bool initWithPin(int pinId);

    int getPinId() const { return pinId_; }
    std::string describe() const override;

private:
    int pinId_ = -1;
};
