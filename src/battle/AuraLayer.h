#pragma once

#include "engine/Layer.h"

// The layer of the terrain node that outlines the auras of the selected
// unit. It draws nothing until the orders let a unit be selected.
class AuraLayer : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(AuraLayer)
};
