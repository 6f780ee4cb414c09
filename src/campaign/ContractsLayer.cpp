/*
 * Runs the campaign map screen: a map that can be dragged and pinched, a pin for each contract
 * that has a look, and the bubble through which a contract is started or resumed. A tapped pin
 * opens the bubble, its accept button leads to a server call, and the reply opens a battle, adds a
 * hidden result panel or shows an error. Contract data stays in the shared PlayerStatLayer; pins
 * and bubble carry only the contract's id as their tag. A refresh sends two calls and finishes
 * when pendingReplies_ is back at zero. Coming back from a battle is handled in onEnter, steered
 * by flags set earlier.
 */
#include "campaign/ContractsLayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "campaign/ContractInfoLayer.h"
#include "campaign/ContractResultLayer.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/FileUtils.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "frontend/PopupStoreLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyObject.h"
#include "profile/Contract.h"
#include "profile/GameDataCatalog.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kTag = "ContractsLayer";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kContractsUpdated = "ContractsUpdated";
constexpr const char* kMatchConcluded = "MatchConcluded";
constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
constexpr const char* kBackSound = "BRFD_SFX_Click_Back.caf";
// Counted in bytes of the std::string, not in characters on screen.
constexpr std::size_t kTextLimit = 254;
// The get-match answer's match table.
constexpr char kMatchTableKey = 103;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// A string of 300 bytes comes back with its first 254; one of 254 or fewer is returned unchanged.
std::string bounded(std::string s) {
    if (s.size() > kTextLimit) s.resize(kTextLimit);
    return s;
}

// The format must take exactly one int, because the value is handed on as the only argument.
void log(engine::platform::LogLevel level, const char* format, int value) {
    engine::platform::logf(level, kTag, format, value);
}

// A label with its black outline behind it, centred on the label.
void outline(engine::LabelTTF* label, float width, int z = -1) {
    engine::Sprite* stroke = KVGlobals::createStroke(label, width, {0, 0, 0});
    stroke->setAnchorPoint({0.5f, 0.5f});
    stroke->setPosition(label->getContentSize().width / 2, label->getContentSize().height / 2);
    label->addChild(stroke, z);
}

// Holds bare pointers to string literals filled in by pinLook, so nothing here is owned or has to
// be freed.
struct PinLook {
    const char* icon;
    const char* marker;
};

// The icon and marker of a contract; false for one the map has no pin for.
bool pinLook(const Contract& c, PinLook& look) {
    // Contracts of type 3 have one icon per id and share a single marker. Id 119 gives index 2, so
    // contracts_ico_3.png.
    if (c.contractType == 3) {
        static const char* kIcons[] = {"contracts_ico_1.png", "contracts_ico_2.png", "contracts_ico_3.png",
                                       "contracts_ico_4.png", "contracts_ico_5.png"};
        // Checked before the table is indexed: 117 to 121 map to 0 to 4, and any other id would
        // read outside the array.
        if (c.id < 117 || c.id > 121) return false;
        look = {kIcons[c.id - 117], "contracts_mapMarker2.png"};
        return true;
    }
    // For the other types two neighbouring ids share an icon, so five icons serve the ten ids 107
    // to 116.
    static const char* kIcons[] = {"contracts_ico_2.png", "contracts_ico_3.png", "contracts_ico_5.png",
                                   "contracts_ico_1.png", "contracts_ico_4.png"};
    if (c.id < 107 || c.id > 116) return false;
    // The offset halved picks the icon and its remainder picks the marker. Id 112 has offset 5:
    // row 2 is contracts_ico_5.png, and the odd remainder gives contracts_mapMarker3.png. Id 111
    // has offset 4, so the same icon with contracts_mapMarker.png.
    const int row = (c.id - 107) / 2;
    look = {kIcons[row], (c.id - 107) % 2 == 0 ? "contracts_mapMarker.png" : "contracts_mapMarker3.png"};
    return true;
}

engine::MenuItemImage* button(const char* normal, const char* selected, std::function<void(engine::MenuItem*)> call,
                              bool greyDisabled) {
    engine::MenuItemImage* item = engine::MenuItemImage::create(normal, selected);
    // The disabled look is a second sprite of the normal image, tinted grey, so no separate
    // picture file is needed.
    if (greyDisabled) {
        engine::Sprite* disabled = engine::Sprite::create(normal);
        disabled->setColor({166, 166, 166});
        item->setDisabledImage(disabled);
    }
    item->setCallback(std::move(call));
    return item;
}

