/*
 * Builds the banner editor from a plist of choices, lets the player pick colours and a sigil, and
 * saves the result on the server. initWithFile reads the choices first, then takes the current
 * banner from PlayerStatLayer, then lays out three category buttons, each carrying its own grid of
 * tiles. A tap on a button runs slide(), which moves that grid and the buttons below it; while
 * sliding_ is set, new touches and the glide are held back. A tap on a tile changes only the
 * chosen numbers and the preview. The accept button leads through a confirm box to the server
 * call, and the profile is written only when the reply reports success.
 */
#include "frontend/CompanyStandardLayer.h"

#include <cmath>

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Plist.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/ReplyOutcomes.h"
#include "ui/MenuWithPriority.h"

namespace {

constexpr const char* kTag = "CompanyStandardLayer";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kTile = "CompanyBanner-FrameBG.png";
constexpr float kSlideSecondsPerRow = 0.02f;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The default branch serves SigilTypes, and a tag outside the enum would get the same picture.
// pressedImage pairs with this case by case, so a new category needs an entry in both.
const char* normalImage(int tag) {
    switch (tag) {
        case CompanyStandardLayer::BannerColours: return "CompanyBanner_BannerColourBtn_Unselected.png";
        case CompanyStandardLayer::SigilColours: return "CompanyBanner_SigilColourBtn_Unselected.png";
        default: return "CompanyBanner_SigilTypeBtn_Unselected.png";
    }
}
const char* pressedImage(int tag) {
    switch (tag) {
        case CompanyStandardLayer::BannerColours: return "CompanyBanner_BannerColourBtn_Selected.png";
        case CompanyStandardLayer::SigilColours: return "CompanyBanner_SigilColourBtn_Selected.png";
        default: return "CompanyBanner_SigilTypeBtn_Selected.png";
    }
}

// When the texture cannot be loaded the sprite keeps the picture it has.
void setImage(engine::Sprite* sprite, const char* image) {
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(image))
        sprite->setTexture(texture);
}

