/*
 * Builds a settings screen whose tabs swap the contents of one panel: choice rows for battle speed
 * and grid display, volume sliders, account buttons or the credits. initWithSize makes the lasting
 * parts, while setToMenuState empties and refills the panel, so the pointers to the widgets in it
 * hold only while their tab is shown. A changed setting goes to SettingsManager at once and is
 * flushed by a delayed timer or by the destructor. Touch priorities hang on one base value, which
 * is chosen from the parent when the layer registers for touches. Linking to Facebook runs over
 * notifications and server replies, with a busy layer up between the steps.
 */
#include "frontend/OptionsMenuLayer.h"

#include <cmath>
#include <string>

#include "app/FacebookWrapper.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "engine/Actions.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "frontend/ChangePasswordLayer.h"
#include "frontend/CreditsLayer.h"
#include "frontend/MainMenuScene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/PlayerProfile.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/Slider.h"
#include "ui/Tab.h"
#include "ui/TouchCaptureLayerColor.h"
#include "ui/TransitionDissolve.h"

namespace {

constexpr const char* kLog = "OptionsMenuLayer";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kSliderKnob = "OptionsMenu-SliderButton.png";
constexpr const char* kSliderTrack = "OptionsMenu-SliderLine.png";
constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kGrey{166, 166, 166};
constexpr engine::Color3B kBlack{0, 0, 0};
// Both outlines are children of the same panel and are looked up by tag, so the two numbers must
// differ from each other.
constexpr int kSpeedStrokeTag = 7001;
constexpr int kGridStrokeTag = 7002;
constexpr float kLabelStroke = 2.3f;
constexpr const char* kTabImages[] = {"Tab-Gameplay.png", "Tab-Audio.png", "Tab-Account.png", "Tab-Credits.png"};
constexpr const char* kSpeedTexts[] = {"1.0x", "1.5x", "2.0x", "2.5x", "3.0x"};
constexpr const char* kGridKeys[] = {"Off", "On", "OnWithTransparency"};

std::string text(const char* key) { return Localization()("OptionsMenu", key, nullptr); }

// Loads the picture through the texture cache just to measure it. A missing picture gives a size
// of zero, so a caller that divides by the result has to guard against that.
engine::Size imageSize(const char* file) {
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    return texture ? texture->getContentSize() : engine::Size{};
}

}  // namespace

OptionsMenuLayer* OptionsMenuLayer::createWithSize(const engine::Size& size, bool battle) {
    return createWith(new OptionsMenuLayer(), &OptionsMenuLayer::initWithSize, size, battle);
}

engine::Scene* OptionsMenuLayer::sceneWithSize(const engine::Size& size, bool battle) {
    engine::Scene* scene = engine::Scene::create();
    // If the layer can't be made, the caller still gets a scene, but an empty one.
    if (OptionsMenuLayer* layer = createWithSize(size, battle)) scene->addChild(layer, 0, kSceneLayerTag);
    return scene;
}

OptionsMenuLayer::~OptionsMenuLayer() {
    // The children go first, which also takes the credits layer out of the panel before the
    // reference held here is released.
    removeAllChildrenWithCleanup(true);
    if (tabs_) tabs_->release();
    if (credits_) credits_->release();
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbinit");
    engine::NotificationCenter::getInstance()->removeObserver(this, "fbcancelled");
    // Comes after the children are gone, since textures they still used would not count as unused.
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    // Writes out a change whose save timer has not fired yet.
    SettingsManager::sharedInstance()->Flush();
    unschedule(static_cast<engine::SEL_Schedule>(&OptionsMenuLayer::saveSettings));
}

// The width left beside the sidebar: a window of 1024 with a sidebar of 200 gives 824. Tabs,
// choice buttons and slider knobs are sized from this value, not from the layer's own width.
float OptionsMenuLayer::screenWidth() const {
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    return win.width - PlayerStatLayer::sharedLayer()->getContentSize().width;
}

