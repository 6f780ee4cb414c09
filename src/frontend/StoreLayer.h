#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "engine/Ref.h"
#include "frontend/StoreInfo.h"
#include "frontend/StorePurchaseVerifier.h"
#include "frontend/StoreVerifications.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
class Sprite;
}
class ClippingLayer;
class MessageBox;
class StoreWrapper_Cpp;

// The main in-app store beside the sidebar: the banner and premium packs in
// scrolling rows (icon, name, price, a magnifier for the preview, a buy
// button) and a restore button. It waits for the platform's prices, verifies
// every purchase the platform reports with the game server and, once one is
// verified, fetches the purchases, the banner items and the player stats
// and rebuilds its rows. Without prices it gives up after 25 s for the
// campaign map.
class StoreLayer : public engine::Layer {
public:
    static constexpr int kRowTagBase = 1001;
    static constexpr int kBuyButtonTag = 28744;
    static constexpr int kMagnifierTag = 11874;
    static constexpr int kTouchPriority = -40;
    static constexpr int kPreviewZOrder = 39;
    static constexpr float kPriceCheckInterval = 25.0f;
    static constexpr int kShopType = 3;
    static constexpr const char* kUnableToConnect = "Unable to connect to store.";

    static StoreLayer* create();
    bool init() override;
    ~StoreLayer() override;

    // Rebuilds the rows of the screen's shop type (the argument is not used).
    void refreshStore(int shopType);
    void restorePurchases(engine::Ref* sender);
    void openPreview(engine::Node* magnifier);
    void buyIAPItem(engine::Node* buyButton);
    void buyIAPItemConfirmed(engine::Ref* sender);
    void checkForPricesFetched(float dt);
    void exitStore(engine::Ref* sender);

    void OnStoreUpdate(engine::Ref* object);
    void OnStoreVerifying(engine::Ref* object);
    void OnStorePurchaseVerified(engine::Ref* object);
    // The verification's outcome, run whether or not the store is still
    // shown; boughtProduct is the product of the buy made here, if any.
    static void OnVerifyPurchase(StorePurchaseVerifier& verification, const StorePurchaseVerifier::Result& result,
                                 const std::string& boughtProduct);
    void OnGetAllIAPPurchased(engine::Ref* sentOperation);
    void OnBannerRetrieveItems(engine::Ref* sentOperation);
    void OnRetrieveStat(engine::Ref* sentOperation);
    void returnToLoginScene(engine::Ref* sender);
    void removeBusyLayerFromRunningScene(engine::Ref* sender);

    const std::vector<engine::Node*>& getRows() const { return rows_; }
    const std::vector<engine::Sprite*>& getBuyButtons() const { return buyButtons_; }
    const std::vector<engine::Sprite*>& getMagnifiers() const { return magnifiers_; }
    // The product id of a row tag; empty for none.
    std::string productForRow(int rowTag) const;
    const std::string& getBoughtProduct() const { return boughtProduct_; }
    int getSelectedTag() const { return selectedTag_; }
    int getPendingReplies() const { return pendingReplies_; }
    ClippingLayer* getViewport() const { return viewport_; }
    const ListScroller& scroller() const { return scroller_; }

    void onEnter() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    StoreLayer();
    void glideTick(float dt);
    bool inViewport(engine::Touch* touch) const;
    void highlight(engine::Touch* touch);
    void unhighlight();
    // A timed-out or refused session shows its box: the reply is done with.
    bool sessionLost(int returnCode);
    void refreshEnded();
    void priceBoxClosed(engine::Ref* sender);

    StoreWrapper_Cpp* store_ = nullptr;
    float ui_ = 1;
    engine::Size size_;
    ClippingLayer* viewport_ = nullptr;
    StoreInfo info_;
    std::map<int, std::string> productByRow_;
    std::vector<engine::Node*> rows_;
    std::vector<engine::Sprite*> magnifiers_;
    std::vector<engine::Sprite*> buyButtons_;
    int selectedTag_ = -1;
    std::string boughtProduct_;
    int pendingReplies_ = 0;
    bool touchInArea_ = false;
    // The price box shown and not yet dismissed.
    bool priceBoxUp_ = false;
    StoreVerifications verifications_;
    ListScroller scroller_;
    PressTracker presses_;
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&StoreLayer::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&StoreLayer::returnToLoginScene)};
};
