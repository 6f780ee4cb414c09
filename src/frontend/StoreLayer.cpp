/*
 * Builds the shop's rows from the product list and carries a tap on a row through to a purchase. A
 * tap is resolved in ccTouchEnded, the button's parent gives a row tag, and productByRow_ turns
 * that tag into a product id for the preview or the confirm box. The store's news arrives as
 * notifications: an update rebuilds the rows, a verifying report starts a verification, and a
 * verified purchase sends three server requests. pendingReplies_ counts the replies still out, and
 * the busy layer stays until none is left. The row and button lists are plain pointers into the
 * viewport, so they are emptied whenever its children go.
 */
#include "frontend/StoreLayer.h"

#include <cstdio>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/StoreWrapper_Cpp.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "frontend/MainMenuScene.h"
#include "frontend/PreviewLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/IAPProduct.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/ScreenFactory.h"

namespace {

constexpr const char* kTag = "StoreLayer";
constexpr const char* kFont = "nextel.ttf";
// Counts the characters without the terminator, so the buffer in buyIAPItem is one larger and a
// longer prompt is cut at 254.
constexpr std::size_t kPromptLimit = 254;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// When the picture cannot be loaded, the sprite keeps the texture it has instead of being given a
// null one.
void setImage(engine::Sprite* sprite, const char* image) {
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(image))
        sprite->setTexture(texture);
}

// The size of a picture the layout is measured by; zero, and logged, when
// the picture is missing.
engine::Size pictureSize(const char* file, const char* without) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (sprite && sprite->getTexture()) return sprite->getContentSize();
    engine::platform::logf(engine::platform::LogLevel::Warn, kTag, "no \"%s\": %s", file, without);
    return {};
}

}  // namespace

// presses_ is built from scroller_, so scroller_ must stay declared before it in the class. The
// cast in the callback holds because highlight hands the tracker nothing but the sprites of
// buyButtons_ and magnifiers_. The tag picks the picture: a buy button changes while pressed, a
// magnifier gets the same picture either way.
StoreLayer::StoreLayer()
    : scroller_(this, engine::schedule_selector(&StoreLayer::glideTick)),
      presses_(scroller_, [](engine::Node* button, bool pressed) {
          auto* sprite = static_cast<engine::Sprite*>(button);
          if (button->getTag() == kBuyButtonTag) setImage(sprite, pressed ? "BuyBtn_selected.png" : "BuyBtn.png");
          else setImage(sprite, "MagnifyFlat.png");
      }) {}

StoreLayer* StoreLayer::create() { return createWith(new StoreLayer(), &StoreLayer::init); }

