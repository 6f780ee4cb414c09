/*
 * Runs the hiring screen: a tab picks either the brigades on offer, paid in lodestones, or the
 * advisors, paid in silver, and selectTab() rebuilds the two-column list from the player's data. A
 * tap on a Hire button goes through a local price check, a confirmation box and a server call. A
 * successful hire changes nothing here directly: the account is fetched again, and the
 * "RetrieveStatEnd" notification rebuilds the current tab and the amounts. The row vectors filled
 * by selectTab() are what the touch methods search, so they have to match the nodes on screen.
 */
#include "campaign/RecruitBrigadeLayer.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "frontend/PopupStoreLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/AdvisorsData.h"
#include "profile/BrigadeData.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/Tab.h"

using engine::platform::LogLevel;
using engine::platform::logf;

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kTag = "RecruitBrigade";
constexpr const char* kStatEnd = "RetrieveStatEnd";

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

struct Look {
    int tag;
    const char* normal;
    const char* pressed;
};
// Pairs a node's tag with its two pictures. A node whose tag is missing here keeps its look when
// pressed, so a new kind of button needs an entry as well as the tag.
constexpr Look kLooks[] = {
    {RecruitBrigadeLayer::kHireButtonTag, "store_pricePlate_buy_btn.png", "store_pricePlate_buy_btn_selected.png"},
    {RecruitBrigadeLayer::kPlateStatusTag, "brigade_plate_bg.png", "brigade_plate_depressed_bg.png"},
};

// The texture rectangle is set again because the new picture may differ in size from the old one;
// the sprite would otherwise keep cutting out the old area. A node that is not a sprite, a null
// node and a picture that fails to load all leave things as they were.
void setLook(engine::Node* node, const char* file) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    if (!sprite || !texture) return;
    sprite->setTexture(texture);
    sprite->setTextureRect({{0, 0}, texture->getContentSize()});
}

// A button's pressed or normal look; a plate's status node shows it on its plate.
void showPressed(engine::Node* button, bool pressed) {
    for (const Look& look : kLooks) {
        if (button->getTag() != look.tag) continue;
        const char* file = pressed ? look.pressed : look.normal;
        if (look.tag == RecruitBrigadeLayer::kHireButtonTag) {
            setLook(button, file);
        } else if (engine::Node* plate = button->getParent()) {
            setLook(plate, file);
            if (engine::Node* overlay = plate->getChildByTag(RecruitBrigadeLayer::kPlateOverlayTag))
                setLook(overlay, file);
        }
    }
}

void tint(engine::Node* node, const engine::Color3B& colour) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) rgba->setColor(colour);
}

}  // namespace

// The scroller is given a method of this layer to schedule, and updateScrollingButtons() passes
// each call straight back to scroller_.tick(). The press tracker works on the same scroller, which
// lets it tell a tap from a drag.
RecruitBrigadeLayer::RecruitBrigadeLayer()
    : scroller_(this, engine::schedule_selector(&RecruitBrigadeLayer::updateScrollingButtons)),
      presses_(scroller_, &showPressed) {}

RecruitBrigadeLayer* RecruitBrigadeLayer::create() {
    return createWith(new RecruitBrigadeLayer(), &RecruitBrigadeLayer::init);
}

