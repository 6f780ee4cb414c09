#include "ui/TransitionDissolve.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/Layer.h"
#include "engine/Platform.h"

TransitionDissolve* TransitionDissolve::create(float duration, engine::Scene* scene, const engine::Color3B& color) {
    auto* transition = new TransitionDissolve();
    if (transition->initWithDuration(duration, scene, color)) return engine::autoreleased(transition);
    delete transition;
    return nullptr;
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
    inScene_->setVisible(false);

    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    engine::Node* tiles = engine::Node::create();
    tiles->setContentSize(win);
    tiles->ignoreAnchorPointForPosition(false);
    addChild(tiles, 2, kTileNodeTag);

    const float half = duration_ / 2;
    // Capped so that no tile shows after the swap nor stays after the end.
    const int steps = std::clamp(static_cast<int>(half * kStepsPerSecond), 1, kMaxSteps);
    const float step = half / kMaxSteps;
    const auto randomSteps = [steps] { return static_cast<float>(engine::platform::randomU32() % steps); };

    const int rows = static_cast<int>(std::ceil(win.height / kTileSize));
    const int columns = static_cast<int>(std::ceil(win.width / kTileSize));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            engine::LayerColor* tile = engine::LayerColor::create({0, 0, 0, 255}, kTileSize, kTileSize);
            tile->setVisible(false);
            tile->ignoreAnchorPointForPosition(false);
            tile->setAnchorPoint({0, 1});
            tile->setPosition(column * kTileSize, win.height - row * kTileSize);
            tiles->addChild(tile);

            const float showAfter = randomSteps() * step;
            const float hideAfter = randomSteps() * step;
            tile->runAction(engine::Sequence::create(engine::DelayTime::create(showAfter), engine::Show::create(),
                                                     engine::DelayTime::create(half - showAfter),
                                                     engine::DelayTime::create(hideAfter), engine::Hide::create()));
        }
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
