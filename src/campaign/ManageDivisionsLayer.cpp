/*
 * Shows the player's divisions as a horizontal carousel and the brigades as a two-column vertical
 * list, and lets a division be edited, renamed or bought. selectTab saves the scroll position of
 * the tab being left, then refreshContents discards the plates and builds new ones from the
 * profile; entering the scene and an account reload take the same path. Touches pass through
 * scroller_ and presses_, and one that stopped a running motion is not a tap. A successful rename
 * or purchase changes nothing locally: it asks for a fresh account, whose data then replaces the
 * profile.
 */
#include "campaign/ManageDivisionsLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "engine/Actions.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/Layer.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "frontend/PopupStoreLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "profile/DivisionUnlockData.h"
#include "profile/GameDataCatalog.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/Tab.h"
#include "ui/TouchCaptureLayerColor.h"

using engine::platform::LogLevel;
using engine::platform::logf;

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kTag = "ManageDivisions";
// init subscribes and the destructor unsubscribes with this same name; if the two differed, the
// observer would stay registered after the layer is gone.
constexpr const char* kStatEnd = "RetrieveStatEnd";
const engine::Color4B kWhite{255, 255, 255, 255};
const engine::Color3B kDisabledTint{166, 166, 166};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

struct Look {
    const char* normal;
    const char* pressed;
};

// The two pictures of each kind of button, by its tag.
const std::map<int, Look>& looks() {
    // Built on the first call, so it does not depend on the order in which static objects of
    // different source files are initialised.
    static const std::map<int, Look> table{
        {ManageDivisionsLayer::kEditDivisionTag,
         {"managearmy_editDivision_btn.png", "managearmy_editDivision_btn_selected.png"}},
        {ManageDivisionsLayer::kEditNameTag, {"managearmy_editTitle_btn.png", "managearmy_editTitle_btn_selected.png"}},
        {ManageDivisionsLayer::kPurchaseTag, {"header_btn.png", "header_btn_selected.png"}},
        {ManageDivisionsLayer::kBrigadeButtonTag, {"brigade_plate_bg.png", "brigade_plate_depressed_bg.png"}},
    };
    return table;
}

// Leaves the node as it is when it is null, is not a sprite, or the picture cannot be loaded.
void setLook(engine::Node* node, const char* file) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    if (!sprite || !texture) return;
    sprite->setTexture(texture);
    // Setting a texture does not change the part of it that a sprite shows, so the rectangle is
    // reset to the full new picture. Without this a pressed picture of another size would be cut
    // or overrun.
    sprite->setTextureRect({{0, 0}, texture->getContentSize()});
}

// Given to presses_ as the painter for both directions, pressed and released. A button whose tag
// has no entry in looks, such as a disabled one with tag 0, keeps its picture.
void showPressed(engine::Node* button, bool pressed) {
    const auto look = looks().find(button->getTag());
    if (look == looks().end()) return;
    const char* file = pressed ? look->second.pressed : look->second.normal;
    if (button->getTag() != ManageDivisionsLayer::kBrigadeButtonTag) {
        setLook(button, file);
        return;
    }
    // A brigade button lies on its plate and the visible picture belongs to the plate, so the
    // parent is repainted, and its overlay too if it has one.
    if (engine::Node* plate = button->getParent()) {
        setLook(plate, file);
        if (engine::Node* overlay = plate->getChildByTag(ManageDivisionsLayer::kBrigadeOverlayTag))
            setLook(overlay, file);
    }
}

bool contains(const std::vector<engine::Node*>& list, engine::Node* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

engine::LabelTTF* label(const std::string& s, float size) { return engine::LabelTTF::create(s, kFont, size); }

// A code of a reply's byte key as an int; 0 when absent or not an int.
int byteKeyedInt(const SentOperation* sent, char key) {
    int value = 0;
    if (sent->parameters && CatalogReply::asInt(CatalogReply::byteKeyed(*sent->parameters, key), value)) return value;
    return 0;
}

// Line breaks anywhere go; spaces, tabs and line breaks at the ends go.
std::string cleanedName(const std::string& typed) {
    // Breaks are dropped before trimming and nothing takes their place, so words on two lines are
    // joined. Two spaces, "3rd", a break, "Corps" and a tab become "3rdCorps": the first kept
    // character is at 2, the last at 9, and 9 - 2 + 1 = 8 characters are copied.
    std::string out;
    for (char c : typed)
        if (c != '\r' && c != '\n') out += c;
    const char* blank = " \t\r\n";
    const std::size_t first = out.find_first_not_of(blank);
    // A name of blanks only gives an empty string, which editBoxReturn takes as no rename. Without
    // this test substr would get npos as its start and throw.
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(blank) - first + 1);
}

}  // namespace

// The scroller calls updateScrollingButtons through the given selector, and presses_ works with
// that same scroller, so both must belong to this layer for its whole life.
ManageDivisionsLayer::ManageDivisionsLayer()
    : scroller_(this, engine::schedule_selector(&ManageDivisionsLayer::updateScrollingButtons),
                ListScroller::Axis::Horizontal),
      presses_(scroller_, &showPressed) {}

ManageDivisionsLayer* ManageDivisionsLayer::create() { return createWithStartIndex(0); }

ManageDivisionsLayer* ManageDivisionsLayer::createWithStartIndex(unsigned index) {
    return createWith(new ManageDivisionsLayer(), &ManageDivisionsLayer::init, index);
}

// The order matters. The observer goes first so that no notification reaches a layer being torn
// down, the scroller drops its node pointers before the nodes are removed, and textures are purged
// last because those of the plates count as unused only once the plates are gone.
ManageDivisionsLayer::~ManageDivisionsLayer() {
    engine::NotificationCenter::getInstance()->removeObserver(this, kStatEnd);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    // Pairs with the retain in init. init can return before the array is made, hence the check.
    if (brigadeButtons_) brigadeButtons_->release();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    if (JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni()) JavaWrapperJNI::googlePlusSignInJni();
}

