#pragma once

#include <map>
#include <string>
#include <vector>

#include "Action.h"
#include "Geometry.h"
#include "Ref.h"

namespace engine {

class Array;
class SpriteFrame;
class Texture2D;

// A frame animation: sprite frames shown one after the other, each for the
// delay per unit, `loops` times.
class Animation : public Ref {
public:
    static Animation* create();
    // The array's entries that are sprite frames, in order.
    static Animation* createWithSpriteFrames(Array* frames, float delayPerUnit = 0, unsigned loops = 1);
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit = 0,
                                             unsigned loops = 1);
    ~Animation() override;

    void addSpriteFrame(SpriteFrame* frame);
    // The whole picture of a file as a frame (nothing for a missing file).
    void addSpriteFrameWithFileName(const std::string& file);
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    const std::vector<SpriteFrame*>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float delay) { delayPerUnit_ = delay < 0 ? 0 : delay; }
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // Whether the frame-animation action puts back the sprite's frame of
    // before the animation when it stops.
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    // Frames × delay × loops.
    float getDuration() const;

private:
    Animation() = default;

    std::vector<SpriteFrame*> frames_;  // retained
    float delayPerUnit_ = 0;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

// Animations kept by name.
class AnimationCache {
public:
    static AnimationCache* sharedAnimationCache();
    static AnimationCache* getInstance() { return sharedAnimationCache(); }

    void addAnimation(Animation* animation, const std::string& name);
    // The animation, or null (logged).
    Animation* animationByName(const std::string& name) const;
    Animation* getAnimation(const std::string& name) const { return animationByName(name); }
    void removeAnimationByName(const std::string& name);
    void removeAllAnimations();
    std::size_t count() const { return animations_.size(); }

private:
    AnimationCache() = default;
    std::map<std::string, Animation*> animations_;  // retained
};

// Runs a frame animation on a sprite (on any other node it does nothing,
// logged). With the animation's restore flag set, stopping puts back the
// frame the sprite showed when the action started.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Animation* getAnimation() const { return animation_; }

private:
    explicit Animate(Animation* animation);

    Animation* animation_;                  // retained
    SpriteFrame* originalFrame_ = nullptr;  // retained while running
    int shownFrame_ = -1;
};

}  // namespace engine