// A missing key counts as 0 and the result is held to 0..255, because the caller narrows it to one
// byte: 300 gives 255 here, where a bare cast would wrap it to 44.
int channel(const engine::Dictionary& colour, const char* name) {
    const engine::String* value = colour.valueForKey(name);
    const int v = value ? value->intValue() : 0;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

// presses_ is built from scroller_, and members are initialised in the order the class declares
// them, so scroller_ must stay declared before presses_.
CompanyStandardLayer::CompanyStandardLayer()
    : scroller_(this, engine::schedule_selector(&CompanyStandardLayer::glideTick)),
      presses_(scroller_, [](engine::Node* button, bool pressed) {
          // The cast holds because ccTouchBegan presses nothing but the category buttons, which
          // are sprites; their tag selects the picture.
          setImage(static_cast<engine::Sprite*>(button),
                   pressed ? pressedImage(button->getTag()) : normalImage(button->getTag()));
      }) {}

CompanyStandardLayer* CompanyStandardLayer::create() { return createWithFile(kFile); }

CompanyStandardLayer* CompanyStandardLayer::createWithFile(const std::string& file) {
    return createWith(new CompanyStandardLayer(), &CompanyStandardLayer::initWithFile, file);
}

// The scroller gives up its items before the buttons behind them are removed. The texture purge
// comes last, since sprites still alive would keep their textures in use.
CompanyStandardLayer::~CompanyStandardLayer() {
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Maps the tags 10, 11 and 12 to the array indices 0, 1 and 2; any other tag lands on 2 as well.
// This is the storage order, not the order on screen, where the sigil types stand between the two
// colour categories.
int CompanyStandardLayer::slot(int tag) {
    switch (tag) {
        case BannerColours: return 0;
        case SigilColours: return 1;
        default: return 2;
    }
}

engine::Sprite* CompanyStandardLayer::getCategoryButton(int tag) const { return buttons_[slot(tag)]; }
ClippingLayer* CompanyStandardLayer::getList(int tag) const { return lists_[slot(tag)]; }
const std::vector<engine::Sprite*>& CompanyStandardLayer::getTiles(int tag) const { return tiles_[slot(tag)]; }
bool CompanyStandardLayer::isShown(int tag) const { return shown_[slot(tag)]; }
float CompanyStandardLayer::getListHeight(int tag) const { return listHeights_[slot(tag)]; }

bool CompanyStandardLayer::init() { return initWithFile(kFile); }

// Fails only when the base layer does. An unreadable plist is logged and the editor still opens,
// with its buttons and preview but with empty grids.
bool CompanyStandardLayer::initWithFile(const std::string& file) {
    if (!Layer::init()) return false;
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = ui_;
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    // The editor takes the window's width less the sidebar's, so all positions below are relative
    // to that smaller area.
    size_ = {window.width - PlayerStatLayer::sharedLayer()->getContentSize().width, window.height};
    setContentSize(size_);
    const float W = size_.width;
    const float H = size_.height;
    plist_ = engine::Plist::dictionaryFromFile(file);
    if (!plist_)
        engine::platform::logf(engine::platform::LogLevel::Error, kTag, "%s not read: nothing to choose", file.c_str());

    engine::Sprite* left = engine::Sprite::create("CompanyBanner_LeftBG.png");
    left->setAnchorPoint({0, 0});
    left->setPosition(0, 0);
    addChild(left, -1);
    engine::Sprite* background = engine::Sprite::create("MainLayerBG.png");
    background->setAnchorPoint({0, 0});
    background->setPosition(0, 0);
    background->setScaleX(W / background->getContentSize().width);
    background->setScaleY(H / background->getContentSize().height);
    addChild(background, -2);
    engine::Sprite* bar = engine::Sprite::create("TopBarBG.png");
    bar->setAnchorPoint({0, 1});
    bar->setPosition(0, H);
    addChild(bar, 3);
    const float barHeight = bar->getContentSize().height;
    // Stretched over the left half and 10 * s up past the bar's lower edge; the bar lies at a
    // higher depth and covers the overlap, so no gap shows between them.
    left->setScaleX(W / 2 / left->getContentSize().width);
    left->setScaleY((H - barHeight + 10 * s) / left->getContentSize().height);

    // This sprite is never added to the scene; only its size is wanted, to place the title.
    const engine::Size initiative = engine::Sprite::create("Battlescene_Initiative-Normal.png")->getContentSize();
    engine::LabelTTF* title = engine::LabelTTF::create(text("Company Standard", "Title"), kFont, 24 * s);
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(0.2f * initiative.width, H - initiative.height / 3);
    // Stroke and title share depth 4, so the one added first is drawn first and the title stays on
    // top of its stroke.
    addChild(KVGlobals::createStroke(title, 2.5f * s, {0, 0, 0}), 4);
    addChild(title, 4);

    rightPanel_ = engine::Layer::create();
    rightPanel_->setContentSize({W / 2, H - barHeight});
    // A layer ignores its anchor point by default. Without this line the anchor {1, 0} would have
    // no effect and the panel would start at x = W instead of ending there.
    rightPanel_->ignoreAnchorPointForPosition(false);
    rightPanel_->setAnchorPoint({1, 0});
    rightPanel_->setPosition(W, 0);
    addChild(rightPanel_);

    backdrop_ = engine::Sprite::create("CompanyBannerBG.png");
    backdrop_->setPosition(0.45f * W / 2, H / 2);
    addChild(backdrop_, 1);

    // Has to run before the grids are built, as their row counts, heights and tiles come from the
    // lists it fills.
    populateTextureMaps();
    const BannerData& banner = PlayerStatLayer::sharedLayer()->companyBanner;
    // The indices 0, 4 and 2 must match those OnBannerUpdate writes. The numbers count from 1,
    // unlike the tile tags, which count from 0.
    backingColour_ = banner.values[0];
    sigilColour_ = banner.values[4];
    sigilType_ = banner.values[2];
    updateBanner();

    // Items retain their target: a callback keeps the editor free to go.
    engine::MenuItemImage* accept =
        engine::MenuItemImage::create("CompanyBanner_Accept_Unselected.png", "CompanyBanner_Accept_Selected.png");
    accept->setCallback([this](engine::MenuItem* item) { updateTapped(item); });
    accept->setPosition(0.45f * W / 2, 0.15f * H);
    // Priority -41 comes before this layer's -40, as lower numbers are asked first, so the accept
    // button sees a touch ahead of the editor. The nullptr ends the argument list.
    MenuWithPriority* menu = MenuWithPriority::create(kAcceptMenuPriority, accept, nullptr);
    menu->setPosition(0, 0);
    addChild(menu, 1);

    // The category buttons, stacked from the panel's top.
    const engine::Size panel = rightPanel_->getContentSize();
    engine::Point at{panel.width / 2, panel.height - 10 * s};
    std::vector<engine::Node*> items;
    // This order is the stacking order from the top down. The showHide methods rely on it when
    // they name the buttons below a category, so a change here needs one there too.
    for (int tag : {BannerColours, SigilTypes, SigilColours}) {
        engine::Sprite* button = engine::Sprite::create(normalImage(tag));
        button->setTag(tag);
        rightPanel_->addChild(button);
        button->setAnchorPoint({0.5f, 1});
        button->setPosition(at);
        at.y -= button->getContentSize().height * button->getScaleY();
        buttons_[slot(tag)] = button;
        items.push_back(button);
    }
    scroller_.setItems(items);
    scroller_.setBounds(panel.height - 10 * s, 10 * s);
    // The end of the content is asked for through a callback instead of stored, because it moves
    // whenever a grid opens or closes.
    scroller_.setTrailingEdge([this] { return trailingEdge(); });

    // The grids, closed: their tiles wait one list height above their places.
    const engine::Size tile = engine::Sprite::create(kTile)->getContentSize();
    engine::Sprite* colourButton = buttons_[slot(BannerColours)];
    const float buttonHeight = colourButton->getContentSize().height;
    const int colours = static_cast<int>(colours_.size());
    const int sigils = static_cast<int>(sigilNames_.size());
    // Two tiles to a row, rounded up: 7 colours make 4 rows.
    colourRows_ = (colours + 1) / 2;
    sigilRows_ = (sigils + 1) / 2;
    // Room for the rows, the gaps between them and half a button, since the list hangs from the
    // button's middle and that part lies behind it. With 7 colours this is 4 tiles, 3 gaps of 5 *
    // s and the half button.
    const float hc = colourRows_ * tile.height + 5 * s * static_cast<float>(colours / 2) + buttonHeight / 2;
    const float hs = sigilRows_ * tile.height + 5 * s * static_cast<float>(sigils / 2) + buttonHeight / 2;
    for (int tag : {BannerColours, SigilTypes, SigilColours}) {
        engine::Sprite* button = buttons_[slot(tag)];
        const float l = 0.9f * button->getContentSize().width * button->getScaleX();
        const float hl = tag == SigilTypes ? hs : hc;
        listHeights_[slot(tag)] = hl;
        ClippingLayer* list = ClippingLayer::create({l, hl});
        list->setAnchorPoint({0.5f, 1});
        list->setPosition(button->getContentSize().width / 2, button->getContentSize().height / 2);
        // Being a child of the button, the list travels with it when the button scrolls or is
        // pushed down by a slide. Depth -1 puts it behind the button's picture.
        button->addChild(list, -1);
        lists_[slot(tag)] = list;
        const int count = tag == SigilTypes ? sigils : colours;
        const float h = button->getContentSize().height;
        for (int i = 0; i < count; ++i) {
            engine::Sprite* frame = engine::Sprite::create(kTile);
            frame->setAnchorPoint({0.5f, 1});
            // Even indices go left, odd ones right. The term 2 * hl places a tile one list height
            // above its open position. With 7 colours and buttons of equal height, the lowest
            // row's bottom edge is at hl + 5 * s while closed, just above the clip, and at 5 * s
            // once slide() has moved it down by hl.
            frame->setPosition(i % 2 == 0 ? l * 0.25f : l * 0.75f,
                               5 * s + 2 * hl - static_cast<float>(i / 2) * (5 * s + tile.height) - h / 2);
            const engine::Size f = frame->getContentSize();
            if (tag == SigilTypes) {
                // The tag is the sigil's position in the plist, not its place in the grid, because
                // locked sigils leave no tile. If only positions 0 and 2 are unlocked, the second
                // tile carries 2.
                frame->setTag(sigilNumbers_[static_cast<std::size_t>(i)]);
                if (engine::Sprite* sigil = engine::Sprite::create(sigilNames_[static_cast<std::size_t>(i)])) {
                    const engine::Size g = sigil->getContentSize();
                    // Fits the sigil into 70% of the frame both ways, by width first and by height
                    // if it is still too tall. In a 100 x 100 frame a 200 x 400 sigil first gets
                    // 0.35, which would make it 140 high, so it ends at 0.175.
                    float scale = g.width > 0 ? 0.7f * f.width / g.width : 1;
                    if (g.height * scale > 0.7f * f.height && g.height > 0) scale = 0.7f * f.height / g.height;
                    sigil->setScale(scale);
                    sigil->setPosition(f.width / 2, f.height / 2);
                    frame->addChild(sigil, 1);
                }
            } else {
                frame->setTag(i);
                engine::Sprite* swatch = engine::Sprite::create("BannerColourSelectIcon.png");
                // One icon serves every colour; the tint makes the difference.
                swatch->setColor(colours_[static_cast<std::size_t>(i)]);
                if (swatch->getContentSize().width > 0)
                    swatch->setScale(0.8f * f.width / swatch->getContentSize().width);
                swatch->setPosition(f.width / 2, f.height / 2);
                frame->addChild(swatch, 1);
            }
            list->addChild(frame, 1);
            tiles_[slot(tag)].push_back(frame);
        }
    }

    setTouchEnabled(true);
    return true;
}

// The lists are cleared first, so a second call does not double them. It does not rebuild the
// tiles, which initWithFile makes from these lists.
void CompanyStandardLayer::populateTextureMaps() {
    colours_.clear();
    sigilNames_.clear();
    sigilNumbers_.clear();
    if (!plist_) return;
    if (engine::Array* colours = plist_->arrayForKey("BannerColours")) {
        for (engine::Ref* item : *colours) {
            auto* colour = dynamic_cast<engine::Dictionary*>(item);
            if (!colour) {
                engine::platform::log(engine::platform::LogLevel::Warn, kTag,
                                      "a banner colour is not a dictionary; white used");
                // An unreadable entry still takes a place. Dropping it would shift every later
                // colour down by one and change the number each stands for.
                colours_.push_back({255, 255, 255});
                continue;
            }
            colours_.push_back({static_cast<std::uint8_t>(channel(*colour, "Red")),
                                static_cast<std::uint8_t>(channel(*colour, "Green")),
                                static_cast<std::uint8_t>(channel(*colour, "Blue"))});
        }
    }
    if (engine::Array* sigils = plist_->arrayForKey("SigilTypes")) {
        int position = 0;
        for (engine::Ref* item : *sigils) {
            auto* name = dynamic_cast<engine::String*>(item);
            // Unlocks are asked for by number from 1, while position counts from 0.
            if (name && PlayerStatLayer::sharedLayer()->getBannerItemUnlock(kSigilItemType, position + 1)) {
                sigilNames_.push_back(name->getString());
                sigilNumbers_.push_back(position);
            }
            // Counts locked and unreadable entries too, so sigilNumbers_ keeps the plist's own
            // positions.
            ++position;
        }
    }
}

// Replaces the preview with one made from the three current choices. The old icon goes first, and
// if no new one can be made bannerIcon_ is left null, which the next call accepts. Needs backdrop_
// to exist.
void CompanyStandardLayer::updateBanner() {
    if (bannerIcon_) bannerIcon_->removeFromParentAndCleanup(true);
    bannerIcon_ = KVGlobals::bannerIcon(1, backingColour_, sigilColour_, sigilType_, 1, 1, 1, 1,
                                        0.75f * backdrop_->getContentSize().width, true);
    if (!bannerIcon_) return;
    bannerIcon_->setAnchorPoint({0.5f, 0.5f});
    bannerIcon_->setPosition(backdrop_->getContentSize().width / 2, backdrop_->getContentSize().height / 2);
    backdrop_->addChild(bannerIcon_, 1);
}

// Toggles one grid. Its tiles move by the list height, down to open and up to close, and
// buttonsBelow move equally to make or close the room, taking their own grids along as children.
// The moves are relative, so buttonsBelow must name every button stacked under this one.
void CompanyStandardLayer::slide(int tag, const std::vector<engine::Sprite*>& buttonsBelow) {
    const int i = slot(tag);
    shown_[i] = !shown_[i];
    sliding_ = true;
    const float distance = shown_[i] ? -listHeights_[i] : listHeights_[i];
    // Time grows with the rows to keep the pace alike for short and long grids: 10 rows take 0.2
    // seconds.
    const float duration = kSlideSecondsPerRow * static_cast<float>(tag == SigilTypes ? sigilRows_ : colourRows_);
    for (engine::Sprite* tile : tiles_[i]) tile->runAction(engine::MoveBy::create(duration, {0, distance}));
    for (engine::Sprite* button : buttonsBelow) button->runAction(engine::MoveBy::create(duration, {0, distance}));
    // Set to the same duration as the moves, so sliding_ is dropped when they are due to end.
    scheduleOnce(engine::schedule_selector(&CompanyStandardLayer::resetShowHideCategory), duration);
}

void CompanyStandardLayer::showHideBannerColours() {
    slide(BannerColours, {buttons_[slot(SigilTypes)], buttons_[slot(SigilColours)]});
}
void CompanyStandardLayer::showHideSigilTypes() { slide(SigilTypes, {buttons_[slot(SigilColours)]}); }
void CompanyStandardLayer::showHideSigilColours() { slide(SigilColours, {}); }

// The slide has changed where the content ends, so the glide is started anew against the new
// trailing edge.
void CompanyStandardLayer::resetShowHideCategory(float) {
    sliding_ = false;
    scroller_.stopGlide();
    scroller_.startGlide();
}

// Gives the bottom edge of the last item in rightPanel_'s coordinates, the ones setBounds was
// given. The last tile sits inside a list inside a button, hence the detour through world space.
// Subtracting height times anchor turns the anchor's position into the bottom edge.
float CompanyStandardLayer::trailingEdge() const {
    const std::vector<engine::Sprite*>& tiles = tiles_[slot(SigilColours)];
    // With no colours the sigil-colour button ends the list.
    const engine::Node* last = tiles.empty() ? static_cast<engine::Node*>(buttons_[slot(SigilColours)]) : tiles.back();
    const engine::Point world = last->getParent()->convertToWorldSpace(last->getPosition());
    const engine::Point here = rightPanel_->convertToNodeSpace(world);
    return here.y - last->getContentSize().height * last->getScaleY() * last->getAnchorPoint().y;
}

// The busy layer goes up before the question is asked. Cancelling takes it down; confirming gives
// it a new text and leaves it up until the reply has been dealt with.
void CompanyStandardLayer::updateTapped(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
    KVGlobals::messageBox(this, kConfirmText, "CancelBtn.png", "CancelBtn_selected.png", this,
                          engine::callfuncO_selector(&CompanyStandardLayer::cancelUpdate), "ConfirmBtn.png",
                          "ConfirmBtn_selected.png", this,
                          engine::callfuncO_selector(&CompanyStandardLayer::confirmUpdate), 1);
}

void CompanyStandardLayer::cancelUpdate(engine::Ref*) { KVGlobals::removeBusyLayerFromFirstSceneParent(this); }

void CompanyStandardLayer::confirmUpdate(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, kUpdatingText, true);
    updateCompanyStandard();
}

void CompanyStandardLayer::updateCompanyStandard() {
    // The sigil type comes before the sigil colour here, while KVGlobals::bannerIcon takes them
    // the other way round. All are plain ints, so the compiler would not notice a swap.
    ServerLib::getInstance()->callBannerUpdate(backingColour_, 1, sigilType_, 1, sigilColour_, 1, 1, 1, this,
                                               engine::callfuncO_selector(&CompanyStandardLayer::OnBannerUpdate));
}

// Only return code 1 is a success. With any other the profile keeps its old banner while the
// preview keeps the new choice, and the busy layer is left to the callbacks handed to
// ReplyOutcomes.
void CompanyStandardLayer::OnBannerUpdate(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    const auto removeBusy = engine::callfuncO_selector(&CompanyStandardLayer::removeBusyLayer);
    if (sent->returnCode != 1) {
        ReplyOutcomes(this, removeBusy, engine::callfuncO_selector(&CompanyStandardLayer::returnToLoginScene))
            .show(sent->returnCode, {{ReplyCase::kOtherCodes, {"Company Standard", "ErrorUpdating"}, removeBusy}});
        return;
    }
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    sidebar->companyBanner.values[0] = backingColour_;
    sidebar->companyBanner.values[4] = sigilColour_;
    sidebar->companyBanner.values[2] = sigilType_;
    // Refreshed after all three values are in place, so the sidebar does not draw a mix of old and
    // new.
    sidebar->refreshBanner();
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    // Reported after every successful save, not just the first.
    JavaWrapperJNI::reportGooglePlayAchievementJni(kAchievement);
}

void CompanyStandardLayer::removeBusyLayer(engine::Ref*) { KVGlobals::removeBusyLayerFromFirstSceneParent(this); }
void CompanyStandardLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

// Touches.

void CompanyStandardLayer::glideTick(float) {
    // During a slide the move actions own the buttons' positions, so the scroller must not move
    // them as well; its glide and drag state are dropped instead.
    if (sliding_) {
        scroller_.stopGlide();
        scroller_.clearDragged();
        return;
    }
    scroller_.tick();
}

void CompanyStandardLayer::registerWithTouchDispatcher() {
    // With true a claimed touch is swallowed and goes no further to delegates of later priority.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool CompanyStandardLayer::inRightPanel(engine::Touch* touch) const {
    // boundingBox() is in the parent's coordinates, and the panel's parent is this layer, so the
    // touch is converted to this layer's space and not the panel's.
    return rightPanel_->boundingBox().containsPoint(convertTouchToNodeSpace(touch));
}

void CompanyStandardLayer::unhighlight() { presses_.releaseAll(); }

// Returning false leaves the touch to others, and its move and end are not delivered here. That
// applies to the left half and to the time of a slide. Otherwise the touch is claimed even if no
// button is under it, so the list can be dragged from anywhere in the panel.
bool CompanyStandardLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (sliding_ || !inRightPanel(touch)) return false;
    scroller_.clearDragged();
    if (!presses_.touchBegan()) return true;
    for (engine::Sprite* button : buttons_) {
        if (!PressTracker::holds(button, touch)) continue;
        presses_.press(button);
        MusicManager::sharedInstance()->playSoundEffect("BRFD_SFX_Click_Select.caf");
    }
    return true;
}

void CompanyStandardLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!inRightPanel(touch)) return;
    scroller_.stopGlide();
    presses_.touchMoved(touch);
}

void CompanyStandardLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Done before any test, so a button does not stay highlighted when the finger is lifted
    // outside the panel.
    unhighlight();
    // The scroller hears of the end only for a release inside the panel, and its answer decides
    // whether the release may count as a tap.
    if (inRightPanel(touch) && scroller_.touchEnded() && !sliding_) {
        // Only grids already open take part: the tap that opens one cannot
        // also choose one of its tiles still hidden above it.
        const std::array<bool, 3> openBefore = shown_;
        if (PressTracker::holds(buttons_[slot(SigilTypes)], touch)) showHideSigilTypes();
        if (PressTracker::holds(buttons_[slot(SigilColours)], touch)) showHideSigilColours();
        if (PressTracker::holds(buttons_[slot(BannerColours)], touch)) showHideBannerColours();
        for (int tag : {BannerColours, SigilColours, SigilTypes}) {
            const int i = slot(tag);
            if (!openBefore[i]) continue;
            ClippingLayer* list = lists_[i];
            const engine::Point inList = list->convertTouchToNodeSpace(touch);
            const engine::Size clip = list->getContentSize();
            // Tiles outside the clip still have bounding boxes, so the touch must first lie within
            // the list's visible area.
            if (inList.x < 0 || inList.y < 0 || inList.x > clip.width || inList.y > clip.height) continue;
            for (engine::Sprite* tile : tiles_[i]) {
                if (!tile->boundingBox().containsPoint(inList)) continue;
                // Tags count from 0 and banner values from 1: the third colour has tag 2 and is
                // stored as 3.
                const int value = tile->getTag() + 1;
                if (tag == BannerColours) backingColour_ = value;
                else if (tag == SigilColours) sigilColour_ = value;
                else sigilType_ = value;
                updateBanner();
                return;
            }
        }
    }
    ccTouchCancelled(touch, event);
}

void CompanyStandardLayer::ccTouchCancelled(engine::Touch*, engine::Event*) { presses_.touchCancelled(); }
