/*
 * Plays a three-image walk and checks which image a sprite shows as time passes, what stays when
 * the action ends or is stopped, and what the name cache returns. The fixture loads the sheet
 * before its helpers look frames up by name, then runs a scene for the sprites to join. Time moves
 * when a test steps or advances the harness, so the expected image follows from elapsed time
 * divided by the delay.
 */
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "engine/Animation.h"
#include "engine/Containers.h"
#include "engine/IntervalActions.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"

using namespace engine;
using engine::testing::Harness;
using visualtest::withAssets;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() : h(withAssets()) {
        SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("TestSheet.plist");
        scene = Scene::create();
        h.runScene(scene);
    }

    // The sheet must already be in the shared cache for these lookups. Duration is frame count
    // times delay, so three frames at 0.1 give 0.3 s.
    Animation* walk(float delay) {
        std::vector<SpriteFrame*> list;
        for (const char* name : {"walk1.png", "walk2.png", "walk3.png"})
            list.push_back(SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name));
        return Animation::createWithSpriteFrames(list, delay);
    }

    Sprite* sprite(const char* frame) {
        Sprite* s = Sprite::createWithSpriteFrameName(frame);
        scene->addChild(s);
        return s;
    }

    Harness h;
    Scene* scene = nullptr;
};

TEST_F(AnimationTest, FramesFollowEachOtherAtTheDelayAndTheLastStays) {
    Sprite* s = sprite("tile.png");
    Animation* a = walk(0.1f);
    EXPECT_FLOAT_EQ(a->getDuration(), 0.3f);
    s->runAction(Animate::create(a));
    std::vector<std::string> seen;
    // 24 steps of a sixtieth of a second make 0.4 s, which runs past the 0.3 s animation and shows
    // that the last image stays.
    for (int frame = 0; frame < 24; ++frame) {
        h.step();
        if (seen.empty() || seen.back() != s->getImageName()) seen.push_back(s->getImageName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"walk1.png", "walk2.png", "walk3.png"}));
    EXPECT_EQ(s->numberOfRunningActions(), 0u);
    EXPECT_EQ(s->getImageName(), "walk3.png");
}

TEST_F(AnimationTest, RestoringPutsBackTheFrameOfBeforeAtTheEndAndWhenStopped) {
    Sprite* s = sprite("tile.png");
    RefPtr<Animation> a(walk(0.1f));  // used again after frames have passed
    a->setRestoreOriginalFrame(true);
    s->runAction(Animate::create(a.get()));
    // 0.15 s lies in the second image's span, 0.1 to 0.2. The next advance reaches 0.45 s, past
    // the end, where the original frame returns.
    h.advance(0.15);
    EXPECT_EQ(s->getImageName(), "walk2.png");
    h.advance(0.3);
    EXPECT_EQ(s->getImageName(), "tile.png");
    EXPECT_EQ(s->getContentSize(), Size(64, 32));

    // Stopped part way, too.
    s->runAction(Animate::create(a.get()));
    h.advance(0.05);
    EXPECT_EQ(s->getImageName(), "walk1.png");
    s->stopAllActions();
    EXPECT_EQ(s->getImageName(), "tile.png");
}

TEST_F(AnimationTest, LoopsForeverAndRunsOnlyOnSprites) {
    Sprite* s = sprite("tile.png");
    s->runAction(RepeatForever::create(Animate::create(walk(0.1f))));
    // 0.35 s is one full pass of 0.3 s plus 0.05 s, so the first image shows again.
    h.advance(0.35);
    EXPECT_EQ(s->getImageName(), "walk1.png");

    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(Animate::create(walk(0.1f)));
    h.advance(0.4);
    EXPECT_TRUE(h.logContains("runs only on a sprite"));
    EXPECT_EQ(Animate::create(nullptr), nullptr);
}

TEST_F(AnimationTest, TheCacheKeepsAnimationsByName) {
    AnimationCache* cache = AnimationCache::sharedAnimationCache();
    Animation* a = walk(0.2f);
    cache->addAnimation(a, "walk");
    EXPECT_EQ(cache->animationByName("walk"), a);
    EXPECT_EQ(cache->animationByName("run"), nullptr);
    EXPECT_TRUE(h.logContains("no animation named run"));
    cache->removeAnimationByName("walk");
    EXPECT_EQ(cache->count(), 0u);

    // Arrays from plists and other code mix in non-frames; they are skipped.
    Array* items = Array::create();
    items->addObject(SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("walk1.png"));
    items->addObject(String::create("not a frame"));
    EXPECT_EQ(Animation::createWithSpriteFrames(items, 0.1f)->getFrames().size(), 1u);
}

}  // namespace