// The observer goes first, so that no notification can reach a layer being torn down. The scroller
// drops its items before the children are removed, so it is not left with dead nodes. The textures
// come last, because a texture counts as used while a sprite still holds it.
RecruitBrigadeLayer::~RecruitBrigadeLayer() {
    engine::NotificationCenter::getInstance()->removeObserver(this, kStatEnd);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool RecruitBrigadeLayer::init() {
    if (!Layer::init()) return false;
    pending_ = 0;
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = s_;
    win_ = engine::Director::sharedDirector()->getWinSize();
    const float W = win_.width;
    const float H = win_.height;

    engine::Sprite* background = engine::Sprite::create("hire_bg.png");
    background->setPosition(W / 2, H / 2);
    // The picture is stretched to fill the window, each axis by its own factor. A picture without
    // width is left unscaled, since the factor would be a division by zero.
    if (background->getContentSize().width > 0) {
        background->setScaleX(W / background->getContentSize().width);
        background->setScaleY(H / background->getContentSize().height);
    }
    addChild(background, -1);
    // The header takes the top 55 * s of the window and the clipped list area the rest, so
    // scrolled rows are cut off at its lower edge. With H = 320 and s = 1 the list covers 0 to 265
    // and the header 265 to 320. Layers ignore their anchor point by default, hence the calls that
    // switch this off before positioning.
    header_ = engine::LayerColor::create({0, 0, 0, 120}, W, 55 * s);
    header_->ignoreAnchorPointForPosition(false);
    header_->setAnchorPoint({0.5f, 1});
    header_->setPosition(W / 2, H);
    addChild(header_, 20);
    listArea_ = ClippingLayer::create({W, H - 55 * s});
    listArea_->ignoreAnchorPointForPosition(false);
    listArea_->setAnchorPoint({0, 0});
    listArea_->setPosition(0, 0);
    addChild(listArea_, 10);

    // This sprite is never added to the layer; it is made only to measure the picture, from which
    // the title takes its offset. The same trick is used below for tab and plate sizes.
    const engine::Size initiative = engine::Sprite::create("Battlescene_Initiative-Normal.png")->getContentSize();
    engine::Sprite* title = engine::Sprite::create("hire_title.png");
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(1.1f * initiative.width, H - 0.25f * initiative.height);
    addChild(title, 48);
    engine::MenuItemImage* help = engine::MenuItemImage::create("title_end_help.png", "title_end_help_selected.png");
    help->setCallback([this](engine::MenuItem* item) { helpTapped(item); });
    help->setAnchorPoint({0, 0.6f});
    help->setPosition(title->getContentSize().width + help->getContentSize().width / 6,
                      title->getContentSize().height / 2 + s);
    MenuWithPriority* helpMenu = MenuWithPriority::create(kTabPriority, help);
    helpMenu->ignoreAnchorPointForPosition(false);
    helpMenu->setAnchorPoint({0, 0});
    helpMenu->setPosition(0, 0);
    title->addChild(helpMenu);

    // With no tab current, the first selectTab() skips saving the place of a list that does not
    // exist, and does not use kNone as an index into saved_.
    currentTab_ = kNone;
    const float w1 = engine::Sprite::create("section_subnav_shorter_btn.png")->getContentSize().width;
    float x = W - 8.7f * w1;
    // The loop counter is the filter value and becomes the tab's tag, which tabTapped() later
    // hands to selectTab(). Each step to the right is 1.2 times the width of the tab just placed:
    // a tab 40 wide moves x on by 48, leaving a gap of 8.
    for (int i = 0; i <= kAdvisors; ++i) {
        engine::Sprite* content =
            engine::Sprite::create(i == kAdvisors ? "section_subnav_btn.png" : "section_subnav_shorter_btn.png");
        const engine::Size cs = content->getContentSize();
        engine::Node* inside = nullptr;
        if (i == kAll || i == kAdvisors) {
            inside = engine::LabelTTF::create(text("RecruitBrigade", i == kAll ? "All" : "Advisors"), kFont, 14 * s);
        } else {
            inside = KVGlobals::nationFavourIcon(i, 0.4f * cs.width);
            inside->ignoreAnchorPointForPosition(false);
            inside->setAnchorPoint({0.5f, 0.5f});
        }
        inside->setPosition(cs.width / 2, cs.height / 2);
        content->addChild(inside);
        Tab* tab = Tab::create(0, 0, 1, content, kTabPriority, this,
                               engine::callfuncO_selector(&RecruitBrigadeLayer::tabTapped));
        tab->setTabVisible(false);
        tab->setTag(i);
        tab->setPosition(x, H);
        addChild(tab, 50);
        tabs_.push_back(tab);
        x += 1.2f * cs.width;
    }
    // Both lines have to come before the first selectTab(), which looks for the unset mark in
    // saved_ and fills the scroller. The upper bound is the same height at which selectTab()
    // starts its columns.
    saved_.fill(kUnsetScroll);
    scroller_.setBounds(listArea_->getContentSize().height - 10 * s, 5 * s);

    selectTab(kAll, 0, true);

    engine::Node* silver = KVGlobals::silverIcon(16 * s);
    engine::Node* lodestone = KVGlobals::lodestoneIcon(16 * s);
    const float hw = header_->getContentSize().width;
    int i = 0;
    // Each number is a child of its icon, placed to the left of it and anchored at its right edge,
    // so a longer amount grows leftwards and does not run into the icon. The first pass handles
    // silver, the second lodestones.
    for (engine::Node* icon : {silver, lodestone}) {
        icon->ignoreAnchorPointForPosition(false);
        icon->setAnchorPoint({1, 0.5f});
        icon->setPosition(hw - (i == 0 ? 15 : 130) * s, H - 42 * s);
        addChild(icon, 48);
        engine::LabelTTF* amount = engine::LabelTTF::create("", kFont, 14 * s);
        amount->setAnchorPoint({1, 0.5f});
        amount->setPosition(-0.2f * icon->getContentSize().width, icon->getContentSize().height / 2);
        icon->addChild(amount);
        (i == 0 ? silverLabel_ : lodestoneLabel_) = amount;
        ++i;
    }
    showAmounts();

    computeHiredAdvisors();
    setTouchEnabled(true);
    // Registered at the end because the handler calls showAmounts(), which writes to both labels
    // without testing them, and selectTab(), which needs the list area and the tabs.
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&RecruitBrigadeLayer::OnRetrieveStatEnd), kStatEnd, nullptr);
    return true;
}

