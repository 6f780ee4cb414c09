/*
 * Puts one battle unit on the terrain: it builds the sprite, shadow and animations from the plist
 * of the unit's kind and then plays its moves, attacks and health changes. Position, facing and
 * health live in the Unit base class, and the methods here update that model and then bring the
 * picture and the banner into line. A unit is made by create, given a banner by initBanner and put
 * on the map by placeOnTile; until it has a parent node, moves change only the model and floating
 * texts are dropped. Health changes pass from reduceHealth through a short collecting timer into a
 * queue that lets the texts out one by one. The banner is a sibling in the terrain node, not a
 * child, so each move and removal has to handle it as well.
 */
#include "battle/BattleUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/BattleScene.h"
#include "battle/UnitBanner.h"
#include "battle/model/Faction.h"
#include "battle/model/Formation.h"
#include "battle/model/Pathfinder.h"
#include "engine/Actions.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Platform.h"
#include "engine/PlistCache.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "profile/UnitData.h"
#include "ui/Create.h"

using engine::platform::LogLevel;

namespace {

constexpr const char* kTag = "BattleUnit";
// Worn by the move of the unit and by that of its banner, so a new move can stop the one still
// running.
constexpr int kMoveTag = 28477;
// Seconds per frame of the ready animation, used to work out how long one strike lasts.
constexpr float kFrameDelay = 0.1f;
// Least time in seconds between two floating texts of the same unit.
constexpr double kFloatingTextGap = 0.4;
// Longer attacks are bad input; this bounds the strikes they would make.
constexpr int kMaxStrikes = 64;

float uiScale() { return SettingsManager::sharedInstance()->getDeviceBasedUIScale(); }

// The generic standard bearers wear their faction's nation.
std::string nationUnitString(const std::string& unitString, const Faction* faction) {
    // Only these two strings depend on the faction. With nation 2, "UntGenBannermen" becomes
    // "UntDrmBannermen"; without a faction, or with a nation not listed, the string stays as it
    // is.
    if (!faction || (unitString != "UntGenBannermen" && unitString != "UntTutPh3Bannermen")) return unitString;
    switch (faction->nation) {
        case 1: return "UntQrvBannermen";
        case 2: return "UntDrmBannermen";
        case 3: return "UntPlwBannermen";
        default: return unitString;
    }
}

}  // namespace