bool ManageDivisionsLayer::init(unsigned) {
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    // The usable width is the window less the player sidebar, so centres computed from W_ are
    // centres of the remaining area and not of the screen.
    W_ = win.width - PlayerStatLayer::sharedLayer()->getContentSize().width;
    H_ = win.height;
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    if (!Layer::init()) return false;
    setAnchorPoint({0, 0});
    const float s = s_;
    const float W = W_;
    const float H = H_;

    engine::Sprite* background = engine::Sprite::create("managedivision_bg_main.png");
    background->setPosition(W / 2, H / 2);
    // An empty picture would make the scale factors divide by zero.
    if (background->getContentSize().width > 0 && background->getContentSize().height > 0) {
        background->setScaleX(W / background->getContentSize().width);
        background->setScaleY(H / background->getContentSize().height);
    }
    addChild(background, -1);
    header_ = engine::LayerColor::create({0, 0, 0, 120}, getContentSize().width, 50 * s);
    // Layers ignore their anchor by default. With that switched off, the anchor {0, 1} pins the
    // top left corner to the top edge, and the bar hangs down from there.
    header_->ignoreAnchorPointForPosition(false);
    header_->setAnchorPoint({0, 1});
    header_->setPosition(0, getContentSize().height);
    addChild(header_, 0);
    // The plates live in this clip, which ends 50 scaled units below the top so that they cannot
    // be drawn over the header. It is also the area in which touches count, see inTouchArea.
    clip_ = ClippingLayer::create({W, H - 50 * s});
    clip_->ignoreAnchorPointForPosition(false);
    clip_->setAnchorPoint({0, 0});
    clip_->setPosition(0, 0);
    addChild(clip_, 1);

    // This sprite is never added to the layer; it is loaded only to measure it and place the title
    // from its size.
    const engine::Size initiative = engine::Sprite::create("Battlescene_Initiative-Normal.png")->getContentSize();
    engine::Sprite* title = engine::Sprite::create("managearmy_title.png");
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(1.1f * initiative.width, H - 0.25f * initiative.height);
    addChild(title, 2);
    engine::MenuItemImage* help = engine::MenuItemImage::create("title_end_help.png", "title_end_help_selected.png");
    help->setCallback([this](engine::MenuItem* item) { helpTapped(item); });
    help->setAnchorPoint({0, 0.6f});
    help->setPosition(title->getContentSize().width + help->getContentSize().width / 6,
                      title->getContentSize().height / 2 + 1);
    // The menu becomes a child of the title at its origin, so the help button's position is in
    // title coordinates and follows the title if that is moved.
    MenuWithPriority* helpMenu = MenuWithPriority::create(kTabPriority, help);
    helpMenu->ignoreAnchorPointForPosition(false);
    helpMenu->setAnchorPoint({0, 0});
    helpMenu->setPosition(0, 0);
    title->addChild(helpMenu);

    brigadeButtons_ = engine::Array::create();
    // create returns an autoreleased array, which would be gone after the current frame without
    // this retain.
    brigadeButtons_->retain();

    // A black cover that starts transparent, hidden and deaf to touches. It blocks input during a
    // fade or a rename. Its depth of 100 puts it over the tabs at 10 and the editor at 50, but
    // under the name box at 150.
    capture_ = TouchCaptureLayerColor::create();
    capture_->setHandlerPriority(kCapturePriority);
    capture_->setOpacity(0);
    capture_->setVisible(false);
    capture_->setTouchEnabled(false);
    capture_->setColor({0, 0, 0});
    addChild(capture_, 100);

    // Distance between the centres of neighbouring plates. A plate 300 wide gives 345, which
    // leaves 45 between two plates at full scale.
    spacing_ = 1.15f * engine::Sprite::create("division_plate.png")->getContentSize().width;
    editLayer_ = nullptr;

    const float sw = engine::Sprite::create("section_subnav_btn.png")->getContentSize().width;
    const char* names[2] = {"Divisions", "Brigades"};
    // Names and handlers are paired by position, and selectTab compares the same position with the
    // tab state, so the order here has to match the values of ManageDivTabState.
    const engine::SEL_CallFuncO handlers[2] = {engine::callfuncO_selector(&ManageDivisionsLayer::divisionsTabTapped),
                                               engine::callfuncO_selector(&ManageDivisionsLayer::brigadesTabTapped)};
    for (int i = 0; i < 2; ++i) {
        engine::Sprite* content = engine::Sprite::create("section_subnav_btn.png");
        engine::LabelTTF* name = label(text("ManageDivisions", names[i]), 10 * s);
        name->setPosition(content->getContentSize().width / 2, content->getContentSize().height / 2);
        content->addChild(name, 0, 10);
        tabs_[i] = Tab::create(0, 0, 1, content, kTabPriority, this, handlers[i]);
        tabs_[i]->setTabVisible(false);
        addChild(tabs_[i], 10);
    }
    const float t = tabs_[0]->getBorderThickness();
    const float x1 = W - 2.4f * sw - 0.3f * sw + t;
    tabs_[0]->setPosition(x1, H);
    tabs_[1]->setPosition(x1 + 0.8f * tabs_[0]->getContentSize().width + t, H);

    // Placeholders only: the first selectTab finds tabChosen_ false and sets real start positions
    // before either value is used.
    divisionX_ = kUnsetScroll;
    brigadeTop_ = kUnsetScroll;
    tab_ = kDivisionsTab;
    tabChosen_ = false;
    purchaseDivision_ = 0;
    purchaseShortfall_ = 0;
    setTouchEnabled(true);
    // Account reloads started elsewhere are announced under this name as well, so the plates
    // follow the profile whoever asked for the data.
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&ManageDivisionsLayer::onRetrieveStatEnd), kStatEnd, nullptr);
    return true;
}

// Forced, because the tab is unchanged but the profile may have changed while the layer was out of
// the scene. Zero seconds puts the tabs in place without animation.
void ManageDivisionsLayer::onEnter() {
    Layer::onEnter();
    selectTab(tab_, 0, true);
}

void ManageDivisionsLayer::helpTapped(engine::Ref*) {}

// Not forced, so tapping the tab already shown keeps its plates and scroll position.
void ManageDivisionsLayer::divisionsTabTapped(engine::Ref*) { selectTab(kDivisionsTab, 0.1f, false); }
void ManageDivisionsLayer::brigadesTabTapped(engine::Ref*) { selectTab(kBrigadesTab, 0.1f, false); }

// --- tabs and plates ---