bool OptionsMenuLayer::initWithSize(const engine::Size& size, bool battle) {
    if (!Layer::init()) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    size_ = size;
    battle_ = battle;
    setContentSize(size);
    // The layer has no parent yet, so this is a first value. registerWithTouchDispatcher chooses
    // again and passes the result on to the menus and tabs.
    basePriority_ = kBattlePriority;
    const float W = size.width;
    const float H = size.height;
    const float s = scale_;

    credits_ = CreditsLayer::createWithSize(-1150, size);
    // Our own reference keeps the credits layer alive while another tab is shown, because
    // setToMenuState removes all children of the panel.
    if (credits_) credits_->retain();

    float barHeight = 0;
    if (engine::Sprite* bar = engine::Sprite::create("TopBarBG.png")) {
        bar->setAnchorPoint({0, 1});
        bar->setPosition(0, H);
        addChild(bar, 2);
        if (engine::Sprite* more = engine::Sprite::create("TopBarBG.png")) {
            more->setAnchorPoint({0, 0});
            // A second copy of the bar, hung on the first and drawn behind it, makes the strip
            // longer. With a picture 500 wide it starts at 400 and ends at 900.
            more->setPosition(0.8f * bar->getContentSize().width, 0);
            bar->addChild(more, -1);
        }
        barHeight = bar->getContentSize().height * bar->getScaleY();
    }
    if (engine::Sprite* background = engine::Sprite::create("MainLayerBG.png")) {
        background->setAnchorPoint({0.5f, 0.5f});
        background->setPosition(W / 2, H / 2);
        const engine::Size bg = background->getContentSize();
        // The picture is stretched on each axis by itself to cover the layer. An empty picture
        // would mean dividing by zero, so it keeps its scale.
        if (bg.width > 0 && bg.height > 0) {
            background->setScaleX(W / bg.width);
            background->setScaleY(H / bg.height);
        }
        addChild(background, 0);
    }
    const engine::Size initiative = imageSize("Battlescene_Initiative-Normal.png");
    engine::LabelTTF* title = engine::LabelTTF::create(text("Title"), kFont, 24 * s);
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(0.2f * initiative.width, H - initiative.height / 3);
    if (engine::Sprite* stroke = KVGlobals::createStroke(title, 2.5f, kBlack)) addChild(stroke, 3);
    addChild(title, 3);

    // One below the layer's own priority: lower numbers are asked first, so the buttons get a
    // touch before the layer swallows it.
    closeMenu_ = MenuWithPriority::create(basePriority_ - 1);
    closeMenu_->setTapDownSound(kClickSound);
    closeMenu_->setPosition(0, 0);
    addChild(closeMenu_, 3);
    auto* close = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png");
    float closeWidth = 0;
    if (close) {
        close->setCallback([this](engine::MenuItem* item) { returnToMainMenuTapped(item); });
        close->setAnchorPoint({1, 1});
        // The margin is divided by the button's scale: 5 units at scale 1, 2.5 at scale 2. A scale
        // of zero counts as 1 here.
        const float k = close->getScale() != 0 ? close->getScale() : 1;
        close->setPosition(W - 5 / k, H - 5 / k);
        closeMenu_->addChild(close);
        closeMenu_->setKeyBackMenuItem(close);
        closeButton_ = close;
        closeWidth = close->getContentSize().width;
    }

    tabs_ = engine::Array::create();
    tabs_->retain();
    // Tabs are placed from right to left, and x is the right edge of the next one, since their
    // anchor is the top right corner.
    float x = W + imageSize("Bubble_interior.png").width;
    // In battle the row starts further left by the width of the close button.
    if (battle) x -= closeWidth;
    const float y = H - barHeight * s;
    // The loop runs from 3 down to 0, so the tabs are parked here first and then added to tabs_ in
    // rising order. A tab without a picture leaves its slot null and is skipped.
    Tab* built[4] = {};
    for (int n = 3; n >= 0; --n) {
        engine::Sprite* image = engine::Sprite::create(kTabImages[n]);
        if (!image) continue;
        const float imageWidth = image->getContentSize().width;
        Tab* tab = Tab::create(0, 0, 1, image, basePriority_ - 1, this,
                               engine::callfuncO_selector(&OptionsMenuLayer::tabTapped));
        if (!tab) continue;
        tab->setAnchorPoint({1, 1});
        tab->setPosition(x, y);
        // The tag is the menu state the tab stands for. tabTapped and getTab rely on it, as the
        // place in tabs_ shifts when a tab is missing.
        tab->setTag(n);
        tab->setTabVisible(false);
        // Each tab becomes 13% of screenWidth wide. With 1000 available and a picture of 260, k is
        // 0.5, the tab is 130 wide and x moves on by 143, which leaves a gap of 13.
        const float k = imageWidth > 0 ? 0.13f * screenWidth() / imageWidth : 1;
        tab->setScale(k);
        addChild(tab, 20);
        built[n] = tab;
        x -= 1.1f * k * imageWidth;
    }
    for (Tab* tab : built)
        if (tab) tabs_->addObject(tab);

    panel_ = engine::LayerColor::create({0, 0, 0, 0}, W, H - barHeight);
    panel_->ignoreAnchorPointForPosition(false);
    panel_->setAnchorPoint({0.5f, 0});
    panel_->setPosition(W / 2, 0);
    addChild(panel_, 1);

    // Needs panel_ and tabs_ to exist. It is forced so that the panel is filled whatever state_
    // holds, and the duration of 0 puts the tabs in place without a move.
    setToMenuState(Gameplay, 0, true);

    // Made once and kept hidden with touches off until the password popup opens. Its z order of 80
    // lies above the tabs at 20 and below the popup at 100.
    dimLayer_ = TouchCaptureLayerColor::create();
    dimLayer_->setColor(kBlack);
    dimLayer_->setHandlerPriority(basePriority_ - 10);
    dimLayer_->setOpacity(0);
    dimLayer_->setVisible(false);
    dimLayer_->setTouchEnabled(false);
    addChild(dimLayer_, 80);

    // Both observers are removed by the same names in the destructor; a notification after that
    // would otherwise reach a deleted layer.
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&OptionsMenuLayer::OnFacebookInit), "fbinit", nullptr);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&OptionsMenuLayer::OnFacebookCancelled), "fbcancelled", nullptr);
    setTouchEnabled(true);
    return true;
}

