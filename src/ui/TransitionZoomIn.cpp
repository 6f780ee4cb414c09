#include "ui/TransitionZoomIn.h"

#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "ui/Create.h"

TransitionZoomIn* TransitionZoomIn::create(float duration, engine::Scene* scene) {
    return createWith(new TransitionZoomIn(), &TransitionZoomIn::initWithDuration, duration, scene);
}

void TransitionZoomIn::onEnter() {
    TransitionScene::onEnter();
    inScene_->setScale(kStartScale);
    engine::Action* zoom =
        engine::Sequence::create(engine::EaseIn::create(engine::ScaleTo::create(duration_, 1), 2),
                                 engine::CallFunc::create(this, engine::callfunc_selector(&TransitionZoomIn::finish)));
    zoom->setTag(kZoomActionTag);
    inScene_->runAction(zoom);
}

void TransitionZoomIn::onExit() {
    // The incoming scene may stay on stage after a cut (the next transition
    // takes it on): the growth must not go on there.
    inScene_->stopActionByTag(kZoomActionTag);
    TransitionScene::onExit();
}