void ManageDivisionsLayer::selectTab(ManageDivTabState tab, float seconds, bool force) {
    // With force the current tab is rebuilt in place, which is how new account data reaches the
    // plates.
    if (tab == tab_ && !force) return;
    const float clipHeight = clip_->getContentSize().height;
    // On the first call no plates exist to read positions from: the carousel starts with its first
    // plate in the centre and the brigade list starts 10 scaled units below the top of the clip.
    if (!tabChosen_) {
        tabChosen_ = true;
        divisionX_ = W_ / 2;
        brigadeTop_ = clipHeight - 10 * s_;
    } else {
        // The first item's position stands for the scroll position of the whole list. It has to be
        // read while tab_ still names the tab being left and before refreshContents removes the
        // plates. An empty list falls back to the start position.
        const std::vector<engine::Node*>& items = scroller_.items();
        if (tab_ == kBrigadesTab) brigadeTop_ = items.empty() ? clipHeight - 10 * s_ : items.front()->getPositionY();
        if (tab_ == kDivisionsTab) divisionX_ = items.empty() ? W_ / 2 : items.front()->getPositionX();
    }
    tab_ = tab;
    scroller_.setVelocity(0);
    for (int i = 0; i < 2; ++i) {
        const float t = tabs_[i]->getBorderThickness();
        // The chosen tab stands lower than the other by half a border. With a border of 4, the
        // tops are at 4 and 6 above the screen edge.
        const engine::Point to{tabs_[i]->getPositionX(), H_ + (i == tab ? t : 1.5f * t)};
        // A move still running from a quick earlier tap would otherwise compete with the new one
        // for the same position.
        tabs_[i]->stopAllActions();
        if (seconds > 0) tabs_[i]->runAction(engine::MoveTo::create(seconds, to));
        else tabs_[i]->setPosition(to);
    }
    // Comes last, since the build reads the new tab_ and the positions saved above.
    refreshContents();
}

// Removing the plates also removes the buttons on them, so each list of plain node pointers is
// emptied before anything new is built. A list added later that points into the plates must be
// cleared here too, or a touch would reach freed nodes.
void ManageDivisionsLayer::refreshContents() {
    for (engine::Node* item : scroller_.items()) item->removeFromParentAndCleanup(true);
    scroller_.clearItems();
    divisionPlates_.clear();
    editButtons_.clear();
    titleButtons_.clear();
    // A button may still be shown as pressed when a reload arrives; its record has to go along
    // with the node.
    presses_.forget();
    brigadeButtons_->removeAllObjects();
    brigadePlates_.clear();
    // The scroll actions ended when their plates were removed with cleanup, and a touch begun on
    // the old plates has no meaning for the new ones.
    interrupted_ = false;
    scrollRunning_ = false;
    scroller_.stopGlide();
    purchaseButton_ = nullptr;
    if (tab_ == kBrigadesTab) buildBrigades();
    else if (tab_ == kDivisionsTab) buildDivisions();
}

// Lays the plates out from the top as if unscrolled, then shifts them together to the saved
// position.
void ManageDivisionsLayer::buildBrigades() {
    const float s = s_;
    const float top = clip_->getContentSize().height - 10 * s;
    scroller_.setAxis(ListScroller::Axis::Vertical);
    scroller_.setInsideDamping(ListScroller::kInsideDamping);
    scroller_.setBounds(top, 5 * s);
    // A copy is sorted, so the profile keeps its own order. sortedBrigades_ and brigadePlates_
    // share their index, which tap relies on, so neither may be reordered alone.
    sortedBrigades_ = PlayerStatLayer::sharedLayer()->profile().brigades;
    std::sort(sortedBrigades_.begin(), sortedBrigades_.end(), &Brigade::compareByName);
    const float bw = engine::Sprite::create("brigade_plate_bg.png")->getContentSize().width;
    // The space left beside two plates is split into three equal gaps: left, middle and right.
    // With a width of 1000 and plates of 400 the gap is about 67, and the columns start at about
    // 67 and 533.
    const float c = (W_ - 2 * bw) / 3;
    engine::Point columns[2] = {{c, top}, {bw + 2 * c, top}};
    std::vector<engine::Node*> items;
    for (std::size_t i = 0; i < sortedBrigades_.size(); ++i) {
        // Taken by reference, so lowering the point carries over to the next plate of the same
        // column. Even indexes go left and odd ones right, which makes the sorted names read row
        // by row.
        engine::Point& point = columns[i % 2];
        engine::Node* button = nullptr;
        engine::Sprite* plate = KVGlobals::addBrigadeTemplateToLayer(clip_, point, 15, &sortedBrigades_[i], true, false,
                                                                     true, true, kWhite, &button);
        point.y -= 5 * s;
        brigadePlates_.push_back(plate);
        items.push_back(plate);
        // The template need not supply a button, so the count of buttons can be lower than that of
        // plates.
        if (button) brigadeButtons_->addObject(button);
    }
    if (!items.empty()) {
        // If the first plate was laid at 590 and the saved position is 650, the whole list moves
        // up by 60 and looks as it did before.
        const float delta = brigadeTop_ - items.front()->getPositionY();
        for (engine::Node* item : items) item->setPositionY(item->getPositionY() + delta);
    }
    scroller_.setItems(items);
}

// Builds kPlateCount plates whatever the player owns: the owned divisions first, then empty plates
// with prices.
void ManageDivisionsLayer::buildDivisions() {
    const float s = s_;
    const float leading = W_ / 2 - engine::Sprite::create("divisionPlate_bg.png")->getContentSize().width / 2;
    scroller_.setAxis(ListScroller::Axis::Horizontal);
    scroller_.setInsideDamping(kDivisionDamping);
    // The bounds enclose exactly one centred plate, so the first and the last plate can both come
    // to rest in the middle. With a width of 1000 and a plate of 300 they are 350 and 650.
    scroller_.setBounds(leading, W_ - leading);
    const float plateHeight = engine::Sprite::create("division_plate.png")->getContentSize().height;
    // The plates are anchored at their top centre, so this height centres them vertically. With a
    // clip of 600 and a plate of 400 the top is at 500 and the bottom at 100.
    engine::Point point{W_ / 2, (clip_->getContentSize().height + plateHeight) / 2};
    const std::vector<Division>& divisions = PlayerStatLayer::sharedLayer()->profile().divisions;
    bool purchaseShown = false;
    std::vector<engine::Node*> items;
    for (int k = 0; k < kPlateCount; ++k) {
        const Division* d = k < static_cast<int>(divisions.size()) ? &divisions[k] : nullptr;
        // The template gets a copy, so whatever it does to the cursor cannot disturb the even
        // spacing kept in point.
        engine::Point cursor = point;
        engine::Sprite* plate = KVGlobals::addEditDivisionTemplateToLayer(clip_, cursor, 15, d, false, true, true,
                                                                          false, true, kWhite, brigadeButtons_);
        plate->setAnchorPoint({0.5f, 1});
        plate->setPosition(point);
        // The tag is the plate's index from 0; a tap on the purchase button reads it back and adds
        // 1 to get the division number.
        plate->setTag(k);
        items.push_back(plate);
        divisionPlates_.push_back(plate);
        const engine::Size ps = plate->getContentSize();
        if (d) {
            // A division on a contract or in a multiplayer match may be neither renamed nor edited
            // for now.
            const bool busy = d->onContract || d->inMultiplayerMatch;
            engine::Sprite* name = engine::Sprite::create(looks().at(kEditNameTag).normal);
            name->setAnchorPoint({0.5f, 1});
            name->setPosition(ps.width - 23 * s, ps.height - 14 * s);
            plate->addChild(name, 1, kEditNameTag);
            titleButtons_.push_back(name);
            engine::Sprite* edit = engine::Sprite::create(looks().at(kEditDivisionTag).normal);
            edit->setAnchorPoint({0.5f, 1});
            edit->setPosition(name->getPosition() + engine::Point{0, -1.2f * name->getContentSize().height});
            plate->addChild(edit, 1, kEditDivisionTag);
            editButtons_.push_back(edit);
            if (busy) {
                for (engine::Sprite* b : {name, edit}) {
                    // Tag 0 is the mark for disabled: getTappedButton passes over it. The buttons
                    // stay in their lists and are only greyed.
                    b->setTag(0);
                    b->setColor(kDisabledTint);
                }
            }
        } else {
            // Only the first empty plate gets the purchase button, so divisions can be bought only
            // in order. The later ones show their price alone.
            addPrices(plate, k + 1, !purchaseShown);
            purchaseShown = true;
        }
        point.x += spacing_;
    }
    // Moves the carousel back to where it was. Reading the first item requires kPlateCount to be
    // at least 1.
    const float delta = divisionX_ - items.front()->getPositionX();
    for (engine::Node* item : items) item->setPositionX(item->getPositionX() + delta);
    scroller_.setItems(items);
    // The scale depends on where a plate stands, so it is set after the shift.
    rescalePlates();
}