// The number shown beside the lodestone icon is the one the player data calls crests; buyBrigade()
// compares prices with the same value.
void RecruitBrigadeLayer::showAmounts() {
    PlayerStatLayer* player = PlayerStatLayer::sharedLayer();
    silverLabel_->setString(Localization::format("%d", player->getSilver()));
    lodestoneLabel_->setString(Localization::format("%d", player->getCrests()));
}

// The stored seconds count from the moment the list was received, so the time passed since then is
// taken off. With a list 100 seconds old, an advisor listed with 3600 has 3500 left and counts as
// hired, while one listed with 100 has 0 left and does not. The loop stops at the shorter of the
// two lists, so an id without a time is skipped.
void RecruitBrigadeLayer::computeHiredAdvisors() {
    const PlayerProfile& profile = PlayerProfile::sharedProfile();
    const double age = engine::platform::wallSeconds() - profile.getRecruitListUpdateTime();
    hired_.clear();
    for (std::size_t i = 0; i < profile.hiredAdvisorIds.size() && i < profile.hiredAdvisorSeconds.size(); ++i)
        if (profile.hiredAdvisorSeconds[i] - age > 0) hired_.push_back(profile.hiredAdvisorIds[i]);
}

bool RecruitBrigadeLayer::isHired(int advisorId) const {
    return std::find(hired_.begin(), hired_.end(), advisorId) != hired_.end();
}

// Hangs a price plate with a Hire button on a row and returns the plate, with the button passed
// back through `button`, which must not be null. Both belong to the row's node tree and go when
// the row is removed. The top edge sits at y above the row's bottom, so a plate taller than y
// sticks out below the row.
engine::Node* RecruitBrigadeLayer::pricePlate(engine::Node* row, float y, int price, bool silver,
                                              engine::Node** button) {
    const float s = s_;
    engine::Sprite* plate = engine::Sprite::create("store_pricePlate_bg.png");
    plate->setAnchorPoint({0.5f, 1});
    plate->setPosition(row->getContentSize().width / 2, y);
    row->addChild(plate, -1);
    engine::Sprite* hire = engine::Sprite::create("store_pricePlate_buy_btn.png");
    hire->setTag(kHireButtonTag);
    hire->setAnchorPoint({1, 0});
    hire->setPosition(plate->getContentSize().width, 0);
    plate->addChild(hire);
    const engine::Size hb = hire->getContentSize();
    engine::LabelTTF* caption = engine::LabelTTF::create(text("RecruitBrigade", "Hire"), kFont, 14 * s);
    caption->setPosition(0.47f * hb.width, 0.53f * hb.height);
    hire->addChild(caption);
    engine::LabelTTF* amount = engine::LabelTTF::create(Localization::format("%d", price), kFont, 14 * s);
    amount->setAnchorPoint({0, 0.5f});
    engine::Node* icon = silver ? KVGlobals::silverIcon(12 * s) : KVGlobals::lodestoneIcon(12 * s);
    icon->ignoreAnchorPointForPosition(false);
    icon->setAnchorPoint({0, 0.5f});
    // Centres number, gap and icon as one group in a strip 94 * s wide that begins at 9 * s. With
    // s = 1, a number 30 wide and an icon 12 wide, the group is 45 wide, so it starts at 9 + 49 /
    // 2 = 33.5 and the icon at 66.5.
    const float priceX = 9 * s + (94 * s - (amount->getContentSize().width + 3 * s + icon->getContentSize().width)) / 2;
    amount->setPosition(priceX, hb.height / 2 + 2 * s);
    icon->setPosition(priceX + amount->getContentSize().width + 3 * s, hb.height / 2 + s);
    plate->addChild(amount);
    plate->addChild(icon);
    *button = hire;
    return plate;
}

