#pragma once

// Shared by the engine core tests: nodes that record their stage hooks,
// touches and timer calls into one event list.

#include <functional>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/Touch.h"

namespace stagetest {

using Events = std::vector<std::string>;

// A scene that records "name:hook".
class RecordingScene : public engine::Scene {
public:
    static RecordingScene* create(std::string name, Events* events) {
        auto* scene = new RecordingScene(std::move(name), events);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        add("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        add("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        add("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        add("onExit");
        Scene::onExit();
    }
    void cleanup() override {
        add("cleanup");
        Scene::cleanup();
    }

    // A timer body for tests: counts calls.
    void tick(float) { ++ticks; }
    int ticks = 0;

private:
    RecordingScene(std::string name, Events* events) : name_(std::move(name)), events_(events) {}
    void add(const char* hook) {
        if (events_) events_->push_back(name_ + ":" + hook);
    }
    std::string name_;
    Events* events_;
};

// A layer taking touches at a priority that records "name:began" and so on.
// It claims touches when `claims` says so and swallows when told; hooks run
// after recording, for changes made during a dispatch.
class Probe : public engine::Layer {
public:
    static Probe* create(std::string name, Events* events, int priority, bool claims = true, bool swallows = false) {
        auto* probe = new Probe(std::move(name), events);
        probe->init();
        probe->claims = claims;
        probe->setTouchPriority(priority);
        probe->setSwallowsTouches(swallows);
        probe->setTouchEnabled(true);
        probe->autorelease();
        return probe;
    }

    bool ccTouchBegan(engine::Touch* touch, engine::Event*) override {
        add("began", touch);
        if (onBegan) onBegan(touch);
        return claims;
    }
    void ccTouchMoved(engine::Touch* touch, engine::Event*) override { add("moved", touch); }
    void ccTouchEnded(engine::Touch* touch, engine::Event*) override {
        add("ended", touch);
        if (onEnded) onEnded(touch);
    }
    void ccTouchCancelled(engine::Touch* touch, engine::Event*) override { add("cancelled", touch); }
    bool keyBackClicked() override {
        add("back", nullptr);
        return takesBackKey;
    }

    bool claims = true;
    bool takesBackKey = false;
    bool withTouchIds = false;  // record "name:began#id"
    std::function<void(engine::Touch*)> onBegan;
    std::function<void(engine::Touch*)> onEnded;

private:
    Probe(std::string name, Events* events) : name_(std::move(name)), events_(events) {}
    void add(const char* what, engine::Touch* touch) {
        if (!events_) return;
        std::string line = name_ + ":" + what;
        if (withTouchIds && touch) {
            line += '#';
            line += std::to_string(touch->getID());
        }
        events_->push_back(line);
    }
    std::string name_;
    Events* events_;
};

// Counts the instances alive, to see when the autorelease pool lets go.
class CountedNode : public engine::Node {
public:
    static inline int alive = 0;
    static CountedNode* create() {
        auto* node = new CountedNode();
        node->autorelease();
        return node;
    }
    CountedNode() { ++alive; }
    ~CountedNode() override { --alive; }

    void tick(float) { ++ticks; }
    void removeMe() {
        removeFromParentAndCleanup(true);
        removedAfterCall = true;  // touches the node after its removal
    }
    void removeMeTimer(float) { removeMe(); }
    int ticks = 0;
    bool removedAfterCall = false;
};

}  // namespace stagetest
