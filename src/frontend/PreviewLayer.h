#pragma once

#include <string>

#include "engine/Layer.h"

class PreviewInnerLayer;

// The banner-pack preview over the main store: a dimmed layer of the
// store's size holding the preview itself, which any touch closes.
class PreviewLayer : public engine::Layer {
public:
    static constexpr int kDimOpacity = 150;

    // The shop type plays no part in what is shown.
    static PreviewLayer* create(const std::string& productId, int shopType);
    bool initWithProduct(const std::string& productId, int shopType);

    PreviewInnerLayer* getInner() const { return inner_; }

private:
    PreviewInnerLayer* inner_ = nullptr;
};
