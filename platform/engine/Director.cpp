/*
 * Keeps a retained stack of scenes and delays each switch to the next frame: the push, pop and
 * replace calls change the stack at once and record the next scene, and setNextScene, run early in
 * mainLoop, sends the exit and enter hooks. Calls made in the same frame thus collapse into one
 * switch. The frame then updates actions before timers, draws, and drains the autorelease pool.
 * Ending works the same way: a flag set now makes the next mainLoop purge everything instead of
 * drawing.
 */
#include "Director.h"

#include "FileUtils.h"
#include "GLView.h"
#include "LabelTextureCache.h"
#include "Platform.h"
#include "PlistCache.h"
#include "Scene.h"
#include "TextureCache.h"
#include "TransitionScene.h"

namespace engine {

Director* Director::sharedDirector() {
    // Never destroyed: nodes may still release themselves at process exit.
    static Director* director = new Director();
    return director;
}

Director::Director() = default;

// --- scenes ---

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_ || !stack_.empty()) {
        platform::log(platform::LogLevel::Warn, "Director", "runWithScene while a scene runs; replacing it");
        replaceScene(scene);
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (stack_.empty()) {
        pushScene(scene);
        return;
    }
    sendCleanupToScene_ = true;
    Scene* old = stack_.back();
    // The new scene is retained before the old one is released, so replacing a scene with itself
    // does not drop its count to zero.
    stack_.back() = retained(scene);
    if (old != scene) dropFromStack(old);
    else old->release();
    nextScene_ = scene;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    // The covered scene stays on the stack and will enter again, so it must not be cleaned up.
    sendCleanupToScene_ = false;
    stack_.push_back(retained(scene));
    nextScene_ = scene;
}

// A scene leaving the stack: the one on stage (the running scene, or the
// incoming scene of the running transition) leaves it at the next frame's
// switch; any other is off stage already (pushed over, or never run) and is
// cleaned up now.
void Director::dropFromStack(Scene* scene) {
    auto* transition = dynamic_cast<TransitionScene*>(runningScene_);
    bool onStage = scene == runningScene_ || (transition && scene == transition->getInScene());
    if (!onStage) scene->cleanup();
    scene->release();
}

void Director::popScene() {
    if (stack_.empty()) return;
    Scene* top = stack_.back();
    stack_.pop_back();
    dropFromStack(top);
    // With no scene left there is nothing to switch to; the scene on stage is taken down by purge
    // at the next mainLoop.
    if (stack_.empty()) {
        nextScene_ = nullptr;
        end();
        return;
    }
    sendCleanupToScene_ = true;
    nextScene_ = stack_.back();
}

void Director::popSceneWithTransition(TransitionScene* transition, float duration) {
    if (stack_.size() < 2 || !transition) {
        popScene();
        return;
    }
    Scene* top = stack_.back();
    stack_.pop_back();
    dropFromStack(top);
    Scene* below = stack_.back();
    // Holds the transition through a failed initialisation, where the stack does not take it and
    // the scene below runs without one.
    RefPtr<TransitionScene> keep(transition);
    if (!transition->initWithDuration(duration, below)) {
        sendCleanupToScene_ = true;
        nextScene_ = below;
        return;
    }
    // The transition holds the scene below until it hands over to it.
    stack_.back() = retained<Scene>(transition);
    below->release();
    sendCleanupToScene_ = true;
    nextScene_ = transition;
}

// For a stack A, B, C with C on stage, a count of 2 leaves C for the next switch, cleans up B at
// once and sets A next.
void Director::popScenes(int count) {
    for (int i = 0; i < count && !stack_.empty(); ++i) popScene();
}

void Director::popToRootScene() { popToSceneStackLevel(1); }

void Director::popToRootScene(Scene* scene) {
    if (!scene) return;
    popToSceneStackLevel(1);
    replaceScene(scene);
}

void Director::popToSceneStackLevel(int level) {
    if (level <= 0) {
        end();
        return;
    }
    // Already at or below that level: nothing is popped, and a scene waiting to run stays set.
    if (static_cast<int>(stack_.size()) <= level) return;
    while (static_cast<int>(stack_.size()) > level) {
        Scene* top = stack_.back();
        stack_.pop_back();
        dropFromStack(top);
    }
    sendCleanupToScene_ = true;
    nextScene_ = stack_.back();
}

void Director::end() { purgeNextFrame_ = true; }

