/*
 * Creates the sprites of a frame from picture files and changes their pictures later; the flips
 * let one corner or side picture serve the opposite places too.
 */
#include "ui/BubbleStyles.h"

#include "engine/Sprite.h"
#include "engine/TextureCache.h"

engine::Sprite* BubbleStyles::createFramePart(const std::string& file, bool flipX, bool flipY) {
    engine::Sprite* part = engine::Sprite::create(file);
    if (engine::Texture2D* texture = part->getTexture())
        texture->setTexParameters({engine::TexFilter::Nearest, engine::TexFilter::Nearest, engine::TexWrap::ClampToEdge,
                                   engine::TexWrap::ClampToEdge});
    // BubbleFrame::layOut places the parts by this corner and turns the top and bottom edges about
    // it.
    part->setAnchorPoint({0, 0});
    part->setFlipX(flipX);
    part->setFlipY(flipY);
    return part;
}

void BubbleStyles::setFramePicture(engine::Sprite* part, const std::string& file) {
    // If no texture comes back, the part keeps the picture it has.
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file))
        part->setTexture(texture);
}
