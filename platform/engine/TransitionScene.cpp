/*
 * Runs the change from one scene to another while being the running scene itself, holding
 * references to both. Initialisation picks the outgoing scene, onEnter() mutes touches and brings
 * the incoming scene on, and finish() asks the director to put the incoming scene in its place.
 * leaveStageFor() then drives the exit, where the scene that follows decides whether the incoming
 * one stays on stage. Callers must expect outScene_ to be null when nothing was running before.
 */
#include "TransitionScene.h"

#include <cstdio>

#include "Director.h"
#include "InstantActions.h"
#include "IntervalActions.h"
#include "Layer.h"
#include "Platform.h"

namespace engine {

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    auto* transition = new TransitionScene();
    if (transition->initWithDuration(duration, scene)) return static_cast<TransitionScene*>(transition->autorelease());
    // A failed transition was never autoreleased, so it is deleted directly.
    delete transition;
    return nullptr;
}

TransitionScene::~TransitionScene() {
    releaseAndNull(inScene_);
    releaseAndNull(outScene_);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!Scene::init() || !scene) return false;
    Scene* outgoing = Director::sharedDirector()->getRunningScene();
    // A transition cut short by this one hands its incoming scene on, so
    // that exactly one scene is left on stage at the end.
    if (auto* running = dynamic_cast<TransitionScene*>(outgoing)) outgoing = running->getInScene();
    // Checked after the step above: while a transition from A to B runs, a new one to B is
    // refused, and one to C has B as its outgoing scene.
    if (scene == outgoing) {
        platform::log(platform::LogLevel::Error, "TransitionScene", "the incoming scene is already running");
        return false;
    }
    duration_ = duration < 0 ? 0 : duration;
    assignRetained(inScene_, scene);
    assignRetained(outScene_, outgoing);
    sceneOrder();
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director* director = Director::sharedDirector();
    director->getTouchDispatcher()->setDispatchEvents(false);
    // Set by the push, replace or pop that started this transition.
    cleanupOutScene_ = director->isSendCleanupToScene();
    // The outgoing scene only learns that its exit has begun; its onExit() waits until this
    // transition leaves, so it stays entered during the animation.
    if (outScene_) outScene_->onExitTransitionDidStart();
    inScene_->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::sharedDirector()->getTouchDispatcher()->setDispatchEvents(true);
    // Cut short, the scenes may be half way through the animation.
    restoreScenes();
    if (outScene_) outScene_->onExit();
    // Three cases follow. If the incoming scene takes over, its entrance is complete. If another
    // transition starts from it, it stays entered and that transition will send its exit.
    // Otherwise, also when nothing follows, it leaves the stage here.
    auto* nextTransition = dynamic_cast<TransitionScene*>(following_);
    if (following_ == inScene_) {
        inScene_->onEnterTransitionDidFinish();
    } else if (!nextTransition || nextTransition->getOutScene() != inScene_) {
        inScene_->onExitTransitionDidStart();
        inScene_->onExit();
        inSceneLeft_ = true;
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (cleanupOutScene_ && outScene_) outScene_->cleanup();
    // inSceneLeft_ is set in onExit(), so cleanup must come after it.
    if (inSceneLeft_ && cleanupInScene_) inScene_->cleanup();
}

void TransitionScene::leaveStageFor(Scene* next, bool cleanupInScene) {
    // Holds this object until the last line, whatever the calls below release.
    RefPtr<TransitionScene> keep(this);
    // Set before onExit(), which reads it to settle the fate of the incoming scene.
    following_ = next;
    cleanupInScene_ = cleanupInScene;
    onExitTransitionDidStart();
    onExit();
    cleanup();
    following_ = nullptr;
}

void TransitionScene::restoreScenes() {
    for (Scene* scene : {inScene_, outScene_}) {
        if (!scene) continue;
        scene->setVisible(true);
        scene->setPosition(Point());
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
    }
}

void TransitionScene::finish() {
    // The end of the animation counts once; repeated calls do nothing.
    if (finished_) return;
    finished_ = true;
    restoreScenes();
    Director* director = Director::sharedDirector();
    Scene* next = director->getNextScene();
    // Replaces only while this transition is still running and no different scene is queued, so a
    // navigation requested meanwhile is not overridden.
    if (director->getRunningScene() == this && (!next || next == this)) director->replaceScene(inScene_);
}

void TransitionScene::hideOutShowIn() {
    inScene_->setVisible(true);
    if (outScene_) outScene_->setVisible(false);
}

void TransitionScene::draw(Renderer& renderer, const AffineTransform&) {
    // The scenes are not children: each is drawn from the window's origin.
    Scene* first = inSceneOnTop_ ? outScene_ : inScene_;
    // The scene visited second is painted over the first.
    Scene* second = inSceneOnTop_ ? inScene_ : outScene_;
    if (first) first->visit(renderer);
    if (second) second->visit(renderer);
}

std::string TransitionScene::describe() const {
    char text[48];
    // A duration of 0.5 adds " duration=0.5"; snprintf cuts off anything beyond the buffer.
    std::snprintf(text, sizeof text, " duration=%g", duration_);
    return Scene::describe() + text;
}

// --- TransitionFade ---

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (transition->initWithDuration(duration, scene, color))
        return static_cast<TransitionFade*>(transition->autorelease());
    delete transition;
    return nullptr;
}

// Initialising without a colour fades through black.
bool TransitionFade::initWithDuration(float duration, Scene* scene) {
    return initWithDuration(duration, scene, colors::black);
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    color_ = color;
    return TransitionScene::initWithDuration(duration, scene);
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    LayerColor* layer = LayerColor::create({color_.r, color_.g, color_.b, 0});
    // Hidden until hideOutShowIn() runs at the midpoint, when the colour layer covers the swap.
    inScene_->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    // With a duration of 1 second the layer fades in for 0.5, the scenes swap, it fades out for
    // 0.5, and finish() runs last.
    float half = duration_ / 2;
    layer->runAction(Sequence::create(
        FadeIn::create(half), CallFunc::create(this, callfunc_selector(&TransitionFade::hideOutShowIn)),
        FadeOut::create(half), CallFunc::create(this, callfunc_selector(&TransitionFade::finish))));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    // Also takes away a half-faded layer when the transition is cut short.
    removeChildByTag(kFadeLayerTag, true);
}

}  // namespace engine
