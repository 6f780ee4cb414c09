// One frame of Director::mainLoop over a scene of 2,000 nodes with 500
// running actions and 100 timers, reported in microseconds per frame.

#include <benchmark/benchmark.h>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Layer.h"
#include "engine/Scene.h"

namespace {

using namespace engine;

// Times director->mainLoop with a fixed 1/60 step over a tree built once, before timing starts.
// buildScene makes the tree and attaches its actions and timers, BM_MainLoopFrame sets up the
// view, runs the scene and loops, and countNodes walks the tree afterwards for a counter. All of
// it goes through the shared Director, which is reset before and after the run.
class TimedNode : public Node {
public:
    static TimedNode* create() {
        auto* node = new TimedNode();
        node->autorelease();
        return node;
    }
    void tick(float dt) { total += dt; }
    float total = 0;
};

// 40 layers of 49 nodes each under the scene: 2,000 nodes.
Scene* buildScene() {
    Scene* scene = Scene::create();
    int leaf = 0, actions = 0, timers = 0;
    for (int l = 0; l < 40; ++l) {
        Layer* layer = Layer::create();
        scene->addChild(layer, l % 3);
        for (int i = 0; i < 49; ++i, ++leaf) {
            TimedNode* node = TimedNode::create();
            node->setContentSize({20, 20});
            node->setAnchorPoint({0.5f, 0.5f});
            node->setPosition(static_cast<float>(i * 20), static_cast<float>(l * 19));
            node->setRotation(static_cast<float>(i));
            layer->addChild(node, i % 5 - 2);
            // leaf runs from 0 to 1959 across the layers; 654 leaves are multiples of 3, so the
            // cap is reached, at leaf 1497.
            if (actions < 500 && leaf % 3 == 0) {
                // The two moves cancel out, so nodes do not drift however many frames run. One
                // cycle lasts 2.75 s, or 165 frames.
                node->runAction(RepeatForever::create(
                    Sequence::create(EaseSineInOut::create(MoveBy::create(1.0f, {30, 0})), RotateBy::create(0.5f, 90),
                                     MoveBy::create(1.0f, {-30, 0}), DelayTime::create(0.25f))));
                ++actions;
            }
            // 104 leaves are multiples of 19; the cap stops at leaf 1881. Intervals alternate,
            // starting with 0.1.
            if (timers < 100 && leaf % 19 == 0) {
                node->schedule(schedule_selector(&TimedNode::tick), timers % 2 ? 0.0f : 0.1f);
                ++timers;
            }
        }
    }
    return scene;
}

int countNodes(const Node* node) {
    int n = 1;
    for (const Node* child : node->getChildren()) n += countNodes(child);
    return n;
}

void BM_MainLoopFrame(benchmark::State& state) {
    Director::resetForTests();
    GLView* view = GLView::sharedOpenGLView();
    view->setFrameSize(1024, 768);
    view->setDesignResolutionSize(1024, 768, kResolutionNoBorder);
    Director* director = Director::sharedDirector();
    director->setOpenGLView(view);
    director->runWithScene(buildScene());
    director->mainLoop(1.0f / 60);  // the scene enters the stage

    for (auto _ : state) director->mainLoop(1.0f / 60);

    // countNodes includes the scene itself, hence the minus 1: 40 layers and 1,960 leaves.
    state.counters["nodes"] = static_cast<double>(countNodes(director->getRunningScene()) - 1);
    state.counters["actions"] = static_cast<double>(director->getActionManager()->actionCount());
    state.counters["timers"] = static_cast<double>(director->getScheduler()->timerCount());
    Director::resetForTests();
}

}  // namespace

BENCHMARK(BM_MainLoopFrame)->Unit(benchmark::kMicrosecond);
