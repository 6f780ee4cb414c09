#pragma once

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace testsupport {

// The centre of the node's box in world space: where a person aims a tap.
inline engine::Point centre(engine::Node* node) {
    return node->convertToWorldSpace({node->getContentSize().width / 2, node->getContentSize().height / 2});
}

}  // namespace testsupport
