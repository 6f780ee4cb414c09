#pragma once

#include <cstddef>

#include "engine/Callbacks.h"
#include "engine/Geometry.h"

namespace engine {
class Action;
class Array;
class Node;
class Ref;
class Sprite;
class Touch;
}  // namespace engine
class TouchCaptureLayerColor;

// The pieces the lobby's screens and popups are made of: the parent's
// callbacks, the sprite buttons' hit test and pressed look, a delayed call,
// the match-list request, and the full-screen backdrop and dim layer beside
// the sidebar.
class LobbyScreenParts {
public:
    // A parent's handler. The target is not retained: it is the parent.
    struct Callback {
        engine::Ref* target = nullptr;
        engine::SEL_CallFuncO selector = nullptr;
        // Nothing when either is unset.
        void operator()(engine::Ref* sender) const;
    };

    static void setSpriteImage(engine::Sprite* sprite, const char* file);
    // The touch lies in the node's bounding box, in the node's parent's space.
    static bool inside(const engine::Touch* touch, const engine::Node* node);
    // The first button of the list that is on stage and under the touch, with
    // its index in the list; null for none.
    static engine::Sprite* buttonAt(const engine::Touch* touch, const engine::Array* buttons,
                                    std::size_t* index = nullptr);

    // The node's selector on the node after the delay.
    static engine::Action* callLater(engine::Node* node, float delay, engine::SEL_CallFunc selector);

    // The matches changed since the sidebar's last list, answered to the handler.
    static void requestMatchList(engine::Ref* target, engine::SEL_CallFuncO handler);

    // The window less the sidebar.
    static engine::Size screenSize();
    // The lobby's backdrop stretched over the screen.
    static void addBackground(engine::Node* screen, const engine::Size& size, int z);
    // A black layer over the screen, clear, hidden and not yet taking touches.
    static TouchCaptureLayerColor* addDimLayer(engine::Node* screen, int priority, int z);
};
