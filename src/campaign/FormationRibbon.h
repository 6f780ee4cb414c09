#pragma once

#include "engine/NodeRGBA.h"

namespace engine {
class Sprite;
}

// The band drawn between two banner icons of one formation line. The ends
// are siblings in the ribbon's parent and are read every frame, so the band
// follows them while they move. Opacity scales the whole band, outline too.
class FormationRibbon : public engine::NodeRGBA {
public:
    static constexpr float kOutlineWidth = 11;
    static constexpr float kBandWidth = 10;

    // Not retained: the parent owns the ends.
    static FormationRibbon* create(engine::Sprite* a, engine::Sprite* b);
    virtual bool init(engine::Sprite* a, engine::Sprite* b);

    // Opacity always modifies the colour; the flag is ignored.
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return true; }

    engine::Sprite* getFirst() const { return a_; }
    engine::Sprite* getSecond() const { return b_; }

    void draw(engine::Renderer& renderer, const engine::AffineTransform& nodeToWorld) override;

protected:
    FormationRibbon() = default;

private:
    float scale_ = 1;
    engine::Sprite* a_ = nullptr;
    engine::Sprite* b_ = nullptr;
};
