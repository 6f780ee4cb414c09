#pragma once

#include "engine/TransitionScene.h"

// A scene change that shrinks the outgoing scene to a dot (scale 0.001) at
// the window's centre over the duration, eased out at rate 2, uncovering the
// incoming scene below it; then it hands over. Nothing in the game makes
// one; it comes with the kit beside TransitionDissolve. Touches are off
// meanwhile (the engine transition's rule).
class TransitionZoomOut : public engine::TransitionScene {
public:
    static constexpr float kEndScale = 0.001f;
    // The shrinking, on the outgoing scene; stopped when the change is cut short.
    static constexpr int kZoomActionTag = 0x200B;

    static TransitionZoomOut* create(float duration, engine::Scene* scene);
    static TransitionZoomOut* transitionWithDuration(float duration, engine::Scene* scene) {
        return create(duration, scene);
    }

    void onEnter() override;
    void onExit() override;

protected:
    void sceneOrder() override { inSceneOnTop_ = false; }
};