// --- touches ---

void OptionsMenuLayer::registerWithTouchDispatcher() {
    // The parent decides the base. The controls made before this point are then moved along so
    // that they stay ahead of the layer, and panels built later read basePriority_ themselves.
    // Menus of a tab that is not shown are null and are passed over.
    basePriority_ = dynamic_cast<MainMenuScene*>(getParent()) ? kMainMenuPriority : kBattlePriority;
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, basePriority_, true);
    if (closeMenu_) closeMenu_->setHandlerPriority(basePriority_ - 1);
    if (speedMenu_) speedMenu_->setHandlerPriority(basePriority_ - 1);
    if (gridMenu_) gridMenu_->setHandlerPriority(basePriority_ - 1);
    for (std::size_t i = 0; tabs_ && i < tabs_->count(); ++i)
        static_cast<Tab*>(tabs_->objectAtIndex(i))->setTouchPriority(basePriority_ - 1);
    if (dimLayer_) dimLayer_->setHandlerPriority(basePriority_ - 10);
}

void OptionsMenuLayer::onEnter() {
    Layer::onEnter();
    // A layer can enter more than once, but the close button is dealt with only on the first
    // entry.
    if (!firstEntry_) return;
    firstEntry_ = false;
    // Inside the main menu the sidebar is the way out.
    if (dynamic_cast<MainMenuScene*>(getParent()) && closeButton_) {
        // The menu has to let go of the item as its back key target before the item is removed.
        closeMenu_->setKeyBackMenuItem(nullptr);
        closeButton_->removeFromParentAndCleanup(true);
        closeButton_ = nullptr;
    }
}

// Claims each touch that gets this far. Together with the swallowing registration above, this
// keeps touches from layers with a later priority.
bool OptionsMenuLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

// Searches by tag, not by position, and returns null for a tab whose picture could not be loaded.
Tab* OptionsMenuLayer::getTab(int index) const {
    for (std::size_t i = 0; tabs_ && i < tabs_->count(); ++i) {
        auto* tab = static_cast<Tab*>(tabs_->objectAtIndex(i));
        if (tab->getTag() == index) return tab;
    }
    return nullptr;
}

// --- tabs ---

void OptionsMenuLayer::tabTapped(engine::Ref* sender) {
    MusicManager::sharedInstance()->playSoundEffect(kClickSound);
    // Tapping the tab that is already open makes the sound, but setToMenuState then returns early
    // and the panel stays as it is.
    if (auto* tab = dynamic_cast<Tab*>(sender)) setToMenuState(tab->getTag(), kTabSeconds, false);
}

