/*
 * Slides the outgoing scene by one window size with an action that runs on that scene and ends by
 * calling finish on the transition. The direction is a template argument, so destination picks its
 * vector from kTowards alone. Without an outgoing scene, the transition itself runs a plain delay
 * before finish.
 */
#include "ui/TransitionMoveOut.h"

#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "ui/Create.h"

template <MoveOutTowards kTowards>
TransitionMoveOut<kTowards>* TransitionMoveOut<kTowards>::create(float duration, engine::Scene* scene) {
    return createWith(new TransitionMoveOut(), &TransitionMoveOut::initWithDuration, duration, scene);
}

template <MoveOutTowards kTowards>
engine::Point TransitionMoveOut<kTowards>::destination() {
    // The values are absolute and y grows upwards: a 1280 x 800 window gives (-1280, 0) for Left
    // and (0, 800) for Top.
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    switch (kTowards) {
        case MoveOutTowards::Left: return {-win.width, 0};
        case MoveOutTowards::Right: return {win.width, 0};
        case MoveOutTowards::Top: return {0, win.height};
        case MoveOutTowards::Bottom: return {0, -win.height};
    }
    return {};
}

template <MoveOutTowards kTowards>
void TransitionMoveOut<kTowards>::onEnter() {
    TransitionScene::onEnter();
    auto* finishing = engine::CallFunc::create(this, engine::callfunc_selector(&TransitionMoveOut::finish));
    if (!outScene_) {
        // Nothing to slide away (the first scene): only the time passes.
        runAction(engine::Sequence::create(engine::DelayTime::create(duration_), finishing));
        return;
    }
    engine::Action* slide = engine::Sequence::create(
        engine::EaseOut::create(engine::MoveTo::create(duration_, destination()), 2), finishing);
    // The tag sits on the whole sequence, so stopping it in onExit also drops the pending finish
    // call.
    slide->setTag(kMoveActionTag);
    outScene_->runAction(slide);
}

template <MoveOutTowards kTowards>
void TransitionMoveOut<kTowards>::onExit() {
    // A scene pushed over keeps its actions: cut short, the slide would go
    // on when that scene comes back.
    if (outScene_) outScene_->stopActionByTag(kMoveActionTag);
    TransitionScene::onExit();
}

// The member definitions are in this file only, so a further direction needs an instantiation here
// besides its extern declaration in the header.
template class TransitionMoveOut<MoveOutTowards::Left>;
template class TransitionMoveOut<MoveOutTowards::Right>;
template class TransitionMoveOut<MoveOutTowards::Top>;
template class TransitionMoveOut<MoveOutTowards::Bottom>;