float distance(const engine::Point& a, const engine::Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// An id of -1 stands for no pin; init then opens no bubble by itself.
ContractsLayer* ContractsLayer::create() { return create(-1); }

ContractsLayer* ContractsLayer::create(int pinId) {
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    return create(pinId, window.width, window.height);
}

// The result is autoreleased, so the caller has to add it to a parent or retain it. If init fails
// the layer is deleted at once and the caller gets nullptr.
ContractsLayer* ContractsLayer::create(int pinId, float width, float height) {
    auto* layer = new ContractsLayer();
    // The sidebar's width is taken off here for the clipping size; init works out viewSize_
    // separately from the window.
    if (layer->init(pinId, width - PlayerStatLayer::sharedLayer()->getContentSize().width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

ContractsLayer::~ContractsLayer() {
    // Both observers were added in init with this layer as the target; they must go before the
    // object does, or a later notification would call into freed memory.
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->removeObserver(this, kContractsUpdated);
    centre->removeObserver(this, kMatchConcluded);
    // The parent may be going too: only let go of the blocker here.
    if (tutorialBlocker_) tutorialBlocker_->release();
    // Balances the retain in runTutorialSequence1. selectTab sets the pointer to null after its
    // own release, so the square is not released twice.
    if (tutorialSquare_) tutorialSquare_->release();
    // The children go before the texture sweep below, so that textures only they were using can be
    // counted as unused.
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

std::string ContractsLayer::describe() const {
    return ClippingLayer::describe() + " pin=" + std::to_string(initialPinId_);
}

// Builds the screen in an order its parts depend on: the map's size before its scale, the reset
// button before the countdown texts, and the dimming layer before a bubble can be opened at the
// end. Returns false only when the clipping base fails, before anything has been built.
bool ContractsLayer::init(int pinId, float width, float height) {
    if (!ClippingLayer::initWithClippingSize({width, height})) return false;
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = ui_;
    // The view is the window less the sidebar, whatever the arguments.
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    viewSize_ = {window.width - PlayerStatLayer::sharedLayer()->getContentSize().width, window.height};
    const float W = viewSize_.width;
    const float H = viewSize_.height;
    setAnchorPoint({0, 0});

    map_ = engine::Node::create();
    map_->setAnchorPoint({0.5f, 0.5f});
    map_->setPosition(W / 2, H / 2);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The low resolution switch belongs to the shared FileUtils. It is remembered here, changed
    // for the four tiles only and put back after the loop, so that later images load as they did
    // before.
    const bool lowRes = files->isForceLowResolution();
    files->setForceLowResolution(SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits());
    const char* kTiles[] = {"ContractsMapNW.png", "ContractsMapNE.png", "ContractsMapSW.png", "ContractsMapSE.png"};
    for (const char* file : kTiles) {
        engine::Sprite* tile = engine::Sprite::create(file);
        // The top left corner is the anchor, so the positions set further down are the top left
        // corners of the tiles.
        tile->setAnchorPoint({0, 1});
        tile->setTag(kTileTag);
        tiles_.push_back(tile);
    }
    files->setForceLowResolution(lowRes);
    const engine::Size nw = tiles_[0]->getContentSize();
    // The north-west tile sets where the seams run. With a north-west tile of 1000 by 800, a
    // north-east one 900 wide and a south-west one 700 high, the map is 1900 by 1500, and the
    // south-east tile goes to (1000, 700).
    const float mapW = nw.width + tiles_[1]->getContentSize().width;
    const float mapH = nw.height + tiles_[2]->getContentSize().height;
    map_->setContentSize({mapW, mapH});
    tiles_[0]->setPosition(0, mapH);
    tiles_[1]->setPosition(nw.width, mapH);
    tiles_[2]->setPosition(0, mapH - nw.height);
    tiles_[3]->setPosition(nw.width, mapH - nw.height);
    for (engine::Sprite* tile : tiles_) map_->addChild(tile, 0);
    // getMinimumScale reads both viewSize_ and the map's content size, so this has to follow both.
    map_->setScale(getMinimumScale());
    addChild(map_, 0);

    // This sprite is made only to be measured; the title is placed by its width and height and the
    // sprite is not added to the layer.
    const engine::Size initiative = engine::Sprite::create("Battlescene_Initiative-Normal.png")->getContentSize();
    engine::LabelTTF* title = engine::LabelTTF::create(text("Contracts", "Title"), kFont, 24 * s);
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(0.2f * initiative.width, H - initiative.height / 3);
    addChild(KVGlobals::createStroke(title, 2.5f * s, {0, 0, 0}), 1);
    addChild(title, 1);

    engine::MenuItemImage* reset = button(
        "Multiplayer-Refresh-Unselected.png", "Multiplayer-Refresh-Selected.png",
        [this](engine::MenuItem* item) { refreshBtnPressed(item); }, false);
    engine::LabelTTF* caption = engine::LabelTTF::create(text("Contracts", "Reset"), kFont, 12 * s);
    caption->setAnchorPoint({0.5f, 1});
    caption->setPosition(reset->getContentSize().width / 2, 0);
    reset->addChild(KVGlobals::createStroke(caption, s, {0, 0, 0}), 1);
    reset->addChild(caption, 1);
    reset->setAnchorPoint({1, 0});
    reset->setPosition(W - 6 * s, 3 * s + caption->getContentSize().height);
    // Stored before selectTab is called, because updateSkirmishText lines the countdown up against
    // this button, also while it is hidden.
    resetButton_ = reset;
    MenuWithPriority* resetMenu = MenuWithPriority::create(kResetMenuPriority, reset, nullptr);
    resetMenu->setAnchorPoint({0, 0});
    resetMenu->setPosition(0, 0);
    resetMenu->setTapDownSound(kSelectSound);
    addChild(resetMenu, 1);

    const std::pair<const char*, const char*> kLegend[] = {{"contracts_mapMarker2.png", "Skirmish"},
                                                           {"contracts_mapMarker3.png", "Zirazor"},
                                                           {"contracts_mapMarker.png", "Ostrel"}};
    // The legend grows upwards from the bottom edge, so the first entry is the lowest. With a
    // scale of 1 and markers 40 high the three stand at 2, 34 and 66.
    float legendY = 2 * s;
    for (const auto& [file, key] : kLegend) {
        engine::Sprite* marker = engine::Sprite::create(file);
        marker->setAnchorPoint({0, 0});
        marker->setScale(0.8f);
        marker->setPosition(5 * s, legendY);
        legendY += marker->getContentSize().height * 0.8f;
        engine::LabelTTF* name = engine::LabelTTF::create(text("Contracts", key), kFont, 10 * s);
        name->setAnchorPoint({0, 0.5f});
        // The name is a child of the marker, so this position is in the marker's own space and is
        // shrunk by its 0.8 scale as well.
        name->setPosition(3 * s + marker->getContentSize().width * 0.8f, marker->getContentSize().height / 2);
        engine::Sprite* stroke = KVGlobals::createStroke(name, s, {0, 0, 0});
        marker->addChild(stroke, 1);
        marker->addChild(name, 2);
        addChild(marker, 1);
    }

    // The button is offered only once the player has renown. OnRetrieveStat sets this again after
    // each successful answer, since the value may have changed.
    resetButton_->setVisible(PlayerStatLayer::sharedLayer()->getRenown());
    bubbleState_ = BubbleNone;
    pendingReplies_ = 0;
    initialPinId_ = pinId;
    // Draws the countdown and the first set of pins from the contracts the profile already holds;
    // no server call is made here.
    selectTab(0, true);

    // May leave picker_ null, which is why the methods that show, hide or read the picker test it
    // first.
    buildDivisionPicker();

    dissolve_ = DissolveCurtain::create({{0, 0}, {W, H}}, DissolveCurtain::kTileSide * s);
    addChild(dissolve_, kDissolveZ);

    // Starts invisible and deaf to touches. OnPinTouch switches it on behind the bubble, and
    // endClosePinBubbleTapped switches it off when the bubble has faded.
    dimming_ = TouchCaptureLayerColor::create();
    dimming_->setTouchEnabled(false);
    dimming_->setVisible(false);
    dimming_->setOpacity(0);
    dimming_->setHandlerPriority(kDimmingPriority);
    addChild(dimming_, kDimmingZ);

    fadeLayer_ = TouchCaptureLayerColor::create();
    fadeLayer_->setHandlerPriority(kFadeLayerPriority);
    fadeLayer_->setOpacity(0);
    fadeLayer_->setVisible(false);
    fadeLayer_->setTouchEnabled(false);
    fadeLayer_->setColor({0, 0, 0});
    addChild(fadeLayer_, kFadeLayerZ);

    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(this, engine::callfuncO_selector(&ContractsLayer::OnContractsUpdate), kContractsUpdated,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&ContractsLayer::OnMatchConcluded), kMatchConcluded, nullptr);

    // In these four tutorial states the requested pin is not opened for the player, even when an
    // id was passed in.
    const int state = PlayerStatLayer::sharedLayer()->tutorialState;
    if (state != 300 && state != 500 && state != 600 && state != 700 && pinId != -1) {
        // OnPinTouch reads nothing but the tag, so a bare node carrying the id can stand in for a
        // pin. This also works for a contract that has no pin on the map.
        engine::Node* node = engine::Node::create();
        node->setTag(pinId);
        OnPinTouch(node);
    }
    setTouchEnabled(true);
    return true;
}

float ContractsLayer::getMinimumScale() const {
    const engine::Size size = map_->getContentSize();
    // A map without a size would mean dividing by zero, so it is shown at its natural scale.
    if (size.width <= 0 || size.height <= 0) return 1;
    // The larger ratio wins, so that the map covers the view both ways. A view of 900 by 640 over
    // a map of 1900 by 1500 gives about 0.474 and 0.427; with 0.427 the map would be only some 811
    // wide and leave a gap.
    return std::max(viewSize_.width / size.width, viewSize_.height / size.height);
}

// Returns nullptr when the contract has no pin, which the tutorial has to allow for.
engine::Sprite* ContractsLayer::pinWithId(int contractId) const {
    for (engine::Sprite* pin : pins_)
        if (pin->getTag() == contractId) return pin;
    return nullptr;
}

Contract* ContractsLayer::bubbleContract() const {
    // The bubble's tag is the contract id, and the contract is looked up again on each call.
    // Callers must expect nullptr, both without a bubble and when the profile no longer has the
    // contract.
    return bubble_ ? PlayerStatLayer::sharedLayer()->getContractWithID(bubble_->getTag()) : nullptr;
}

// --- the map ---

void ContractsLayer::selectTab(float, bool rebuildPins) {
    // The countdown is renewed on each call, even when the pins are left alone.
    updateSkirmishText();
    if (!rebuildPins) return;
    // The tutorial's square goes with its pin; the blocker that waits for it
    // would lock the screen.
    if (tutorialSquare_) {
        // The square is a child of a pin about to be removed and is also held by a retain of its
        // own, so it is detached, released and forgotten here. The null pointer is what makes the
        // later tutorial steps return at once.
        tutorialSquare_->setTouchEnabled(false);
        tutorialSquare_->removeFromParentAndCleanup(true);
        tutorialSquare_->release();
        tutorialSquare_ = nullptr;
        if (tutorialBlocker_) {
            // The blocker is only switched off here; its reference is given up in cleanup or in
            // the destructor.
            tutorialBlocker_->setVisible(false);
            tutorialBlocker_->setTouchEnabled(false);
        }
    }
    for (engine::Sprite* pin : pins_) pin->removeFromParentAndCleanup(true);
    // Emptied together with the removal above, so that neither the tap test nor pinWithId can meet
    // a pin that is gone.
    pins_.clear();
    addPinsOfTab(ContractsTabAll);
}

// The tab argument is not read: each contract for which pinLook finds a look gets a pin. The
// caller must have cleared pins_ first, or pins would appear twice.
void ContractsLayer::addPinsOfTab(int) {
    const engine::Size mapSize = map_->getContentSize();
    for (Contract& contract : PlayerStatLayer::sharedLayer()->contracts) {
        PinLook look{};
        if (!pinLook(contract, look)) continue;
        engine::Sprite* pin = engine::Sprite::create(look.icon);
        pin->setAnchorPoint({0.5f, 0});
        // Contract positions are fractions of the map, counted from its lower left corner. On a
        // map of 1900 by 1500, (0.25, 0.5) becomes (475, 750).
        const engine::Point at{contract.positionX * mapSize.width, contract.positionY * mapSize.height};
        pin->setPosition(at);
        // The tag ties the pin to its contract; OnPinTouch and pinWithId both rely on it.
        pin->setTag(contract.id);
        pin->setScale(2.0f);
        engine::Sprite* marker = engine::Sprite::create(look.marker);
        marker->setAnchorPoint({0.5f, 0});
        marker->setPosition(pin->getContentSize().width / 2, pin->getContentSize().height * 0.7f);
        const float drop = marker->getContentSize().height / 2;
        // The marker drops by half its height, rises by the same amount and pauses, 1.4 seconds in
        // all. The two moves cancel out, so the marker does not drift however often the loop runs.
        marker->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::EaseElasticOut::create(engine::MoveBy::create(0.8f, {0, -drop}), 0.3f),
                                     engine::EaseExponentialOut::create(engine::MoveBy::create(0.4f, {0, drop})),
                                     engine::DelayTime::create(0.2f), nullptr)));
        pin->addChild(marker, 1);
        // A pin lower on the map is drawn in front.
        map_->addChild(pin, static_cast<int>(mapSize.height - at.y));
        pins_.push_back(pin);
    }
    // Sorted from front to back, so that the tap test in ccTouchEnded, which stops at its first
    // hit, picks the pin the player sees on top. The stable sort leaves pins of equal depth in
    // profile order.
    std::stable_sort(pins_.begin(), pins_.end(),
                     [](engine::Sprite* a, engine::Sprite* b) { return a->getZOrder() > b->getZOrder(); });
}

void ContractsLayer::updateSkirmishText() {
    // The old labels and their outlines are found by tag and removed first, so repeated calls do
    // not stack text on text. On the first call there is simply nothing to remove.
    for (int i = 0; i < 3; ++i) {
        removeChildByTag(kCountdownTags[i], true);
        removeChildByTag(kCountdownOutlineTags[i], true);
    }
    const float s = ui_;
    // The right edge of the texts: just left of the reset button, whose anchor is its lower right
    // corner.
    const float x = resetButton_->getPositionX() - resetButton_->getContentSize().width - 3 * s;
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    const int now = static_cast<int>(engine::platform::wallSeconds());
    // The profile's seconds count from the moment the contracts were last updated, so the time
    // since then has to come off. With 3600 seconds, an update at 1000 and a clock at 1600, 3000
    // seconds are left.
    const auto remaining = [&](int seconds) { return seconds + sidebar->getContractsUpdateTime() - now; };
    const auto countdown = [&](int seconds, const char* resetKey, const char* willKey) {
        const int left = remaining(seconds);
        // At zero or below the text says that the reset has happened instead of showing a negative
        // time.
        if (left < 1) return text("Contracts", resetKey);
        return bounded(Localization::format(text("Contracts", willKey), KVGlobals::getDurationString(left)));
    };
    const std::string texts[3] = {
        bounded(Localization::format(text("Contracts", "CompletedXSkirmish"), sidebar->completedSkirmishes)),
        countdown(sidebar->secondsToSkirmishReset, "SkirmishHasReset", "SkirmishWillReset"),
        countdown(sidebar->secondsToMinorContractReset, "MinorContractsHasReset", "MinorContractsWillReset"),
    };
    // The rows run from the bottom up: completed skirmishes lowest, then the skirmish reset, then
    // the minor contracts.
    const float ys[3] = {8 * s, 20 * s, 32 * s};
    for (int i = 0; i < 3; ++i) {
        engine::LabelTTF* label = engine::LabelTTF::create(texts[i], kFont, 10 * s);
        label->setAnchorPoint({1, 0});
        label->setPosition(x, ys[i]);
        label->setTag(kCountdownTags[i]);
        engine::Sprite* stroke = KVGlobals::createStroke(label, s, {0, 0, 0});
        stroke->setTag(kCountdownOutlineTags[i]);
        addChild(stroke, 4);
        addChild(label, 5);
    }
}

void ContractsLayer::OnContractsUpdate(engine::Ref*) {
    // The pins are rebuilt even while a bubble is open. The bubble is then closed, as what it
    // shows was built from the earlier contract data.
    selectTab(0, true);
    if (!bubble_) return;
    closeBubble();
    removeContractsMenuBar(0.1f);
}

// --- pan and zoom ---

void ContractsLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool ContractsLayer::isTracked(engine::Touch* touch) const {
    return std::find(touches_.begin(), touches_.end(), touch) != touches_.end();
}

bool ContractsLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // A touch is stored once only; the number of entries in touches_ decides between dragging and
    // pinching.
    if (!isTracked(touch)) touches_.push_back(touch);
    if (touches_.size() == 1) {
        firstPoint_ = convertTouchToNodeSpace(touch);
    } else if (touches_.size() == 2) {
        // Both reference points are taken afresh when the second finger lands, so the pinch starts
        // from where the fingers are now and the map does not jump. A third finger is tracked but
        // sets no point.
        firstPoint_ = convertTouchToNodeSpace(touches_[0]);
        secondPoint_ = convertTouchToNodeSpace(touch);
        // Stays set until the last finger is up, so lifting one finger after a pinch and then the
        // other does not count as a tap on a pin.
        pinched_ = true;
    }
    return true;
}

void ContractsLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (isTracked(touch)) {
        if (touches_.size() == 1) {
            // Any move event rules out a tap for the rest of the gesture, however short the move
            // was.
            moved_ = true;
            const engine::Point at = convertTouchToNodeSpace(touch);
            const engine::Point p = map_->getPosition();
            // The map shifts by the finger's movement since the last event, and the reference
            // point follows, so each event adds only its own step.
            map_->setPosition(p.x + at.x - firstPoint_.x, p.y + at.y - firstPoint_.y);
            firstPoint_ = at;
        } else if (touches_.size() == 2) {
            const engine::Point p1 = convertTouchToNodeSpace(touches_[0]);
            const engine::Point p2 = convertTouchToNodeSpace(touches_[1]);
            // Neither finger has really moved, so scale, position and reference points are left as
            // they are.
            if (distance(p1, firstPoint_) < 0.01f && distance(p2, secondPoint_) < 0.01f) return;
            const float before = distance(firstPoint_, secondPoint_);
            const float now = distance(p1, p2);
            // Two fingers on the same spot would divide by zero or shrink the map to nothing; a
            // ratio of 1 leaves the scale alone for this event.
            const float ratio = before == 0 || now == 0 ? 1 : now / before;
            const float oldScale = map_->getScale();
            // The lower bound keeps the map covering the view. std::clamp needs its bounds in
            // order, so kMaxScale must not be below the minimum scale.
            const float scale = std::clamp(ratio * oldScale, getMinimumScale(), kMaxScale);
            map_->setScale(scale);
            // Taken from the clamped scale rather than from the fingers, so at a limit the map
            // stops growing and its position is worked out to match.
            const float f = scale / oldScale;
            const engine::Point m = map_->getPosition();
            // Finds where the map's centre must go to keep the same map point under each finger,
            // then takes the mean of the two answers. With the centre at 400 and fingers moving
            // from 300 and 400 to 280 and 430, f is 1.5: the first gives 280 + 150 = 430 and the
            // second 430 + 0 = 430. The answers differ when the scale was clamped or the fingers
            // turned, and the mean splits the difference.
            const engine::Point a{p1.x + (m.x - firstPoint_.x) * f, p1.y + (m.y - firstPoint_.y) * f};
            const engine::Point b{p2.x + (m.x - secondPoint_.x) * f, p2.y + (m.y - secondPoint_.y) * f};
            map_->setPosition((a.x + b.x) / 2, (a.y + b.y) / 2);
            firstPoint_ = p1;
            secondPoint_ = p2;
        }
    }
    keepMapInView();
}

void ContractsLayer::keepMapInView() {
    // The map's position is its centre, so each coordinate must lie between the view's size less
    // half the scaled map and half the scaled map. At scale 0.5 a map 1900 wide has a half width
    // of 475, and in a view of 900 its x may run from 425 to 475. The range is not empty because
    // the scale is kept at or above getMinimumScale.
    const float S = map_->getScale();
    const engine::Size size = map_->getContentSize();
    engine::Point p = map_->getPosition();
    if (p.x > S * size.width / 2) p.x = S * size.width / 2;
    else if (p.x < viewSize_.width - S * size.width / 2) p.x = viewSize_.width - S * size.width / 2;
    if (p.y < viewSize_.height - S * size.height / 2) p.y = viewSize_.height - S * size.height / 2;
    else if (p.y > S * size.height / 2) p.y = S * size.height / 2;
    map_->setPosition(p);
}

void ContractsLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Only a single finger that neither moved nor took part in a pinch counts as a tap.
    if (isTracked(touch) && !pinched_ && !moved_ && touches_.size() == 1) {
        // The pins are children of the map, so the point is put into the map's space, where their
        // bounding boxes are given. This takes care of pan and zoom.
        const engine::Point at = map_->convertTouchToNodeSpace(touch);
        for (engine::Sprite* pin : pins_)
            if (pin->boundingBox().containsPoint(at)) {
                OnPinTouch(pin);
                // Pins may overlap; the list is sorted front first, so only the topmost one opens.
                break;
            }
    }
    // Forgetting the touch and resetting the flags is the same for an end and a cancel, so that is
    // done in one place, after the flags have been used above.
    ccTouchCancelled(touch, event);
}

