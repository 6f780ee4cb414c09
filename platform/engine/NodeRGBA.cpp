/*
 * Makes NodeRGBA objects and autoreleases each one before returning it.
 */
#include "NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create() {
    auto* node = new NodeRGBA();
    node->autorelease();
    return node;
}

}  // namespace engine
