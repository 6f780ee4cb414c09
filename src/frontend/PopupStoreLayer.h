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

namespace engine {
class Sprite;
}
class ClippingLayer;
class StoreWrapper_Cpp;

// The modal list of silver or lodestone packs a screen lays over itself when
// the player lacks currency. A verified purchase fetches the player stats
// again so the new currency shows, then the popup closes itself.
class PopupStoreLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -199990;
    static constexpr int kCloseMenuPriority = -199991;
    static constexpr int kFrameZOrder = 2147483647;
    static constexpr int kDimOpacity = 150;

    // leaveVerification: another screen verifies, this one never does.
    static PopupStoreLayer* create(bool leaveVerification, int shopType, bool silver);
    bool init(bool leaveVerification, int shopType, bool silver);
    ~PopupStoreLayer() override;

    void populateStore(int shopType, bool silver);
    void remove(engine::Ref* sender);

    void OnStoreUpdate(engine::Ref* object);
    void OnStoreVerifying(engine::Ref* object);
    void OnStorePurchaseVerified(engine::Ref* object);
    // The verification's outcome, run whether or not the popup is still open.
    static void OnVerifyPurchase(const StorePurchaseVerifier::Result& result);
    void OnRetrieveStat(engine::Ref* sentOperation);
    void returnToLoginScene(engine::Ref* sender);

    const std::vector<engine::Node*>& getRows() const { return rows_; }
    const std::vector<engine::Sprite*>& getBuyButtons() const { return buyButtons_; }
    std::string keyForTag(int tag) const;
    int getSelectedTag() const { return selectedTag_; }
    int getPendingReplies() const { return pendingReplies_; }
    bool isPurchaseUnderWay() const { return purchasing_; }
    ClippingLayer* getViewport() const { return viewport_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    PopupStoreLayer();
    void glideTick(float dt);
    void purchaseEnded();

    StoreWrapper_Cpp* store_ = nullptr;
    float ui_ = 1;
    int shopType_ = 2;
    bool silver_ = false;
    ClippingLayer* viewport_ = nullptr;
    StoreInfo info_;
    std::map<int, std::string> keyByTag_;
    std::vector<engine::Node*> rows_;
    std::vector<engine::Sprite*> buyButtons_;
    int selectedTag_ = -1;
    int pendingReplies_ = 0;
    // From a buy tap to the end of its verification and refresh.
    bool purchasing_ = false;
    StoreVerifications verifications_;
    ListScroller scroller_;
};
