#pragma once

#include "Color.h"
#include "Scene.h"

namespace engine {

// The scene that runs while one scene replaces another. It holds the
// incoming scene, the outgoing one (the running scene when it is made) and
// the duration, and draws both (the incoming on top unless sceneOrder says
// otherwise). A kind of transition animates them from onEnter and calls
// finish() when done; touches are not delivered meanwhile.
//
// Stage hooks: on entering, the outgoing scene gets onExitTransitionDidStart
// and the incoming one onEnter; on leaving, the outgoing scene gets onExit
// (and its cleanup when the change was not a push). The incoming scene then
// gets onEnterTransitionDidFinish when the director hands over to it; stays
// on stage untouched when the next scene is a transition that took it on as
// its outgoing scene (made while this one runs); and otherwise leaves the
// stage too. A transition that has left the stage never comes back.
class TransitionScene : public Scene {
public:
    static TransitionScene* create(float duration, Scene* scene);
    TransitionScene() = default;
    ~TransitionScene() override;

    // The outgoing scene is the running scene, or the incoming scene of the
    // running transition. Fails for a null scene or one that is the
    // outgoing scene.
    virtual bool initWithDuration(float duration, Scene* scene);

    // Hands over to the incoming scene (at the next frame), unless another
    // scene change is already asked for.
    void finish();
    // The director's, at a scene switch: this transition leaves the stage
    // for `next`. An incoming scene that leaves with it is cleaned up when
    // `cleanupInScene` says so.
    void leaveStageFor(Scene* next, bool cleanupInScene);
    // Hides the outgoing scene and shows the incoming one.
    void hideOutShowIn();

    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }
    bool isInSceneOnTop() const { return inSceneOnTop_; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string describe() const override;

protected:
    // Sets which scene is drawn on top; the default puts the incoming one there.
    virtual void sceneOrder() { inSceneOnTop_ = true; }

    Scene* inScene_ = nullptr;   // retained
    Scene* outScene_ = nullptr;  // retained
    float duration_ = 0;
    bool inSceneOnTop_ = true;

private:
    // Visible, unmoved, unscaled and unturned, as a scene shows on its own.
    void restoreScenes();

    bool cleanupOutScene_ = true;
    bool finished_ = false;
    Scene* following_ = nullptr;  // during leaveStageFor only
    bool cleanupInScene_ = true;
    bool inSceneLeft_ = false;
};

// Fades to a colour over the first half, swaps the scenes, and fades back in
// over the second half.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color = colors::black);
    bool initWithDuration(float duration, Scene* scene) override;
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

    static constexpr int kFadeLayerTag = 0xFADE;

private:
    Color3B color_ = colors::black;
};

}  // namespace engine
