/*
 * Shows a modal, scrollable list of products and carries one purchase from the buy tap to the
 * refreshed player stats. init builds the frame and viewport, has populateStore fill them, then
 * subscribes to the store's reports. A tap raises purchasing_ and the busy layer before the store
 * is asked to buy; the reports then lead through verification to a stat request, and the last
 * reply closes the popup. purchasing_ and pendingReplies_ together block further taps and decide
 * when the busy layer may go, so a change to one path has to keep both in step.
 */
#include "frontend/PopupStoreLayer.h"

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/StoreWrapper_Cpp.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "net/game/ServerLib.h"
#include "profile/IAPProduct.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/PressTracker.h"

namespace {

constexpr const char* kFont = "nextel.ttf";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// For currency the flag picks the word the key must contain: with silver true, "silver_a" stays
// and "lodestone_a" is dropped. The match is case-sensitive, and a shop type other than currency
// or premium is not filtered by key at all.
bool keeps(int shopType, bool silver, const std::string& key) {
    if (shopType == IAPProduct::IAPShopTypeCurrency)
        return key.find(silver ? "silver" : "lodestone") != std::string::npos;
    if (shopType == IAPProduct::IAPShopTypePremium) return key.find("premium") != std::string::npos;
    return true;
}

}  // namespace

PopupStoreLayer::PopupStoreLayer() : scroller_(this, engine::schedule_selector(&PopupStoreLayer::glideTick)) {}

PopupStoreLayer* PopupStoreLayer::create(bool leaveVerification, int shopType, bool silver) {
    return createWith(new PopupStoreLayer(), &PopupStoreLayer::init, leaveVerification, shopType, silver);
}

// viewport_ and the scroller's bounds have to be set before populateStore runs, as it empties the
// viewport without a null check and measures the first row's place from it.
bool PopupStoreLayer::init(bool leaveVerification, int shopType, bool silver) {
    if (!Layer::init()) return false;
    store_ = StoreWrapper_Cpp::sharedInstance();
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    selectedTag_ = -1;
    shopType_ = shopType;
    silver_ = silver;

    addChild(engine::LayerColor::create({0, 0, 0, kDimOpacity}, window.width, window.height));
    engine::Sprite* frame = engine::Sprite::create("popup_frame_medium.png");
    frame->setPosition(window.width / 2, window.height / 2);
    addChild(frame, kFrameZOrder);
    const engine::Size f = frame->getContentSize();
    viewport_ = ClippingLayer::create({0.8f * f.width, 0.8f * f.height});
    viewport_->setAnchorPoint({0.5f, 0.5f});
    viewport_->setPosition(f.width / 2, f.height / 2);
    frame->addChild(viewport_);
    // Both bounds lie 20 scaled units inside the viewport: at height 300 and ui_ 1 they are 280
    // and 20. populateStore starts its first row at the same 280, so the two margins must change
    // together.
    scroller_.setBounds(viewport_->getContentSize().height - 20 * ui_, 20 * ui_);

    populateStore(shopType, silver);

    // Items retain their target: a callback keeps the popup free to go.
    engine::MenuItemImage* close = engine::MenuItemImage::create("codex_close_btn.png", "codex_close_btn_selected.png");
    close->setCallback([this](engine::MenuItem* item) { remove(item); });
    close->setPosition(window.width / 2 + 0.48f * f.width, window.height / 2 + 0.43f * f.height);
    MenuWithPriority* menu = MenuWithPriority::create(kCloseMenuPriority, close, nullptr);
    menu->setPosition(0, 0);
    menu->setTapDownSound("BRFD_SFX_Click_Select.caf");
    menu->setKeyBackMenuItem(close);
    addChild(menu, kFrameZOrder);

    setTouchEnabled(true);
    // Subscribing comes last because OnStoreUpdate rebuilds the list in viewport_. The verified
    // report is taken even when verification is left to another screen, so the popup still fetches
    // the stats and closes.
    StoreVerifications::observe(
        this, engine::callfuncO_selector(&PopupStoreLayer::OnStoreUpdate),
        leaveVerification ? nullptr : engine::callfuncO_selector(&PopupStoreLayer::OnStoreVerifying),
        engine::callfuncO_selector(&PopupStoreLayer::OnStorePurchaseVerified));
    return true;
}