void ContractsLayer::ccTouchCancelled(engine::Touch* touch, engine::Event*) {
    if (!isTracked(touch)) return;
    touches_.erase(std::find(touches_.begin(), touches_.end(), touch));
    if (touches_.size() == 1) {
        // One finger of two has gone. Dragging goes on from where the remaining finger is, since
        // the old reference point may belong to the other one and would make the map leap.
        firstPoint_ = convertTouchToNodeSpace(touches_[0]);
    } else if (touches_.empty()) {
        // The flags last for the whole gesture and are cleared only when no finger is left.
        moved_ = false;
        pinched_ = false;
    }
}

// --- the bubble ---

void ContractsLayer::OnPinTouch(engine::Node* node) {
    if (!node) return;
    // Works from the node's tag alone, so pins, the tutorial and init can all open a bubble this
    // way. An id the profile does not know leaves the screen as it was.
    Contract* contract = PlayerStatLayer::sharedLayer()->getContractWithID(node->getTag());
    if (!contract) {
        log(engine::platform::LogLevel::Warn, "no contract %d in the profile; no bubble", node->getTag());
        return;
    }
    // A bubble still open or fading is taken away at once, without an animation, and its bar with
    // it, before new nodes are made under the same tags.
    if (bubble_) {
        bubble_->removeFromParentAndCleanup(true);
        bubble_ = nullptr;
        removeContractsMenuBar(0);
    }
    const float s = ui_;
    const float W = viewSize_.width;
    const float H = viewSize_.height;

    topBar_ = engine::Sprite::create("TopBarBG.png");
    topBar_->setAnchorPoint({0, 1});
    topBar_->setPosition(0, H);
    addChild(topBar_, 18);
    const float barHeight = topBar_->getContentSize().height;
    static const char* kTitles[] = {
        "", "MajorContract", "MinorContract", "BorderSkirmish", "MajorContract", "TrainingGrounds"};
    const int type = contract->contractType;
    // The type is the index into the titles, so it is checked first; index 0 is only a filler. A
    // type outside 1 to 5 gets an empty title.
    const std::string titleText = type >= 1 && type <= 5 ? text("Contracts", kTitles[type]) : std::string();
    bubbleTitle_ = engine::LabelTTF::create(titleText, kFont, 20 * s);
    bubbleTitle_->setAnchorPoint({0, 0.5f});
    bubbleTitle_->setPosition(10 * s, H - barHeight / 2);
    outline(bubbleTitle_, 2 * s);
    addChild(bubbleTitle_, 19);

    ContractInfoLayer* info = ContractInfoLayer::create({W * 0.95f, H}, *contract);
    bubble_ = Bubble::create(0, 0, 0, info, false, false, 0, 0.1f, 0.1f, nullptr, nullptr);
    bubble_->setBubbleVisible(false);
    // This tag is how bubbleContract later finds the contract, so it has to be the contract id.
    bubble_->setTag(contract->id);
    bubble_->setPosition(W / 2, H / 2);
    addChild(bubble_, 20);

    engine::Sprite* backing = engine::Sprite::create("MainLayerBG.png");
    backing->setAnchorPoint({0, 1});
    backing->setPosition(0, 4 * s);
    const engine::Size backingSize = backing->getContentSize();
    if (backingSize.height > 0 && H * 1.01f > backingSize.height)
        backing->setScaleY((H - barHeight) * 1.04f / backingSize.height);
    if (backingSize.width > 0 && W > backingSize.width) backing->setScaleX(W / backingSize.width);
    // The backing and the campaign picture hang from the bar as its children, behind it, so they
    // fade and vanish with the bar and need no removal of their own.
    topBar_->addChild(backing, -2);
    engine::Sprite* campaign = engine::Sprite::create("CampaignBacking.png");
    campaign->setAnchorPoint({0.5f, 1});
    campaign->setPosition(W / 2, 4 * s);
    if (campaign->getContentSize().height > 0)
        campaign->setScale((H - barHeight) * 1.04f / campaign->getContentSize().height);
    topBar_->addChild(campaign, -1);

    // The accept menu is added even when no accept button goes into it, because
    // removeContractsMenuBar takes its presence as the sign that there is a bar to remove. Accept
    // and cancel sit in separate menus so that each can have its own tap sound.
    MenuWithPriority* acceptMenu = MenuWithPriority::create(kBubbleMenuPriority);
    acceptMenu->setTag(kAcceptMenuTag);
    acceptMenu->setTapDownSound(kSelectSound);
    MenuWithPriority* cancelMenu = MenuWithPriority::create(kBubbleMenuPriority);
    cancelMenu->setTag(kCancelMenuTag);
    cancelMenu->setTapDownSound(kBackSound);
    for (MenuWithPriority* menu : {acceptMenu, cancelMenu}) {
        menu->setAnchorPoint({0, 0});
        menu->setPosition(0, 0);
        addChild(menu, 21);
    }
    const float buttonY = H - barHeight / 2 - s;
    // Stays 0 without an accept button, and the cancel button then moves to the right into its
    // place. At a scale of 1 with an accept button 80 wide, cancel ends at W - 90; without one, at
    // W - 10.
    float acceptWidth = 0;
    const bool startable = contract->state == 1;
    // The same test as in acceptPinBubbleTapped, which turns this button into a resume. The two
    // must stay in step, or the button would show for a contract that the tap handles in another
    // way.
    const bool resumable = contract->state == 2 && (type == 1 || type == 3 || type == 5);
    if (startable || resumable) {
        engine::MenuItemImage* accept = button(
            "done_btn.png", "done_btn_selected.png", [this](engine::MenuItem* item) { acceptPinBubbleTapped(item); },
            startable);
        accept->setTag(kAcceptItemTag);
        accept->setAnchorPoint({1, 0.5f});
        accept->setPosition(W - 5 * s, buttonY);
        acceptMenu->addChild(accept);
        acceptWidth = accept->getContentSize().width;
    }
    engine::MenuItemImage* cancel = button(
        "cancel_btn.png", "cancel_btn_selected.png", [this](engine::MenuItem* item) { closePinBubbleTapped(item); },
        false);
    cancel->setTag(kCancelItemTag);
    cancel->setAnchorPoint({1, 0.5f});
    cancel->setPosition(W - acceptWidth - 10 * s, buttonY);
    cancelMenu->addChild(cancel);
    cancelMenu->setKeyBackMenuItem(cancel);

    for (engine::Node* node : {static_cast<engine::Node*>(acceptMenu), static_cast<engine::Node*>(cancelMenu),
                               static_cast<engine::Node*>(topBar_), static_cast<engine::Node*>(bubbleTitle_)})
        KVGlobals::fadeInRecurse(node, 0.05f);
    // Decides what the accept and cancel buttons do from now on; the pickers use other states with
    // the same buttons.
    bubbleState_ = BubbleDescription;
    MusicManager::sharedInstance()->playSoundEffect(kSelectSound);

    dimming_->setTouchEnabled(true);
    dimming_->setVisible(true);
    dimming_->setOpacity(0);
    // A fade left over from a closing bubble would work against the new one, so it is stopped
    // before the dimming goes to 64 of 255.
    dimming_->stopAllActions();
    dimming_->runAction(engine::FadeTo::create(0.1f, 64));
}

void ContractsLayer::closePinBubbleTapped(engine::Ref* sender) {
    // A sender that is not a menu item, null included, is ignored.
    auto* item = dynamic_cast<engine::MenuItem*>(sender);
    if (!item) return;
    // While a picker is open the same cancel button only leads back to the contract's description;
    // the bubble itself stays.
    if (bubbleState_ == BubbleBrigadePicker || bubbleState_ == BubbleDivisionPicker) {
        pickers_.backToDescription(item);
        return;
    }
    if (bubbleState_ != BubbleDescription) return;
    // The buttons stay on screen while they fade, so the menu is disabled to keep a second tap
    // from closing the bubble again.
    if (auto* menu = dynamic_cast<engine::Menu*>(item->getParent())) menu->setEnabled(false);
    removeContractsMenuBar(0.1f);
    closeBubble();
}

void ContractsLayer::closeBubble() {
    if (!bubble_) return;
    // The content stops reacting straight away, although it can still be seen during the fade.
    if (auto* content = dynamic_cast<engine::Layer*>(bubble_->getCenterNode())) content->setTouchEnabled(false);
    // bubble_ keeps its value until the fade ends, so bubbleContract still finds the contract in
    // the meantime. endClosePinBubbleTapped then clears the pointer.
    bubble_->fadeOutAndRemoveFromParent(this, engine::callfunc_selector(&ContractsLayer::endClosePinBubbleTapped));
    dimming_->stopAllActions();
    dimming_->runAction(engine::FadeTo::create(0.1f, 0));
}

