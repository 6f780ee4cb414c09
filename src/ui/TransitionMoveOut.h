#pragma once

#include "engine/TransitionScene.h"

// Where the outgoing scene of a TransitionMoveOut goes.
enum class MoveOutTowards { Left, Right, Top, Bottom };

// A scene change that slides the outgoing scene out of the window towards
// one side over the duration, eased out at rate 2, uncovering the incoming
// scene below it; then it hands over. Nothing in the game makes one; they
// come with the kit beside TransitionDissolve. Touches are off meanwhile
// (the engine transition's rule).
template <MoveOutTowards kTowards>
class TransitionMoveOut : public engine::TransitionScene {
public:
    // The slide, on the outgoing scene; stopped when the change is cut short.
    static constexpr int kMoveActionTag = 0x3E0E;

    static TransitionMoveOut* create(float duration, engine::Scene* scene);
    static TransitionMoveOut* transitionWithDuration(float duration, engine::Scene* scene) {
        return create(duration, scene);
    }

    // Where the outgoing scene ends: a window's width or height away.
    static engine::Point destination();

    void onEnter() override;
    void onExit() override;

protected:
    void sceneOrder() override { inSceneOnTop_ = false; }
};

using TransitionMoveOutL = TransitionMoveOut<MoveOutTowards::Left>;
using TransitionMoveOutR = TransitionMoveOut<MoveOutTowards::Right>;
using TransitionMoveOutT = TransitionMoveOut<MoveOutTowards::Top>;
using TransitionMoveOutB = TransitionMoveOut<MoveOutTowards::Bottom>;

extern template class TransitionMoveOut<MoveOutTowards::Left>;
extern template class TransitionMoveOut<MoveOutTowards::Right>;
extern template class TransitionMoveOut<MoveOutTowards::Top>;
extern template class TransitionMoveOut<MoveOutTowards::Bottom>;