StoreLayer::~StoreLayer() {
    // Observing ends first, so no store notification calls into a layer that is being torn down.
    // The scroller then lets go of the rows before they are removed, and the texture cache is
    // purged last, once the removed sprites no longer hold their textures.
    StoreVerifications::stopObserving(this);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool StoreLayer::init() {
    if (!Layer::init()) return false;
    selectedTag_ = -1;
    store_ = StoreWrapper_Cpp::sharedInstance();
    // Must come before refreshStore, which builds each price label from the product's priceText.
    store_->syncPricesToIAPProductsList();
    boughtProduct_.clear();
    // This busy layer comes down in OnStoreUpdate when the store answers, or in
    // checkForPricesFetched when the prices are still missing at a check.
    if (!store_->arePricesFetched())
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Store", "RetrievingStoreInfo"), true);

    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    size_ = {window.width - PlayerStatLayer::sharedLayer()->getContentSize().width, window.height};
    setContentSize(size_);
    const float W = size_.width;
    const float H = size_.height;

    engine::Sprite* background = engine::Sprite::create("MainLayerBG.png");
    background->setAnchorPoint({0.5f, 0.5f});
    background->setPosition(W / 2, H / 2);
    // Each axis is scaled on its own, so the picture fills the layer whatever its proportions: a
    // layer 400 wide and a picture 200 wide give a scale of 2.
    background->setScaleX(W / background->getContentSize().width);
    background->setScaleY(H / background->getContentSize().height);
    addChild(background);

    const engine::Size initiative =
        pictureSize("Battlescene_Initiative-Normal.png", "the title goes to the top-left corner");
    engine::LabelTTF* title = engine::LabelTTF::create(text("Store", "Title"), kFont, 24 * ui_);
    title->setAnchorPoint({0, 0.5f});
    // Both offsets come from the picture's size: at 50 by 60 the title starts at x = 10 and is
    // centred 20 below the top edge.
    title->setPosition(0.2f * initiative.width, H - initiative.height / 3);
    addChild(KVGlobals::createStroke(title, 2.5f * ui_, {0, 0, 0}), 4);
    // The title shares the stroke's z-order and is added after it, so it is drawn on top of its
    // own outline.
    addChild(title, 4);

    engine::Sprite* bar = engine::Sprite::create("TopBarBG.png");
    bar->setAnchorPoint({0, 1});
    bar->setPosition(0, H);
    addChild(bar, 2);
    // Items retain their target: a callback keeps the screen free to go.
    engine::MenuItemImage* restore = engine::MenuItemImage::create("RestoreBtn.png", "RestoreBtn_selected.png");
    restore->setCallback([this](engine::MenuItem* item) { restorePurchases(item); });
    restore->setAnchorPoint({1, 0.5f});
    // The menu is a child of the bar, so these are the bar's coordinates. The bar starts at the
    // layer's left edge, which is why W still marks the right side.
    restore->setPosition(W - 10 * ui_, 0.45f * bar->getContentSize().height);
    MenuWithPriority* menu = MenuWithPriority::create(kTouchPriority, restore, nullptr);
    menu->setPosition(0, 0);
    bar->addChild(menu, 1);

    viewport_ = ClippingLayer::create({W, H - bar->getContentSize().height});
    viewport_->setAnchorPoint({0, 0});
    viewport_->setPosition(0, 0);
    addChild(viewport_);
    // The upper bound uses the same inset of 10 * ui_ as the first row in refreshStore; change the
    // two together, or the list will not rest where it was laid out.
    scroller_.setBounds(viewport_->getContentSize().height - 10 * ui_, 5 * ui_);

    // Without prices the viewport stays empty until OnStoreUpdate fills it. The check below
    // repeats at its interval and returns at once while prices are there.
    if (store_->arePricesFetched()) refreshStore(kShopType);
    schedule(engine::schedule_selector(&StoreLayer::checkForPricesFetched), kPriceCheckInterval);

    setTouchEnabled(true);
    // Registered only after viewport_ exists, because OnStoreUpdate rebuilds the rows inside it.
    StoreVerifications::observe(this, engine::callfuncO_selector(&StoreLayer::OnStoreUpdate),
                                engine::callfuncO_selector(&StoreLayer::OnStoreVerifying),
                                engine::callfuncO_selector(&StoreLayer::OnStorePurchaseVerified));
    return true;
}

void StoreLayer::onEnter() {
    // Waiting only for a query still out: an answer that came before the
    // store entered (the store was shown under a transition) has already
    // rebuilt the rows, and the price check says when prices are missing.
    if (store_->arePricesFetched()) store_->checkForUnverifiedPurchases();
    else if (store_->isPriceQueryOut()) KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "Updating...", true);
    Layer::onEnter();
}

std::string StoreLayer::productForRow(int rowTag) const {
    // Uses find so that an unknown tag adds no entry; callers take the empty string to mean that
    // there is no such row.
    const auto it = productByRow_.find(rowTag);
    return it != productByRow_.end() ? it->second : std::string();
}

