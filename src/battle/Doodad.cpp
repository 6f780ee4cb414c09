/*
 * Builds a map decoration from a property-list entry: the numbers first, then one sprite, animated
 * when the entry has an animation dictionary and still otherwise. The sprite may end up missing,
 * so later calls test for it. An animated one needs its sprite sheet loaded before its frames are
 * looked up, and the destructor unloads that sheet again.
 */
#include "battle/Doodad.h"

#include <vector>

#include "app/SpriteSheetManager.h"
#include "engine/Animation.h"
#include "engine/Containers.h"
#include "engine/FileUtils.h"
#include "engine/IntervalActions.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "Doodad";

// A missing dictionary or key counts as 0, so a null entry still gives a full set of numbers.
int intFor(engine::Dictionary* d, const char* key) {
    const engine::String* s = d ? d->valueForKey(key) : nullptr;
    return s ? s->intValue() : 0;
}

}  // namespace

Doodad* Doodad::create(engine::Dictionary* entry) {
    auto* d = new Doodad();
    d->init(entry);
    d->autorelease();
    return d;
}

Doodad::~Doodad() {
    // The sprite goes first, so it no longer holds frames or textures when the sheet is unloaded
    // and unused textures are purged.
    removeAllChildrenWithCleanup(true);
    // Pairs with the load in makeAnimatedSprite. The sheet name stays set even when no frame was
    // found, so that load is undone too.
    if (animated_ && !spriteSheet_.empty()) SpriteSheetManager::unloadSpriteSheet(spriteSheet_);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool Doodad::init(engine::Dictionary* entry) {
    height = intFor(entry, "Height");
    pixelOffsetX = intFor(entry, "PixelOffsetX");
    pixelOffsetY = intFor(entry, "PixelOffsetY");
    widthX = intFor(entry, "WidthX");
    widthY = intFor(entry, "WidthY");
    setAnchorPoint({0.5f, 0});

    // An animation takes precedence; the still image is not tried when the animation yields no
    // sprite.
    if (engine::Dictionary* animation = entry ? entry->dictionaryForKey("Animation") : nullptr) {
        animated_ = true;
        sprite_ = makeAnimatedSprite(animation);
    } else if (const engine::String* image = entry ? entry->valueForKey("Image") : nullptr) {
        if (engine::FileUtils::getInstance()->isFileExist(image->getCString()))
            sprite_ = engine::Sprite::create(image->getCString());
        else engine::platform::logf(LogLevel::Warn, kTag, "doodad picture \"%s\" is missing", image->getCString());
    }
    if (!sprite_) return true;
    sprite_->setAnchorPoint({0.5f, 0});
    // The offsets are in the node's own units, so the scale of 2 enlarges the picture around its
    // bottom centre without doubling them.
    sprite_->setPosition(static_cast<float>(pixelOffsetX), static_cast<float>(pixelOffsetY));
    sprite_->setScale(2);
    addChild(sprite_);
    return true;
}

engine::Sprite* Doodad::makeAnimatedSprite(engine::Dictionary* animation) {
    if (const engine::String* sheet = animation->valueForKey("Spritesheet")) spriteSheet_ = sheet->getCString();
    const engine::String* delay = animation->valueForKey("FrameDelay");
    if (!spriteSheet_.empty()) SpriteSheetManager::loadSpriteSheet(spriteSheet_);

    std::vector<engine::SpriteFrame*> frames;
    if (engine::Array* names = animation->arrayForKey("Frames")) {
        for (engine::Ref* item : *names) {
            auto* name = dynamic_cast<engine::String*>(item);
            engine::SpriteFrame* frame =
                name ? engine::SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name->getCString())
                     : nullptr;
            // Names that resolve to no frame are dropped and the animation runs on the rest.
            if (frame) frames.push_back(frame);
        }
    }
    if (frames.empty()) {
        engine::platform::logf(LogLevel::Warn, kTag, "animated doodad of sheet \"%s\" has no frames",
                               spriteSheet_.c_str());
        return nullptr;
    }
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frames.front());
    // Without a FrameDelay a frame lasts 0.1 s, so five frames loop in 0.5 s.
    engine::Animation* anim = engine::Animation::createWithSpriteFrames(frames, delay ? delay->floatValue() : 0.1f);
    anim->setRestoreOriginalFrame(true);
    sprite->runAction(engine::RepeatForever::create(engine::Animate::create(anim)));
    return sprite;
}

void Doodad::setSolid() {
    if (sprite_) sprite_->setOpacity(255);
}

void Doodad::setTranslucent() {
    if (sprite_) sprite_->setOpacity(kTranslucentOpacity);
}

std::string Doodad::describe() const {
    return Node::describe() + " tile=" + std::to_string(tileX) + "," + std::to_string(tileY) +
           " height=" + std::to_string(height);
}
