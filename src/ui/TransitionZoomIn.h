#pragma once

#include "engine/TransitionScene.h"

// A scene change that grows the incoming scene over the outgoing one, from
// a dot (scale 0.001) at the window's centre to its full size over the
// duration, eased in at rate 2; then it hands over. Nothing in the game
// makes one; it comes with the kit beside TransitionDissolve. Touches are
// off meanwhile (the engine transition's rule).
class TransitionZoomIn : public engine::TransitionScene {
public:
    static constexpr float kStartScale = 0.001f;
    // The growth, on the incoming scene; stopped when the change is cut short.
    static constexpr int kZoomActionTag = 0x200A;

    static TransitionZoomIn* create(float duration, engine::Scene* scene);
    static TransitionZoomIn* transitionWithDuration(float duration, engine::Scene* scene) {
        return create(duration, scene);
    }

    void onEnter() override;
    void onExit() override;
};
