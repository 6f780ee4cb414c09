#pragma once

#include <string>

#include "BlendFunc.h"
#include "Node.h"

namespace engine {

class Texture2D;

// A parent for many sprites of one texture (tiles, markers). Its children
// must be sprites of that texture; anything else is refused (logged). The
// children draw as they would anywhere; the batch only groups them.
class SpriteBatchNode : public Node {
public:
    static constexpr unsigned kDefaultCapacity = 29;

    // Null when the file cannot be loaded.
    static SpriteBatchNode* create(const std::string& file, unsigned capacity = kDefaultCapacity);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, unsigned capacity = kDefaultCapacity);
    ~SpriteBatchNode() override;

    bool initWithTexture(Texture2D* texture, unsigned capacity);

    Texture2D* getTexture() const { return texture_; }
    void setTexture(Texture2D* texture);
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    // Sprites it was made for; it grows as needed.
    unsigned getCapacity() const { return capacity_; }

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    std::string describe() const override;

private:
    SpriteBatchNode() = default;

    Texture2D* texture_ = nullptr;  // retained
    BlendFunc blend_;
    unsigned capacity_ = kDefaultCapacity;
};

}  // namespace engine