void ContractsLayer::endClosePinBubbleTapped() {
    // Runs as the callback of the bubble's fade-out. Only now does the dimming layer stop taking
    // touches and the state return to none, so the fade counts as part of the open bubble.
    bubble_ = nullptr;
    dimming_->setTouchEnabled(false);
    dimming_->setVisible(false);
    bubbleState_ = BubbleNone;
}

// Takes away the bar, its title and both menus, at once for a time of 0 and with a fade otherwise.
void ContractsLayer::removeContractsMenuBar(float time) {
    engine::Node* acceptMenu = getChildByTag(kAcceptMenuTag);
    // Without a bar there is nothing to do, so this may be called twice in a row; the retagging
    // below makes a second call end here.
    if (!acceptMenu || !topBar_) return;
    engine::Node* parts[] = {acceptMenu, getChildByTag(kCancelMenuTag), topBar_, bubbleTitle_};
    for (engine::Node* node : parts) {
        if (!node) continue;
        // Retagged so that a bubble opened during the fade finds only its own.
        node->setTag(-1);
        if (time > 0) {
            KVGlobals::fadeOutRecurse(node, time);
            // Removal comes a hundredth of a second after the fade's length, so that the node is
            // not cut off before it is fully transparent. A time of 0.1 removes it after 0.11.
            node->runAction(engine::Sequence::create(
                engine::DelayTime::create(time + 0.01f),
                engine::CallFuncND::create(this, engine::callfuncND_selector(&ContractsLayer::removeItemFromParent),
                                           node),
                nullptr));
        } else {
            node->removeFromParentAndCleanup(true);
        }
    }
    // Cleared at once although the nodes may still be fading; from here on only their own actions
    // refer to them, and the next bubble can store its own.
    topBar_ = nullptr;
    bubbleTitle_ = nullptr;
}

void ContractsLayer::removeItemFromParent(engine::Node*, void* data) {
    // The node to remove comes in as the data pointer. The node runs the action itself, so it is
    // still there when this is called.
    if (auto* node = static_cast<engine::Node*>(data)) node->removeFromParentAndCleanup(true);
}

// --- refresh ---

void ContractsLayer::refreshData(engine::Ref*) { sendRefresh(0); }

// A reset of 1 asks for the campaign to be started over and comes from resetCampaign; 0 only
// fetches the current contracts.
void ContractsLayer::sendRefresh(int reset) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    // Counted before the calls go out, one for each expected reply. Adding rather than setting
    // keeps overlapping refreshes right: two at once wait for four replies.
    pendingReplies_ += 2;
    ServerLib* server = ServerLib::getInstance();
    server->callRetrieveStat(this, engine::callfuncO_selector(&ContractsLayer::OnRetrieveStat));
    server->callGetContracts(reset, this, engine::callfuncO_selector(&ContractsLayer::OnRetrieveContracts));
}

void ContractsLayer::OnRetrieveStat(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    // The reply is counted first and given back on a timeout, since the call is then repeated.
    // With both replies outstanding the count goes from 2 to 1 and back to 2.
    --pendingReplies_;
    switch (sent->returnCode) {
        case 1:
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sent);
            resetButton_->setVisible(PlayerStatLayer::sharedLayer()->getRenown());
            break;
        case ServerLib::kTimeoutReturnCode:
            ++pendingReplies_;
            ServerLib::getInstance()->callRetrieveStat(this,
                                                       engine::callfuncO_selector(&ContractsLayer::OnRetrieveStat));
            // Returns without refreshCompleted, because the answer to the repeated call is still
            // to come.
            return;
        default:
            // When show returns true the refresh does not go on from here; otherwise a failed
            // answer still counts as done, so that the busy layer can go.
            if (replies_.show(sent->returnCode)) return;
            break;
    }
    refreshCompleted();
}

void ContractsLayer::OnRetrieveContracts(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    --pendingReplies_;
    switch (sent->returnCode) {
        // The profile takes in the new contracts here.
        case 1: PlayerStatLayer::sharedLayer()->storeDataFromRetrieveContracts(sent); break;
        case ServerLib::kTimeoutReturnCode:
            ++pendingReplies_;
            // The repeat passes 0 even if the first call passed 1, so a campaign reset is not sent
            // a second time.
            ServerLib::getInstance()->callGetContracts(
                0, this, engine::callfuncO_selector(&ContractsLayer::OnRetrieveContracts));
            return;
        default:
            if (replies_.show(sent->returnCode)) return;
            break;
    }
    refreshCompleted();
}

void ContractsLayer::refreshCompleted() {
    // Each of the two handlers calls this, and the one that arrives first stops here.
    if (pendingReplies_ > 0) return;
    runAction(engine::Sequence::create(engine::DelayTime::create(0.1f),
                                       engine::CallFunc::create([this] { removeBusyLayerFromRunningScene(nullptr); }),
                                       nullptr));
    // A contract that was resolved at once left its panel hidden under this tag. It is shown only
    // now because its brigade plates are rebuilt from the profile, which the replies have just
    // brought up to date.
    if (getChildByTag(kResultPanelTag)) {
        runAction(engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create([this] {
                                               // Looked up again by tag when the delay is over, so
                                               // no pointer to the panel has to stay valid for that
                                               // tenth of a second.
                                               auto* panel =
                                                   dynamic_cast<ContractResultLayer*>(getChildByTag(kResultPanelTag));
                                               if (!panel) return;
                                               panel->setVisible(true);
                                               panel->updateAllBrigadeUnderlays();
                                           }),
                                           nullptr));
    }
    // Set in onEnter after a battle and kept until the refresh is through; clearing it makes the
    // alert appear once per request.
    if (ratingDue_) {
        JavaWrapperJNI::showRatingAlertJni();
        ratingDue_ = false;
    }
}

void ContractsLayer::removeBusyLayerFromRunningScene(engine::Ref*) {
    // Also the answer to the No buttons of the message boxes, so a refused question drops the busy
    // layer and may bring up a tutorial message too.
    showTutorialStatePopups();
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void ContractsLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void ContractsLayer::refreshBtnPressed(engine::Ref*) {
    // The question stands on a busy layer with no text. No removes that layer, while Yes goes to
    // resetCampaign, whose sendRefresh gives it the updating text.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
    KVGlobals::messageBox(this, text("Contracts", "ResetCampaign"), "NoBtn.png", "NoBtn_selected.png", this,
                          engine::callfuncO_selector(&ContractsLayer::removeBusyLayerFromRunningScene), "YesBtn.png",
                          "YesBtn_selected.png", this, engine::callfuncO_selector(&ContractsLayer::resetCampaign), 1);
}

void ContractsLayer::resetCampaign(engine::Ref*) { sendRefresh(1); }

// --- the map tutorial ---

void ContractsLayer::runTutorialSequence1() {
    // The first of three tutorial steps. It runs only when the screen was created for the opening
    // pin, and it needs the tutorial's own pin on the map.
    if (initialPinId_ != kTutorialOpeningPin) return;
    engine::Sprite* pin = pinWithId(kTutorialPin);
    if (!pin) {
        log(engine::platform::LogLevel::Warn, "no pin %d for the map tutorial; skipped", kTutorialPin);
        return;
    }
    const float s = ui_;
    tutorialBlocker_ = TouchCaptureLayerColor::create();
    // The blocker hangs on the parent, not on this layer, so a reference is kept to be sure the
    // pointer stays good. cleanup or the destructor gives it up.
    tutorialBlocker_->retain();
    tutorialBlocker_->setTouchEnabled(true);
    tutorialBlocker_->setVisible(true);
    tutorialBlocker_->setOpacity(0);
    tutorialBlocker_->setHandlerPriority(kTutorialBlockerPriority);
    if (getParent()) getParent()->addChild(tutorialBlocker_, kTutorialBlockerZ);
    else addChild(tutorialBlocker_, kTutorialBlockerZ);

    tutorialSquare_ = TouchCaptureLayerColor::create();
    // Held as well because the square's parent is a pin, and selectTab removes pins whenever
    // contracts are updated.
    tutorialSquare_->retain();
    tutorialSquare_->ignoreAnchorPointForPosition(false);
    tutorialSquare_->setAnchorPoint({0.5f, 0.5f});
    tutorialSquare_->setTouchEnabled(true);
    tutorialSquare_->setVisible(true);
    tutorialSquare_->setOpacity(0);
    // Given in the pin's space, so on screen the square is also enlarged by the pin's scale of 2
    // and follows the map's zoom.
    tutorialSquare_->setContentSize({75 * s, 75 * s});
    const engine::Size pinSize = pin->getContentSize();
    tutorialSquare_->setPosition(pinSize.width / 2, pinSize.height / 2);
    // Touching the square leads to the second step; that step swaps this callback for the third.
    tutorialSquare_->setTouchCallback(this, engine::callfunc_selector(&ContractsLayer::runTutorialSequence2));
    pin->addChild(tutorialSquare_, kTutorialSquareZ);

    const engine::Size square = tutorialSquare_->getContentSize();
    const std::pair<const char*, float> kArrows[] = {{"dialogArrowRight.png", 1}, {"dialogArrowRight2.png", -1}};
    for (const auto& [file, direction] : kArrows) {
        engine::Sprite* arrow = engine::Sprite::create(file);
        arrow->setAnchorPoint({0, 0.4f});
        arrow->setScale(0.9f);
        // Rest points are given about the pin's centre, in the square's space.
        const engine::Point rest{square.width / 2 - direction * 55 * s, square.height / 2};
        arrow->setPosition(rest);
        // A quarter of the arrow's width, signed so that both arrows hop towards the centre. An
        // arrow 40 wide covers 30 in three hops and then slides back; the absolute MoveTo at the
        // end keeps small errors from adding up.
        const float hop = direction * arrow->getContentSize().width / 4;
        arrow->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::DelayTime::create(0.1f), engine::MoveBy::create(0.1f, {hop, 0}),
                                     engine::MoveBy::create(0.1f, {hop, 0}), engine::MoveBy::create(0.1f, {hop, 0}),
                                     engine::DelayTime::create(0.1f), engine::MoveTo::create(0.1f, rest), nullptr)));
        tutorialSquare_->addChild(arrow, 1);
    }
}