// The number counts from 1, unlike the plate's tag. Without a price entry the plate shows no
// amounts but can still carry the button; buyDivision then finds no price and stops.
void ManageDivisionsLayer::addPrices(engine::Node* plate, int number, bool withPurchase) {
    const float s = s_;
    const float pw = engine::Sprite::create("division_plate.png")->getContentSize().width;
    const float ph = plate->getContentSize().height;
    if (const DivisionUnlockData* price = DivisionUnlockData::getDivisionUnlockData(number)) {
        // Centres amount, gap and icon as one group. On a plate 300 wide with a scale of 1, a text
        // of 40 and an icon of 16 take 61 with the gap, so the text starts at 119.5 and the icon
        // at 164.5.
        auto row = [&](int amount, engine::Node* icon, float y, float iconY) {
            engine::LabelTTF* value = label(Localization::format("%d", amount), 18 * s);
            value->setAnchorPoint({0, 0.5f});
            icon->ignoreAnchorPointForPosition(false);
            icon->setAnchorPoint({0, 0.5f});
            const float width = value->getContentSize().width;
            const float x0 = pw / 2 - (width + 5 * s + icon->getContentSize().width) / 2;
            value->setPosition(x0, y);
            icon->setPosition(x0 + width + 5 * s, iconY);
            plate->addChild(value, 1);
            plate->addChild(icon, 1);
        };
        row(price->price2, KVGlobals::silverIcon(16 * s), ph / 2 + 12 * s, ph / 2 + 11 * s);
        // A division that costs no lodestones gets no second row.
        if (price->price3 > 0) row(price->price3, KVGlobals::lodestoneIcon(16 * s), ph / 2 - 12 * s, ph / 2 - 13 * s);
    }
    if (!withPurchase) return;
    engine::Sprite* button = engine::Sprite::create(looks().at(kPurchaseTag).normal);
    button->setPosition(pw / 2, ph / 2 - 60 * s);
    plate->addChild(button, 1, kPurchaseTag);
    const engine::Size bs = button->getContentSize();
    engine::LabelTTF* caption = label(text("ManageDivisions", "Purchase"), 14 * s);
    caption->setPosition(bs.width / 2, 0.58f * bs.height);
    button->addChild(caption, 0, 0);
    // A plain pointer to a child of the plate; refreshContents sets it back to null when the
    // plates go.
    purchaseButton_ = button;
}

// Full size in the centre, shrinking with distance on both sides down to 0.9. With a width of
// 1000, a plate 250 off centre gets 1 - 0.3 * 0.25 = 0.925, and the floor is reached about 333 off
// centre.
float ManageDivisionsLayer::carouselScaleAt(float x) const {
    return std::max(0.9f, 1 - 0.3f * std::fabs(x - W_ / 2) / W_);
}

void ManageDivisionsLayer::rescalePlates() {
    for (engine::Node* plate : divisionPlates_) {
        // The plates are children of the clip, while carouselScaleAt expects a position in this
        // layer's space, so it is converted by way of world space.
        const engine::Point at = convertToNodeSpace(plate->getParent()->convertToWorldSpace(plate->getPosition()));
        plate->setScale(carouselScaleAt(at.x));
    }
}

// --- the carousel ---

float ManageDivisionsLayer::getXOffsetForIndex(unsigned index) const {
    // Where the first plate must stand to bring the given one to the centre. With a width of 1000
    // and a spacing of 345, index 2 gives 500 - 690 = -190.
    return W_ / 2 - static_cast<float>(index) * spacing_;
}

void ManageDivisionsLayer::scrollToIndex(unsigned index, float seconds) {
    // The glide and the actions below would both move the plates, so the glide and its speed are
    // ended first.
    scroller_.stopGlide();
    scroller_.setVelocity(0);
    const std::vector<engine::Node*>& items = scroller_.items();
    // The distance for the first plate holds for the others as well, because their spacing is
    // fixed. It is measured from where the plate is now, so a scroll can start in the middle of
    // another.
    const float c = items.empty() ? 0 : getXOffsetForIndex(index) - items.front()->getPositionX();
    if (c == 0) {
        scrollRunning_ = false;
        return;
    }
    std::vector<engine::Node*> moving = items;
    // The name box is a child of this layer and not of its plate, so it has to be moved along or
    // it would stay behind while the label slides away.
    if (engine::Node* box = getChildByTag(kNameBoxTag)) moving.push_back(box);
    for (engine::Node* node : moving) {
        node->stopActionByTag(kScrollActionTag);
        const engine::Point target = node->getPosition() + engine::Point{c, 0};
        const bool plate = contains(divisionPlates_, node);
        // The final scale is computed from the target position, so a plate grows or shrinks
        // smoothly while it moves. The name box keeps its own scale.
        const float scale = plate ? carouselScaleAt(target.x) : node->getScale();
        if (seconds > 0) {
            engine::Action* move =
                engine::Spawn::create(engine::MoveTo::create(seconds, target), engine::ScaleTo::create(seconds, scale));
            // The tag lets stopScroll or a later scroll find and end this move.
            move->setTag(kScrollActionTag);
            node->runAction(move);
        } else {
            node->setPosition(target);
            node->setScale(scale);
        }
    }
    if (seconds > 0) {
        scrollRunning_ = true;
        // The plates do not report their arrival; a delay of the same length on the layer clears
        // the running flag instead.
        engine::Action* end = engine::Sequence::create(
            engine::DelayTime::create(seconds),
            engine::CallFunc::create(this, engine::callfunc_selector(&ManageDivisionsLayer::endScrollToIndex)));
        end->setTag(kScrollActionTag);
        runAction(end);
    } else {
        scrollRunning_ = false;
        scroller_.clearDragged();
    }
}