// Reports are cut off before anything is torn down, and the scroller lets go of the rows before
// they are removed. Textures come last, since the cache can count them as unused only after the
// sprites are released.
PopupStoreLayer::~PopupStoreLayer() {
    StoreVerifications::stopObserving(this);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

std::string PopupStoreLayer::keyForTag(int tag) const {
    const auto it = keyByTag_.find(tag);
    return it != keyByTag_.end() ? it->second : std::string();
}

// Safe to call repeatedly: it stops any glide and empties every list first, because rows_ and
// buyButtons_ hold raw pointers to nodes that die with the viewport's children.
void PopupStoreLayer::populateStore(int shopType, bool silver) {
    scroller_.setVelocity(0);
    scroller_.stopGlide();
    scroller_.clearItems();
    keyByTag_.clear();
    rows_.clear();
    buyButtons_.clear();
    viewport_->removeAllChildrenWithCleanup(true);

    const float s = ui_;
    engine::Point at{viewport_->getContentSize().width / 2, viewport_->getContentSize().height - 20 * s};
    int n = 0;
    for (const IAPProduct& product : IAPProduct::getProductList()) {
        if (product.shopType != shopType) continue;
        const std::string key = StoreInfo::productKey(product.productId);
        if (!keeps(shopType, silver, key)) continue;

        engine::Sprite* row = engine::Sprite::create("brigade_plate_grey.png");
        const float w = row->getContentSize().width;
        const float h = row->getContentSize().height;
        engine::Sprite* backing = engine::Sprite::create("Store-ProductIconBG.png");
        backing->setAnchorPoint({0, 0.5f});
        backing->setPosition(5 * s, 0.56f * h);
        row->addChild(backing);
        const engine::Size b = backing->getContentSize();
        const std::string iconName = info_.iconName(key);
        if (!iconName.empty()) {
            if (engine::Sprite* icon = engine::Sprite::create(iconName)) {
                icon->setPosition(b.width / 2, b.height / 2);
                // Fits the icon to 70% of the backing's height: a backing of 100 and an icon of
                // 140 give a scale of 0.5. The check keeps an empty picture from dividing by zero.
                if (icon->getContentSize().height > 0) icon->setScale(0.7f * b.height / icon->getContentSize().height);
                backing->addChild(icon);
            }
        }
        engine::Sprite* plate = engine::Sprite::create("store_pricePlate_bg.png");
        // Anchored by its top edge near the row's bottom, the plate hangs below the row, which is
        // why the row spacing further down adds the plate's height.
        plate->setAnchorPoint({0.5f, 1});
        plate->setPosition(0.5f * w, 0.16f * h);
        row->addChild(plate, -1);
        engine::Sprite* buy = engine::Sprite::create("store_pricePlate_buy_btn.png");
        buy->setAnchorPoint({1, 0});
        buy->setPosition(plate->getContentSize().width, 0);
        plate->addChild(buy);

        engine::LabelTTF* name =
            engine::LabelTTF::create(product.name, kFont, 10 * s, {0.5f * w, 0}, engine::kTextAlignmentLeft);
        name->setColor({200, 200, 200});
        name->setAnchorPoint({0, 0.5f});
        name->setPosition(backing->getPositionX() + b.width + 5 * s, backing->getPositionY());
        row->addChild(name, 1);
        row->addChild(KVGlobals::createStroke(name, 1.5f * s, {20, 20, 20}), -1);

        engine::LabelTTF* buyLabel = engine::LabelTTF::create(text("Store", "Buy"), kFont, 14 * s);
        buyLabel->setPosition(0.47f * buy->getContentSize().width, 0.54f * buy->getContentSize().height);
        buy->addChild(buyLabel);
        const bool qxa = key.find("ThornvaleQXA") != std::string::npos;
        engine::LabelTTF* price = engine::LabelTTF::create(qxa ? text("Store", "GoGooglePlay") : product.priceText,
                                                           kFont, qxa ? 12 * s : 14 * s);
        price->setColor({255, 255, 255});
        price->setPosition(0.35f * plate->getContentSize().width, buy->getContentSize().height / 2 + 1 * s);
        plate->addChild(price);

        // Tags count only the products kept, not their place in the full list: if the second and
        // fifth products pass the filters, they get tags 0 and 1. keyByTag_ turns the tag back
        // into a key at the tap.
        buy->setTag(n);
        keyByTag_[n] = key;

        viewport_->addChild(row);
        row->setAnchorPoint({0.5f, 1});
        row->setPosition(at);
        rows_.push_back(row);
        // Each step is 1.1 row heights plus the plate: with a row of 100 and a plate of 40, the
        // next row starts 150 lower.
        at.y -= h + 0.1f * h;
        at.y -= plate->getContentSize().height;
        buyButtons_.push_back(buy);
        ++n;
    }
    scroller_.setItems(rows_);
}

void PopupStoreLayer::remove(engine::Ref*) { removeFromParentAndCleanup(true); }

void PopupStoreLayer::purchaseEnded() { purchasing_ = false; }

void PopupStoreLayer::OnStoreUpdate(engine::Ref*) {
    // A purchase the platform has given up on leaves no busy layer behind.
    if (purchasing_ && !KVGlobals::isBusyLayerOfFirstSceneParentVisible(this)) purchaseEnded();
    populateStore(shopType_, silver_);
    if (!purchasing_ && pendingReplies_ <= 0) KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

// The outcome handler captures nothing, so it can run after the popup has gone; the second
// callback uses this and only updates the popup's own state.
void PopupStoreLayer::OnStoreVerifying(engine::Ref* object) {
    verifications_.start(
        this, object, [](StorePurchaseVerifier&, const StorePurchaseVerifier::Result& r) { OnVerifyPurchase(r); },
        [this](const StorePurchaseVerifier::Result& r) {
            // A verified purchase stays under way until the refresh ends.
            if (r.returnCode != 1) purchaseEnded();
        });
}

void PopupStoreLayer::OnVerifyPurchase(const StorePurchaseVerifier::Result& r) {
    StoreWrapper_Cpp* store = StoreWrapper_Cpp::sharedInstance();
    const char* error = StorePurchaseVerifier::refusalKey(r.returnCode);
    // Fixed before the switch replaces error, so a timeout is reported without that alone dropping
    // the transaction. Only a code for which refusalKey has a text removes it; an unknown code
    // shows "ErrorUnknown" and keeps it.
    const bool remove = error != nullptr;
    switch (r.returnCode) {
        case 1: StorePurchaseVerifier::provide(r); return;
        case -5:
        case ServerLib::kTimeoutReturnCode: error = "ErrorTimeout"; break;
        case ServerLib::kSessionRefusedReturnCode: KVGlobals::returnToLoginScene(); return;
        default: break;
    }
    store->purchaseError(text("Store", error ? error : "ErrorUnknown"));
    if (remove) store->removeTransaction(r.replyProductId);
}

void PopupStoreLayer::OnStorePurchaseVerified(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Store", "UpdatingAccount"), true);
    // Counted before the request goes out, so OnStoreUpdate and the touch handler already treat
    // the refresh as running.
    ++pendingReplies_;
    ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&PopupStoreLayer::OnRetrieveStat));
}

