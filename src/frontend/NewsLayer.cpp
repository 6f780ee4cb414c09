/*
 * Puts up a coloured rectangle and a menu with one close button, and keeps a web view wrapper for
 * as long as the layer is open. On entry a busy layer goes up and a one-shot callback with zero
 * delay takes it down again, so the close button can be reached. Closing removes the web view
 * first and then takes the layer out of its parent.
 */
#include "frontend/NewsLayer.h"

#include "app/WebViewDelegateWrapper.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

NewsLayer::NewsLayer() = default;

NewsLayer::~NewsLayer() = default;

engine::Scene* NewsLayer::sceneWithURL(const std::string& url, const engine::Point& centre, const engine::Size& size) {
    engine::Scene* scene = engine::Scene::create();
    if (NewsLayer* layer = create(url, centre, size)) scene->addChild(layer, 0, kSceneLayerTag);
    return scene;
}

NewsLayer* NewsLayer::create(const std::string& url, const engine::Point& centre, const engine::Size& size) {
    return createWith(new NewsLayer(), &NewsLayer::initWithURL, url, centre, size);
}

bool NewsLayer::initWithURL(const std::string& url, const engine::Point& centre, const engine::Size& size) {
    if (!Layer::init()) return false;
    url_ = url;
    engine::LayerColor* area = engine::LayerColor::create({200, 0, 0, 220}, size.width, size.height);
    area->ignoreAnchorPointForPosition(false);
    area->setAnchorPoint({0.5f, 0.5f});
    area->setPosition(centre);
    addChild(area, 0);

    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    auto* close = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png");
    MenuWithPriority* menu = MenuWithPriority::create(kMenuPriority);
    menu->setTapDownSound("BRFD_SFX_Click_Select.caf");
    if (close) {
        close->setCallback([this](engine::MenuItem* item) { closeNews(item); });
        close->setAnchorPoint({1, 1});
        // Measured from the menu's origin: in a 480 by 320 window the button's top right corner
        // goes to (240, 160).
        close->setPosition(win.width / 2, win.height / 2);
        menu->addChild(close);
        menu->setKeyBackMenuItem(close);
    }
    addChild(menu, 1);
    webView_ = std::make_unique<WebViewDelegateWrapper_Cpp>();
    return true;
}

void NewsLayer::onEnter() {
    Layer::onEnter();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, kBusyText, true);
    // Without a page to wait for, the busy layer would cover the close
    // button for good.
    scheduleOnce(static_cast<engine::SEL_Schedule>(&NewsLayer::pageLoadEnded), 0);
}

void NewsLayer::pageLoadEnded(float) {
    engine::platform::log(engine::platform::LogLevel::Info, "NewsLayer", "no web view on this platform: no page shown");
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void NewsLayer::closeNews(engine::Ref*) {
    if (webView_) {
        webView_->getDelegate()->removeWebView();
        webView_.reset();
    }
    // Leaving the parent may drop the last reference while the button's callback is still running
    // on this object. The extra reference keeps the layer alive through the removal, and
    // autorelease gives it back later instead of at once.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}
