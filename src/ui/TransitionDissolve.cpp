/*
 * Covers the window with a curtain of tiles, each running its own show and hide sequence, while
 * one more sequence on the curtain swaps the scenes at half time and finishes at the end. onEnter
 * sets all of this going at once, so the tiles and the swap agree only because their delays derive
 * from the same half. onExit takes the curtain away.
 */
#include "ui/TransitionDissolve.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Layer.h"
#include "engine/Platform.h"
#include "ui/Create.h"
#include "ui/DissolveCurtain.h"

TransitionDissolve* TransitionDissolve::create(float duration, engine::Scene* scene, const engine::Color3B& color) {
    return createWith(new TransitionDissolve(),
                      [&](TransitionDissolve* t) { return t->initWithDuration(duration, scene, color); });
}

bool TransitionDissolve::initWithDuration(float duration, engine::Scene* scene) {
    return initWithDuration(duration, scene, engine::colors::black);
}

bool TransitionDissolve::initWithDuration(float duration, engine::Scene* scene, const engine::Color3B& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    color_ = color;
    return true;
}

void TransitionDissolve::onEnter() {
    TransitionScene::onEnter();
    // Hidden until hideOutShowIn at half time, or it would be seen between the tiles of the first
    // half.
    inScene_->setVisible(false);

    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    DissolveCurtain* tiles = DissolveCurtain::create({{0, 0}, win}, kTileSize);
    tiles->setContentSize(win);
    tiles->ignoreAnchorPointForPosition(false);
    addChild(tiles, 2, kTileNodeTag);

    const float half = duration_ / 2;
    // Capped so that no tile shows after the swap nor stays after the end.
    const int steps = std::clamp(static_cast<int>(half * kStepsPerSecond), 1, kMaxSteps);
    // The remainder is at most steps - 1, so a delay stays below half: for 4 s, half is 2, 40
    // steps are cut to 20, a step is 0.1 s and the longest delay 1.9 s. The lower bound of 1 keeps
    // the remainder from dividing by zero.
    const float step = half / kMaxSteps;
    const auto randomSteps = [steps] { return static_cast<float>(engine::platform::randomU32() % steps); };

    for (engine::LayerColor* tile : tiles->getTiles()) {
        const float showAfter = randomSteps() * step;
        const float hideAfter = randomSteps() * step;
        // The middle delay cancels showAfter, so a tile hides at half + hideAfter whenever it
        // appeared.
        tile->runAction(engine::Sequence::create(engine::DelayTime::create(showAfter), engine::Show::create(),
                                                 engine::DelayTime::create(half - showAfter),
                                                 engine::DelayTime::create(hideAfter), engine::Hide::create()));
    }

    tiles->runAction(engine::Sequence::create(
        engine::DelayTime::create(half),
        engine::CallFunc::create(this, engine::callfunc_selector(&TransitionDissolve::hideOutShowIn)),
        engine::DelayTime::create(half),
        engine::CallFunc::create(this, engine::callfunc_selector(&TransitionDissolve::finish))));
}

void TransitionDissolve::onExit() {
    TransitionScene::onExit();
    // With cleanup: a dissolve cut short still has tile actions, which would
    // keep the tiles and this transition alive.
    removeChildByTag(kTileNodeTag, true);
}