void OptionsMenuLayer::setToMenuState(int tab, float duration, bool force) {
    // force rebuilds the panel even for the current tab, as initWithSize and OnRetrieveStat ask
    // for.
    if (tab == state_ && !force) return;
    const float H = size_.height;
    for (std::size_t i = 0; tabs_ && i < tabs_->count(); ++i) {
        auto* t = static_cast<Tab*>(tabs_->objectAtIndex(i));
        // The top edge of the chosen tab goes one scaled border above the layer's top, that of the
        // others 2.5 borders, so the chosen one hangs lower. With a border of 10 and a scale of
        // 0.5 that is H + 5 against H + 12.5.
        const float lift = t->getBorderThickness() * t->getScale();
        const engine::Point target(t->getPositionX(), H + (t->getTag() == tab ? lift : 2.5f * lift));
        // A move still running from an earlier tap would pull the tab to its old target.
        t->stopAllActions();
        if (duration <= 0) t->setPosition(target);
        else t->runAction(engine::MoveTo::create(duration, target));
    }
    // This destroys the widgets of the old tab, so the pointers to them must be cleared before
    // anything else can use them. The build methods set again those that belong to the new tab.
    panel_->removeAllChildrenWithCleanup(true);
    speedMenu_ = nullptr;
    speedLabel_ = nullptr;
    gridMenu_ = nullptr;
    gridLabel_ = nullptr;
    fxSlider_ = nullptr;
    bgmSlider_ = nullptr;
    changePasswordItem_ = nullptr;
    facebookItem_ = nullptr;
    const engine::Size panel = panel_->getContentSize();
    // Halved as whole numbers, so the centre lies on a full unit: a width of 1023 gives 511. The
    // height is first reduced by 1.2 tab pictures, which puts the centre below the tab row.
    const float cx = static_cast<float>(static_cast<int>(panel.width) / 2);
    const float cy =
        static_cast<float>(static_cast<int>(panel.height - 1.2f * imageSize("Tab-Account.png").height) / 2);
    switch (tab) {
        case Gameplay: buildGameplay(cx, cy); break;
        case Audio: buildAudio(cx, cy); break;
        case Account: buildAccount(); break;
        case Credits:
            if (credits_) {
                credits_->removeFromParentAndCleanup(false);
                panel_->addChild(credits_, 0x7fffffff);
            }
            break;
        default: break;
    }
    state_ = tab;
}

// --- gameplay ---

MenuWithPriority* OptionsMenuLayer::choiceMenu(int count, int chosen, void (OptionsMenuLayer::*handler)(engine::Ref*)) {
    // Scales the knob picture to a fourteenth of screenWidth: with 840 available and a picture of
    // 120, k is 0.5. The lower limit of 1 avoids dividing by zero when the picture is missing.
    const float k = screenWidth() / 14 / std::max(1.0f, imageSize(kSliderKnob).width);
    MenuWithPriority* menu = MenuWithPriority::create(basePriority_ - 1);
    menu->setTapDownSound(kClickSound);
    float itemWidth = 0;
    for (int i = 0; i < count; ++i) {
        engine::Sprite* normal = engine::Sprite::create(kSliderKnob);
        engine::Sprite* selected = engine::Sprite::create(kSliderKnob);
        if (!normal || !selected) continue;
        auto* item = engine::MenuItemSprite::create(normal, selected);
        item->setCallback([this, handler](engine::MenuItem* sender) { (this->*handler)(sender); });
        // The tag is the value that the tap handlers store in the settings, so the order of the
        // items must match the order of kSpeedTexts and kGridKeys.
        item->setTag(i);
        item->setScale(k);
        engine::Size content = item->getContentSize();
        // The item gets 10 units more than its picture before scaling, and that wider size also
        // goes into the spacing below.
        content.width += 10;
        item->setContentSize(content);
        item->setAnchorPoint({0.2f, 0.5f});
        itemWidth = content.width;
        menu->addChild(item, 0, i);
    }
    colourChoices(menu, chosen);
    // Shares what five items leave free among six gaps. With screenWidth 840, k 0.5 and an item
    // width of 130, the items take 325 and each gap is about 85.8. The five is fixed, so the three
    // grid choices stand as far apart as the five speeds.
    const float spacing = (screenWidth() - 5 * k * itemWidth) / 6;
    // Aligned around the menu's own origin, so it is centred on its position.
    menu->alignItemsHorizontallyWithPadding(spacing);
    menu->setAnchorPoint({0.5f, 0.5f});
    return menu;
}

// Paints the item whose tag equals chosen white and the others grey. A value that matches no tag
// leaves the whole row grey.
void OptionsMenuLayer::colourChoices(MenuWithPriority* menu, int chosen) {
    if (!menu) return;
    for (engine::Node* child : menu->getChildren()) {
        auto* item = dynamic_cast<engine::MenuItemSprite*>(child);
        if (!item) continue;
        const engine::Color3B colour = item->getTag() == chosen ? kWhite : kGrey;
        item->setColor(colour);
        // Both pictures are tinted, so the item keeps its colour while it is pressed.
        for (engine::Node* image : {item->getNormalImage(), item->getSelectedImage()})
            if (auto* sprite = dynamic_cast<engine::Sprite*>(image)) sprite->setColor(colour);
    }
}

