#pragma once

#include <string>

#include "engine/Node.h"

namespace engine {
class Dictionary;
class Sprite;
}  // namespace engine

// A decoration of one map tile: a picture, still or animated, that can hide
// the tiles behind it and turns translucent while a unit stands there.
class Doodad : public engine::Node {
public:
    static constexpr std::uint8_t kTranslucentOpacity = 160;

    // One entry of "Doodads.plist"; an entry without a picture makes an
    // empty node.
    static Doodad* create(engine::Dictionary* entry);
    ~Doodad() override;
    bool init(engine::Dictionary* entry);

    void setTilePos(int x, int y) {
        tileX = x;
        tileY = y;
    }
    void setSolid();
    void setTranslucent();
    engine::Sprite* getSprite() const { return sprite_; }
    bool isAnimated() const { return animated_; }
    std::string describe() const override;

    int tileX = 0;
    int tileY = 0;
    // How many tiles it hides, diagonally towards smaller x and y.
    int height = 0;
    int widthX = 0;
    int widthY = 0;
    int pixelOffsetX = 0;
    int pixelOffsetY = 0;

private:
    Doodad() = default;
    engine::Sprite* makeAnimatedSprite(engine::Dictionary* animation);

    bool animated_ = false;
    std::string spriteSheet_;
    engine::Sprite* sprite_ = nullptr;  // a child
};