// Switches to a tab, or with `force` rebuilds the one already shown, which is how fresh account
// data gets onto the screen. The order matters: the old list's position is read before its nodes
// are removed, and the new list is built at its starting height before being moved to the
// remembered one.
void RecruitBrigadeLayer::selectTab(int filter, float duration, bool force) {
    if (filter < kAll || filter > kAdvisors) return;
    if (filter == currentTab_ && !force) return;
    const int previous = currentTab_;
    const float s = s_;
    scroller_.setVelocity(0);
    for (Tab* tab : tabs_) {
        // Unselected tabs are placed half a border thickness higher than the selected one. With a
        // thickness of 10 the selected tab goes to 10 above the window's top edge and the others
        // to 15.
        const float lift = tab->getTag() == filter ? tab->getBorderThickness() : 1.5f * tab->getBorderThickness();
        const engine::Point to{tab->getPositionX(), win_.height + lift};
        tab->stopAllActions();
        if (duration > 0) tab->runAction(engine::MoveTo::create(duration, to));
        else tab->setPosition(to);
    }
    logf(LogLevel::Info, kTag, "Tab %d selected\n", filter);

    // A copy of the player's list, so sorting it leaves the shared one in its own order.
    offered_ = PlayerStatLayer::sharedLayer()->recruitableBrigades;
    if (filter != kAdvisors) std::sort(offered_.begin(), offered_.end(), &BrigadeRecruitable::compareUsableForHire);

    const float pw = engine::Sprite::create("brigade_plate_bg.png")->getContentSize().width;
    // What two plates leave of the width is split into three equal gaps. With a window 480 wide
    // and plates of 195, g is 30, the columns start at 30 and 255, and the right one ends at 450.
    const float g = (win_.width - 2 * pw) / 3;
    const float startY = listArea_->getContentSize().height - 10 * s;
    engine::Point columns[2] = {{g, startY}, {pw + 2 * g, startY}};
    // The start height is known only now, so the first call replaces the unset marks of all tabs
    // at once. Testing one entry is enough because they are filled together.
    if (saved_[0] == kUnsetScroll) saved_.fill(startY);
    // The list being left keeps its place.
    if (previous != kNone)
        saved_[previous] = scroller_.items().empty() ? startY : scroller_.items().front()->getPositionY();
    currentTab_ = filter;

    // The nodes leave the layer first, then everything that points at them is emptied: the
    // scroller, the press tracker and the row vectors. An entry left behind would let a later
    // touch reach a removed node. The spacer is among the scroller's items and so goes too.
    for (engine::Node* node : scroller_.items()) node->removeFromParentAndCleanup(true);
    scroller_.clearItems();
    scroller_.stopGlide();
    presses_.forget();
    brigadeRows_.clear();
    brigadeHire_.clear();
    advisorRows_.clear();
    advisorPlates_.clear();
    advisorHire_.clear();
    rowBrigades_.clear();
    rowAdvisors_.clear();

    std::vector<engine::Node*> list;
    const float plateHeight = engine::Sprite::create("store_pricePlate_bg.png")->getContentSize().height;
    if (filter == kAdvisors) {
        // Contracts run out while the screen is open, so the hired list is worked out anew for
        // each build of this tab.
        computeHiredAdvisors();
        int i = 0;
        for (const AdvisorsData& advisor : AdvisorsData::getAdvisorsDataArray()) {
            // A reference, so that a change to the height carries over to the next row of the same
            // column. Even rows go left and odd rows right.
            engine::Point& at = columns[i % 2];
            const bool hired = isHired(advisor.id);
            const engine::Color4B colour =
                i % 2 ? engine::Color4B{193, 160, 10, 255} : engine::Color4B{204, 204, 204, 255};
            engine::Node* status = nullptr;
            engine::Sprite* row =
                KVGlobals::addAdvisorTemplateToLayer(listArea_, at, 15, advisor.id, hired, colour, &status);
            engine::Node* button = nullptr;
            engine::Node* plate = pricePlate(row, 0.3f * plateHeight, advisor.price, true, &button);
            // Greys out the price plate, the button and their direct children. The coin picture
            // sits one level deeper, inside its icon node, and is reached by its tag with a
            // slightly lighter grey. The button still goes into advisorHire_, and ccTouchEnded()
            // declines the purchase.
            if (hired) {
                for (engine::Node* node : plate->getChildren()) tint(node, {80, 80, 80});
                for (engine::Node* node : button->getChildren()) tint(node, {80, 80, 80});
                tint(plate, {80, 80, 80});
                tint(button, {80, 80, 80});
                for (engine::Node* node : plate->getChildren())
                    if (engine::Node* picture = node->getChildByTag(KVGlobals::kIconTag))
                        tint(picture, {120, 120, 120});
            }
            list.push_back(row);
            advisorRows_.push_back(row);
            advisorHire_.push_back(button);
            if (status) advisorPlates_.push_back(status);
            rowAdvisors_.push_back(advisor.id);
            ++i;
        }
    } else {
        int i = 0;
        for (const BrigadeRecruitable& offer : offered_) {
            engine::Point& at = columns[i % 2];
            engine::Sprite* row = KVGlobals::addBrigadeTemplateToLayer(listArea_, at, 15, &offer.brigade, false, false,
                                                                       false, false, {255, 255, 255, 255});
            engine::Node* button = nullptr;
            // Despite its name, sortValue is the price in lodestones here, and buyBrigade()
            // charges by the same field.
            pricePlate(row, 0.16f * row->getContentSize().height, offer.sortValue, false, &button);
            // Makes room for the price plate hanging under the row, plus a gap of 5 * s.
            at.y -= plateHeight + 5 * s;
            list.push_back(row);
            // The brigade template hands back no plate node: the row itself opens the panel.
            brigadeRows_.push_back(row);
            brigadeHire_.push_back(button);
            // Row, button and offer are added in the same pass, so one index finds all three;
            // ccTouchEnded() relies on that.
            rowBrigades_.push_back(offer);
            ++i;
        }
    }
    // The price plate of the last row reaches below the row itself, and the scroller is only told
    // about rows. An invisible node of the row's size, one plate height lower, extends the list so
    // that this plate can be scrolled into view.
    if (!list.empty()) {
        engine::Node* last = list.back();
        engine::Node* spacer = engine::Node::create();
        spacer->setAnchorPoint(last->getAnchorPoint());
        spacer->setContentSize(last->getContentSize());
        spacer->setPosition(last->getPositionX(), last->getPositionY() - plateHeight);
        listArea_->addChild(spacer, 15);
        list.push_back(spacer);
    }
    scroller_.setItems(list);
    if (!list.empty()) {
        // Every node moves by the same distance, so the spacing stays as built. If the first row
        // was built at 255 and the tab was left with it at 400, the whole list goes up by 145.
        const float delta = saved_[filter] - list.front()->getPositionY();
        for (engine::Node* node : list) node->setPositionY(node->getPositionY() + delta);
    }
}