void ManageDivisionsLayer::endScrollToIndex() {
    scrollRunning_ = false;
    scroller_.clearDragged();
}

// Freezes the plates where they are. The delayed end is cancelled with them, so its work, clearing
// the flag and the drag record, is done here.
void ManageDivisionsLayer::stopScroll() {
    stopActionByTag(kScrollActionTag);
    for (engine::Node* item : scroller_.items()) item->stopActionByTag(kScrollActionTag);
    scrollRunning_ = false;
    scroller_.clearDragged();
}

// --- touches ---

void ManageDivisionsLayer::registerWithTouchDispatcher() {
    // The last argument makes the dispatcher swallow claimed touches. ccTouchBegan claims whatever
    // reaches it, so layers of a later priority get none of those touches.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool ManageDivisionsLayer::inTouchArea(engine::Touch* touch) const { return PressTracker::holds(clip_, touch); }

// Claims the touch even outside the clip, so it does not fall through to what lies beneath, but
// only a touch inside the clip has an effect.
bool ManageDivisionsLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!inTouchArea(touch)) return true;
    // Must be read before stopScroll, which clears the flag.
    const bool wasRunning = scrollRunning_;
    // A touch that catches moving plates only stops them and must not press what happens to be
    // under the finger. touchBegan stands first in the condition so that it is called even when an
    // animated scroll was running.
    interrupted_ = !scroller_.touchBegan() || wasRunning;
    stopScroll();
    if (!interrupted_) highlightButton(getTappedButton(touch));
    return true;
}

void ManageDivisionsLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!inTouchArea(touch)) return;
    scroller_.touchMoved(touch);
    // The plates have just been moved, so their sizes no longer fit their places.
    if (tab_ == kDivisionsTab) rescalePlates();
    // A moving finger means scrolling, so the pressed look is taken off.
    unhighlightAllButtons();
}

void ManageDivisionsLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (inTouchArea(touch)) {
        // touchEnded comes before the flag in the condition, so the scroller hears of the end even
        // when the touch cannot count as a tap.
        const bool tapped = scroller_.touchEnded() && !interrupted_;
        if (tapped)
            if (engine::Node* button = getTappedButton(touch)) tap(button);
    }
    // Shares the cleanup with a cancelled touch. It follows the tap test because it clears
    // interrupted_, which that test reads.
    ccTouchCancelled(touch, nullptr);
}

void ManageDivisionsLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    interrupted_ = false;
    presses_.touchCancelled();
}

// Runs while the scroller has its timer scheduled. The tick moves the plates, so the rescaling has
// to follow it.
void ManageDivisionsLayer::updateScrollingButtons(float) {
    scroller_.tick();
    if (tab_ == kDivisionsTab) rescalePlates();
}

// The first hit wins: name buttons, edit buttons, brigade buttons, then purchase. Returns null
// when the touch is on none of them or only on a disabled one.
engine::Node* ManageDivisionsLayer::getTappedButton(engine::Touch* touch) const {
    for (engine::Node* b : titleButtons_)
        if (b->getTag() != 0 && PressTracker::holds(b, touch)) return b;
    for (engine::Node* b : editButtons_)
        if (b->getTag() != 0 && PressTracker::holds(b, touch)) return b;
    for (std::size_t i = 0; i < brigadeButtons_->count(); ++i) {
        auto* b = static_cast<engine::Node*>(brigadeButtons_->objectAtIndex(i));
        if (PressTracker::holds(b, touch)) return b;
    }
    if (purchaseButton_ && PressTracker::holds(purchaseButton_, touch)) return purchaseButton_;
    return nullptr;
}

void ManageDivisionsLayer::highlightButton(engine::Node* button) {
    // Accepts null, so the result of getTappedButton can be passed straight in. Buttons without a
    // pair of pictures are not marked as pressed.
    if (!button || looks().find(button->getTag()) == looks().end()) return;
    presses_.press(button);
}

void ManageDivisionsLayer::unhighlightAllButtons() { presses_.releaseAll(); }

// Climbs from the node through its parents until it meets a division plate, so it works for a
// button at any depth. Gives -1 if there is none.
int ManageDivisionsLayer::plateIndexOf(engine::Node* node) const {
    for (engine::Node* n = node; n; n = n->getParent()) {
        const auto at = std::find(divisionPlates_.begin(), divisionPlates_.end(), n);
        if (at != divisionPlates_.end()) return static_cast<int>(at - divisionPlates_.begin());
    }
    return -1;
}

void ManageDivisionsLayer::tap(engine::Node* button) {
    // Brigade buttons occur on both tabs and share one array, so they are told apart by the
    // current tab.
    if (brigadeButtons_->containsObject(button)) {
        PlayerStatLayer* stats = PlayerStatLayer::sharedLayer();
        if (tab_ == kDivisionsTab) {
            const int k = plateIndexOf(button);
            const std::vector<Division>& divisions = stats->profile().divisions;
            if (k < 0 || k >= static_cast<int>(divisions.size()) || !button->getParent()) return;
            // The button's parent is the slot row, and its tag encodes the slot counted from 1: a
            // row tagged kFirstSlotTag is slot 1, the next one slot 2.
            const int slot = button->getParent()->getTag() - (kFirstSlotTag - 1);
            // If no brigade is found for the slot, the tap does nothing.
            if (const Brigade* b = stats->getBrigadeWithID(divisions[k].GetBrigadeProgressIDAtSlot(slot)))
                KVGlobals::showBrigadeSummaryPage(b->brigadeTypeId, b->progressId);
            return;
        }
        // The button's own place in the array cannot serve as an index, since a plate may lack a
        // button. The plate that contains it is looked up instead, and its index gives the
        // brigade.
        for (std::size_t i = 0; i < brigadePlates_.size(); ++i)
            for (engine::Node* n = button; n; n = n->getParent())
                if (n == brigadePlates_[i]) {
                    KVGlobals::showBrigadeSummaryPage(sortedBrigades_[i].brigadeTypeId, sortedBrigades_[i].progressId);
                    return;
                }
        return;
    }
    // The remaining kinds of button are built only on the divisions tab.
    if (tab_ != kDivisionsTab) return;
    if (contains(editButtons_, button)) {
        fadeInDivisionEditLayer(static_cast<unsigned>(plateIndexOf(button)));
    } else if (contains(titleButtons_, button)) {
        startEditDivisionName(static_cast<unsigned>(plateIndexOf(button)));
    } else if (button == purchaseButton_) {
        if (engine::Node* plate = button->getParent()) buyDivision(plate->getTag() + 1);
    }
}

