/*
 * Builds the idle, walk, ready and ability animations of a unit kind from lists of frame names,
 * and shares one set between callers asking for the same kind. forKind() looks in a table of live
 * sets and loads a new one when none fits. The table holds plain pointers and owns nothing: the
 * units' references keep a set alive, and its destructor clears its entry.
 */
#include "battle/UnitAnimations.h"

#include <unordered_map>
#include <vector>

#include "engine/SpriteFrameCache.h"

namespace {

constexpr float kFrameDelay = 0.1f;
constexpr float kFastFrameDelay = 1.0f / 15;

// The sets alive, by kind; each set takes itself out when it goes.
std::unordered_map<std::string, UnitAnimations*>& live() {
    static std::unordered_map<std::string, UnitAnimations*> sets;
    return sets;
}

// Entries that are not strings and names the cache doesn't know are skipped, so the animation may
// be shorter than its list; with no frame left the result is null.
engine::Animation* animationOf(const engine::Dictionary* animation, UnitFacing facing, float delay) {
    const engine::Array* names = animation ? animation->arrayForKey(facingAnimationKey(facing)) : nullptr;
    if (!names) return nullptr;
    std::vector<engine::SpriteFrame*> frames;
    frames.reserve(names->count());
    auto* cache = engine::SpriteFrameCache::sharedSpriteFrameCache();
    for (engine::Ref* item : *names) {
        const auto* name = dynamic_cast<const engine::String*>(item);
        if (!name) continue;
        if (engine::SpriteFrame* frame = cache->spriteFrameByName(name->getString())) frames.push_back(frame);
    }
    return frames.empty() ? nullptr : engine::Animation::createWithSpriteFrames(frames, delay);
}

}  // namespace

UnitAnimations* UnitAnimations::forKind(const std::string& unitString, bool fastMover,
                                        const engine::Dictionary* animations, engine::SpriteFrame* firstFrame) {
    // The pace is part of the key because walk delays differ: six walk frames take 0.4 seconds for
    // a fast mover and 0.6 for others.
    std::string key = unitString + (fastMover ? "/fast" : "/steady");
    auto& sets = live();
    if (auto it = sets.find(key); it != sets.end() && it->second->firstFrame_.get() == firstFrame) return it->second;
    auto* set = new UnitAnimations(key, firstFrame);
    set->load(animations, fastMover);
    // A stale set lives on with the units that hold it, out of the table.
    sets[std::move(key)] = set;
    // The caller must retain the set to keep it beyond the autorelease pool.
    return engine::autoreleased(set);
}

UnitAnimations::~UnitAnimations() {
    auto& sets = live();
    // The pointer check matters for a stale set: its key may already lead to its replacement,
    // which must stay.
    if (auto it = sets.find(key_); it != sets.end() && it->second == this) sets.erase(it);
}

std::size_t UnitAnimations::liveKinds() { return live().size(); }

void UnitAnimations::load(const engine::Dictionary* animations, bool fastMover) {
    const engine::Dictionary* idle = animations ? animations->dictionaryForKey("Idle") : nullptr;
    const engine::Dictionary* walk = animations ? animations->dictionaryForKey("Walk") : nullptr;
    for (int f = 0; f < 4; ++f) {
        const auto facing = static_cast<UnitFacing>(f);
        idle_[f] = animationOf(idle, facing, kFrameDelay);
        walk_[f] = animationOf(walk, facing, fastMover ? kFastFrameDelay : kFrameDelay);
    }
    ready_ =
        animationOf(animations ? animations->dictionaryForKey("Ready") : nullptr, UnitFacingNorthEast, kFrameDelay);
    ability_ =
        animationOf(animations ? animations->dictionaryForKey("Ability") : nullptr, UnitFacingNorthEast, kFrameDelay);
}
