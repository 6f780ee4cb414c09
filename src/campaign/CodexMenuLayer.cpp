/*
 * Builds the codex screen from stacked children: a stretched background, the unit list, a top bar,
 * a menu of faction and help buttons and a close menu. Faction taps go to the unit list as the tag
 * of the tapped button, and a help tap lays an info panel over the screen. The touch order is
 * settled late: onEnter picks the layer's priority from the parent scene, then
 * registerWithTouchDispatcher derives those of both menus from it. Lower priorities are asked
 * first, so the menus must stay below the layer, which claims every touch.
 */
#include "campaign/CodexMenuLayer.h"

#include <algorithm>

#include "app/SettingsManager.h"
#include "campaign/CodexInfoLayer.h"
#include "campaign/CodexMenuCategoryLayer.h"
#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/MenuWithPriority.h"
#include "ui/ScreenFactory.h"
#include "ui/TransitionDissolve.h"

namespace {

constexpr const char* kClickSound = "BRFD_SFX_Click_Select.caf";

}  // namespace

CodexMenuLayer* CodexMenuLayer::create(const engine::Size& size, bool topBar) { return create(size, -1, topBar); }

CodexMenuLayer* CodexMenuLayer::create(const engine::Size& size, int unitId, bool topBar) {
    return createWith(new CodexMenuLayer(), &CodexMenuLayer::initWithUnit, size, unitId, topBar);
}

engine::Scene* CodexMenuLayer::scene(const engine::Size& size, bool topBar) { return scene(size, -1, topBar); }

engine::Scene* CodexMenuLayer::scene(const engine::Size& size, int unitId, bool topBar) {
    engine::Scene* scene = engine::Scene::create();
    // A failed create still yields a scene, but an empty one: a caller looking up the tag must
    // expect null.
    if (CodexMenuLayer* layer = create(size, unitId, topBar)) scene->addChild(layer, 0, kSceneLayerTag);
    return scene;
}

