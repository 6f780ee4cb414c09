/*
 * Groups sprites that share one texture and guards that rule when a child is added. Both creators
 * end in initWithTexture, which refuses a null texture, so a batch they return starts with one.
 * addChild then compares each sprite's texture with it before handing the child to Node.
 */
#include "SpriteBatchNode.h"

#include "Platform.h"
#include "Sprite.h"
#include "Texture2D.h"
#include "TextureCache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned capacity) {
    Texture2D* texture = TextureCache::sharedTextureCache()->addImage(file);
    if (!texture) return nullptr;
    return createWithTexture(texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned capacity) {
    auto* batch = new SpriteBatchNode();
    if (batch->initWithTexture(texture, capacity)) return static_cast<SpriteBatchNode*>(batch->autorelease());
    delete batch;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() { releaseAndNull(texture_); }

bool SpriteBatchNode::initWithTexture(Texture2D* texture, unsigned capacity) {
    if (!texture) return false;
    setTexture(texture);
    // Zero asks for the default.
    capacity_ = capacity == 0 ? kDefaultCapacity : capacity;
    return true;
}

void SpriteBatchNode::setTexture(Texture2D* texture) { assignRetained(texture_, texture); }

// Textures are compared by pointer, so a second texture object with the same picture is refused
// too. A null child passes both checks and is left to Node::addChild.
void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (child && !sprite) {
        platform::log(platform::LogLevel::Error, "SpriteBatchNode", "only sprites can be added to a sprite batch");
        return;
    }
    if (sprite && sprite->getTexture() != texture_) {
        platform::logf(platform::LogLevel::Error, "SpriteBatchNode",
                       "sprite \"%s\" does not use the batch's texture; refused", sprite->getImageName().c_str());
        return;
    }
    Node::addChild(child, zOrder, tag);
    // Capacity is a reported number here; no storage is reserved from it. It grows by about a
    // third past the need: the 30th child of a batch of 29 makes it 30*4/3+1 = 41.
    if (getChildrenCount() > capacity_) capacity_ = static_cast<unsigned>(getChildrenCount() * 4 / 3 + 1);
}

std::string SpriteBatchNode::describe() const {
    return Node::describe() + " texture=\"" + (texture_ ? texture_->getName() : std::string()) + "\"";
}

}  // namespace engine