void Director::setNextScene() {
    // Cleared before any hook runs, so a scene change requested inside onEnter or onExit is kept
    // for the next frame.
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    // Reached, for one, when a scene was pushed and popped again within one frame: the running
    // scene did not leave, so it gets no hooks.
    if (next == runningScene_) return;
    // Keeps the outgoing scene alive to the end of the switch, after runningScene_ has given up
    // its reference.
    RefPtr<Scene> old(runningScene_);
    auto* nextTransition = dynamic_cast<TransitionScene*>(next);
    auto* leaving = dynamic_cast<TransitionScene*>(runningScene_);
    Scene* alreadyOnStage = nullptr;
    if (leaving) {
        // Done for good: where a scene was pushed over it, its place on the
        // stack goes to its incoming scene.
        alreadyOnStage = leaving->getInScene();
        for (Scene*& slot : stack_) {
            if (slot != leaving) continue;
            slot = retained(alreadyOnStage);
            leaving->release();
        }
        leaving->leaveStageFor(next, sendCleanupToScene_);
    } else if (runningScene_ && !(nextTransition && nextTransition->getOutScene() == runningScene_)) {
        // A transition's outgoing scene leaves the stage through the transition.
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        if (sendCleanupToScene_) runningScene_->cleanup();
    }
    next->retain();
    if (runningScene_) runningScene_->release();
    runningScene_ = next;
    // The incoming scene of a finished transition is on stage already.
    if (next != alreadyOnStage) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

void Director::purge() {
    purgeNextFrame_ = false;
    nextScene_ = nullptr;
    RefPtr<Scene> running(runningScene_);
    if (runningScene_) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        runningScene_->cleanup();
        releaseAndNull(runningScene_);
    }
    std::vector<Scene*> stack;
    // The loop walks a local copy, so a cleanup hook sees an empty stack and may change it without
    // disturbing the loop.
    stack.swap(stack_);
    for (Scene* scene : stack) {
        // The running scene was cleaned up above; where it is also on the stack it is only
        // released here.
        if (scene != running.get()) scene->cleanup();
        scene->release();
    }
    running = nullptr;
    scheduler_.unscheduleAll();
    actionManager_.removeAllActions();
    touchDispatcher_.removeAllDelegates();
    touchDispatcher_.setDispatchEvents(true);
    animating_ = false;
    ended_ = true;
    AutoreleasePool::current().drain();
}

// --- time ---

void Director::pause() {
    // A second pause would otherwise save 0.25 as the interval to return to.
    if (paused_) return;
    intervalBeforePause_ = animationInterval_;
    animationInterval_ = 0.25;  // four frames a second while paused
    paused_ = true;
}

void Director::resume() {
    if (!paused_) return;
    animationInterval_ = intervalBeforePause_;
    paused_ = false;
}

// --- window ---

void Director::setOpenGLView(GLView* view) { assignRetained(view_, view); }

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(); }

Size Director::getWinSizeInPixels() const { return getWinSize() * contentScaleFactor_; }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : getWinSize(); }

Point Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Point(); }

float Director::getContentScaleFactor() const { return contentScaleFactor_; }

void Director::setContentScaleFactor(float scale) {
    if (scale > 0) contentScaleFactor_ = scale;
}

// Flips y about the window height: with a height of 320, y 20 becomes 300, and convertToUI turns
// 300 back into 20.
Point Director::convertToGL(const Point& uiPoint) const { return {uiPoint.x, getWinSize().height - uiPoint.y}; }

Point Director::convertToUI(const Point& glPoint) const { return {glPoint.x, getWinSize().height - glPoint.y}; }

void Director::purgeCachedData() {
    TextureCache::sharedTextureCache()->removeUnusedTextures();
    FileUtils::getInstance()->purgeCachedEntries();
    PlistCache::sharedPlistCache()->removeAll();
    LabelTextureCache::sharedLabelTextureCache()->removeAll();
}

// --- the frame ---

void Director::mainLoop(float dt) {
    // Tested before animating_, so end() takes effect even while the animation is stopped.
    if (purgeNextFrame_) {
        purge();
        return;
    }
    if (!animating_) return;
    ++totalFrames_;
    runningTime_ += dt;
    deltaTime_ = dt;
    scheduler_.beginFrame();
    actionManager_.beginFrame();

    if (nextScene_) setNextScene();
    if (!paused_) {
        // A dt of 0.02 at time scale 0.5 steps both by 0.01, while deltaTime_ keeps 0.02.
        float scaled = dt * scheduler_.getTimeScale();
        actionManager_.update(scaled);
        scheduler_.update(scaled);
    }
    renderer_->beginFrame(getWinSize());
    if (runningScene_) runningScene_->visit(*renderer_);
    renderer_->endFrame();
    // Drained last, so objects autoreleased during the frame live until it is drawn.
    AutoreleasePool::current().drain();
}

void Director::resetForTests() {
    Director* d = sharedDirector();
    d->purge();
    // purge leaves the director ended and not animating, so these are reset after it.
    d->ended_ = false;
    d->animating_ = true;
    d->paused_ = false;
    d->displayStats_ = false;
    d->sendCleanupToScene_ = false;
    d->animationInterval_ = d->intervalBeforePause_ = 1.0 / 60;
    d->runningTime_ = 0;
    d->deltaTime_ = 0;
    d->totalFrames_ = 0;
    d->contentScaleFactor_ = 1.0f;
    d->scheduler_.setTimeScale(1.0f);
    d->setRenderer(nullptr);
    d->setOpenGLView(nullptr);
    AutoreleasePool::current().drain();
}

}  // namespace engine