bool BattleUnit::isBareFileName(const std::string& name) {
    // Any ".." is refused, even inside a name such as "a..b", and so are empty names and those
    // over 255 bytes.
    if (name.empty() || name.size() > 255 || name.find("..") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
        // negative and count as control characters.
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

BattleUnit* BattleUnit::create(BattleScene* scene, int unitDataID, Faction* faction) {
    return createWith(new BattleUnit(), &BattleUnit::init, scene, unitDataID, faction);
}

BattleUnit::~BattleUnit() {
    // Not taken off the map here: the terrain node may be going away itself.
    if (banner_) banner_->detachUnit();
    // Balances the loads made in init, one unload for each entry; after an init that failed early
    // the list is empty.
    for (const std::string& sheet : spriteSheets_) SpriteSheetManager::unloadSpriteSheet(sheet);
}

bool BattleUnit::init(BattleScene* scene, int unitDataID, Faction* faction) {
    // The base class runs first because it finds the kind in the catalog; the flags used below,
    // such as swarm and fastMover, depend on it.
    if (!Unit::init(scene ? &scene->board() : nullptr, unitDataID, faction)) {
        engine::platform::logf(LogLevel::Warn, kTag, "unit kind %d is not in the unit catalog", unitDataID);
        return false;
    }
    scene_ = scene;
    const char* catalogString = UnitData::getUnitStringForUnitID(unitDataID);
    if (!catalogString) {
        engine::platform::logf(LogLevel::Warn, kTag, "unit kind %d has no unit string", unitDataID);
        return false;
    }
    unitString_ = nationUnitString(catalogString, faction);
    const std::string fileName = unitString_ + "Inf.plist";
    // Checked again with the suffix: "Inf.plist" adds 9 bytes, so a unit string of more than 246
    // is refused although it passes on its own.
    if (!isBareFileName(unitString_) || fileName.size() > 255) {
        engine::platform::logf(LogLevel::Warn, kTag, "unit kind %d: its unit string is no bare file name", unitDataID);
        return false;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Every unit of a kind reads the same file, at every round's rebuild.
    engine::Dictionary* file = engine::PlistCache::sharedPlistCache()->dictionaryForFile(fileName);
    if (!file) {
        engine::platform::logf(LogLevel::Warn, kTag, "unit kind %d: %s is missing or unreadable", unitDataID,
                               fileName.c_str());
        return false;
    }
    // Optional: without the key, deathSound keeps the value it had.
    if (const engine::String* death = file->valueForKey("DeathSoundFile")) deathSound = death->getString();

    // The switch is shared by all loading, so the old value is kept and restored right after the
    // sheets.
    const bool wasLowRes = files->isForceLowResolution();
    if (SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits()) files->setForceLowResolution(true);
    if (const engine::Array* sheets = file->arrayForKey("SpriteSheets")) {
        for (engine::Ref* item : *sheets) {
            const auto* sheet = dynamic_cast<const engine::String*>(item);
            // Entries that are no strings or no bare names are skipped, and the unit goes on
            // without that sheet.
            if (!sheet || !isBareFileName(sheet->getString())) continue;
            spriteSheets_.push_back(sheet->getString());
            SpriteSheetManager::loadSpriteSheet(sheet->getString());
        }
    }
    files->setForceLowResolution(wasLowRes);

    // Any link of this chain may be missing. The unit is then still made, only with an empty
    // sprite.
    const engine::Dictionary* animations = file->dictionaryForKey("Animation");
    const engine::Dictionary* idle = animations ? animations->dictionaryForKey("Idle") : nullptr;
    const engine::Array* firstNames = idle ? idle->arrayForKey(facingAnimationKey(UnitFacingNorthEast)) : nullptr;
    const auto* firstName = firstNames ? dynamic_cast<const engine::String*>(firstNames->objectAtIndex(0)) : nullptr;
    // The sheets must be loaded by now, because the frame is looked up by name in the shared frame
    // cache.
    engine::SpriteFrame* firstFrame =
        firstName ? engine::SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(firstName->getString())
                  : nullptr;
    animations_ = UnitAnimations::forKind(unitString_, fastMover, animations, firstFrame);
    sprite_ = firstFrame ? engine::Sprite::createWithSpriteFrame(firstFrame) : engine::Sprite::create();
    // Anchored at the bottom centre, so the unit stands on its tile position and doesn't hang
    // around it.
    sprite_->setAnchorPoint({0.5f, 0.0f});
    // Swarm units and their shadows are drawn one tile height lower; without a scene the shift is
    // 0.
    const float tileHeight = static_cast<float>(scene ? scene->getGridHeight() : 0);
    if (swarm) sprite_->setPosition({0, -tileHeight});
    addChild(sprite_, 10);

    shadow_ = engine::Sprite::create(swarm ? "SwarmShadow.png" : "UnitShadow.png");
    shadow_->setAnchorPoint({0.5f, 0.0f});
    shadow_->setPosition({0, swarm ? -tileHeight : 0.0f});
    shadow_->setOpacity(170);
    addChild(shadow_, 5);

    // Must follow the creation of sprite_, as setFacingWithAnim changes only the model while there
    // is none.
    setFacingWithAnim(getFacing(), UnitAnimIdle);
    lastFloatingTime_ = kNeverShown;
    accumulatedChange_ = 0;
    accumulatedKinds_ = 0;
    // While quiet is set, health changes move the banner at once and show no text; it has to be
    // cleared before hits appear as numbers.
    quiet = true;
    attackTargetX = -1;
    attackTargetY = -1;
    return true;
}

void BattleUnit::initBanner(UnitBanner* spare) {
    if (banner_) return;
    // A spare banner is taken over only if it accepts this unit; otherwise a new one is made. A
    // unit that already has a banner ignores the spare.
    if (spare && spare->reuse(this)) banner_ = spare;
    else banner_ = UnitBanner::create(this);
}

engine::RefPtr<UnitBanner> BattleUnit::takeBanner() {
    // Gives nothing if there is no banner or it cannot be reused. Otherwise the banner is detached
    // first, so it no longer refers to this unit when the next one takes it.
    if (!banner_ || !banner_->isReusable()) return nullptr;
    banner_->detachUnit();
    return std::move(banner_);
}

void BattleUnit::placeOnTile() {
    if (!scene_) return;
    engine::Node* terrain = scene_->getTerrainNode();
    const engine::Point p = scene_->positionAt(getX(), getY());
    setPosition(p);
    // Added only when it has no parent, so the method can be called again for a unit already on
    // the map. The reorder below then covers the case where its tile has changed.
    if (!getParent() && terrain) terrain->addChild(this, getIntendedZOrder());
    reorderIntendedZOrder();
    if (!banner_) return;
    banner_->setPosition(p);
    // A banner taken over from a unit of the last round is still there: it
    // goes after the banners placed before it, as a new one would.
    if (terrain && banner_->getParent() == terrain) {
        terrain->reorderChild(banner_.get(), UnitBanner::kZOrder);
    } else if (terrain) {
        // A node can have only one parent, so a banner still attached elsewhere is taken off
        // before it is added.
        if (banner_->getParent()) banner_->removeFromParent();
        terrain->addChild(banner_.get(), UnitBanner::kZOrder);
    }
    // As a sibling the banner doesn't inherit the unit's visibility, so it is copied here.
    banner_->setVisible(isVisible());
}

void BattleUnit::removeFromMap() {
    // Timer and queue go first, so no text is left for a unit off the map. Leaving the parent
    // comes last because it may drop the last reference to this unit.
    unschedule(engine::schedule_selector(&BattleUnit::dispatchFloatingText));
    queue_.clear();
    if (banner_ && banner_->getParent()) banner_->removeFromParent();
    if (getParent()) removeFromParent();
}

// --- facing and animation ---

// Each action is made the first time it is asked for and kept, so asking for
// the animation already running finds it running.
engine::Action* BattleUnit::actionFor(UnitAnim anim, UnitFacing facing) {
    if (!animations_) return nullptr;
    // An invalid facing falls back to slot 0, so the arrays are never indexed out of range.
    const int f = isUnitFacing(facing) ? facing : 0;
    auto once = [](engine::RefPtr<engine::Action>& slot, engine::Animation* animation, bool loop) {
        // Without an animation the slot stays empty and null is returned, so the next call tries
        // again.
        if (!slot && animation) {
            engine::Animate* animate = engine::Animate::create(animation);
            if (loop) slot = engine::RepeatForever::create(animate);
            else slot = animate;
        }
        return slot.get();
    };
    switch (anim) {
        case UnitAnimIdle: return once(idle_[f], animations_->idle(static_cast<UnitFacing>(f)), true);
        case UnitAnimWalk: return once(walk_[f], animations_->walk(static_cast<UnitFacing>(f)), true);
        case UnitAnimReady: return once(ready_, animations_->ready(), false);
        case UnitAnimAbility: return once(ability_, animations_->ability(), false);
        default: return nullptr;
    }
}

void BattleUnit::setFacingWithAnim(UnitFacing facing, UnitAnim anim) {
    // The model is updated even when there is no sprite, so getFacing and getCurrentAnim stay
    // right.
    Unit::setFacingWithAnim(facing, anim);
    if (!sprite_) return;
    // The two western facings are shown by mirroring the sprite.
    sprite_->setFlipX(facing == UnitFacingNorthWest || facing == UnitFacingSouthWest);
    engine::Action* action = actionFor(anim, facing);
    if (!action) {
        // A looping animation without frames still replaces the one running.
        if (anim == UnitAnimIdle || anim == UnitAnimWalk) stopUnitAnimations();
        return;
    }
    // The same action object means the same animation, so it runs on instead of jumping back to
    // its first frame. A one-shot that has ended is no longer found by its tag and plays again.
    if (sprite_->getActionByTag(kAnimationTag) == action) return;
    sprite_->stopActionByTag(kAnimationTag);
    action->setTag(kAnimationTag);
    sprite_->runAction(action);
}

void BattleUnit::stopUnitAnimations() {
    if (sprite_) sprite_->stopActionByTag(kAnimationTag);
}

void BattleUnit::resetIdleAnimation() { setFacingWithAnim(getFacing(), UnitAnimIdle); }

// --- attack ---

void BattleUnit::playAttackAnimation(float duration, int targetX, int targetY) {
    // Kept in members because playAttackEffect reads them later, when a strike reaches its effect.
    attackTargetX = targetX;
    attackTargetY = targetY;
    if (!sprite_) return;
    const UnitFacing facing = getFacing();
    sprite_->setFlipX(facing == UnitFacingNorthWest || facing == UnitFacingSouthWest);
    // Written as a negation so that NaN becomes 0 too.
    if (!(duration > 0)) duration = 0;
    const float cycle = static_cast<float>(readyFrameCount()) * kFrameDelay;
    // Only whole strikes are played. Eight ready frames make a cycle of 0.8 seconds, so a duration
    // of 2.0 gives 2 strikes. Without frames there are none, and the unit just waits.
    const int strikes = cycle > 0 ? std::min(static_cast<int>(duration / cycle), kMaxStrikes) : 0;
    std::vector<engine::FiniteTimeAction*> steps;
    // The time left over is spent before the first strike, 0.4 seconds in that example, so the
    // last strike ends together with the duration.
    steps.push_back(engine::DelayTime::create(std::max(0.0f, duration - strikes * cycle)));
    // The idle loop is stopped only after the wait, or it would change frames during the strikes.
    // This sequence carries no animation tag, so the call doesn't stop it.
    steps.push_back(engine::CallFunc::create([this] { stopUnitAnimations(); }));
    const bool ranged = range > 1;
    // The effect comes late in a ranged strike and earlier in a close one: 0.64 or 0.32 seconds
    // into a cycle of 0.8.
    const float effectDelay = (ranged ? 0.8f : 0.4f) * cycle;
    const float soundDelay = ranged && unitDataID == 3 ? 0.2f : 0.0f;
    for (int i = 0; i < strikes; ++i) {
        steps.push_back(
            engine::Spawn::create(engine::Animate::create(animations_->ready()),
                                  engine::Sequence::create(engine::DelayTime::create(effectDelay),
                                                           engine::CallFunc::create([this] { playAttackEffect(); })),
                                  engine::Sequence::create(engine::DelayTime::create(soundDelay),
                                                           engine::CallFunc::create([this] { playAttackSound(); }))));
    }
    steps.push_back(engine::CallFunc::create([this] { resetIdleAnimation(); }));
    sprite_->runAction(engine::Sequence::createWithActions(steps));
}

void BattleUnit::playAttackEffect() {
    if (scene_) scene_->playUnitAttackEffect(unitDataID, attackTargetX, attackTargetY);
}

void BattleUnit::playAttackSound() {
    if (scene_) scene_->playUnitAttackSound(unitDataID);
}

// --- movement ---

void BattleUnit::moveUnit(int x, int y) {
    // Off the map there is nothing to animate, so only the model moves.
    if (!getParent()) {
        Unit::moveUnit(x, y);
        return;
    }
    // On the map this is a jump: no time, no camera move, and the current animation is kept.
    moveUnit(x, y, CameraMoveModeStay, 0, getCurrentAnim());
}

void BattleUnit::moveUnit(int x, int y, CameraMoveMode mode, float duration, UnitAnim anim) {
    // Here the model isn't moved either, so a unit without a parent has to use the two-argument
    // version.
    if (!getParent() || !scene_) return;
    // A unit alone in its formation turns towards the target tile; in a larger formation it keeps
    // its facing.
    const Formation* formation = getFormation();
    const UnitFacing facing = formation && formation->getUnitCount() == 1
                                  ? Pathfinder::getFacingForUnitTowardsXY(this, x, y, true)
                                  : getFacing();
    setFacingWithAnim(facing, anim);
    const engine::Point to = scene_->positionAt(x, y);
    // The distance is measured from the old tile, so it has to be taken before setTile.
    const engine::Point d = to - scene_->positionAt(getX(), getY());

    // The first call works on the tile being left and the second on the new one, so setTile has to
    // stand between them. The model is at its goal at once, while the picture is still gliding
    // there.
    markOccupancy(true);
    setTile(x, y);
    markOccupancy();
    scene_->setDoodadsNearUnitsToTranslucent();

    if (!(duration > 0)) duration = 0;
    if (mode != CameraMoveModeStay) {
        if (engine::Node* terrain = scene_->getTerrainNode()) {
            // The terrain moves against the unit, scaled to the screen. For a step of (100, 50) at
            // scale 0.5, the half mode shifts it by (-25, -12.5) before the limits are applied;
            // the full mode keeps the unit at the same place on screen.
            const float share = mode == CameraMoveModeHalf ? 0.5f : 1.0f;
            const engine::Point target =
                scene_->getTerrainPosAdjustedForLimits(terrain->getPosition() - d * (terrain->getScale() * share));
            terrain->runAction(engine::MoveTo::create(duration, target));
        }
    }
    if (banner_) {
        // The banner gets a move of its own with the same time and target, since it doesn't follow
        // the unit by itself.
        banner_->stopActionByTag(kMoveTag);
        engine::Action* move = banner_->runAction(engine::MoveTo::create(duration, to));
        move->setTag(kMoveTag);
    }
    stopActionByTag(kMoveTag);
    // The drawing order is set on arrival, because during the glide the unit keeps the order it
    // had before.
    engine::Action* move = runAction(engine::Sequence::create(
        engine::MoveTo::create(duration, to), engine::CallFunc::create([this] { reorderIntendedZOrder(); })));
    move->setTag(kMoveTag);
}

void BattleUnit::reorderIntendedZOrder() {
    if (engine::Node* parent = getParent()) parent->reorderChild(this, getIntendedZOrder());
}

// --- health ---

void BattleUnit::setHealth(float health) {
    // Sets the value without sound or text, and the banner follows with no animation.
    Unit::setHealth(health);
    if (banner_) banner_->updateHealth(0);
}

void BattleUnit::attachmentChanged() {
    if (banner_) banner_->updateAttachmentIcon();
}

bool BattleUnit::reduceHealth(int amount, FloatingTextAnim kinds) {
    // Damage is positive and healing negative. A dead unit cannot be healed, and false tells the
    // caller that nothing happened.
    if (amount < 0 && getHealth() <= 0) return false;
    MusicManager* music = MusicManager::sharedInstance();
    // An amount of 0 makes no sound but still goes on to show its text.
    if (amount >= 1) {
        static const char* const kHits[] = {"BRFD_SFX_Hit_01.caf", "BRFD_SFX_Hit_02.caf", "BRFD_SFX_Hit_03.caf"};
        music->playSoundEffect(kHits[engine::platform::randomInt(0, 2)]);
        music->playSoundEffect("BRFD_SFX_Health_Down.caf");
    } else if (amount < 0) {
        music->playSoundEffect("BRFD_SFX_Health_Up.caf");
    }
    Unit::reduceHealth(amount);
    if (!quiet) {
        accumulatedChange_ += static_cast<float>(amount);
        accumulatedKinds_ |= kinds;
        const auto show = engine::schedule_selector(&BattleUnit::showAccumulatedHealthChange);
        // Each new change restarts the 0.015-second timer, so hits landing together become one
        // text: 12 and 5 show as -17. Their kinds are joined as bits, so 1 and 2 make 3.
        unschedule(show);
        scheduleOnce(show, 0.015f);
        if (banner_) banner_->updateHealth(0.5f);
    } else if (banner_) {
        banner_->updateHealth(0);
    }
    // Death turns the sprite dark red over one second; taking the unit off the map is left to
    // others.
    if (getHealth() <= 0 && sprite_) sprite_->runAction(engine::TintTo::create(1.0f, 128, 0, 0));
    return true;
}

void BattleUnit::showAccumulatedHealthChange(float) {
    const float sum = accumulatedChange_;
    const int kinds = accumulatedKinds_;
    // Both totals are cleared before any return, so the next change starts afresh.
    accumulatedChange_ = 0;
    accumulatedKinds_ = 0;
    if (std::isnan(sum)) return;
    // Changes that cancel out, such as 10 damage and 10 healing, show a plain green 0 without the
    // collected kinds.
    if (sum == 0) {
        addFloatingTextMessage("0", {0, 255, 0}, FloatingTextAnimNone);
        return;
    }
    char text[64];
    // The sign is turned round because the sum counts damage: 17 is shown as "-17" in red, and -8
    // as "+8" in green.
    std::snprintf(text, sizeof text, "%+.0f", static_cast<double>(-sum));
    const engine::Color3B colour = sum > 0 ? engine::Color3B{255, 0, 0} : engine::Color3B{0, 255, 0};
    addFloatingTextMessage(text, colour, static_cast<FloatingTextAnim>(kinds));
}

void BattleUnit::reduceDoTHealth(int amount, FloatingTextAnim kinds) {
    // Does nothing to a dead unit, whether the amount harms or heals.
    if (getHealth() <= 0) return;
    const float s = uiScale();
    stopActionByTag(kShakeTag);
    // After a wait of 0.2 seconds the steps are +2, -4, +4 and -2, which add up to 0, so a
    // finished shake leaves the unit where it stood.
    engine::Action* shake = runAction(
        engine::Sequence::create(engine::DelayTime::create(0.2f), engine::MoveBy::create(0.05f, {2 * s, 0}),
                                 engine::MoveBy::create(0.05f, {-4 * s, 0}), engine::MoveBy::create(0.05f, {4 * s, 0}),
                                 engine::MoveBy::create(0.05f, {-2 * s, 0})));
    shake->setTag(kShakeTag);
    reduceHealth(amount, kinds);
}

// --- floating texts ---

void BattleUnit::addFloatingTextMessage(const std::string& text, const engine::Color3B& colour, FloatingTextAnim kind) {
    // A unit off the map drops the text instead of keeping it for later.
    if (!getParent()) return;
    queue_.push_back({text, colour, kind});
    // The timer only polls the queue; the real spacing comes from kFloatingTextGap in
    // dispatchFloatingText.
    schedule(engine::schedule_selector(&BattleUnit::dispatchFloatingText), 0.03f);
}

void BattleUnit::dispatchFloatingText(float) {
    const auto self = engine::schedule_selector(&BattleUnit::dispatchFloatingText);
    if (!getParent()) queue_.clear();
    // The timer ends itself on the first tick that finds nothing, and the next text starts it
    // again.
    if (queue_.empty()) {
        unschedule(self);
        return;
    }
    const double now = engine::Director::sharedDirector()->getRunningTime();
    // Three texts queued together therefore come out at about 0, 0.4 and 0.8 seconds.
    if (now - lastFloatingTime_ < kFloatingTextGap) return;
    // Copied, not referenced, because the entry is erased before its text is used.
    const QueuedText next = queue_.front();
    queue_.erase(queue_.begin());
    lastFloatingTime_ = now;
    if (scene_) scene_->addFloatingTextMessageOn(this, next.text.c_str(), next.colour, next.kind);
}