// Rebuilds the list from nothing, so it can be called again without doubling rows. The glide is
// stopped, and the scroller, the lists and the press tracker give up the old rows before the
// viewport removes them; in another order they could be left pointing at destroyed nodes.
void StoreLayer::refreshStore(int /*shopType*/) {
    scroller_.setVelocity(0);
    scroller_.stopGlide();
    scroller_.clearItems();
    productByRow_.clear();
    rows_.clear();
    magnifiers_.clear();
    buyButtons_.clear();
    presses_.forget();
    viewport_->removeAllChildrenWithCleanup(true);

    const float s = ui_;
    // The top centre of the next row. With s = 1 and a viewport 280 high the first row hangs from
    // y = 270, and if it is 80 high the next one hangs from 270 - 80 - 20 = 170.
    engine::Point at{viewport_->getContentSize().width / 2, viewport_->getContentSize().height - 10 * s};
    int n = 0;
    for (const IAPProduct& product : IAPProduct::getProductList()) {
        if (product.shopType != kShopType || (product.storeType != 1 && product.storeType != 3)) continue;
        // n counts only the products shown, so tags have no gaps: if the second of three products
        // is skipped, the other two get 1001 and 1002.
        const int tag = kRowTagBase + n;
        engine::Sprite* row = engine::Sprite::create("MenuBackingBig.png");
        row->setTag(tag);
        const float w = row->getContentSize().width;
        const float h = row->getContentSize().height;

        engine::Sprite* backing = engine::Sprite::create("MenuBackingBig_IconBG.png");
        backing->setAnchorPoint({0, 0.5f});
        backing->setPosition(10 * s, 0.52f * h);
        row->addChild(backing);
        const engine::Size b = backing->getContentSize();
        // Covers the middle 80 percent of the backing: on one 100 wide it is 80 wide and starts at
        // 10, which leaves a rim of 10 on both sides.
        engine::LayerColor* black = engine::LayerColor::create({0, 0, 0, 255}, 0.8f * b.width, 0.8f * b.height);
        black->setPosition(0.1f * b.width, 0.1f * b.height);
        backing->addChild(black, 1);
        const std::string iconName = info_.iconName(StoreInfo::productKey(product.productId));
        // A product with no icon name, or whose picture cannot be created, still gets its row,
        // with just the black square.
        if (!iconName.empty()) {
            if (engine::Sprite* icon = engine::Sprite::create(iconName)) {
                icon->setPosition(b.width / 2, b.height / 2);
                const float ih = icon->getContentSize().height;
                // Fits the icon to 60 percent of the backing's height and keeps its proportions: a
                // backing of 100 and an icon of 120 give 0.5. The test avoids dividing by a zero
                // height.
                if (ih > 0) icon->setScale(0.6f * b.height / ih);
                backing->addChild(icon, 2);
            }
        }
        engine::Sprite* magnifier = engine::Sprite::create("MagnifyFlat.png");
        magnifier->setTag(kMagnifierTag);
        // The magnifier's own tag is taken by its kind, so this holder carries the row tag for
        // openPreview. It takes the magnifier's size so that its top-right anchor lines up with
        // the backing's corner.
        engine::Node* holder = engine::Node::create();
        holder->setContentSize(magnifier->getContentSize());
        holder->setAnchorPoint({1, 1});
        holder->setPosition(b.width - 2 * s, b.height - 2 * s);
        holder->setTag(tag);
        magnifier->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
        holder->addChild(magnifier);
        backing->addChild(holder, 3);

        // The backing is anchored at its left edge, so its x plus its scaled width is its right
        // edge: 10 + 60 + 5 puts the text at 75 when s is 1.
        const float textX = backing->getPositionX() + b.width * backing->getScaleX() + 5 * s;
        engine::LabelTTF* name =
            engine::LabelTTF::create(product.name, kFont, 12 * s, {0.5f * w, 0}, engine::kTextAlignmentLeft);
        name->setColor({20, 20, 20});
        name->setAnchorPoint({0, 0.5f});
        name->setPosition(textX, backing->getPositionY() + 10 * s);
        row->addChild(name, 1);
        engine::LabelTTF* price =
            engine::LabelTTF::create(product.priceText, kFont, 12 * s, {0.5f * w, 0}, engine::kTextAlignmentLeft);
        price->setColor({0, 0, 0});
        price->setAnchorPoint({0, 0.5f});
        price->setPosition(textX, backing->getPositionY() - 10 * s);
        row->addChild(price, 2);

        viewport_->addChild(row);
        row->setAnchorPoint({0.5f, 1});
        row->setPosition(at);
        rows_.push_back(row);
        at.y -= h + 20 * s;

        engine::Sprite* buy = engine::Sprite::create("BuyBtn.png");
        buy->setAnchorPoint({1, 0.5f});
        buy->setPosition(w - 5 * s, 0.46f * h);
        // Tells the press callback that this is a buy button. It does not identify the row;
        // buyIAPItem reads that from the parent's tag.
        buy->setTag(kBuyButtonTag);
        row->addChild(buy, 5);
        buyButtons_.push_back(buy);
        productByRow_[tag] = product.productId;
        magnifiers_.push_back(magnifier);
        ++n;
    }
    scroller_.setItems(rows_);
}