// --- the division editor ---

void ManageDivisionsLayer::startFade(engine::SEL_CallFunc then) {
    // Ends a fade in progress so that its callback cannot fire alongside the new one.
    capture_->stopActionByTag(kFadeActionTag);
    capture_->setVisible(true);
    // The time shrinks with the darkness already reached, which keeps the speed constant. From
    // opacity 0 it takes 0.3 seconds, from 102 it takes 0.3 * 0.6 = 0.18, and from 255 none.
    const float seconds = std::max(0.0f, 0.3f * (1 - capture_->getOpacity() / 255.0f));
    engine::Action* fade =
        engine::Sequence::create(engine::FadeTo::create(seconds, 255), engine::CallFunc::create(this, then));
    fade->setTag(kFadeActionTag);
    capture_->runAction(fade);
}

void ManageDivisionsLayer::fadeInDivisionEditLayer(unsigned index) {
    // One editor at a time; a second tap during the fade is ignored.
    if (editLayer_) return;
    const std::vector<Division>& divisions = PlayerStatLayer::sharedLayer()->profile().divisions;
    // Also catches a plate that was not found: its -1 has become a huge unsigned number.
    if (index >= divisions.size()) return;
    // Created before the fade starts, so a refusal leaves the screen as it was.
    ManageDivisionsEditLayer* editor = ManageDivisionsEditLayer::create(divisions[index].id);
    if (!editor) return;  // logged by the editor
    scrollToIndex(index, 0.2f);
    startFade(engine::callfunc_selector(&ManageDivisionsLayer::midTransitionToDivisionEditLayer));
    // Stays hidden until the cover is fully black, so that the change of screens is not seen.
    editor->setVisible(false);
    editor->setOKCallback(this, engine::callfuncO_selector(&ManageDivisionsLayer::onEditLayerOK));
    editor->setCancelCallback(this, engine::callfuncO_selector(&ManageDivisionsLayer::onEditLayerCancel));
    addChild(editor, 50);
    // A plain pointer: the child list keeps the editor alive. It must be set to null wherever the
    // editor is removed, or the test at the top would block the next opening.
    editLayer_ = editor;
    capture_->setTouchEnabled(true);
}

// Called at full black: reveals the editor, then clears the cover and hides it.
void ManageDivisionsLayer::midTransitionToDivisionEditLayer() {
    if (editLayer_) editLayer_->setVisible(true);
    engine::Action* fade = engine::Sequence::create(
        engine::FadeTo::create(0.3f, 0), engine::Hide::create(),
        engine::CallFunc::create(this,
                                 engine::callfunc_selector(&ManageDivisionsLayer::endTransitionToDivisionEditLayer)));
    fade->setTag(kFadeActionTag);
    capture_->runAction(fade);
}

// Touches are let through only after the cover has cleared, so the editor cannot be used while it
// is still fading in.
void ManageDivisionsLayer::endTransitionToDivisionEditLayer() { capture_->setTouchEnabled(false); }

// Removes the editor at once, without a fade. The plates are renewed separately by
// onRetrieveStatEnd.
void ManageDivisionsLayer::onEditLayerOK(engine::Ref*) {
    if (editLayer_) editLayer_->removeFromParentAndCleanup(true);
    editLayer_ = nullptr;
}

void ManageDivisionsLayer::onEditLayerCancel(engine::Ref*) { fadeOutDivisionEditLayer(); }

// Mirrors the way in: touches are blocked, the screen goes black, and the editor is taken away
// behind the cover. No rebuild follows.
void ManageDivisionsLayer::fadeOutDivisionEditLayer() {
    capture_->setTouchEnabled(true);
    startFade(engine::callfunc_selector(&ManageDivisionsLayer::midTransitionFromDivisionEditLayer));
}

void ManageDivisionsLayer::midTransitionFromDivisionEditLayer() {
    if (editLayer_) editLayer_->removeFromParentAndCleanup(true);
    editLayer_ = nullptr;
    engine::Action* fade = engine::Sequence::create(
        engine::FadeTo::create(0.3f, 0), engine::Hide::create(),
        engine::CallFunc::create(this,
                                 engine::callfunc_selector(&ManageDivisionsLayer::endTransitionFromDivisionEditLayer)));
    fade->setTag(kFadeActionTag);
    capture_->runAction(fade);
}

void ManageDivisionsLayer::endTransitionFromDivisionEditLayer() { capture_->setTouchEnabled(false); }

// --- rename ---

void ManageDivisionsLayer::startEditDivisionName(unsigned index) {
    nameEditPlate_ = static_cast<int>(index);
    // Blocks the rest of the screen while the name is typed; cleanupEditBox lifts the block.
    capture_->setTouchEnabled(true);
    startEditDivisionNamePart2();
}

void ManageDivisionsLayer::startEditDivisionNamePart2() {
    const std::vector<Division>& divisions = PlayerStatLayer::sharedLayer()->profile().divisions;
    // The index may be -1 again after its trip through unsigned, so it is tested against 0 too.
    // Each early return has to lift the touch block, or the screen would stay deaf.
    if (nameEditPlate_ < 0 || nameEditPlate_ >= static_cast<int>(divisionPlates_.size()) ||
        nameEditPlate_ >= static_cast<int>(divisions.size()) || getChildByTag(kNameBoxTag)) {
        capture_->setTouchEnabled(false);
        return;
    }
    engine::Node* plate = divisionPlates_[nameEditPlate_];
    auto* name = dynamic_cast<engine::LabelTTF*>(plate->getChildByTag(kNameLabelTag));
    if (!name) {
        capture_->setTouchEnabled(false);
        return;
    }
    // The division is remembered by id and not by index, because the reply can arrive after the
    // plates or the profile have been replaced.
    renamedDivision_ = divisions[nameEditPlate_].id;
    // The line height comes from a sample letter in the label's own font, so it does not depend on
    // the current name.
    const float hW = engine::LabelTTF::create("W", name->getFontName(), name->getFontSize())->getContentSize().height;
    // The width leaves room for the buttons on the plate. A plate of 300 at scale 1 gives 258 *
    // 0.95 = 245.1.
    const engine::Size size{(plate->getContentSize().width - 42 * s_) * 0.95f, 1.2f * hW};
    ExtendedEditBox* box = ExtendedEditBox::create(size, engine::Scale9Sprite::create("login_forms_field.png"));
    if (!box) {
        capture_->setTouchEnabled(false);
        return;
    }
    engine::Sprite* field = engine::Sprite::create("search_field.png");
    field->setAnchorPoint({0, 0});
    if (field->getContentSize().width > 0 && field->getContentSize().height > 0) {
        field->setScaleX(size.width / field->getContentSize().width);
        field->setScaleY(size.height / field->getContentSize().height);
    }
    box->addChild(field, 1);
    // The field sprite added above serves as the visible background, so the box's own is hidden.
    box->setBGSpriteVisible(false);
    box->setTag(kNameBoxTag);
    // Placed in this layer's space, which stands right of the sidebar.
    const engine::Point at = name->getPosition() - engine::Point{0, hW / 2};
    box->setPosition(convertToNodeSpace(plate->convertToWorldSpace(at)));
    box->setFontColor({255, 255, 255});
    box->setPlaceHolder(text("ManageDivisions", "DivisionName"));
    box->setPlaceholderFontColor(kDisabledTint);
    box->setText(divisions[nameEditPlate_].name);
    box->setMaxLength(kMaxNameLength);
    box->setReturnType(engine::kKeyboardReturnTypeDone);
    box->setInputMode(engine::kEditBoxInputModeSingleLine);
    box->setDelegate(this);
    addChild(box, 150);
    box->setFocus();
    // Comes after addChild, because scrollToIndex finds the box by its tag and moves it together
    // with the plate.
    scrollToIndex(static_cast<unsigned>(nameEditPlate_), 0.2f);
}

