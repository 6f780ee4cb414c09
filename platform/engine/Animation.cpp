/*
 * Builds frame animations from sprite frames, keeps them by name and plays them on sprites. The
 * create functions gather frames into an Animation, and the cache holds a reference to it under a
 * name. Animate takes its length from the animation, then turns the progress given to update()
 * into a frame index. Containers here hold raw pointers with manual reference counts, so each add
 * is paired with a release on removal or destruction. A run goes through startWithTarget(),
 * update() and stop(), which share shownFrame_ and originalFrame_.
 */
#include "Animation.h"

#include <algorithm>
#include <cmath>

#include "Containers.h"
#include "Platform.h"
#include "Sprite.h"
#include "SpriteFrame.h"
#include "Texture2D.h"
#include "TextureCache.h"

namespace engine {

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(Array* frames, float delayPerUnit, unsigned loops) {
    std::vector<SpriteFrame*> list;
    // A null array gives an animation without frames; entries of another type are skipped.
    if (frames)
        for (Ref* item : *frames)
            if (auto* frame = dynamic_cast<SpriteFrame*>(item)) list.push_back(frame);
    return createWithSpriteFrames(list, delayPerUnit, loops);
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    // Goes through the setter so that a negative delay becomes 0.
    animation->setDelayPerUnit(delayPerUnit);
    animation->loops_ = loops;
    return animation;
}

Animation::~Animation() {
    for (SpriteFrame* frame : frames_) frame->release();
}

// Null is dropped here, so frames_ never holds one and the destructor can release every entry
// unchecked. A frame added twice is retained twice.
void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame) frames_.push_back(retained(frame));
}

void Animation::addSpriteFrameWithFileName(const std::string& file) {
    Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
    if (!texture) return;
    addSpriteFrameWithTexture(texture, Rect(Point(), texture->getContentSize()));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture) addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

// For example, 4 frames at 0.25 s with 2 loops last 2 s.
float Animation::getDuration() const { return static_cast<float>(frames_.size()) * delayPerUnit_ * loops_; }

// --- AnimationCache ---

AnimationCache* AnimationCache::sharedAnimationCache() {
    static AnimationCache* cache = new AnimationCache();  // lives as long as the process
    return cache;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    auto it = animations_.find(name);
    // A name already in use gets its held reference replaced; a plain overwrite would lose the old
    // animation's reference.
    if (it != animations_.end()) assignRetained(it->second, animation);
    else animations_[name] = retained(animation);
}

Animation* AnimationCache::animationByName(const std::string& name) const {
    auto it = animations_.find(name);
    if (it != animations_.end()) return it->second;
    platform::logf(platform::LogLevel::Warn, "AnimationCache", "no animation named %s", name.c_str());
    return nullptr;
}

void AnimationCache::removeAnimationByName(const std::string& name) {
    auto it = animations_.find(name);
    if (it == animations_.end()) return;
    it->second->release();
    animations_.erase(it);
}

void AnimationCache::removeAllAnimations() {
    // The map holds raw pointers, so clearing it alone would release nothing.
    for (auto& [name, animation] : animations_) animation->release();
    animations_.clear();
}

// --- Animate ---

Animate* Animate::create(Animation* animation) {
    // Checked before construction because the constructor reads the animation's duration.
    if (!animation) return nullptr;
    auto* action = new Animate(animation);
    action->autorelease();
    return action;
}

// The duration is read once, here. Later changes to the animation's delay or loops don't change
// this action's length, while update() reads the frames and loops afresh.
Animate::Animate(Animation* animation) : ActionInterval(animation->getDuration()), animation_(retained(animation)) {}

Animate::~Animate() {
    releaseAndNull(originalFrame_);
    releaseAndNull(animation_);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No index equals -1, so the first update of each run sets a frame.
    shownFrame_ = -1;
    releaseAndNull(originalFrame_);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) {
        platform::log(platform::LogLevel::Warn, "Animate", "a frame animation runs only on a sprite");
        return;
    }
    // The restore flag is read at the start only; changing it during a run has no effect on
    // stop().
    if (animation_->getRestoreOriginalFrame()) originalFrame_ = retained(sprite->displayFrame());
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    unsigned loops = std::max(animation_->getLoops(), 1u);
    // With 4 frames and 2 loops, t = 0.625 gives 1.25, of which 0.25 is kept, so index 1. At t = 1
    // the remainder would be 0 and jump back to the first frame; using 1.0 gives index 4, which is
    // limited to 3, the last frame.
    float within = t >= 1.0f ? 1.0f : std::fmod(t * static_cast<float>(loops), 1.0f);
    int count = static_cast<int>(frames.size());
    int index = std::min(static_cast<int>(within * static_cast<float>(count)), count - 1);
    if (index == shownFrame_) return;
    shownFrame_ = index;
    sprite->setDisplayFrame(frames[static_cast<std::size_t>(index)]);
}

void Animate::stop() {
    // Needs target_, so it is done before the base class's stop.
    if (originalFrame_)
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setDisplayFrame(originalFrame_);
    releaseAndNull(originalFrame_);
    ActionInterval::stop();
}

}  // namespace engine
