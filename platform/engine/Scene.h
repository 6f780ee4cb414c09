#pragma once

#include "Node.h"

namespace engine {

// The root of what the director shows: the size of the window, positioned
// by its origin.
class Scene : public Node {
public:
    ENGINE_CREATE_FUNC(Scene)
    Scene();
    bool init() override;
};

}  // namespace engine
