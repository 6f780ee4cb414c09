#pragma once

#include <string>
#include <vector>

#include "engine/Ref.h"
#include "frontend/StorePurchaseVerifier.h"
#include "frontend/StoreVerifications.h"
#include "ui/ClippingLayer.h"

// The content of the banner-pack preview: the pack's twenty banners in a
// grid of five by four inside a square frame, and the hint below it. The
// first touch anywhere closes the preview. While it is open it also answers
// the platform's purchase reports that no other screen is verifying.
class PreviewInnerLayer : public ClippingLayer {
public:
    static constexpr int kTouchPriority = -99990;
    static constexpr int kBannerCount = 20;
    static constexpr int kColumns = 5;

    // The shop type and the flag play no part.
    static PreviewInnerLayer* create(const engine::Size& size, const std::string& productId, int shopType, bool flag);
    bool initWithProduct(const engine::Size& size, const std::string& productId);
    ~PreviewInnerLayer() override;

    // "Banner%d.png" numbers: "bannerpack2" 23, "bannerpack3" 43, any other key 3.
    static int firstBannerNumber(const std::string& productId);
    int getFirstBanner() const { return firstBanner_; }
    // The twenty cells, banner first + k at k.
    const std::vector<engine::Node*>& getCells() const { return cells_; }
    int getPendingReplies() const { return pendingReplies_; }

    void OnStoreUpdate(engine::Ref* object);
    void OnStoreVerifying(engine::Ref* object);
    void OnStorePurchaseVerified(engine::Ref* object);
    // The verification's outcome, run whether or not the preview is still
    // open; productId is the previewed pack's.
    static void OnVerifyPurchase(const StorePurchaseVerifier::Result& result, const std::string& productId);
    void OnRetrieveStat(engine::Ref* sentOperation);
    void returnToLoginScene(engine::Ref* sender);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

private:
    void close();

    float ui_ = 1;
    std::string productId_;
    int firstBanner_ = 3;
    int pendingReplies_ = 0;
    std::vector<engine::Node*> cells_;
    StoreVerifications verifications_;
};
