#pragma once

#include <map>

#include "engine/Node.h"

namespace engine {
class Array;
class Sprite;
}  // namespace engine
class BrigadeData;

// A codex section of one brigade template: its formation on the diamond of
// tiles with thumbnails, class banners and ribbons on a pedestal, the
// commander's and the brigade's badges, and the description under it.
class CodexMenuArticleBrigade : public engine::Node {
public:
    // Always a section; an unknown template draws an empty formation.
    static CodexMenuArticleBrigade* create(int brigadeTemplateId, const engine::Size& size);
    ~CodexMenuArticleBrigade() override;
    bool init(int brigadeTemplateId, const engine::Size& size);

    engine::Array* getImageArray() const { return images_; }
    // The class banner drawn at each formation slot (0 to 24).
    const std::map<int, engine::Sprite*>& getBanners() const { return banners_; }
    engine::Node* getFormation() const { return formation_; }

private:
    CodexMenuArticleBrigade() = default;

    float s_ = 1;
    const BrigadeData* data_ = nullptr;
    engine::Array* images_ = nullptr;  // retained
    std::map<int, engine::Sprite*> banners_;
    engine::Node* formation_ = nullptr;
};
