#pragma once

#include <cstdint>
#include <vector>

#include "ActionManager.h"
#include "Geometry.h"
#include "Renderer.h"
#include "Scheduler.h"
#include "TouchDispatcher.h"

namespace engine {

class GLView;
class Scene;
class TransitionScene;

// The scene director: the stack of scenes, the frame loop, and the owner of
// the scheduler, the action manager and the touch dispatcher.
//
// Scene changes take effect at the start of the next frame. When a scene
// replaces another, the old one leaves the stage (onExitTransitionDidStart,
// onExit, cleanup) and the new one enters (onEnter, onEnterTransitionDidFinish).
// A pushed-over scene leaves the stage without cleanup and enters again when
// the scene above it pops. Through a transition the hooks come in this order:
// outgoing onExitTransitionDidStart, incoming onEnter, and when the
// transition finishes, outgoing onExit, incoming onEnterTransitionDidFinish.
// While a transition runs it is the running scene. A transition replaced by
// another transition hands its incoming scene on as the new one's outgoing
// scene: exactly one scene is on stage when the last transition ends. A
// transition cut short by a plain scene takes its incoming scene off stage
// with it. A transition that leaves the stage is done: a scene pushed over
// it finds the transition's incoming scene below when it pops.
class Director {
public:
    static Director* sharedDirector();
    static Director* getInstance() { return sharedDirector(); }

    // --- scenes ---
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    // With one scene on the stack the director ends at the next frame.
    void popScene();
    // Pops with a transition made with its default constructor: the director
    // initialises it with the duration and the scene below.
    void popSceneWithTransition(TransitionScene* transition, float duration);
    // Pops `count` scenes at once (2: "pop two scenes"); the scenes in
    // between, already off stage, are cleaned up at once.
    void popScenes(int count);
    void popToRootScene();
    // Makes `scene` the only scene: every scene on the stack ends and is
    // removed, and `scene` runs next.
    void popToRootScene(Scene* scene);
    void popToSceneStackLevel(int level);
    // Ends every scene at the next frame and stops.
    void end();
    bool hasEnded() const { return ended_; }

    Scene* getRunningScene() const { return runningScene_; }
    Scene* getNextScene() const { return nextScene_; }
    std::size_t getSceneStackSize() const { return stack_.size(); }
    bool isSendCleanupToScene() const { return sendCleanupToScene_; }

    // --- time ---
    void pause();  // actions and timers stop; frames are still drawn
    void resume();
    bool isPaused() const { return paused_; }
    // While stopped, mainLoop does nothing.
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool display) { displayStats_ = display; }
    bool isDisplayStats() const { return displayStats_; }
    // Seconds of all frames run, unscaled and counted also while paused.
    double getRunningTime() const { return runningTime_; }
    float getDeltaTime() const { return deltaTime_; }
    std::uint64_t getTotalFrames() const { return totalFrames_; }
    // The scheduler's time scale.
    void setTimeScale(float scale) { scheduler_.setTimeScale(scale); }
    float getTimeScale() const { return scheduler_.getTimeScale(); }

    // --- window ---
    GLView* getOpenGLView() const { return view_; }
    void setOpenGLView(GLView* view);
    // The design size, in points.
    Size getWinSize() const;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    float getContentScaleFactor() const;
    void setContentScaleFactor(float scale);
    // Window points with the origin at the top left <-> GL points (bottom left).
    Point convertToGL(const Point& uiPoint) const;
    Point convertToUI(const Point& glPoint) const;

    // Frees what can be loaded again: the textures nothing uses and the
    // file lookup's cache (what the app does when asked to free memory).
    void purgeCachedData();

    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actionManager_; }
    TouchDispatcher* getTouchDispatcher() { return &touchDispatcher_; }
    // Not owned; null restores the null renderer.
    void setRenderer(Renderer* renderer) { renderer_ = renderer ? renderer : &nullRenderer_; }
    Renderer* getRenderer() const { return renderer_; }

    // One frame: switch to the next scene if one is set; unless paused, step
    // the actions and then the timers with dt times the time scale; draw the
    // running scene; drain the autorelease pool.
    void mainLoop(float dt);

    // Ends every scene at once, empties the scheduler, the action manager,
    // the touch dispatcher and the autorelease pool, and puts every setting
    // back (time scale 1, not paused, animating, 1/60 s, null renderer).
    static void resetForTests();

private:
    Director();
    void setNextScene();
    void purge();
    void dropFromStack(Scene* scene);

    std::vector<Scene*> stack_;      // retained
    Scene* runningScene_ = nullptr;  // retained
    Scene* nextScene_ = nullptr;     // not retained: it is on the stack
    bool sendCleanupToScene_ = false;
    bool purgeNextFrame_ = false;
    bool ended_ = false;

    bool paused_ = false;
    bool animating_ = true;
    bool displayStats_ = false;
    double animationInterval_ = 1.0 / 60;
    double intervalBeforePause_ = 1.0 / 60;
    double runningTime_ = 0;
    float deltaTime_ = 0;
    std::uint64_t totalFrames_ = 0;

    GLView* view_ = nullptr;  // retained
    float contentScaleFactor_ = 1.0f;
    Scheduler scheduler_;
    ActionManager actionManager_;
    TouchDispatcher touchDispatcher_;
    NullRenderer nullRenderer_;
    Renderer* renderer_ = &nullRenderer_;
};

}  // namespace engine