CodexMenuLayer::~CodexMenuLayer() {
    // The children go before the purge, since a texture still held by a sprite counts as used and
    // would stay cached.
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool CodexMenuLayer::initWithUnit(const engine::Size& size, int unitId, bool topBar) {
    if (!initWithClippingSize(size)) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    size_ = size;
    touchPriority_ = kMainMenuPriority;
    const float s = scale_;
    const float W = size.width;
    const float H = size.height;

    if (engine::Sprite* background = engine::Sprite::create("MainLayerBG.png")) {
        background->setAnchorPoint({0.5f, 0.5f});
        background->setPosition(W / 2, H / 2);
        const engine::Size own = background->getContentSize();
        // Width and height stretch separately, so the picture fills the layer whatever its shape;
        // an empty image is left alone rather than divided by zero.
        if (own.width > 0 && own.height > 0) {
            background->setScaleX(W / own.width);
            background->setScaleY(H / own.height);
        }
        addChild(background, 1);
    }
    float barHeight = 0;
    float barScale = 1;
    if (engine::Sprite* bar = engine::Sprite::create("TopBarBG.png")) {
        bar->setAnchorPoint({0, 1});
        bar->setPosition(0, H);
        addChild(bar, 3);
        if (topBar) {
            if (engine::Sprite* more = engine::Sprite::create("TopBarBG.png")) {
                more->setAnchorPoint({0, 0});
                more->setPosition(0.8f * bar->getContentSize().width, 0);
                bar->addChild(more, -1);
            }
        }
        barHeight = bar->getContentSize().height;
        barScale = bar->getScaleY();
    }

    closeButton_ = engine::MenuItemImage::create("Battlescene_Close-Normal.png", "Battlescene_Close-Selected.png");
    closeMenu_ = MenuWithPriority::create(touchPriority_ - 1);
    closeMenu_->setTapDownSound(kClickSound);
    if (closeButton_) {
        closeButton_->setCallback([this](engine::MenuItem* item) { closeTapped(item); });
        closeButton_->setAnchorPoint({1, 1});
        const engine::Size win = engine::Director::sharedDirector()->getWinSize();
        // Measured from the close menu's own origin, which is not moved to the layer's corner as
        // the faction menu's is below, so positions in the two menus are not interchangeable.
        closeButton_->setPosition(win.width / 2, win.height / 2);
        closeMenu_->addChild(closeButton_);
        closeMenu_->setKeyBackMenuItem(closeButton_);
    }
    addChild(closeMenu_, 2147483647);
    setTouchEnabled(true);

    factionMenu_ = MenuWithPriority::create(kFactionMenuPriority);
    factionMenu_->setTapDownSound(kClickSound);
    factionMenu_->ignoreAnchorPointForPosition(false);
    factionMenu_->setAnchorPoint({0, 0});
    factionMenu_->setPosition(0, 0);
    const float rowY = H - barHeight * barScale / 2;
    auto* help = engine::MenuItemImage::create("Codex-Help-Unselected.png", "Codex-Help-Selected.png");
    const float helpWidth = help ? help->getContentSize().width : 0;
    // Centre of the free space left of the help button, which is drawn at 1.5 times its size. With
    // W 1000 and a help image 80 wide, g is (500 - 60) / 2 = 220, so at scale 1 the faction
    // buttons sit at 225 and 775.
    const float g = (W / 2 - helpWidth * 1.5f / 2) / 2;
    const float sidebarWidth = PlayerStatLayer::sharedLayer()->getContentSize().width;
    const float buttonWidth = 0.35f * (engine::Director::sharedDirector()->getWinSize().width - sidebarWidth);
    struct Faction {
        const char* normal;
        const char* selected;
        int tag;
        float x;
    };
    // The tags double as nation numbers: updateCategories hands them to the unit list, whose
    // kOstrels and kZirazors are also 1 and 2.
    const Faction factions[] = {
        {"CodexOstrelsBtn.png", "CodexOstrelsBtn_selected.png", kOstrelButtonTag, g + 5 * s},
        {"CodexZirazorsBtn.png", "CodexZirazorsBtn_selected.png", kZirazorButtonTag, W - g - 5 * s},
    };
    for (const Faction& f : factions) {
        auto* button = engine::MenuItemImage::create(f.normal, f.selected);
        if (!button) continue;
        button->setCallback([this](engine::MenuItem* item) { updateCategories(item); });
        button->setTag(f.tag);
        const float width = button->getContentSize().width;
        if (width > 0) button->setScale(buttonWidth / width);
        button->setAnchorPoint({0.5f, 0.5f});
        button->setPosition(f.x, rowY);
        factionMenu_->addChild(button);
    }
    if (help) {
        help->setCallback([this](engine::MenuItem* item) { infoTapped(item); });
        help->setScale(1.5f);
        help->setAnchorPoint({0.5f, 0.5f});
        help->setPosition(W / 2, rowY);
        factionMenu_->addChild(help);
    }
    addChild(factionMenu_, 5);

    // The list reaches 4 * s up behind the bar, which has the higher z-order and covers the seam.
    // With H 768, a bar 80 high and scale 1 the list is 692 high, 4 more than the space below the
    // bar.
    unitList_ = CodexMenuCategoryLayer::create({W, H - barHeight + 4 * s}, unitId);
    if (!unitList_) return false;
    unitList_->setAnchorPoint({0, 0});
    unitList_->setPosition(0, 0);
    addChild(unitList_, 2);

    ignoreAnchorPointForPosition(false);
    setAnchorPoint({0, 0});
    return true;
}

// False while the layer has no parent, so the answer counts only from onEnter on.
bool CodexMenuLayer::insideMainMenu() const {
    ScreenFactory* screens = ScreenFactory::current();
    return screens && getParent() && screens->isMainMenuScene(getParent());
}

void CodexMenuLayer::onEnter() {
    // Known before the unit list registers one below it.
    touchPriority_ = insideMainMenu() ? kMainMenuPriority : kPushedPriority;
    ClippingLayer::onEnter();
}

void CodexMenuLayer::registerWithTouchDispatcher() {
    if (insideMainMenu() && closeButton_) {
        closeButton_->setEnabled(false);
        closeButton_->setVisible(false);
        // The sidebar is the way out: the back key is not this screen's.
        closeMenu_->setKeyBackMenuItem(nullptr);
    }
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, touchPriority_, true);
    // Inside the main menu the layer is at -40, giving -41 here and min(-1100, -41) = -1100 for
    // the factions; pushed, it is at -1100 and both menus get -1101.
    closeMenu_->setHandlerPriority(touchPriority_ - 1);
    // Pushed, the layer claims every touch at the menu's own priority and
    // registers first: the buttons must come before it.
    factionMenu_->setHandlerPriority(std::min(kFactionMenuPriority, touchPriority_ - 1));
}

bool CodexMenuLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

void CodexMenuLayer::closeTapped(engine::Ref*) {
    auto* transition = new TransitionDissolve();
    // Gives up the reference from new to the autorelease pool, so this layer owns nothing once the
    // scene is popped.
    transition->autorelease();
    engine::Director::sharedDirector()->popSceneWithTransition(transition, kCloseSeconds);
}

void CodexMenuLayer::updateCategories(engine::Ref* sender) {
    engine::platform::log(engine::platform::LogLevel::Info, "CodexMenuLayer", "Update Categories");
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node && unitList_) unitList_->updateNationDisplay(node->getTag());
}

void CodexMenuLayer::infoTapped(engine::Ref*) {
    CodexInfoLayer* info = CodexInfoLayer::create({0.9f * size_.width, size_.height});
    if (!info) return;
    info->setAnchorPoint({0.5f, 0.5f});
    info->setPosition(size_.width / 2, size_.height / 2);
    addChild(info, kHelpZOrder);
}

// No pointer to the panel is stored, so none can dangle after it is removed; the search gives null
// when no panel is open.
CodexInfoLayer* CodexMenuLayer::getInfoLayer() const {
    for (engine::Node* child : getChildren())
        if (auto* info = dynamic_cast<CodexInfoLayer*>(child)) return info;
    return nullptr;
}