void ContractsLayer::runTutorialSequence2() {
    // The square may be gone already if the contracts were updated between the steps.
    if (!tutorialSquare_) return;
    if (tutorialBlocker_) {
        tutorialBlocker_->setVisible(false);
        tutorialBlocker_->setTouchEnabled(false);
    }
    tutorialSquare_->setVisible(false);
    // The square keeps taking touches while hidden; only what a touch leads to changes.
    tutorialSquare_->setTouchCallback(this, engine::callfunc_selector(&ContractsLayer::runTutorialSequence3));
    engine::Node* node = engine::Node::create();
    node->setTag(kTutorialPin);
    // Must run before the accept button is looked up below, because opening the bubble is what
    // creates it.
    OnPinTouch(node);
    // The square waits over the bubble's accept button, wherever the pin is.
    engine::Node* accept =
        getChildByTag(kAcceptMenuTag) ? getChildByTag(kAcceptMenuTag)->getChildByTag(kAcceptItemTag) : nullptr;
    engine::Node* pin = tutorialSquare_->getParent();
    if (accept && pin) {
        // The square is still a child of the pin, so the middle of the accept button goes through
        // world space into the pin's space. That cancels out the map's pan and zoom and the pin's
        // scale.
        const engine::Size size = accept->getContentSize();
        tutorialSquare_->setPosition(
            pin->convertToNodeSpace(accept->convertToWorldSpace({size.width / 2, size.height / 2})));
    } else {
        // A fixed place for the case that the bubble came up without an accept button or the
        // square has no parent.
        tutorialSquare_->setPosition(245 * ui_, 252 * ui_);
    }
}

void ContractsLayer::runTutorialSequence3() {
    if (!tutorialSquare_) return;
    // Switched off first, so that another touch cannot accept the contract twice.
    tutorialSquare_->setTouchEnabled(false);
    // Run as an action and not directly from the touch callback. acceptPinBubbleTapped does not
    // read its argument, so nullptr will do.
    runAction(engine::CallFunc::create([this] { acceptPinBubbleTapped(nullptr); }));
    if (tutorialBlocker_) {
        tutorialBlocker_->setVisible(false);
        tutorialBlocker_->setTouchEnabled(false);
    }
    tutorialSquare_->setVisible(true);
}

void ContractsLayer::showTutorialStatePopups() {
    KVGlobals::checkGCAchievements();
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    const int state = sidebar->tutorialState;
    // Once the player has renown, only state 700 still brings up its message. State 600 without
    // renown shows its text, and state 600 with renown shows nothing.
    if (sidebar->getRenown() && state != 700) return;
    const char* key = state == 600 ? "TutorialState600" : state == 700 ? "TutorialState700" : nullptr;
    if (!key) return;
    KVGlobals::messageBox(this, text("Menus", key), "OkBtn.png", "OkBtn_selected.png", this,
                          engine::callfuncO_selector(&ContractsLayer::setTutorialStateComplete));
}

void ContractsLayer::setTutorialStateComplete(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("BattleScene", "CheckingForUpdates"), true);
    // Asks the server for state 0. The local copy changes only when onTutorialSetState hears of
    // success.
    ServerLib::getInstance()->callTutorialSetState(0, this,
                                                   engine::callfuncO_selector(&ContractsLayer::onTutorialSetState));
}

void ContractsLayer::onTutorialSetState(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    switch (sent->returnCode) {
        case 1:
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            PlayerStatLayer::sharedLayer()->tutorialState = 0;
            break;
        case ServerLib::kTimeoutReturnCode:
            ServerLib::getInstance()->callTutorialSetState(
                0, this, engine::callfuncO_selector(&ContractsLayer::onTutorialSetState));
            break;
        default:
            // The state stays; OK frees the map without asking again.
            if (sent->returnCode != ServerLib::kSessionRefusedReturnCode)
                log(engine::platform::LogLevel::Warn, "tutorial state not stored: code %d", sent->returnCode);
            // A refused session leads back to the login scene. For the remaining codes the
            // message's button just drops the busy layer and no new attempt is made.
            replies_.show(sent->returnCode, {{ServerLib::kSessionRefusedReturnCode, ReplyOutcomes::kTokenInvalidText,
                                              engine::callfuncO_selector(&ContractsLayer::returnToLoginScene), false},
                                             {ReplyCase::kOtherCodes,
                                              {"Contracts", "TutorialStateError"},
                                              engine::callfuncO_selector(&ContractsLayer::dropBusyLayer)}});
            break;
    }
}

void ContractsLayer::dropBusyLayer(engine::Ref*) { KVGlobals::removeBusyLayerFromFirstSceneParent(this); }

// --- start, resume and results ---

void ContractsLayer::acceptPinBubbleTapped(engine::Ref*) {
    // Works on whatever contract the bubble shows now; without one, nothing happens.
    Contract* contract = bubbleContract();
    if (!contract) return;
    if (bubbleState_ == BubbleBrigadePicker || bubbleState_ == BubbleDivisionPicker) {
        // The picker's choice goes with the start in place of division 1.
        const int pick = pickers_.pick();
        // Ids start at 1, so zero or less means that no choice has been made and the bubble stays
        // as it is.
        if (pick <= 0) {
            log(engine::platform::LogLevel::Warn, "contract %d: nothing picked; not started", contract->id);
            return;
        }
        startContract(pick);
        return;
    }
    const int type = contract->contractType;
    // Checked before the type 3 branch below, so a border skirmish already under way is resumed
    // and does not ask for a division again. Yes fetches the stored match through onMatchPrompt.
    if (contract->state == 2 && (type == 1 || type == 3 || type == 5)) {
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
        KVGlobals::messageBox(this, text("Contracts", "ResumeBattlePrompt"), "NoBtn.png", "NoBtn_selected.png", this,
                              engine::callfuncO_selector(&ContractsLayer::removeBusyLayerFromRunningScene),
                              "YesBtn.png", "YesBtn_selected.png", this,
                              engine::callfuncO_selector(&ContractsLayer::onMatchPrompt), 1);
    } else if (type == 3) {
        // A new border skirmish needs a division first; startSkirmish sends the start once one has
        // been chosen.
        showDivisionLayer();
    } else {
        startContractConfirmedPart2(nullptr);
    }
}

// The start for contracts where nothing was picked: the division argument is then 1.
void ContractsLayer::startContractConfirmedPart2(engine::Ref*) { startContract(1); }

void ContractsLayer::startContract(int divisionArgument) {
    Contract* contract = bubbleContract();
    if (!contract) return;
    // The busy layer stays up until OnContractStarted has dealt with the reply.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ServerLib::getInstance()->callStartContract(contract->id, divisionArgument, 0, this,
                                                engine::callfuncO_selector(&ContractsLayer::OnContractStarted));
}