// If two purchases were verified, the first reply leaves the count at 1 and the popup open; the
// second closes it. Removal may delete this object, so it has to stay the last step.
void PopupStoreLayer::OnRetrieveStat(engine::Ref* object) {
    if (!StoreVerifications::takeStatReply(this, object, pendingReplies_,
                                           engine::callfuncO_selector(&PopupStoreLayer::returnToLoginScene)))
        return;
    if (pendingReplies_ <= 0) {
        purchaseEnded();
        KVGlobals::removeBusyLayerFromFirstSceneParent(this);
        removeFromParentAndCleanup(true);
    }
}

void PopupStoreLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void PopupStoreLayer::glideTick(float) { scroller_.tick(); }

void PopupStoreLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Claims every touch, wherever it lands, so that nothing beneath the popup reacts to it.
bool PopupStoreLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    scroller_.touchBegan();
    return true;
}

void PopupStoreLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) { scroller_.touchMoved(touch); }

void PopupStoreLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (purchasing_ && !KVGlobals::isBusyLayerOfFirstSceneParentVisible(this)) purchaseEnded();
    // Taps during a purchase or its refresh would start a second one.
    const bool buying = purchasing_ || pendingReplies_ > 0;
    // touchEnded stands first so the scroller finishes its gesture even while a purchase blocks
    // buying; swapped, the short circuit would skip it.
    if (scroller_.touchEnded() && !buying) {
        for (engine::Sprite* button : buyButtons_) {
            if (!PressTracker::holds(button, touch)) continue;
            selectedTag_ = button->getTag();
            // The flag and the busy layer go up together, before the store is called: purchasing_
            // without a visible busy layer is read elsewhere as a purchase given up.
            purchasing_ = true;
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
            store_->buyProductIdentifier(store_->getProductIDWithSubString(keyForTag(selectedTag_)));
            break;
        }
    }
    if (!rows_.empty()) scroller_.touchCancelled();
}

void PopupStoreLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {}
