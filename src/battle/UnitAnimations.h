#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "battle/model/UnitFacing.h"
#include "engine/Animation.h"
#include "engine/Containers.h"
#include "engine/Ref.h"
#include "engine/SpriteFrame.h"

// The frame animations of one unit kind, shared by every unit of the kind
// on the board: the frames are looked up by name once, when the first unit
// is made, and let go with the last one. Each unit runs its own actions on
// them.
class UnitAnimations : public engine::Ref {
public:
    // The set for the unit string, made from the "Animation" dictionary of
    // its unit file when there is none yet or when the frame named first
    // (`firstFrame`, as the sprite-frame cache answers now) is no longer the
    // one the set was made with, as after its sheet was loaded anew.
    static UnitAnimations* forKind(const std::string& unitString, bool fastMover, const engine::Dictionary* animations,
                                   engine::SpriteFrame* firstFrame);
    ~UnitAnimations() override;

    // Null without frames.
    engine::Animation* idle(UnitFacing facing) const { return idle_[index(facing)].get(); }
    engine::Animation* walk(UnitFacing facing) const { return walk_[index(facing)].get(); }
    // North-east only; the other facings mirror it.
    engine::Animation* ready() const { return ready_.get(); }
    engine::Animation* ability() const { return ability_.get(); }
    std::size_t readyFrameCount() const { return ready_ ? ready_->getFrames().size() : 0; }

    // Kinds with a set alive now (for tests).
    static std::size_t liveKinds();

private:
    UnitAnimations(std::string key, engine::SpriteFrame* firstFrame) : key_(std::move(key)), firstFrame_(firstFrame) {}
    static int index(UnitFacing facing) { return isUnitFacing(facing) ? facing : 0; }
    void load(const engine::Dictionary* animations, bool fastMover);

    std::string key_;
    // The frame the set was made with; held so that its address cannot
    // come back as another frame's.
    engine::RefPtr<engine::SpriteFrame> firstFrame_;
    engine::RefPtr<engine::Animation> idle_[4];
    engine::RefPtr<engine::Animation> walk_[4];
    engine::RefPtr<engine::Animation> ready_;
    engine::RefPtr<engine::Animation> ability_;
};