void ContractsLayer::buildDivisionPicker() {
    const float s = ui_;
    const float W = viewSize_.width;
    const float H = viewSize_.height;
    // Built once, hidden and with all touch handling off. showDivisionLayer and its follow-up
    // steps bring it up, and hideDivisionLayer puts it back into this state.
    picker_ = MultiplayerSelectDivisionLayer::create(viewSize_);
    if (!picker_) return;
    picker_->setAnchorPoint({0, 0});
    picker_->setPosition(0, 0);
    picker_->setSelectDivisionCallback(this, engine::callfuncO_selector(&ContractsLayer::onDivisionSelect));
    picker_->setVisible(false);
    picker_->setTouchEnabled(false);
    // The picker's own backing is hidden because a full size background is added below.
    if (picker_->getBacking()) picker_->getBacking()->setVisible(false);
    addChild(picker_, kPickerZ);

    engine::Sprite* bar = engine::Sprite::create("TopBarBG.png");
    bar->setAnchorPoint({0, 1});
    bar->setPosition(0, H);
    picker_->addChild(bar, 2);
    const float barHeight = bar->getContentSize().height;
    engine::LabelTTF* title = engine::LabelTTF::create(text("Contracts", "ChooseArmy"), kFont, 20 * s);
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(20 * s, H - barHeight / 2);
    outline(title, 2 * s);
    picker_->addChild(title, 3);
    engine::Sprite* background = engine::Sprite::create("MainLayerBG.png");
    background->setAnchorPoint({0.5f, 0.5f});
    background->setPosition(W / 2, H / 2);
    // Stretched separately in width and height to fill the view exactly; an image without a size
    // is left unscaled to avoid dividing by zero.
    if (background->getContentSize().width > 0) background->setScaleX(W / background->getContentSize().width);
    if (background->getContentSize().height > 0) background->setScaleY(H / background->getContentSize().height);
    picker_->addChild(background, 1);

    const float buttonY = H - barHeight / 2 - s;
    // Not made with the button helper because its disabled look is the selected image in grey,
    // where the helper would tint the normal one.
    engine::MenuItemImage* done = engine::MenuItemImage::create("done_btn.png", "done_btn_selected.png");
    engine::Sprite* disabled = engine::Sprite::create("done_btn_selected.png");
    disabled->setColor({166, 166, 166});
    done->setDisabledImage(disabled);
    done->setCallback([this](engine::MenuItem* item) { startSkirmish(item); });
    done->setAnchorPoint({1, 0.5f});
    done->setPosition(W - 5 * s, buttonY);
    // Stays disabled until onDivisionSelect finds a division chosen.
    done->setEnabled(false);
    pickerDone_ = done;
    pickerDoneMenu_ = MenuWithPriority::create(kPickerDoneMenuPriority, done, nullptr);
    pickerDoneMenu_->setTapDownSound(kSelectSound);
    pickerDoneMenu_->setAnchorPoint({0, 0});
    pickerDoneMenu_->setPosition(0, 0);
    // The menus have their own touch switches, apart from the picker's, so each has to be turned
    // off and on by itself.
    pickerDoneMenu_->setTouchEnabled(false);
    picker_->addChild(pickerDoneMenu_, 10);

    engine::MenuItemImage* cancel = button(
        "cancel_btn.png", "cancel_btn_selected.png", [this](engine::MenuItem* item) { hideDivisionLayer(item); },
        false);
    cancel->setAnchorPoint({1, 0.5f});
    cancel->setPosition(W - done->getContentSize().width - 10 * s, buttonY);
    pickerCancel_ = cancel;
    pickerCancelMenu_ = MenuWithPriority::create(kPickerCancelMenuPriority, cancel, nullptr);
    pickerCancelMenu_->setTapDownSound(kBackSound);
    pickerCancelMenu_->setAnchorPoint({0, 0});
    pickerCancelMenu_->setPosition(0, 0);
    pickerCancelMenu_->setTouchEnabled(false);
    pickerCancelMenu_->setKeyBackMenuItem(cancel);
    picker_->addChild(pickerCancelMenu_, 10);
}

// The division picker of a border skirmish, faded in behind black squares.
void ContractsLayer::showDivisionLayer() {
    if (!picker_) return;
    // The curtain closes, and 0.15 seconds later the picker is swapped in behind it. Opening the
    // curtain takes another step of the same length, so the picker reacts to touches about 0.3
    // seconds after the tap.
    engine::Action* show =
        engine::Sequence::create(engine::CallFunc::create([this] { showDissolve(); }), engine::DelayTime::create(0.15f),
                                 engine::CallFunc::create([this] { midTransitionShowDivisionSelectLayer(); }), nullptr);
    show->setTag(kShowDivisionActionTag);
    runAction(show);
}

void ContractsLayer::showDissolve() { dissolve_->show(); }

void ContractsLayer::hideDissolve() { dissolve_->hide(); }

void ContractsLayer::midTransitionShowDivisionSelectLayer() {
    // The divisions are read anew on each showing, while the curtain still hides the change.
    picker_->refreshDivisions();
    picker_->setVisible(true);
    runAction(engine::Sequence::create(
        engine::CallFunc::create([this] { hideDissolve(); }), engine::DelayTime::create(0.15f),
        engine::CallFunc::create([this] { endTransitionShowDivisionSelectLayer(); }), nullptr));
}

void ContractsLayer::endTransitionShowDivisionSelectLayer() {
    // Touch comes last so that nothing can be tapped in mid transition. The done menu is left off,
    // since it waits for a selection.
    picker_->setTouchEnabled(true);
    pickerCancelMenu_->setTouchEnabled(true);
}

void ContractsLayer::onDivisionSelect(engine::Ref*) {
    if (!picker_) return;
    // Called by the picker on a selection. The button and its menu change together, and both are
    // switched off again if no division is chosen.
    const bool chosen = picker_->getSelectedDivisionProgressID() > 0;
    pickerDone_->setEnabled(chosen);
    pickerDoneMenu_->setTouchEnabled(chosen);
}

// May be called when the picker is not showing; it then just sets the hidden state once more.
// onEnter and OnContractStarted use it in that way.
void ContractsLayer::hideDivisionLayer(engine::Ref*) {
    if (!picker_) return;
    picker_->setVisible(false);
    picker_->setTouchEnabled(false);
    pickerDoneMenu_->setTouchEnabled(false);
    pickerDone_->setEnabled(false);
    pickerCancelMenu_->setTouchEnabled(false);
}

void ContractsLayer::startSkirmish(engine::Ref*) {
    if (!picker_) return;
    const int division = picker_->getSelectedDivisionProgressID();
    // Tested again here, so a start without a chosen division is not sent. The picker stays open
    // until the server accepts the start.
    if (division <= 0) return;
    startContract(division);
}

void ContractsLayer::OnContractStarted(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    const RT::Hashtable* reply = sent->parameters;
    switch (sent->returnCode) {
        case 1: {
            // Contracts started from the bubble come through here too, and for them the picker was
            // hidden already.
            hideDivisionLayer();
            // The flag counts only if it is a single boolean; a missing value, another type or an
            // array reads as false and leads to the match branch.
            const RT::Object* resolved = reply ? CatalogReply::byteKeyed(*reply, 'l') : nullptr;
            const bool immediate = resolved && resolved->getType() == RT::TypeCode::BOOLEAN &&
                                   resolved->getDimensions() == 0 && *resolved->elements<bool>();
            // Fetched before the refresh below, since updated contracts close the bubble and
            // bubbleContract would then find nothing.
            Contract* contract = bubbleContract();
            if (immediate && contract) {
                if (ContractResultLayer* panel = ContractResultLayer::create(*contract, sent)) {
                    panel->setTag(kResultPanelTag);
                    // Kept hidden until refreshCompleted has the new profile and can fill in the
                    // brigade plates.
                    panel->setVisible(false);
                    addChild(panel, kResultPanelZ);
                }
                // The refresh runs even if no panel could be made, and its end is also what
                // removes the busy layer.
                refreshData(nullptr);
            } else {
                // Stays 0 when the reply carries no usable match id; the match is then asked for
                // with that value.
                int matchId = 0;
                if (reply) CatalogReply::asInt(CatalogReply::byteKeyed(*reply, 'o'), matchId);
                // The contract's state has changed on the server, so the return from the battle
                // must fetch it even if the match does not end.
                refreshOnReturn_ = true;
                KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Multiplayer", "RetrievingMatch"), true);
                ServerLib::getInstance()->callMatchGet(matchId, this,
                                                       engine::callfuncO_selector(&ContractsLayer::OnMatchGet));
            }
            break;
        }
        case -5: {
            // The amount of silver the player is short of, shown in the offer to buy more; 0 if
            // the reply does not say.
            int shortfall = 0;
            if (reply) CatalogReply::asInt(CatalogReply::byteKeyed(*reply, 'q'), shortfall);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            KVGlobals::messageBox(this, KVGlobals::getBuySilverTextNode(shortfall), "NoBtn.png", "NoBtn_selected.png",
                                  this, engine::callfuncO_selector(&ContractsLayer::removeBusyLayerFromRunningScene),
                                  "YesBtn.png", "YesBtn_selected.png", this,
                                  engine::callfuncO_selector(&ContractsLayer::openSilverStoreTapped), 1);
            break;
        }
        case -4:
            // Nothing is asked in this case: the store opens straight away once the busy layer is
            // gone.
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            openLodestoneStorePopup(0);
            break;
        default: {
            // Each of these messages ends in a refresh, so the map matches the server again after
            // a refused start.
            const auto refresh = engine::callfuncO_selector(&ContractsLayer::refreshData);
            replies_.show(sent->returnCode, {{-3, {"Contracts", "StartContractCooldownError"}, refresh},
                                             {-2, {"Contracts", "StartContractNoFundsError"}, refresh},
                                             {ReplyCase::kOtherCodes, {"Contracts", "StartContractError"}, refresh}});
            break;
        }
    }
}