void RecruitBrigadeLayer::tabTapped(engine::Ref* sender) {
    if (auto* tab = dynamic_cast<engine::Node*>(sender)) selectTab(tab->getTag(), 0.1f, false);
}

void RecruitBrigadeLayer::helpTapped(engine::Ref*) {}

// The tab is already current, so the rebuild has to be forced. selectTab() saves and restores the
// position of the same tab, which keeps the player's place in the list.
void RecruitBrigadeLayer::OnRetrieveStatEnd(engine::Ref*) {
    selectTab(currentTab_, 0, true);
    showAmounts();
}

// Builds the question for the message box: the sentence on top, and below it the price, the
// currency icon and a question mark as one row. The node is as wide as the wider of the two.
engine::Node* RecruitBrigadeLayer::confirmation(const std::string& name, int price, bool silver) const {
    const float s = s_;
    engine::LabelTTF* first =
        engine::LabelTTF::create(Localization::format(text("RecruitBrigade", "HireBrigadeFor"), name), kFont, 16 * s);
    engine::LabelTTF* amount = engine::LabelTTF::create(Localization::format("%d", price), kFont, 16 * s);
    engine::Node* icon = silver ? KVGlobals::silverIcon(12 * s) : KVGlobals::lodestoneIcon(12 * s);
    icon->ignoreAnchorPointForPosition(false);
    engine::LabelTTF* mark = engine::LabelTTF::create("?", kFont, 16 * s);
    const float rowWidth =
        amount->getContentSize().width + 3 * s + icon->getContentSize().width + 3 * s + mark->getContentSize().width;
    const float width = std::max(first->getContentSize().width, rowWidth);
    const float height = first->getContentSize().height + amount->getContentSize().height;
    engine::Node* node = engine::Node::create();
    node->setContentSize({width, height});
    first->setAnchorPoint({0.5f, 1});
    first->setPosition(width / 2, height);
    node->addChild(first);
    // Centres the lower row under the sentence: for a sentence 200 wide and a row of 80 it starts
    // at 60. A row wider than the sentence starts at 0 instead of a negative position.
    float x = std::max(0.0f, (first->getContentSize().width - rowWidth) / 2);
    const float y = height - first->getContentSize().height;
    for (engine::Node* piece : std::initializer_list<engine::Node*>{amount, icon, mark}) {
        piece->setAnchorPoint({0, 1});
        piece->setPosition(x, piece == icon ? y - 4 * s : y);
        node->addChild(piece);
        x += piece->getContentSize().width + 3 * s;
    }
    return node;
}