void OptionsMenuLayer::buildGameplay(float cx, float cy) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    // The rows hang below one another in steps of 1.5 knob heights. With cy 300 and h 40 the speed
    // label is at 430, its buttons at 370, the grid label at 310 and its buttons at 250.
    const float h = static_cast<float>(static_cast<int>(imageSize(kSliderKnob).height));
    speedLabel_ = engine::LabelTTF::create("", kFont, 19);
    speedLabel_->setPosition(cx, cy + 130);
    panel_->addChild(speedLabel_, 1);
    speedMenu_ = choiceMenu(5, settings->GetBattleSpeed(), &OptionsMenuLayer::battleSpeedTapped);
    speedMenu_->setPosition(cx, speedLabel_->getPositionY() - 1.5f * h);
    panel_->addChild(speedMenu_, 1);
    // The label must already be in the panel, because setLabelText adds the outline to the label's
    // parent.
    showSpeedLabel();

    gridLabel_ = engine::LabelTTF::create("", kFont, 19);
    gridLabel_->setPosition(cx, speedMenu_->getPositionY() - 1.5f * h);
    panel_->addChild(gridLabel_, 1);
    gridMenu_ = choiceMenu(3, settings->GetDefaultGridDisplay(), &OptionsMenuLayer::gridOptionTapped);
    gridMenu_->setPosition(cx, gridLabel_->getPositionY() - 1.5f * h);
    panel_->addChild(gridMenu_, 1);
    showGridLabel();
}

void OptionsMenuLayer::setLabelText(engine::LabelTTF* label, const std::string& value, int strokeTag) {
    if (!label) return;
    // The text is set first, since the outline is made from the label as it stands. A label
    // without a parent gets its text but no outline.
    label->setString(value);
    engine::Node* parent = label->getParent();
    if (!parent) return;
    // The outline is the label's sibling: a new text needs a new one.
    if (engine::Node* old = parent->getChildByTag(strokeTag)) old->removeFromParentAndCleanup(true);
    // Placed one z order below the label, so the text stays on top, and tagged so that the next
    // call can find and remove it.
    if (engine::Sprite* stroke = KVGlobals::createStroke(label, kLabelStroke, kBlack))
        parent->addChild(stroke, label->getZOrder() - 1, strokeTag);
}

void OptionsMenuLayer::showSpeedLabel() {
    const int speed = SettingsManager::sharedInstance()->GetBattleSpeed();
    // A stored speed of 2 shows as "2.0x". A value outside 0 to 4 would read past the array, so it
    // shows the caption alone.
    const std::string value = speed >= 0 && speed < 5 ? kSpeedTexts[speed] : "";
    setLabelText(speedLabel_, cutUtf8(text("BattlePhaseSpeed") + value, 255), kSpeedStrokeTag);
}

void OptionsMenuLayer::showGridLabel() {
    const int grid = SettingsManager::sharedInstance()->GetDefaultGridDisplay();
    // Unlike the speeds, the grid values are keys that still go through the localization. Outside
    // 0 to 2 just the caption is shown.
    const std::string value = grid >= 0 && grid < 3 ? text(kGridKeys[grid]) : "";
    setLabelText(gridLabel_, text("DefaultGridDisplay") + value, kGridStrokeTag);
}

void OptionsMenuLayer::battleSpeedTapped(engine::Ref* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item) return;
    colourChoices(speedMenu_, item->getTag());
    SettingsManager::sharedInstance()->SetBattleSpeed(item->getTag());
    // Sent after the new speed is stored, so an observer that reads the setting gets the new
    // value. showSpeedLabel below reads it from there too.
    engine::NotificationCenter::getInstance()->postNotification(kBattleSpeedChanged);
    showSpeedLabel();
    restartSaveTimer();
}

void OptionsMenuLayer::gridOptionTapped(engine::Ref* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item) return;
    colourChoices(gridMenu_, item->getTag());
    // The setting must be stored before showGridLabel, which takes its value from SettingsManager
    // and not from the tapped item.
    SettingsManager::sharedInstance()->SetDefaultGridDisplay(item->getTag());
    showGridLabel();
    restartSaveTimer();
}

// --- audio ---