void StoreLayer::restorePurchases(engine::Ref*) { store_->restoreTransactions(); }

// Starts from the magnifier's parent, which carries the row tag. A magnifier without a parent or
// with an unknown tag opens nothing.
void StoreLayer::openPreview(engine::Node* magnifier) {
    engine::Node* holder = magnifier->getParent();
    const std::string id = holder ? productForRow(holder->getTag()) : std::string();
    if (id.empty()) return;
    if (PreviewLayer* preview = PreviewLayer::create(id, kShopType)) addChild(preview, kPreviewZOrder);
}

void StoreLayer::buyIAPItem(engine::Node* buyButton) {
    // The busy layer goes up before the question. Answering No removes it, while Yes leaves it up
    // as the purchase is sent to the store.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
    // The box's callbacks receive no row, so the choice waits in this field until
    // buyIAPItemConfirmed looks the product up again.
    selectedTag_ = buyButton->getParent() ? buyButton->getParent()->getTag() : -1;
    const IAPProduct* product = IAPProduct::getProduct(productForRow(selectedTag_));
    // Starts as an empty string, so the label has valid text even when no product is found for the
    // row.
    char prompt[kPromptLimit + 1] = "";
    if (product)
        std::snprintf(prompt, sizeof prompt, "Purchase %s for %s?", product->name.c_str(), product->priceText.c_str());
    engine::LabelTTF* label = engine::LabelTTF::create(prompt, kFont, 14 * ui_);
    label->setColor({80, 40, 0});
    KVGlobals::messageBox(this, label, "NoBtn.png", "NoBtn_selected.png", this,
                          engine::callfuncO_selector(&StoreLayer::removeBusyLayerFromRunningScene), "YesBtn.png",
                          "YesBtn_selected.png", this, engine::callfuncO_selector(&StoreLayer::buyIAPItemConfirmed), 1);
}

void StoreLayer::buyIAPItemConfirmed(engine::Ref*) {
    const std::string id = productForRow(selectedTag_);
    // A listed product whose id contains this text is not sent to the store: the busy layer goes
    // and boughtProduct_ keeps its earlier value.
    if (IAPProduct::getProduct(id) && id.find("ThornvaleQXA") != std::string::npos) {
        KVGlobals::removeBusyLayerFromFirstSceneParent(this);
        return;
    }
    // Stored before the buy starts, because OnStoreVerifying copies it when the report of the
    // purchase comes in.
    boughtProduct_ = store_->getProductIDWithSubString(id);
    store_->buyProductIdentifier(boughtProduct_);
}