// The price is compared with the local balance first, so a known shortfall offers the store
// without a server call. At a price of 30 with 12 lodestones held, the box asks about the missing
// 18; an exact balance goes on to the confirmation. The type id is kept in a member because the
// box's callback receives no purchase details.
void RecruitBrigadeLayer::buyBrigade(const BrigadeRecruitable& brigade) {
    brigadeToBuy_ = brigade.brigade.brigadeTypeId;
    const int lodestones = PlayerStatLayer::sharedLayer()->getCrests();
    const int price = brigade.sortValue;
    if (lodestones < price) {
        KVGlobals::messageBox(this, KVGlobals::getBuyLodestonesTextNode(price - lodestones), "NoBtn.png",
                              "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                              engine::callfuncO_selector(&RecruitBrigadeLayer::openLodestoneStoreTapped), 1);
        return;
    }
    // An earlier refusal may have left a shortfall here through silverPrompt(), and the confirm
    // step sends this value to the server.
    amount_ = 0;
    const BrigadeData* data = BrigadeData::getBrigadeDataForBrigadeID(brigadeToBuy_);
    KVGlobals::messageBox(this, confirmation(data ? data->name : "", price, false), "NoBtn.png", "NoBtn_selected.png",
                          nullptr, nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&RecruitBrigadeLayer::buyBrigadeConfirmTapped), 1);
}

// The silver counterpart of buyBrigade(), with the id kept for the confirm callback in the same
// way. An id without advisor data gets a price of 0 and an empty name.
void RecruitBrigadeLayer::buyAdvisor(int advisorId) {
    advisorToBuy_ = advisorId;
    const AdvisorsData* advisor = AdvisorsData::getAdvisorsData(advisorId);
    const int price = advisor ? advisor->price : 0;
    const int silver = PlayerStatLayer::sharedLayer()->getSilver();
    if (silver < price) {
        KVGlobals::messageBox(this, KVGlobals::getBuySilverTextNode(price - silver), "NoBtn.png", "NoBtn_selected.png",
                              nullptr, nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                              engine::callfuncO_selector(&RecruitBrigadeLayer::openSilverStoreTapped), 1);
        return;
    }
    amount_ = 0;
    KVGlobals::messageBox(this, confirmation(advisor ? advisor->name : "", price, true), "NoBtn.png",
                          "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&RecruitBrigadeLayer::buyAdvisorConfirmTapped), 1);
}

// The busy layer goes up before the request is sent. It comes down on one of the reply paths, for
// a success only after the account has been fetched again.
void RecruitBrigadeLayer::buyBrigadeConfirmTapped(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("RecruitBrigade", "HiringBrigade"), true);
    ServerLib::getInstance()->callPurchaseBrigadeShop(
        brigadeToBuy_, amount_, this, engine::callfuncO_selector(&RecruitBrigadeLayer::OnPurchaseBrigadeShop));
}

void RecruitBrigadeLayer::buyAdvisorConfirmTapped(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("RecruitBrigade", "HiringAdvisor"), true);
    ServerLib::getInstance()->callAdvisorPurchase(advisorToBuy_, amount_, this,
                                                  engine::callfuncO_selector(&RecruitBrigadeLayer::OnAdvisorPurchase));
}