void OptionsMenuLayer::buildAudio(float cx, float cy) {
    lastPreview_ = 0;
    // Starts disarmed each time the tab is built: the first call of fxSliderCallback only arms the
    // preview and plays nothing.
    previewArmed_ = false;
    SettingsManager* settings = SettingsManager::sharedInstance();
    soundVolume_ = settings->GetSoundVolume();
    musicVolume_ = settings->GetMusicVolume();
    const engine::Size knob = imageSize(kSliderKnob);
    // The same fourteenth of screenWidth as the choice buttons. Without a picture the scale falls
    // back to 1.
    const float k = knob.width > 0 ? screenWidth() / 14 / knob.width : 1;
    const float knobHeight = knob.height * k;
    struct Row {
        Slider** slider;
        void (OptionsMenuLayer::*callback)(engine::Ref*);
        float y;
        float value;
        const char* label;
    };
    // With cy 300 and a scaled knob height of 60, the effects slider lies at 420 and the music
    // slider at 240. Each caption goes 72 above its slider.
    const Row rows[] = {
        {&fxSlider_, &OptionsMenuLayer::fxSliderCallback, cy + 2 * knobHeight, soundVolume_, "SFX"},
        {&bgmSlider_, &OptionsMenuLayer::bgmSliderCallback, cy - knobHeight, musicVolume_, "Music"},
    };
    for (const Row& row : rows) {
        engine::Sprite* track = engine::Sprite::create(kSliderTrack);
        engine::Sprite* knobSprite = engine::Sprite::create(kSliderKnob);
        if (knobSprite) knobSprite->setScale(k);
        Slider* slider = Slider::SliderWithSprites(track, knobSprite, this,
                                                   static_cast<engine::SEL_CallFuncO>(row.callback), basePriority_ - 1);
        if (!slider) {
            engine::platform::log(engine::platform::LogLevel::Error, kLog, "the slider pictures are missing");
            // The other slider is still built. The pointer for this one stays null, as
            // setToMenuState left it.
            continue;
        }
        slider->setPosition(cx, row.y);
        slider->minimumValue = 0;
        slider->maximumValue = 1;
        slider->hitHeight = 100;
        slider->trackWidth = track->getContentSize().width;
        slider->enabled = true;
        panel_->addChild(slider, 0x7fffffff);
        *row.slider = slider;
        slider->SetValue(row.value);

        engine::LabelTTF* label = engine::LabelTTF::create(text(row.label), kFont, 24);
        label->setPosition(cx, row.y + 1.2f * knobHeight);
        if (engine::Sprite* stroke = KVGlobals::createStroke(label, 2.5f, kBlack)) panel_->addChild(stroke, 1);
        panel_->addChild(label, 2);
    }
}

void OptionsMenuLayer::fxSliderCallback(engine::Ref* sender) {
    auto* slider = dynamic_cast<Slider*>(sender);
    if (!slider) return;
    SettingsManager::sharedInstance()->SetSoundVolume(slider->value);
    // The setting alone is for later; this call makes the new volume heard at once, also in the
    // preview below.
    MusicManager::sharedInstance()->setSoundEffectsVolume(slider->value);
    // Time is counted in whole seconds so that dragging does not set off a stream of sounds. After
    // a preview at second 100, second 101 stays silent and 102 plays again.
    const long now = static_cast<long>(std::floor(engine::platform::wallSeconds()));
    if (!previewArmed_) {
        previewArmed_ = true;
    } else if (now - lastPreview_ > 1) {
        MusicManager::sharedInstance()->playSoundEffect(kPreviewSound);
        lastPreview_ = now;
    }
    restartSaveTimer();
}

void OptionsMenuLayer::bgmSliderCallback(engine::Ref* sender) {
    auto* slider = dynamic_cast<Slider*>(sender);
    if (!slider) return;
    SettingsManager::sharedInstance()->SetMusicVolume(slider->value);
    MusicManager::sharedInstance()->setBackgroundMusicVolume(slider->value);
    restartSaveTimer();
}

// Starts the delay afresh on each change, so a drag with many steps leads to one flush, kSaveDelay
// after the last step.
void OptionsMenuLayer::restartSaveTimer() {
    const auto selector = static_cast<engine::SEL_Schedule>(&OptionsMenuLayer::saveSettings);
    unschedule(selector);
    schedule(selector, kSaveDelay);
}

void OptionsMenuLayer::saveSettings(float) {
    SettingsManager::sharedInstance()->Flush();
    // schedule repeats until it is stopped, so the timer ends itself after one run.
    unschedule(static_cast<engine::SEL_Schedule>(&OptionsMenuLayer::saveSettings));
}