void StoreLayer::checkForPricesFetched(float) {
    // The check keeps running on its schedule, so without priceBoxUp_ a second box would be
    // stacked on one the player has not yet dismissed.
    if (store_->arePricesFetched() || priceBoxUp_) return;
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    priceBoxUp_ = true;
    KVGlobals::messageBox(this, kUnableToConnect, "OkBtn.png", "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&StoreLayer::priceBoxClosed));
}

void StoreLayer::priceBoxClosed(engine::Ref* sender) {
    // Cleared before leaving: if exitStore finds nowhere to go, the store stays up and the next
    // check can show the box again.
    priceBoxUp_ = false;
    exitStore(sender);
}

void StoreLayer::exitStore(engine::Ref*) {
    // Leaving needs this layer to be a direct child of a main-menu scene and a current screen
    // factory. If either is missing, it logs a warning and the store stays.
    auto* scene = dynamic_cast<MainMenuScene*>(getParent());
    ScreenFactory* screens = ScreenFactory::current();
    if (!scene || !screens) {
        engine::platform::log(engine::platform::LogLevel::Warn, kTag,
                              "no main-menu scene or campaign map to leave for");
        return;
    }
    if (engine::Node* map = screens->campaignMap(-1)) scene->transitionToMainLayer(map);
    PlayerStatLayer::sharedLayer()->setSelectedButton(PlayerStatLayer::PSLButtonCampaign);
}

// Rebuilds the rows with the prices now known and takes down the busy layer that init or onEnter
// put up. The check for unverified purchases follows, as it does in onEnter when the prices are
// already there.
void StoreLayer::OnStoreUpdate(engine::Ref*) {
    refreshStore(kShopType);
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    store_->checkForUnverifiedPurchases();
}

void StoreLayer::OnStoreVerifying(engine::Ref* object) {
    // The lambda copies the product id and does not capture this, because the answer may come
    // after the layer is gone. The copy also keeps a later buy from changing which product this
    // verification refers to.
    verifications_.start(this, object,
                         [bought = boughtProduct_](StorePurchaseVerifier& v, const StorePurchaseVerifier::Result& r) {
                             OnVerifyPurchase(v, r, bought);
                         });
}

void StoreLayer::OnVerifyPurchase(StorePurchaseVerifier& verification, const StorePurchaseVerifier::Result& r,
                                  const std::string& boughtProduct) {
    StoreWrapper_Cpp* store = StoreWrapper_Cpp::sharedInstance();
    // Refusals (-1 to -4 and -6) are settled here with an error box and the transaction's removal,
    // so the switch below sees only the other codes and removes no transaction itself.
    if (const char* error = StorePurchaseVerifier::refusalKey(r.returnCode)) {
        store->purchaseError(text("Store", error));
        // A used transaction is dropped under the product this screen bought.
        store->removeTransaction(r.returnCode == -2 ? boughtProduct : r.replyProductId);
        return;
    }
    switch (r.returnCode) {
        case 1: StorePurchaseVerifier::provide(r); break;
        // Handled like a time-out: the player gets a box that leads to the login scene.
        case -5:
        case ServerLib::kTimeoutReturnCode: verification.showLoginBox(text("Menus", "ConnectionTimedOut")); break;
        case ServerLib::kSessionRefusedReturnCode: KVGlobals::returnToLoginScene(); break;
        default: store->purchaseError(text("Store", "ErrorUnknown")); break;
    }
}

void StoreLayer::OnStorePurchaseVerified(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    // Added to the count, not assigned, since replies to an earlier purchase may still be out:
    // with one left, the count becomes 4. It is raised before the requests are sent, so a quick
    // reply cannot bring it to zero too soon.
    pendingReplies_ += 3;
    ServerLib* server = ServerLib::getInstance();
    server->callGetAllIAPPurchased(this, engine::callfuncO_selector(&StoreLayer::OnGetAllIAPPurchased));
    server->callBannerRetrieveItems(this, engine::callfuncO_selector(&StoreLayer::OnBannerRetrieveItems));
    server->callRetrieveStat(this, engine::callfuncO_selector(&StoreLayer::OnRetrieveStat));
}

void StoreLayer::refreshEnded() {
    if (pendingReplies_ <= 0) KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

bool StoreLayer::sessionLost(int returnCode) {
    // A refresh that timed out leads back to the login scene too, over the busy layer.
    return replies_.show(returnCode, {{ServerLib::kTimeoutReturnCode,
                                       {"Menus", "ConnectionTimedOut"},
                                       engine::callfuncO_selector(&StoreLayer::returnToLoginScene),
                                       false}});
}

void StoreLayer::OnGetAllIAPPurchased(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    // Counted before any return, so a failed reply is also taken off the total.
    --pendingReplies_;
    if (sessionLost(sent->returnCode)) return;
    // A reply of -1 is passed to the sidebar just as a successful one is.
    if (sent->returnCode == 1 || sent->returnCode == -1)
        PlayerStatLayer::sharedLayer()->storeDataFromRetrievePurchasedProducts(sent);
    refreshEnded();
}

void StoreLayer::OnBannerRetrieveItems(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    --pendingReplies_;
    if (sessionLost(sent->returnCode)) return;
    if (sent->returnCode == 1) {
        PlayerStatLayer::sharedLayer()->storeDataFromRetrieveBannerItems(sent);
    } else if (sent->returnCode == -1) {
        // Unlike a lost session, this box does not end the method: refreshEnded still runs and
        // removes the busy layer if this was the last reply.
        replies_.showBox({-1,
                          {"Login", "BannerRetrieveItemError"},
                          engine::callfuncO_selector(&StoreLayer::returnToLoginScene),
                          false});
    }
    refreshEnded();
}

void StoreLayer::OnRetrieveStat(engine::Ref* object) {
    // The counter is passed by reference and lowered inside. False means that the reply was dealt
    // with by a box or a return to login, so nothing more is done here.
    if (!StoreVerifications::takeStatReply(this, object, pendingReplies_,
                                           engine::callfuncO_selector(&StoreLayer::returnToLoginScene)))
        return;
    // When this reply is the last one out, the rows are rebuilt as well; otherwise the busy layer
    // is left to the handlers of the remaining replies.
    if (pendingReplies_ <= 0) {
        KVGlobals::removeBusyLayerFromFirstSceneParent(this);
        refreshStore(kShopType);
    }
}

void StoreLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void StoreLayer::removeBusyLayerFromRunningScene(engine::Ref*) { KVGlobals::removeBusyLayerFromFirstSceneParent(this); }

// Touches.

void StoreLayer::glideTick(float) { scroller_.tick(); }

void StoreLayer::registerWithTouchDispatcher() {
    // The last argument makes a claimed touch stop here, so it does not reach targeted delegates
    // that come later in priority.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool StoreLayer::inViewport(engine::Touch* touch) const {
    // The bounding box is in the coordinates of the viewport's parent, which is this layer, so the
    // touch is converted to the layer's space and not the viewport's.
    return viewport_->boundingBox().containsPoint(convertTouchToNodeSpace(touch));
}

// Only marks buttons as pressed. What a tap does is decided afresh in ccTouchEnded from where the
// finger lifts.
void StoreLayer::highlight(engine::Touch* touch) {
    for (engine::Sprite* button : buyButtons_) {
        if (PressTracker::holds(button, touch)) presses_.press(button);
    }
    for (engine::Sprite* magnifier : magnifiers_) {
        if (PressTracker::holds(magnifier, touch)) presses_.press(magnifier);
    }
}

void StoreLayer::unhighlight() { presses_.releaseAll(); }

bool StoreLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    touchInArea_ = inViewport(touch);
    if (touchInArea_ && presses_.touchBegan()) highlight(touch);
    // Claimed even outside the viewport, so the touch goes no further and its end still comes to
    // this layer.
    return true;
}

void StoreLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    // Moves outside the viewport are not passed to the tracker; the touch itself stays claimed and
    // can come back in.
    if (!inViewport(touch)) return;
    presses_.touchMoved(touch);
}

void StoreLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    unhighlight();
    if (presses_.touchEnded()) {
        // Magnifiers are tested before buy buttons, and one touch leads to at most one action: a
        // preview or a single buy.
        engine::Sprite* magnifier = nullptr;
        for (engine::Sprite* m : magnifiers_)
            if (PressTracker::holds(m, touch)) magnifier = m;
        if (magnifier) {
            openPreview(magnifier);
        } else {
            for (engine::Sprite* button : buyButtons_)
                if (PressTracker::holds(button, touch)) {
                    buyIAPItem(button);
                    break;
                }
        }
    }
    // Each end also runs the cancel path, so the tracker is told to drop the touch whether or not
    // it led to an action.
    ccTouchCancelled(touch, event);
}

void StoreLayer::ccTouchCancelled(engine::Touch*, engine::Event*) { presses_.touchCancelled(); }
