#pragma once

#include "engine/Color.h"
#include "engine/TransitionScene.h"

// The scene change of the scenes the battle pushes over itself (the in-battle
// menu, the codex, the options screen) and of their way back: the window
// breaks into 25 x 25 black tiles that appear one by one during the first
// half, the scenes swap under full cover at half time, and the tiles vanish
// one by one during the second half.
//
// A tile appears at a random whole number of steps into the first half and
// vanishes the same way into the second; a step is a twentieth of the half,
// and the number of steps is the half times 20, at least 1 and at most 20,
// so every tile is up before the swap and gone before the end. A 0.6 s
// dissolve has 6 steps of 0.015 s: tiles appear within 0.075 s, the swap is
// at 0.3 s, tiles vanish between 0.3 s and 0.375 s. Touches are off meanwhile
// (the engine transition's rule).
//
// The tiles are opaque black whatever the colour given; every caller passes
// black.
class TransitionDissolve : public engine::TransitionScene {
public:
    static constexpr float kTileSize = 25;
    static constexpr int kTileNodeTag = 0xD155;
    static constexpr int kStepsPerSecond = 20;
    static constexpr int kMaxSteps = 20;

    static TransitionDissolve* create(float duration, engine::Scene* scene,
                                      const engine::Color3B& color = engine::colors::black);
    static TransitionDissolve* transitionWithDuration(float duration, engine::Scene* scene,
                                                      const engine::Color3B& color = engine::colors::black) {
        return create(duration, scene, color);
    }

    // For a pop with a transition: the director gives it the duration and the
    // scene below. Hand it to the reference counting (autorelease) first.
    TransitionDissolve() = default;

    // Black.
    bool initWithDuration(float duration, engine::Scene* scene) override;
    bool initWithDuration(float duration, engine::Scene* scene, const engine::Color3B& color);

    const engine::Color3B& getColor() const { return color_; }

    void onEnter() override;
    void onExit() override;

private:
    engine::Color3B color_ = engine::colors::black;
};