// --- account ---

void OptionsMenuLayer::buildAccount() {
    auto* change = engine::MenuItemImage::create("LoginLayer-ChangePassword-Unselected.png",
                                                 "LoginLayer-ChangePassword-Selected.png");
    auto* facebook = engine::MenuItemImage::create("FBConnect-Unselected.png", "FBConnect-Selected.png");
    MenuWithPriority* menu = MenuWithPriority::create(basePriority_ - 1);
    menu->setTapDownSound(kClickSound);
    // Either button may be missing when its pictures are; the menu is then built with the other
    // one.
    if (change) {
        change->setCallback([this](engine::MenuItem* item) { fadeInChangePasswordLayer(item); });
        menu->addChild(change);
        changePasswordItem_ = change;
    }
    if (facebook) {
        facebook->setCallback([this](engine::MenuItem* item) { linkZKNAccountToFacebook(item); });
        facebook->setScale(2);
        menu->addChild(facebook);
        facebookItem_ = facebook;
    }
    // The items must be in the menu by now, as this places the children it finds.
    menu->alignItemsVerticallyWithPadding(5);
    const engine::Size panel = panel_->getContentSize();
    menu->setPosition(panel.width / 2, panel.height / 2);
    panel_->addChild(menu, 1);
}

void OptionsMenuLayer::fadeInChangePasswordLayer(engine::Ref*) {
    // One popup at a time. The pointer stays set during the fade-out as well, so a new popup has
    // to wait for removePasswordLayer.
    if (passwordLayer_) return;
    int priority = basePriority_ - 50;
    // The popup has to come well ahead of the other controls. A base of -100 gives -150, which is
    // not low enough and becomes -250, while a base of -500 gives -550 and is kept.
    if (priority > -201) priority = -250;
    passwordLayer_ = ChangePasswordLayer::create(priority);
    if (!passwordLayer_) return;
    passwordLayer_->setOKCallback(this, engine::callfuncO_selector(&OptionsMenuLayer::OnChangePasswordLayerOK));
    passwordLayer_->setCancelCallback(this, engine::callfuncO_selector(&OptionsMenuLayer::OnChangePasswordLayerCancel));
    passwordLayer_->setAnchorPoint({0.5f, 0.5f});
    passwordLayer_->setPosition(size_.width / 2, size_.height / 2);
    addChild(passwordLayer_, 100);
    KVGlobals::fadeInRecurse(passwordLayer_, kPopupFadeSeconds);
    dimLayer_->setVisible(true);
    // Replaces the priority from registerWithTouchDispatcher, as the dim layer now has to stop
    // touches meant for the screen behind the popup.
    dimLayer_->setHandlerPriority(kDimPriority);
    dimLayer_->setTouchEnabled(true);
    dimLayer_->setOpacity(0);
    dimLayer_->runAction(engine::FadeTo::create(kPopupFadeSeconds, 150));
}

// Gives touches back to the screen and drops the popup. OK calls this directly, Cancel after its
// fade. Clearing the pointer is what allows the popup to be opened again.
void OptionsMenuLayer::removePasswordLayer() {
    dimLayer_->setTouchEnabled(false);
    dimLayer_->setVisible(false);
    if (passwordLayer_) passwordLayer_->removeFromParentAndCleanup(true);
    passwordLayer_ = nullptr;
}

void OptionsMenuLayer::OnChangePasswordLayerOK(engine::Ref*) { removePasswordLayer(); }

void OptionsMenuLayer::OnChangePasswordLayerCancel(engine::Ref*) {
    if (!passwordLayer_) return;
    KVGlobals::fadeOutRecurse(passwordLayer_, kPopupFadeSeconds);
    // The popup takes no more input while it fades. The dim layer keeps its touches on until
    // removePasswordLayer, so the screen behind can't be used early.
    passwordLayer_->setTouchEnabled(false);
    dimLayer_->runAction(engine::FadeTo::create(kPopupFadeSeconds, 0));
    // The sequence runs on this layer because its last step removes the popup.
    runAction(engine::Sequence::create(engine::DelayTime::create(kPopupFadeSeconds),
                                       engine::CallFunc::create([this] { removePasswordLayer(); }), nullptr));
}

