/*
 * Gives the scene the window's size once, in init; a later change is not followed.
 */
#include "Scene.h"

#include "Director.h"

namespace engine {

Scene::Scene() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

bool Scene::init() {
    setContentSize(Director::sharedDirector()->getWinSize());
    return true;
}

}  // namespace engine