// Handles a refusal for lack of silver that the local check did not catch. The missing amount is
// read from the reply under byte key 1, or taken as 0 if the reply has no parameters. The busy
// layer is taken away before the box opens, since the player now has to answer.
void RecruitBrigadeLayer::silverPrompt(const RT::Hashtable* parameters) {
    amount_ = parameters ? RT::ValueObject<int>(parameters->getValue(RT::KeyObject<RT::nByte>(1))).getDataCopy() : 0;
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    KVGlobals::messageBox(this, KVGlobals::getBuySilverTextNode(amount_), "NoBtn.png", "NoBtn_selected.png", this,
                          engine::callfuncO_selector(&RecruitBrigadeLayer::removeBusyLayerFromRunningScene),
                          "YesBtn.png", "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&RecruitBrigadeLayer::openSilverStoreTapped), 1);
}

void RecruitBrigadeLayer::OnPurchaseBrigadeShop(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, kTag, "Brigade hire answered %d", sent->returnCode);
    // Every failure that is not a shortfall of silver reloads the account on OK.
    const auto refresh = engine::callfuncO_selector(&RecruitBrigadeLayer::refreshData);
    switch (sent->returnCode) {
        case 1: refreshData(nullptr); break;
        case -4: silverPrompt(sent->parameters); break;
        default:
            replies_.show(sent->returnCode, {{-5, {"RecruitBrigade", "HireErrorInsufficientLodestones"}, refresh},
                                             {-3, {"RecruitBrigade", "HireErrorNoRenown"}, refresh},
                                             {-2, {"RecruitBrigade", "HireErrorNoFavour"}, refresh},
                                             {ReplyCase::kOtherCodes, {"RecruitBrigade", "HireError"}, refresh}});
            break;
    }
}

// Codes are read per operation: -2 means an unexpired contract here but missing favour for a
// brigade, so the two tables cannot be merged.
void RecruitBrigadeLayer::OnAdvisorPurchase(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, kTag, "Advisor hire answered %d", sent->returnCode);
    const auto refresh = engine::callfuncO_selector(&RecruitBrigadeLayer::refreshData);
    switch (sent->returnCode) {
        case 1: refreshData(nullptr); break;
        case -4: silverPrompt(sent->parameters); break;
        default:
            replies_.show(sent->returnCode, {{-5, {"AdvisorPurchase", "ErrorInsufficientLodestones"}, refresh},
                                             {-2, {"AdvisorPurchase", "NotYetExpired"}, refresh},
                                             {ReplyCase::kOtherCodes, {"AdvisorPurchase", "Error"}, refresh}});
            break;
    }
}

// Here -4 is reported as a plain message, whereas for the two hire calls it leads to the silver
// store prompt.
void RecruitBrigadeLayer::OnConvertCurrency(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, kTag, "Conversion answered %d", sent->returnCode);
    if (sent->returnCode == 1) {
        refreshData(nullptr);
        return;
    }
    const auto refresh = engine::callfuncO_selector(&RecruitBrigadeLayer::refreshData);
    replies_.show(sent->returnCode, {{-5, {"ConvertCurrency", "ErrorInsufficientLodestones"}, refresh},
                                     {-4, {"ConvertCurrency", "ErrorInsufficientSilver"}, refresh},
                                     {-3, {"ConvertCurrency", "ErrorLodestoneToSilverRate"}, refresh},
                                     {-2, {"ConvertCurrency", "ErrorSilverToLodestoneRate"}, refresh},
                                     {ReplyCase::kOtherCodes, {"ConvertCurrency", "Error"}, refresh}});
}

void RecruitBrigadeLayer::OnRecruitBrigadeShop(engine::Ref*) {}

// Success and most failures of a purchase end here, so the screen shows the server's figures
// instead of ones worked out locally. pending_ counts the requests under way: with two running,
// the first reply leaves 1 and the busy layer stays, and the second brings it to 0.
void RecruitBrigadeLayer::refreshData(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ++pending_;
    ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&RecruitBrigadeLayer::OnRetrieveStat));
}

void RecruitBrigadeLayer::OnRetrieveStat(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    --pending_;
    switch (sent->returnCode) {
        case 1: PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sent); break;
        // A timeout sends the request again and puts the count back, so the busy layer stays up
        // while the new one runs.
        case ServerLib::kTimeoutReturnCode:
            ++pending_;
            ServerLib::getInstance()->callRetrieveStat(
                this, engine::callfuncO_selector(&RecruitBrigadeLayer::OnRetrieveStat));
            return;
        // Returns before the busy layer is touched, leaving what follows to replies_, which gets
        // no cases of its own for this code.
        case ServerLib::kSessionRefusedReturnCode: replies_.show(sent->returnCode); return;
        default: break;
    }
    if (pending_ <= 0) KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void RecruitBrigadeLayer::openSilverStoreTapped(engine::Ref*) { openSilverStorePopup(0); }
