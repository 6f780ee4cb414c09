#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GoldenPicture.h"
#include "app/startup/ProcessReset.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/testing/Harness.h"

#ifndef UI_ASSETS_DIR
#error "UI_ASSETS_DIR names the sample asset pack"
#endif
#ifndef UI_SNAPSHOT_DIR
#error "UI_SNAPSHOT_DIR names the folder for the widgets' snapshots"
#endif

namespace widgettest {

// A layer behind everything else that claims every touch and counts what
// reaches it: what a widget lets through lands here.
class TouchProbe : public engine::Layer {
public:
    static constexpr int kPriority = 1000;
    ENGINE_CREATE_FUNC(TouchProbe)
    bool init() override {
        if (!Layer::init()) return false;
        setTouchPriority(kPriority);
        setTouchEnabled(true);
        return true;
    }
    bool ccTouchBegan(engine::Touch*, engine::Event*) override {
        ++began;
        return true;
    }
    void ccTouchEnded(engine::Touch*, engine::Event*) override { ++ended; }
    int began = 0;
    int ended = 0;
};

// Counts the callbacks a widget makes, as a screen would receive them.
class Receiver : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Receiver)
    void onObject(engine::Ref* sender) {
        ++calls;
        last = sender;
    }
    void onCall() { ++calls; }
    int calls = 0;
    engine::Ref* last = nullptr;
};

// A headless engine on the sample assets with an empty scene on stage (and a
// touch probe behind it); every singleton is dropped afterwards.
class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() : harness_(options()) {
        scene_ = engine::Scene::create();
        probe_ = TouchProbe::create();
        scene_->addChild(probe_, -100);
        harness_.runScene(scene_);
    }
    ~WidgetTest() override { resetProcessStateForTests(); }

    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.assetRoots = {UI_ASSETS_DIR};
        return o;
    }

    engine::testing::Harness& harness() { return harness_; }
    engine::Scene* scene() { return scene_; }
    TouchProbe* probe() { return probe_; }
    engine::TouchDispatcher& dispatcher() { return *harness_.director().getTouchDispatcher(); }

    // Checks the running scene against golden/<name>.png.
    void snapshot(const std::string& name) {
        EXPECT_TRUE(testsupport::GoldenPicture(UI_GOLDEN_DIR, UI_SNAPSHOT_DIR).check(harness_, name));
    }

private:
    engine::testing::Harness harness_;
    engine::Scene* scene_ = nullptr;
    TouchProbe* probe_ = nullptr;
};

}  // namespace widgettest
