/*
 * Draws one banner pack as a grid in a frame and closes on a touch or a store update. The product
 * id chooses the first banner number, and the cells count up from there. Store reports lead from
 * verification to a stat request, with pendingReplies_ holding the busy layer up until the last
 * reply. Closing removes the node two levels up, so the layer depends on being placed as
 * PreviewLayer places it.
 */
#include "frontend/PreviewInnerLayer.h"

#include <string>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/StoreWrapper_Cpp.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "frontend/StoreInfo.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr float kCell = 100;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

}  // namespace

PreviewInnerLayer* PreviewInnerLayer::create(const engine::Size& size, const std::string& productId, int, bool) {
    return createWith(new PreviewInnerLayer(), &PreviewInnerLayer::initWithProduct, size, productId);
}

// The starts are kBannerCount apart, giving 3 to 22, 23 to 42 and 43 to 62. A larger count would
// make neighbouring packs overlap.
int PreviewInnerLayer::firstBannerNumber(const std::string& productId) {
    const std::string key = StoreInfo::productKey(productId);
    if (key == "bannerpack2") return 23;
    if (key == "bannerpack3") return 43;
    return 3;
}

bool PreviewInnerLayer::initWithProduct(const engine::Size& size, const std::string& productId) {
    if (!initWithClippingSize(size)) return false;
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    pendingReplies_ = 0;
    productId_ = productId;
    firstBanner_ = firstBannerNumber(productId);

    engine::Sprite* frame = engine::Sprite::create("popup_frame_square.png");
    frame->setPosition(size.width / 2, size.height / 2);
    addChild(frame, 1);

    const float s = ui_;
    engine::Node* grid = engine::Node::create();
    // The 4 is the row count, kBannerCount / kColumns, written out; here and in the cell positions
    // it must follow any change to those constants.
    grid->setContentSize({kColumns * kCell * s, 4 * kCell * s});
    grid->setAnchorPoint({0.5f, 0.5f});
    for (int k = 0; k < kBannerCount; ++k) {
        const int c = k % kColumns;
        const int r = k / kColumns;
        engine::LayerColor* cell = engine::LayerColor::create({0, 0, 0, 255}, kCell * s, kCell * s);
        // Layers ignore their anchor point by default; without this the top-left anchor set next
        // would not affect the placing.
        cell->ignoreAnchorPointForPosition(false);
        cell->setAnchorPoint({0, 1});
        // Fills rows from the top: k = 7 gives column 2, row 1, so at scale 1 the cell's top-left
        // corner is at (200, 300). The last, k = 19, lands at (400, 100) and its lower edge
        // touches 0.
        cell->setPosition(kCell * s * c, 4 * kCell * s - kCell * s * r);
        // A picture that can't be loaded leaves a black cell, which is still stored, so index k in
        // cells_ keeps matching banner first + k.
        if (engine::Sprite* banner = engine::Sprite::create("Banner" + std::to_string(firstBanner_ + k) + ".png")) {
            banner->setPosition(kCell * s / 2, kCell * s / 2);
            cell->addChild(banner, 1);
        }
        grid->addChild(cell, 1);
        cells_.push_back(cell);
    }
    const engine::Size f = frame->getContentSize();
    grid->setPosition(f.width / 2, f.height / 2);
    grid->setScale(0.5f);
    frame->addChild(grid, 1);

    engine::LabelTTF* hint = engine::LabelTTF::create(text("Store", "TapAnywhere"), kFont, 16 * s);
    hint->setAnchorPoint({0.5f, 1});
    hint->setPosition(f.width / 2, 0);
    frame->addChild(hint, 1);

    setTouchEnabled(true);
    StoreVerifications::observe(this, engine::callfuncO_selector(&PreviewInnerLayer::OnStoreUpdate),
                                engine::callfuncO_selector(&PreviewInnerLayer::OnStoreVerifying),
                                engine::callfuncO_selector(&PreviewInnerLayer::OnStorePurchaseVerified));
    return true;
}

PreviewInnerLayer::~PreviewInnerLayer() {
    StoreVerifications::stopObserving(this);
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Does nothing while the host has no parent. Otherwise removal can release this layer too, so
// callers must not use members afterwards unless they hold a reference.
void PreviewInnerLayer::close() {
    // The host is the dimming layer's parent.
    engine::Node* dim = getParent();
    engine::Node* host = dim ? dim->getParent() : nullptr;
    if (host && host->getParent()) host->removeFromParentAndCleanup(true);
}

void PreviewInnerLayer::OnStoreUpdate(engine::Ref*) { close(); }

void PreviewInnerLayer::OnStoreVerifying(engine::Ref* object) {
    verifications_.start(this, object,
                         [product = productId_](StorePurchaseVerifier&, const StorePurchaseVerifier::Result& r) {
                             OnVerifyPurchase(r, product);
                         });
}

// Timeouts, refused sessions and -5 go to the login scene with no message and leave the
// transaction in place. Other failures show a message, and only those with a refusal text remove a
// transaction.
void PreviewInnerLayer::OnVerifyPurchase(const StorePurchaseVerifier::Result& r, const std::string& productId) {
    StoreWrapper_Cpp* store = StoreWrapper_Cpp::sharedInstance();
    switch (r.returnCode) {
        case 1: StorePurchaseVerifier::provide(r); return;
        case -5:
        case ServerLib::kSessionRefusedReturnCode:
        case ServerLib::kTimeoutReturnCode: KVGlobals::returnToLoginScene(); return;
        default: break;
    }
    const char* error = StorePurchaseVerifier::refusalKey(r.returnCode);
    // The purchase box, not a busy layer left up for good.
    store->purchaseError(text("Store", error ? error : "ErrorUnknown"));
    if (error) store->removeTransaction(store->getProductIDWithSubString(productId));
}

void PreviewInnerLayer::OnStorePurchaseVerified(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ++pendingReplies_;
    ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&PreviewInnerLayer::OnRetrieveStat));
}

// With two requests out, the first reply leaves the busy layer up and the second takes it down.
// Unlike the popup store, the preview itself stays open.
void PreviewInnerLayer::OnRetrieveStat(engine::Ref* object) {
    if (!StoreVerifications::takeStatReply(this, object, pendingReplies_,
                                           engine::callfuncO_selector(&PreviewInnerLayer::returnToLoginScene)))
        return;
    if (pendingReplies_ < 1) KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void PreviewInnerLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void PreviewInnerLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool PreviewInnerLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    // Kept alive to the end of this call: closing releases the host.
    engine::RefPtr<PreviewInnerLayer> self(this);
    close();
    return true;
}