// Asks for confirmation only if the division still exists and the cleaned name is neither empty
// nor the current one. In the other cases the box closes and nothing is sent. newName_ is a member
// because the confirmation arrives in a later call.
void ManageDivisionsLayer::editBoxReturn(engine::EditBox* box) {
    newName_ = cleanedName(box->getText());
    const Division* division = PlayerStatLayer::sharedLayer()->getDivisionWithID(renamedDivision_);
    if (division && !newName_.empty() && newName_ != division->name) {
        const std::string prompt =
            Localization::format(text("ManageDivisions", "RenamePrompt"), division->name, newName_);
        // The prompt holds two names of the player's choosing, so its length is limited before it
        // is shown. The No button gets no handler, as nothing has been sent yet.
        KVGlobals::messageBox(this, cutUtf8(prompt, kMaxPromptBytes), "NoBtn.png", "NoBtn_selected.png", nullptr,
                              nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                              engine::callfuncO_selector(&ManageDivisionsLayer::onRenameConfirmYes), 1);
    }
    // The box is still running its own callback here, so its removal waits for the next update.
    scheduleOnce(engine::schedule_selector(&ManageDivisionsLayer::cleanupEditBox), 0);
}

void ManageDivisionsLayer::cleanupEditBox(float) {
    capture_->setTouchEnabled(false);
    if (auto* box = dynamic_cast<engine::EditBox*>(getChildByTag(kNameBoxTag))) {
        // Detached first, so that removing the box cannot call back into editBoxReturn.
        box->setDelegate(nullptr);
        box->removeFromParentAndCleanup(true);
    }
}

// The busy layer put up here stays through the rename and the account reload; on success it is
// onRetrieveStat that takes it down.
void ManageDivisionsLayer::onRenameConfirmYes(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("ManageDivisions", "RenamingDivision"), true);
    ServerLib::getInstance()->callDivisionSetName(renamedDivision_, newName_, this,
                                                  engine::callfuncO_selector(&ManageDivisionsLayer::onDivisionSetName));
}

void ManageDivisionsLayer::onDivisionSetName(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, kTag, "Division rename answered %d\n", sent->returnCode);
    if (sent->returnCode == 1) {
        // The profile still has the old name at this point. The busy text is changed in place and
        // the reload brings the new name.
        KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
        ServerLib::getInstance()->callRetrieveStat(this,
                                                   engine::callfuncO_selector(&ManageDivisionsLayer::onRetrieveStat));
        return;
    }
    const auto removeBusy = engine::callfuncO_selector(&ManageDivisionsLayer::removeBusyLayerFromRunningScene);
    // The refusals differ only in their text; the handler given with each removes the busy layer,
    // since no reload follows.
    replies_.show(sent->returnCode, {{-2, {"ManageDivisions", "RenameProfanityFilter"}, removeBusy},
                                     {-1, {"ManageDivisions", "RenameInvalidFormat"}, removeBusy},
                                     {ReplyCase::kOtherCodes, {"ManageDivisions", "RenameError"}, removeBusy}});
}

// --- purchase ---

void ManageDivisionsLayer::buyDivision(int number) {
    // Kept for the confirmation, which gets no number of its own.
    purchaseDivision_ = number;
    const DivisionUnlockData* price = DivisionUnlockData::getDivisionUnlockData(number);
    if (!price) {
        logf(LogLevel::Warn, kTag, "No price for division %d; nothing to buy\n", number);
        return;
    }
    PlayerStatLayer* stats = PlayerStatLayer::sharedLayer();
    const int silver = stats->getSilver();
    const int lodestones = stats->getCrests();
    // Silver is checked first, so a player short of both is told about silver. With a price of 500
    // and 320 in hand the offer is for 180.
    if (silver < price->price2) {
        offerShortfall(true, price->price2 - silver, false);
        return;
    }
    if (lodestones < price->price3) {
        offerShortfall(false, price->price3 - lodestones, false);
        return;
    }
    // Clears the amount of an earlier offer, because buyDivisionConfirmTapped sends this value
    // with the order.
    purchaseShortfall_ = 0;
    const float s = s_;
    engine::LabelTTF* line = label(text("ManageDivisions", "BuyDivisionFor"), 16 * s);
    std::vector<engine::Node*> pieces;
    // How far each piece hangs below the top of the row. The smaller icons get 4 scaled units to
    // line up with the text.
    std::vector<float> drops;
    auto piece = [&](engine::Node* node, float drop) {
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint({0, 1});
        pieces.push_back(node);
        drops.push_back(drop);
    };
    engine::LabelTTF* silverPrice = label(Localization::format("%d", price->price2), 16 * s);
    piece(silverPrice, 0);
    piece(KVGlobals::silverIcon(12 * s), 4 * s);
    // Without a lodestone price the question ends after the silver amount.
    if (price->price3 >= 1) {
        piece(label(Localization::format(text("ManageDivisions", "and%d"), price->price3), 16 * s), 0);
        piece(KVGlobals::lodestoneIcon(12 * s), 4 * s);
    }
    piece(label("?", 16 * s), 0);
    float rowWidth = 0;
    // A gap goes before each piece but the first. Widths of 40, 12 and 8 at scale 1 give 40 + 15 +
    // 11 = 66.
    for (std::size_t i = 0; i < pieces.size(); ++i) rowWidth += pieces[i]->getContentSize().width + (i > 0 ? 3 * s : 0);
    const float lineWidth = line->getContentSize().width;
    const float width = std::max(lineWidth, rowWidth);
    const float height = line->getContentSize().height + silverPrice->getContentSize().height;
    engine::Node* content = engine::Node::create();
    content->setContentSize({width, height});
    line->setAnchorPoint({0.5f, 1});
    line->setPosition(width / 2, height);
    content->addChild(line);
    // The narrower of the two lines is centred under or over the wider. If the text is 200 wide
    // and the row 66, the row starts at 67; a wider row starts at 0.
    float x = lineWidth > rowWidth ? (lineWidth - rowWidth) / 2 : 0;
    const float rowTop = height - line->getContentSize().height;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i]->setPosition(x, rowTop - drops[i]);
        content->addChild(pieces[i]);
        x += pieces[i]->getContentSize().width + 3 * s;
    }
    KVGlobals::messageBox(this, content, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png",
                          "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&ManageDivisionsLayer::buyDivisionConfirmTapped), 1);
}

