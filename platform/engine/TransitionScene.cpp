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
    delete transition;
    return nullptr;
}

TransitionScene::~TransitionScene() {
    releaseAndNull(inScene_);
    releaseAndNull(outScene_);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!Scene::init() || !scene) return false;
    Scene* running = Director::sharedDirector()->getRunningScene();
    if (scene == running) {
        platform::log(platform::LogLevel::Error, "TransitionScene", "the incoming scene is already running");
        return false;
    }
    duration_ = duration < 0 ? 0 : duration;
    assignRetained(inScene_, scene);
    assignRetained(outScene_, running);
    sceneOrder();
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director* director = Director::sharedDirector();
    director->getTouchDispatcher()->setDispatchEvents(false);
    // Set by the push, replace or pop that started this transition.
    cleanupOutScene_ = director->isSendCleanupToScene();
    if (outScene_) outScene_->onExitTransitionDidStart();
    inScene_->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::sharedDirector()->getTouchDispatcher()->setDispatchEvents(true);
    if (outScene_) outScene_->onExit();
    inScene_->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (cleanupOutScene_ && outScene_) outScene_->cleanup();
}

void TransitionScene::finish() {
    if (finished_) return;
    finished_ = true;
    for (Scene* scene : {inScene_, outScene_}) {
        if (!scene) continue;
        scene->setVisible(true);
        scene->setPosition(Point());
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
    }
    Director* director = Director::sharedDirector();
    if (director->getRunningScene() == this) director->replaceScene(inScene_);
}

void TransitionScene::hideOutShowIn() {
    inScene_->setVisible(true);
    if (outScene_) outScene_->setVisible(false);
}

void TransitionScene::draw(Renderer& renderer, const AffineTransform&) {
    // The scenes are not children: each is drawn from the window's origin.
    Scene* first = inSceneOnTop_ ? outScene_ : inScene_;
    Scene* second = inSceneOnTop_ ? inScene_ : outScene_;
    if (first) first->visit(renderer);
    if (second) second->visit(renderer);
}

std::string TransitionScene::describe() const {
    char text[48];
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
    inScene_->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    float half = duration_ / 2;
    layer->runAction(Sequence::create(FadeIn::create(half),
                                      CallFunc::create(this, callfunc_selector(&TransitionFade::hideOutShowIn)),
                                      FadeOut::create(half),
                                      CallFunc::create(this, callfunc_selector(&TransitionFade::finish))));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(kFadeLayerTag, true);
}

}  // namespace engine