void RecruitBrigadeLayer::openLodestoneStoreTapped(engine::Ref*) { openLodestoneStorePopup(0); }
// The third argument is what separates this from the lodestone version. If no store layer can be
// created, nothing is added.
void RecruitBrigadeLayer::openSilverStorePopup(int) {
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, true)) addChild(store, kStoreZOrder);
}
void RecruitBrigadeLayer::openLodestoneStorePopup(int) {
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, false)) addChild(store, kStoreZOrder);
}
void RecruitBrigadeLayer::removeBusyLayerFromRunningScene(engine::Ref*) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}
void RecruitBrigadeLayer::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

// --- touches ---

engine::Node* RecruitBrigadeLayer::getTappedButton(engine::Touch* touch) const {
    for (const auto* group : {&brigadeHire_, &advisorHire_, &brigadeRows_, &advisorPlates_})
        if (engine::Node* button = PressTracker::buttonAt(*group, touch)) return button;
    return nullptr;
}

void RecruitBrigadeLayer::highlightButton(engine::Node* button) { presses_.press(button); }

void RecruitBrigadeLayer::unhighlightAllButtons() { presses_.releaseAll(); }

void RecruitBrigadeLayer::updateScrollingButtons(float) { scroller_.tick(); }

void RecruitBrigadeLayer::registerWithTouchDispatcher() {
    // The last argument makes the layer swallow the touches it claims, so they do not go on to
    // layers behind it.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Tests only that the touch is outside the header. The touch is converted to this layer's space
// because the header is its direct child and its bounding box is given in that space.
bool RecruitBrigadeLayer::inListArea(engine::Touch* touch) const {
    return !header_->boundingBox().containsPoint(convertTouchToNodeSpace(touch));
}

bool RecruitBrigadeLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Remembered for the whole touch, so one that starts on the header neither scrolls nor taps
    // even if the finger slides down into the list. True is returned in both cases, which claims
    // the touch and brings its later events here.
    inHeader_ = !inListArea(touch);
    if (inHeader_) return true;
    scroller_.clearDragged();
    if (presses_.touchBegan()) highlightButton(getTappedButton(touch));
    return true;
}

void RecruitBrigadeLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (inHeader_ || !inListArea(touch)) return;
    presses_.touchMoved(touch);
}

void RecruitBrigadeLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (inHeader_) {
        inHeader_ = false;
        return;
    }
    // A release over the header is no tap, and the tracker is then not asked at all.
    // ccTouchCancelled() at the end tidies up for both outcomes.
    const bool tap = inListArea(touch) && presses_.touchEnded();
    unhighlightAllButtons();
    if (tap) {
        // Copies: a handler may rebuild the list.
        const std::vector<engine::Node*> rows = brigadeRows_;
        const std::vector<BrigadeRecruitable> brigades = rowBrigades_;
        // A Hire button stands over its row's box: it is tested first, so
        // that no part of it opens the panel instead.
        bool hire = false;
        for (std::size_t i = 0; i < brigadeHire_.size() && i < brigades.size() && !hire; ++i) {
            if (!PressTracker::holds(brigadeHire_[i], touch)) continue;
            hire = true;
            logf(LogLevel::Info, kTag, "Hire button tapped index: %d, ID to buy: %d\n", static_cast<int>(i),
                 brigades[i].brigade.brigadeTypeId);
            buyBrigade(brigades[i]);
        }
        for (std::size_t i = 0; i < advisorHire_.size() && !hire; ++i) {
            if (!PressTracker::holds(advisorHire_[i], touch)) continue;
            hire = true;
            // The tap counts as used even when the advisor is already hired, so a greyed button
            // does nothing and does not open the summary behind it.
            if (!isHired(rowAdvisors_[i])) buyAdvisor(rowAdvisors_[i]);
        }
        if (!hire) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (PressTracker::holds(rows[i], touch))
                    KVGlobals::showBrigadeSummaryPage(brigades[i].brigade.brigadeTypeId,
                                                      brigades[i].brigade.progressId);
            for (std::size_t i = 0; i < advisorPlates_.size(); ++i)
                if (PressTracker::holds(advisorPlates_[i], touch))
                    KVGlobals::showAdvisorSummaryPage(i < rowAdvisors_.size() ? rowAdvisors_[i] : 0);
        }
    }
    ccTouchCancelled(touch, event);
}

void RecruitBrigadeLayer::ccTouchCancelled(engine::Touch*, engine::Event*) { presses_.touchCancelled(); }