void OptionsMenuLayer::linkZKNAccountToFacebook(engine::Ref*) {
    if (FacebookWrapper::IsFBLoggedIn()) return;
    // A profile that already has a linked id is not linked again; the player is asked to log in
    // anew, and no authorization starts.
    if (!PlayerProfile::sharedProfile().linkedFacebookId.empty()) {
        KVGlobals::messageBox(this, text("PleaseRelogWithFacebook"), "OkBtn.png", "OkBtn_selected.png", nullptr,
                              nullptr);
        return;
    }
    // Set before the authorization starts, so that a notification sent during that call is already
    // accepted.
    facebookAsked_ = true;
    FacebookWrapper::FacebookAuthorize();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, Localization()("Login2", "ContactingFacebook", nullptr),
                                                      true);
}

void OptionsMenuLayer::OnFacebookInit(engine::Ref*) {
    // Only the login this screen asked for.
    if (!facebookAsked_) return;
    // One request answers one notification. The busy layer stays up, since the server still has to
    // confirm the link.
    facebookAsked_ = false;
    ServerLib::getInstance()->callVorkLinkZKNToFacebook(
        this, engine::callfuncO_selector(&OptionsMenuLayer::OnVorkLinkZKNToFacebook));
}

void OptionsMenuLayer::OnFacebookCancelled(engine::Ref*) {
    if (!facebookAsked_) return;
    // The login ends here without a server call, so the busy layer has to come down now.
    facebookAsked_ = false;
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void OptionsMenuLayer::removeBusyLayer(engine::Ref*) { KVGlobals::removeBusyLayerFromFirstSceneParent(this); }

void OptionsMenuLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void OptionsMenuLayer::OnVorkLinkZKNToFacebook(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    // On success the id is kept in the local profile and the stats are fetched. The busy layer
    // only changes its text and stays until OnRetrieveStat is done.
    if (answer->returnCode == 1) {
        PlayerProfile::sharedProfile().linkedFacebookId = FacebookWrapper::FBID();
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, Localization()("Menus", "UpdatingAccount", nullptr),
                                                          true);
        ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&OptionsMenuLayer::OnRetrieveStat));
        return;
    }
    // The busy layer is still up on a failure, so each case below names this callback to take it
    // down.
    const auto remove = engine::callfuncO_selector(&OptionsMenuLayer::removeBusyLayer);
    // Codes -3 and -2 have messages of their own and the standard codes are known to
    // ReplyOutcomes, so just the remaining ones are logged.
    if (!ReplyOutcomes::isStandard(answer->returnCode) && answer->returnCode != -3 && answer->returnCode != -2)
        engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                              "the Facebook link answered " + std::to_string(answer->returnCode));
    replies_.show(answer->returnCode, {{-3, {"OptionsMenu", "ErrorLinkFBAccountAlreadyLinked"}, remove},
                                       {-2, {"Login2", "FBIDInUse"}, remove},
                                       {ReplyCase::kOtherCodes, {"OptionsMenu", "ErrorLinkFBAccount"}, remove}});
    // linkZKNAccountToFacebook returns at once while a Facebook login exists. Without this logout,
    // another tap after a failed link would do nothing.
    FacebookWrapper::LogoutFacebook();
}

void OptionsMenuLayer::OnRetrieveStat(engine::Ref* sender) {
    auto* answer = static_cast<SentOperation*>(sender);
    switch (answer->returnCode) {
        case 1:
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sender);
            // Forced, so the panel is rebuilt even if the player is already on this tab; otherwise
            // it leaves the account tab.
            setToMenuState(Gameplay, 0, true);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            return;
        case ServerLib::kTimeoutReturnCode:
            // A timeout sends the same request again with the same callback, and the busy layer
            // stays up meanwhile.
            ServerLib::getInstance()->callRetrieveStat(this,
                                                       engine::callfuncO_selector(&OptionsMenuLayer::OnRetrieveStat));
            return;
        case ServerLib::kSessionRefusedReturnCode: replies_.show(answer->returnCode); return;
        default:
            // The link itself is stored; the screen stays as it is.
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "the profile after the link answered " + std::to_string(answer->returnCode));
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            return;
    }
}

// --- closing ---

void OptionsMenuLayer::returnToMainMenuTapped(engine::Ref*) {
    // Popping fits the case where this layer has a scene of its own. Inside the main menu onEnter
    // has removed the button that leads here. Unsaved settings are flushed when the layer is
    // destroyed.
    auto* transition = new TransitionDissolve();
    transition->autorelease();
    engine::Director::sharedDirector()->popSceneWithTransition(transition, kCloseSeconds);
}