// Serves both the local check and the server's refusal. Only after a server refusal does No get a
// handler, which removes the busy layer; target and selector are null together otherwise.
void ManageDivisionsLayer::offerShortfall(bool silver, int amount, bool fromServer) {
    purchaseShortfall_ = amount;
    engine::Node* content =
        silver ? KVGlobals::getBuySilverTextNode(amount) : KVGlobals::getBuyLodestonesTextNode(amount);
    const auto yes = silver ? engine::callfuncO_selector(&ManageDivisionsLayer::openSilverStoreTapped)
                            : engine::callfuncO_selector(&ManageDivisionsLayer::openLodestoneStoreTapped);
    const auto no =
        fromServer ? engine::callfuncO_selector(&ManageDivisionsLayer::removeBusyLayerFromRunningScene) : nullptr;
    KVGlobals::messageBox(this, content, "NoBtn.png", "NoBtn_selected.png", no ? this : nullptr, no, "YesBtn.png",
                          "YesBtn_selected.png", this, yes, 1);
}

void ManageDivisionsLayer::buyDivisionConfirmTapped(engine::Ref*) {
    // Looked up again, so the order carries the prices the table holds when Yes is tapped. The
    // server compares them and answers -4 if they differ.
    const DivisionUnlockData* price = DivisionUnlockData::getDivisionUnlockData(purchaseDivision_);
    if (!price) return;
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("ManageDivisions", "PurchasingDivision"), true);
    ServerLib::getInstance()->callDivisionUnlock(purchaseDivision_, price->price2, price->price3, purchaseShortfall_,
                                                 this,
                                                 engine::callfuncO_selector(&ManageDivisionsLayer::onDivisionUnlock));
}

// Success leads to a reload, a shortage to an offer to buy currency, and the rest to a message.
// The cases that break go on to replies_ below the switch; those that return have handled
// everything.
void ManageDivisionsLayer::onDivisionUnlock(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, kTag, "Division purchase answered %d\n", sent->returnCode);
    switch (sent->returnCode) {
        case 1:
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
            ServerLib::getInstance()->callRetrieveStat(
                this, engine::callfuncO_selector(&ManageDivisionsLayer::onRetrieveStat));
            return;
        case -4:
            // The local prices are stale: the server's replace them, cache file included.
            if (DivisionUnlockData::storeDataFromServerOnMismatch(sent->parameters))
                DivisionUnlockData::saveDataToFile();
            break;
        case -3:
        case -2:
            // The busy layer has to go before the offer is shown. Code -2 means too little silver
            // and -3 too few lodestones; the missing amount is under the key 'k' and counts as 0
            // if it is absent.
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            offerShortfall(sent->returnCode == -2, byteKeyedInt(sent, 'k'), true);
            return;
        default: break;
    }
    replies_.show(sent->returnCode,
                  {{-4,
                    {"ManageDivisions", "ErrorPriceMismatch"},
                    engine::callfuncO_selector(&ManageDivisionsLayer::priceMismatchOKTapped)},
                   {ReplyCase::kOtherCodes,
                    {"ManageDivisions", "ErrorDivisionUnlock"},
                    engine::callfuncO_selector(&ManageDivisionsLayer::removeBusyLayerFromRunningScene)}});
}

// The prices were already replaced when the reply came; the reload renews the account, and the
// player can then buy at the new price.
void ManageDivisionsLayer::priceMismatchOKTapped(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&ManageDivisionsLayer::onRetrieveStat));
}

void ManageDivisionsLayer::openSilverStoreTapped(engine::Ref*) { openSilverStorePopup(0); }
void ManageDivisionsLayer::openLodestoneStoreTapped(engine::Ref*) { openLodestoneStorePopup(0); }

void ManageDivisionsLayer::openSilverStorePopup(int) {
    // The highest possible depth draws the store over the other children of this layer. If no
    // store can be created, nothing is added.
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, true)) addChild(store, INT_MAX);
}

void ManageDivisionsLayer::openLodestoneStorePopup(int) {
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, false)) addChild(store, INT_MAX);
}

// --- statistics ---

void ManageDivisionsLayer::onRetrieveStat(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    switch (sent->returnCode) {
        case 1:
            // Stored before the busy layer is removed, so the player does not get the controls
            // back over old data.
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sent);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            return;
        case ServerLib::kTimeoutReturnCode:
            // After a timeout the same request is sent again and the busy layer stays up
            // meanwhile.
            ServerLib::getInstance()->callRetrieveStat(
                this, engine::callfuncO_selector(&ManageDivisionsLayer::onRetrieveStat));
            return;
        // No cases are passed, so the handling built into replies_ applies.
        case ServerLib::kSessionRefusedReturnCode: replies_.show(sent->returnCode); return;
        default:
            // The profile keeps its previous content and the screen becomes usable again.
            logf(LogLevel::Warn, kTag, "Account reload answered %d\n", sent->returnCode);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            return;
    }
}

void ManageDivisionsLayer::onRetrieveStatEnd(engine::Ref*) {
    // The rebuild below replaces the plate under an open name box, so the box is closed as well,
    // on the next update.
    if (getChildByTag(kNameBoxTag)) scheduleOnce(engine::schedule_selector(&ManageDivisionsLayer::cleanupEditBox), 0);
    // A forced selection of the same tab saves its scroll position first, so the rebuilt list does
    // not jump.
    selectTab(tab_, 0, true);
}

// Has the shape of a button callback, so that message boxes and replies_ can be given it as a
// selector.
void ManageDivisionsLayer::removeBusyLayerFromRunningScene(engine::Ref*) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void ManageDivisionsLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }
