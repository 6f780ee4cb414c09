/*
 * Covers a whole scene with a translucent layer that carries a text and a looping loading
 * animation, and later updates, hides or removes it. Callers may pass a node inside the scene: its
 * parent chain is climbed to the nearest scene, and the layer is looked up there by tag, so the
 * node tree is the only place where its state lives. The first request builds the layer; later
 * ones find it and change just the text, the outline and whether the animation shows. A node that
 * hangs under no scene leaves these calls without effect.
 */
#include <string>
#include <vector>

#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "ui/KVGlobals.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr std::uint8_t kBusyOpacity = 192;
constexpr float kAnimationFrameSeconds = 0.15f;
constexpr int kAnimationFrames = 5;

float uiScale() { return SettingsManager::sharedInstance()->getDeviceBasedUIScale(); }

// Replaces the label's outline (and anything else hung on it) by a new one
// when there is text to outline.
void outlineLabel(engine::LabelTTF* label, float scale) {
    label->removeAllChildrenWithCleanup(true);
    // Checked only after the old children are gone, so changing a text to an empty one also takes
    // its outline away.
    if (label->getString().empty()) return;
    engine::Sprite* outline = KVGlobals::createStroke(label, 4 * scale, {0, 0, 0});
    // The outline comes placed for the label's parent; on the label it sits
    // on the label's centre.
    const engine::Size size = label->getContentSize();
    outline->setPosition(size.width / 2, size.height / 2);
    label->addChild(outline, -1);
}

// One of the two loading animations, picked at random each time.
engine::Animation* loadingAnimation() {
    const char* set = engine::platform::randomU32() % 2 == 1 ? "OstrelLoading" : "ZirazorLoading";
    std::vector<engine::SpriteFrame*> frames;
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::sharedSpriteFrameCache();
    // Frames are numbered from 1. A name missing from the cache is skipped, so the animation can
    // come out shorter than five frames or even empty, which the layer's builder has to allow for.
    for (int i = 1; i <= kAnimationFrames; ++i)
        if (engine::SpriteFrame* frame = cache->spriteFrameByName(set + std::to_string(i) + ".png"))
            frames.push_back(frame);
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(frames, kAnimationFrameSeconds);
    animation->setRestoreOriginalFrame(true);
    return animation;
}

engine::Node* busyLayerOf(engine::Node* node) {
    engine::Scene* scene = KVGlobals::getFirstSceneParent(node);
    return scene ? scene->getChildByTag(KVGlobals::kBusyLayerTag) : nullptr;
}

}  // namespace

engine::Scene* KVGlobals::getFirstSceneParent(engine::Node* node) {
    // The walk starts at the node itself, so passing a scene returns that scene, and passing null
    // returns null.
    for (engine::Node* n = node; n; n = n->getParent())
        if (auto* scene = dynamic_cast<engine::Scene*>(n)) return scene;
    return nullptr;
}

void KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(engine::Node* node, const std::string& text,
                                                       bool showAnimation) {
    if (engine::Scene* scene = getFirstSceneParent(node)) addOrUpdateBusyLayerToScene(scene, text, showAnimation);
}

void KVGlobals::addOrUpdateBusyLayerToScene(engine::Scene* scene, const std::string& text, bool showAnimation) {
    if (!scene) return;
    const float s = uiScale();
    // Reusing the tagged layer keeps repeated requests from stacking several layers, each of which
    // would need its own removal.
    if (engine::Node* busy = scene->getChildByTag(kBusyLayerTag)) {
        if (auto* label = dynamic_cast<engine::LabelTTF*>(busy->getChildByTag(kBusyLabelTag))) {
            label->setString(text);
            outlineLabel(label, s);
        }
        if (engine::Node* animation = busy->getChildByTag(kBusyAnimationTag)) animation->setVisible(showAnimation);
        return;
    }

    TouchCaptureLayerColor* busy = TouchCaptureLayerColor::create();
    busy->setTouchEnabled(true);
    busy->setVisible(true);
    busy->setOpacity(kBusyOpacity);
    busy->setHandlerPriority(kBusyLayerTouchPriority);
    const engine::Size size = busy->getContentSize();

    engine::LabelTTF* label = engine::LabelTTF::create(text, "nextel.ttf", 28 * s);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(size.width / 2, size.height * 0.4f);
    outlineLabel(label, s);
    busy->addChild(label, 0, kBusyLabelTag);

    engine::Animation* animation = loadingAnimation();
    // Calling front() on an empty list is undefined, so an animation without frames gets a blank
    // sprite instead.
    engine::Sprite* sprite = animation->getFrames().empty()
                                 ? engine::Sprite::create()
                                 : engine::Sprite::createWithSpriteFrame(animation->getFrames().front());
    sprite->setAnchorPoint({0.5f, 0});
    sprite->setPosition(size.width / 2, size.height / 2);
    // The sprite is built and set running even when hidden, because a later update only toggles
    // the visibility of the child it finds by tag.
    sprite->setVisible(showAnimation);
    sprite->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
    busy->addChild(sprite, 0, kBusyAnimationTag);

    scene->addChild(busy, kBusyLayerZOrder, kBusyLayerTag);
}

void KVGlobals::removeBusyLayerFromFirstSceneParent(engine::Node* node) {
    if (engine::Node* busy = busyLayerOf(node)) busy->removeFromParentAndCleanup(true);
}

void KVGlobals::hideBusyLayerOfFirstSceneParentForRemoval(engine::Node* node) {
    if (engine::Node* busy = busyLayerOf(node)) busy->setVisible(false);
}

bool KVGlobals::isBusyLayerOfFirstSceneParentVisible(engine::Node* node) { return busyLayerOf(node) != nullptr; }
