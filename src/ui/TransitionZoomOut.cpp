#include "ui/TransitionZoomOut.h"

#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "ui/Create.h"

TransitionZoomOut* TransitionZoomOut::create(float duration, engine::Scene* scene) {
    return createWith(new TransitionZoomOut(), &TransitionZoomOut::initWithDuration, duration, scene);
}

void TransitionZoomOut::onEnter() {
    TransitionScene::onEnter();
    auto* finishing = engine::CallFunc::create(this, engine::callfunc_selector(&TransitionZoomOut::finish));
    if (!outScene_) {
        // Nothing to shrink (the first scene): only the time passes.
        runAction(engine::Sequence::create(engine::DelayTime::create(duration_), finishing));
        return;
    }
    engine::Action* zoom =
        engine::Sequence::create(engine::EaseOut::create(engine::ScaleTo::create(duration_, kEndScale), 2), finishing);
    zoom->setTag(kZoomActionTag);
    outScene_->runAction(zoom);
}

void TransitionZoomOut::onExit() {
    // A scene pushed over keeps its actions: cut short, the shrinking would
    // go on when that scene comes back.
    if (outScene_) outScene_->stopActionByTag(kZoomActionTag);
    TransitionScene::onExit();
}
