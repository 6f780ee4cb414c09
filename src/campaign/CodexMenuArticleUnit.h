#pragma once

#include "ui/ClippingLayer.h"

namespace engine {
class Array;
}
class UnitData;

// The codex article of one unit: its large icon, six combat values, its
// abilities with their kind and text, and its description. The article
// grows downward when the description reaches below its given height, so
// the unit list's vertical scroll reaches the end.
class CodexMenuArticleUnit : public ClippingLayer {
public:
    static constexpr engine::Color3B kBrown{80, 40, 0};
    static constexpr std::size_t kKindMaxBytes = 254;

    // Null when the build fails. A unit without a record, description or
    // ability record shows empty texts and skips the missing abilities.
    static CodexMenuArticleUnit* create(int unitId, const engine::Size& size);
    ~CodexMenuArticleUnit() override;
    bool initWithUnit(int unitId, const engine::Size& size);

    // The unit's large icon.
    engine::Array* getImageArray() const { return images_; }
    int getUnitId() const { return unitId_; }
    // The unit's description label.
    engine::Node* getDescriptionLabel() const { return description_; }

private:
    CodexMenuArticleUnit() = default;

    float scale_ = 1;
    int unitId_ = -1;
    const UnitData* unit_ = nullptr;
    engine::Array* images_ = nullptr;  // retained
    engine::Node* description_ = nullptr;
};