void ContractsLayer::openSilverStoreTapped(engine::Ref*) { openSilverStorePopup(0); }

void ContractsLayer::openSilverStorePopup(int) {
    // Differs from the lodestone store only in the last argument. The int parameter is not used,
    // and a store that could not be created is passed over.
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, true)) addChild(store, kStoreZ);
}

void ContractsLayer::openLodestoneStorePopup(int) {
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, false)) addChild(store, kStoreZ);
}

void ContractsLayer::onMatchPrompt(engine::Ref*) {
    Contract* contract = bubbleContract();
    // If the contract disappeared while the question was open, the match id is 0 and OnMatchGet
    // handles the server's answer.
    const int matchId = contract ? contract->matchId : 0;
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Multiplayer", "RetrievingMatch"), true);
    ServerLib::getInstance()->callMatchGet(matchId, this, engine::callfuncO_selector(&ContractsLayer::OnMatchGet));
}

void ContractsLayer::OnMatchGet(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    const auto refresh = engine::callfuncO_selector(&ContractsLayer::refreshData);
    // Shared by two paths: an unknown return code, and a good reply from which no battle could be
    // built.
    const ReplyCase notRetrieved{ReplyCase::kOtherCodes, {"Multiplayer", "ErrorRetrievingMatch"}, refresh};
    switch (sent->returnCode) {
        case 1: {
            // A match whose screen could not be built is not shown.
            const bool hasMatch =
                sent->parameters && CatalogReply::asTable(CatalogReply::byteKeyed(*sent->parameters, kMatchTableKey));
            // The scene is built only when the reply holds a match table, so BattleScene is not
            // given a reply without one.
            engine::Scene* battle = hasMatch ? BattleScene::scene(sent) : nullptr;
            // A scene can come back without its battle layer; looking for the layer's tag tells
            // that case apart before anything is pushed.
            if (!battle || !battle->getChildByTag(BattleScene::kLayerTag)) {
                engine::platform::logf(engine::platform::LogLevel::Warn, kTag,
                                       "the match could not be opened; not shown");
                replies_.showBox(notRetrieved);
                return;
            }
            engine::Director::sharedDirector()->pushScene(battle);
            // Pushing leaves this layer alive beneath the battle, and its onEnter runs again
            // afterwards. This flag is how onEnter knows where the player is coming from.
            returnedFromBattle_ = true;
            break;
        }
        default:
            replies_.show(sent->returnCode, {{-2, {"Multiplayer", "ErrorMatchNotFound"}, refresh},
                                             {-3, {"Multiplayer", "ErrorMatchNotOwned"}, refresh},
                                             notRetrieved});
            break;
    }
}

// Only makes a note; the battle is on top at this point, and onEnter does the refresh when the map
// is back.
void ContractsLayer::OnMatchConcluded(engine::Ref*) { refreshOnReturn_ = true; }

void ContractsLayer::cleanup() {
    // The blocker lives on the parent; it must not outlast the screen.
    if (tutorialBlocker_) {
        tutorialBlocker_->removeFromParentAndCleanup(true);
        tutorialBlocker_->release();
        // With the pointer null the destructor does not release the blocker again.
        tutorialBlocker_ = nullptr;
    }
    ClippingLayer::cleanup();
}

void ContractsLayer::onEnter() {
    ClippingLayer::onEnter();
    // The remaining times have moved on while the screen was away, so the texts are made anew.
    updateSkirmishText();
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    // The map tutorial runs once, and never on the way back from a battle.
    if (!tutorialRun_ && !returnedFromBattle_ && sidebar->tutorialState == kTutorialState && !sidebar->getRenown()) {
        // Remembered for the life of this layer, so entering again does not start the tutorial
        // over.
        tutorialRun_ = true;
        runAction(engine::CallFunc::create([this] { runTutorialSequence1(); }));
    }
    if (returnedFromBattle_) {
        // The bubble belongs to the contract just played. It goes without a fade, and dimming and
        // state are reset by hand because the usual closing callback does not run.
        if (bubble_) bubble_->removeFromParentAndCleanup(true);
        bubble_ = nullptr;
        dimming_->setTouchEnabled(false);
        dimming_->setVisible(false);
        bubbleState_ = BubbleNone;
        removeContractsMenuBar(0);
        // Cleared only now because the tutorial test above needs it; the next entry without a
        // battle then skips this block.
        returnedFromBattle_ = false;

        SettingsManager* settings = SettingsManager::sharedInstance();
        settings->setNumMatchExited(settings->getNumMatchExited() + 1);
        // Written out at once so that the count of matches left survives if the app is closed
        // here.
        settings->Flush();
        // Only noted; the alert waits until the refresh is done, or is shown further down when
        // there is none.
        if (settings->shouldShowRatingAlert()) ratingDue_ = true;
        // With a refresh the busy layer stays up and refreshCompleted ends it. Otherwise nothing
        // else would take it away, so the branch below does that itself.
        if (refreshOnReturn_) {
            refreshOnReturn_ = false;
            refreshData(nullptr);
        } else {
            KVGlobals::hideBusyLayerOfFirstSceneParentForRemoval(this);
            runAction(engine::CallFunc::create([this] { removeBusyLayerFromRunningScene(nullptr); }));
            if (ratingDue_) {
                JavaWrapperJNI::showRatingAlertJni();
                ratingDue_ = false;
            }
        }
    }
    // Each entry starts with the division picker closed, also after a battle that was started from
    // it.
    hideDivisionLayer();
}

// --- the contract pickers ---

engine::MenuItem* ContractsLayer::getAcceptButton() const {
    // Returns nullptr both without a bubble bar and when the contract can be neither started nor
    // resumed, as the menu then holds no button.
    engine::Node* menu = getChildByTag(kAcceptMenuTag);
    return menu ? dynamic_cast<engine::MenuItem*>(menu->getChildByTag(kAcceptItemTag)) : nullptr;
}

// From here on the methods only pass the call to pickers_, which runs the pickers inside the
// bubble. Its result comes back through pick() in acceptPinBubbleTapped.
void ContractsLayer::proceedContractConfirmed(engine::Ref*) { pickers_.proceedContractConfirmed(); }
void ContractsLayer::midFadeToBrigadeSelectLayer() { pickers_.midFadeToBrigadeSelectLayer(); }
void ContractsLayer::endFadeToBrigadeSelectLayer() { pickers_.endFadeToBrigadeSelectLayer(); }
void ContractsLayer::midFadeToDivisionSelectLayer() { pickers_.midFadeToDivisionSelectLayer(); }
void ContractsLayer::endFadeToDivisionSelectLayer() { pickers_.endFadeToDivisionSelectLayer(); }
void ContractsLayer::OnBrigadeSelected(engine::Ref* picker) { pickers_.OnBrigadeSelected(picker); }
void ContractsLayer::OnDivisionSelected(engine::Ref* picker) { pickers_.OnDivisionSelected(picker); }
void ContractsLayer::midFadeToInfoLayer() { pickers_.midFadeToInfoLayer(); }
void ContractsLayer::endFadeToInfoLayer() { pickers_.endFadeToInfoLayer(); }
void ContractsLayer::OnDivisionEditTapped(engine::Ref* picker) { pickers_.OnDivisionEditTapped(picker); }
// The sender is dropped for OK and Cancel, since the step to take does not depend on it.
void ContractsLayer::onEditDivisionOK(engine::Ref*) { pickers_.onEditDivisionOK(); }
void ContractsLayer::onEditDivisionCancel(engine::Ref*) { pickers_.onEditDivisionCancel(); }
void ContractsLayer::midTransitionToDivisionEditLayer() { pickers_.midTransitionToDivisionEditLayer(); }
void ContractsLayer::endTransitionToDivisionEditLayer() { pickers_.endTransitionToDivisionEditLayer(); }
void ContractsLayer::midTransitionFromDivisionEditLayer() { pickers_.midTransitionFromDivisionEditLayer(); }
void ContractsLayer::endTransitionFromDivisionEditLayer() { pickers_.endTransitionFromDivisionEditLayer(); }
