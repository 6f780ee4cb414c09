#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "ui/ClippingLayer.h"

class Contract;

// The description of a contract in its pin bubble: name, picture and text in
// one centred column. It registers for touches but claims none: the panel
// does not scroll.
class ContractInfoLayer : public ClippingLayer {
public:
    static constexpr int kTouchPriority = -49;
    static constexpr int kMissingPictureWidth = 270;
    static constexpr int kMissingPictureHeight = 70;

    static ContractInfoLayer* create(const engine::Size& size, const Contract& contract);
    using ClippingLayer::initWithClippingSize;
    virtual bool initWithClippingSize(const engine::Size& size, const Contract& contract);
    ~ContractInfoLayer() override;

    // The node goes under the running point, centred on its x, and the point
    // moves below it.
    void addNodeCenterForScroll(engine::Node* node, engine::Point& point, float gapBefore, float gapAfter);

    int getContractId() const { return contractId_; }
    const std::vector<engine::Node*>& getContentNodes() const { return content_; }
    // Whether the contract's picture could not be shown.
    bool isPictureMissing() const { return pictureMissing_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch*, engine::Event*) override {}
    void ccTouchEnded(engine::Touch*, engine::Event*) override {}
    void ccTouchCancelled(engine::Touch*, engine::Event*) override {}
    void updateScrollingButtons(float) {}

private:
    ContractInfoLayer() = default;

    float ui_ = 1;
    std::vector<engine::Node*> content_;
    int contractId_ = 0;
    bool pictureMissing_ = false;
};
