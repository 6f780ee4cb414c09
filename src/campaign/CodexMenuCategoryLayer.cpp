/*
 * Shows a row of unit icons for one faction and swaps it for the chosen unit's article and back.
 * Two scrollers share the layer, row_ sideways and article_ up and down, and articleShown_ decides
 * which one gets the drag. Swaps run through runCurtain: touches go off, a middle step exchanges
 * the content behind the curtain, and an end step updates articleShown_ and turns touches on
 * again. While an article is open the icons are parked above the layer, so closing it brings back
 * the same row at the same scroll position.
 */
#include "campaign/CodexMenuCategoryLayer.h"

#include <cmath>

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "campaign/CodexMenuArticleUnit.h"
#include "campaign/CodexMenuLayer.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "profile/UnitData.h"
#include "ui/Create.h"
#include "ui/DissolveCurtain.h"
#include "ui/MenuWithPriority.h"
#include "ui/PressTracker.h"

namespace {

constexpr const char* kLog = "CodexMenuCategoryLayer";

// A local static is built on first use, so no order of start-up between source files matters. The
// table is shared by all layers of this class and is filled again whenever one is initialised.
std::map<int, std::string>& iconTable() {
    static std::map<int, std::string> table;
    return table;
}

std::map<int, std::string>& selectedIconTable() {
    static std::map<int, std::string> table;
    return table;
}

}  // namespace

// The order of the ids is the order of the icons from left to right; buildRow leaves out an id
// that has no entry in the icon table.
const std::vector<int>& CodexMenuCategoryLayer::zirazorList() {
    static const std::vector<int> list{8, 1, 2, 3, 10, 9};
    return list;
}

const std::vector<int>& CodexMenuCategoryLayer::ostrelList() {
    static const std::vector<int> list{12, 4, 5, 6, 11, 7};
    return list;
}

const std::map<int, std::string>& CodexMenuCategoryLayer::iconNames() { return iconTable(); }
const std::map<int, std::string>& CodexMenuCategoryLayer::selectedIconNames() { return selectedIconTable(); }

// Each scroller has its own tick method, so the row and the article can glide and stop
// independently.
CodexMenuCategoryLayer::CodexMenuCategoryLayer()
    : row_(this, static_cast<engine::SEL_Schedule>(&CodexMenuCategoryLayer::UpdateScrollingButtons),
           ListScroller::Axis::Horizontal),
      article_(this, static_cast<engine::SEL_Schedule>(&CodexMenuCategoryLayer::UpdateScrollingButtonsY),
               ListScroller::Axis::Vertical) {}

CodexMenuCategoryLayer* CodexMenuCategoryLayer::create(const engine::Size& size, int unitId) {
    return createWith(new CodexMenuCategoryLayer(), &CodexMenuCategoryLayer::initWithUnit, size, unitId);
}

// The scrollers drop their nodes before the children are removed. Icons are still parked if the
// layer goes while an article is open, and then the extra retain from parkIcons is given back
// here. Unused textures are purged last, once the sprites have been let go.
CodexMenuCategoryLayer::~CodexMenuCategoryLayer() {
    row_.clearItems();
    article_.clearItems();
    for (engine::Node* icon : parked_) icon->release();
    parked_.clear();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Both tables are emptied first, so ids from an earlier fill do not linger. Units of other nations
// get no entry, and buildRow relies on that to skip them. As the maps are keyed by id, the order
// of the two passes does not matter.
void CodexMenuCategoryLayer::fillIconTables() {
    std::map<int, std::string>& icons = iconTable();
    std::map<int, std::string>& selected = selectedIconTable();
    icons.clear();
    selected.clear();
    for (int nation : {kZirazors, kOstrels}) {
        for (const UnitData& unit : UnitData::getUnitDataArray()) {
            if (unit.nation != nation) continue;
            icons[unit.id] = "UnitCodexIcon" + std::to_string(unit.id) + ".png";
            selected[unit.id] = "UnitCodexIcon" + std::to_string(unit.id) + "_selected.png";
        }
    }
}

bool CodexMenuCategoryLayer::initWithUnit(const engine::Size& size, int unitId) {
    if (!initWithClippingSize(size)) return false;
    unitId_ = unitId;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    size_ = size;
    const float s = scale_;
    const float W = size.width;
    const float H = size.height;

    // Must come before buildRow, which looks up its file names in these tables.
    fillIconTables();
    float w1 = 0;
    if (engine::Texture2D* first = engine::TextureCache::sharedTextureCache()->addImage("UnitCodexIcon1.png"))
        w1 = first->getContentSize().width;
    // Icons are drawn at twice their size, so w1 on either side of the middle is the room of one
    // drawn icon. With W 400 and w1 60 the bounds are 140 and 260, and the first icon, 120 wide,
    // starts at 140 and fills them exactly.
    leftBound_ = W / 2 - w1;
    rightBound_ = W / 2 + w1;
    topBound_ = H - 10 * s;
    bottomBound_ = 10 * s;
    row_.setBounds(leftBound_, rightBound_);
    article_.setBounds(topBound_, bottomBound_);

    backing_ = engine::Sprite::create("CampaignBacking.png");
    // An empty sprite replaces a missing image, so later code can show and hide backing_ without a
    // null check.
    if (!backing_) backing_ = engine::Sprite::create();
    backing_->setVisible(false);
    backing_->setAnchorPoint({0.5f, 0});
    backing_->setPosition(W / 2, 0);
    const engine::Size own = backing_->getContentSize();
    if (own.height > 0) {
        // Fits the height first, then the width if the result is too narrow. For an image 200 by
        // 320 in a layer 400 by 320, k is 1.02 and gives a width of 204; that is under 300, so k
        // becomes 1.5. The outer test also prevents a division by zero.
        float k = 1.02f * H / own.height;
        if (own.width * k < 0.75f * W && own.width > 0) k = 0.75f * W / own.width;
        backing_->setScale(k);
    }
    addChild(backing_, 1);

    // The row is built even when an article is to open at once, because createArticle parks it for
    // the way back.
    buildRow(kZirazors);

    backButton_ = engine::MenuItemImage::create("BackBtn.png", "BackBtn_selected.png");
    backMenu_ = MenuWithPriority::create(kBackMenuPriority);
    backMenu_->setTapDownSound("BRFD_SFX_Click_Back.caf");
    backMenu_->ignoreAnchorPointForPosition(false);
    backMenu_->setAnchorPoint({0, 0});
    backMenu_->setPosition(0, 0);
    // The button may be missing, so it is tested wherever it is used; the menu itself is added
    // either way.
    if (backButton_) {
        backButton_->setCallback([this](engine::MenuItem* item) { hideCodexArticle(item); });
        backButton_->setAnchorPoint({1, 1});
        backButton_->setPosition(W - 5 * s, H - 5 * s);
        // Hidden and disabled are separate states: on opening, the button appears behind the
        // curtain but accepts taps only when the curtain has gone.
        backButton_->setVisible(false);
        backButton_->setEnabled(false);
        backMenu_->addChild(backButton_);
    }
    addChild(backMenu_, kBackMenuZOrder);
    setTouchEnabled(true);

    curtain_ = DissolveCurtain::create({{0, 0}, {W, H}}, kTileSide * s);
    addChild(curtain_, kTileZOrder);

    // With -1 the layer opens on the row. Any other id opens its article directly, without the
    // curtain, doing in one go what showCodexArticleMid and endShowCodexArticle do in two steps.
    if (unitId != -1) {
        backing_->setVisible(true);
        createArticle();
        if (backButton_) {
            backButton_->setVisible(true);
            backButton_->setEnabled(true);
        }
        articleShown_ = true;
    }
    return true;
}

// Opening an article empties row_ and closing it empties article_, so the article's list is
// returned whenever it holds something.
const std::vector<engine::Node*>& CodexMenuCategoryLayer::getItems() const {
    return article_.items().empty() ? row_.items() : article_.items();
}

// Stacks to the right: the anchor is the middle of the left edge, and the point moves on by the
// drawn width. An icon 60 wide at scale 2 with a gap of 40 moves it by 160, so the scale must be
// set before the call.
void CodexMenuCategoryLayer::AddNodeToScroll(engine::Node* node, engine::Point& position, float offset, float gap) {
    position.x += offset;
    node->setAnchorPoint({0, 0.5f});
    node->setPosition(position);
    std::vector<engine::Node*> items = row_.items();
    items.push_back(node);
    row_.setItems(items);
    position.x += node->getContentSize().width * node->getScaleX() + gap;
}

// The downward counterpart for the article's scroller, with the anchor at the middle of the top
// edge.
void CodexMenuCategoryLayer::AddNodeToScrollY(engine::Node* node, engine::Point& position, float offset, float gap) {
    position.y -= offset;
    node->setAnchorPoint({0.5f, 1});
    node->setPosition(position);
    std::vector<engine::Node*> items = article_.items();
    items.push_back(node);
    article_.setItems(items);
    position.y -= node->getContentSize().height + gap;
}

// Any nation other than kZirazors gets the second list. The row starts at the left bound, and
// since the point moves only when an icon is added, a skipped unit leaves no gap.
void CodexMenuCategoryLayer::buildRow(int nation) {
    const std::vector<int>& list = nation == kZirazors ? zirazorList() : ostrelList();
    engine::Point cursor(leftBound_, size_.height / 2);
    const float gap = 40 * scale_;
    for (int id : list) {
        const auto it = iconTable().find(id);
        if (it == iconTable().end()) {
            engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                  "unit " + std::to_string(id) + " has no codex nation: no icon");
            continue;
        }
        engine::Sprite* icon = engine::Sprite::create(it->second);
        if (!icon) continue;
        icon->setScale(2);
        // The tag carries the unit id; ccTouchEnded reads it to choose the article and
        // setIconImage to find the file name.
        icon->setTag(id);
        AddNodeToScroll(icon, cursor, 0, gap);
        addChild(icon, 100);
    }
}

// The icons are detached from the layer first, while the scroller's list can still name them.
void CodexMenuCategoryLayer::removeRow() {
    for (engine::Node* icon : row_.items()) icon->removeFromParentAndCleanup(true);
    row_.clearItems();
}

void CodexMenuCategoryLayer::createArticle() {
    CodexMenuArticleUnit* article = CodexMenuArticleUnit::create(unitId_, {0.9f * size_.width, size_.height});
    // Parked even if the article could not be made, so the steps that close the view find the
    // icons where they expect them.
    parkIcons();
    if (!article) return;
    article->setAnchorPoint({0.5f, 1});
    // The tag is how the closing steps find the article again to remove it.
    addChild(article, kArticleZOrder, kArticleTag);
    engine::Point top(size_.width / 2, size_.height);
    AddNodeToScrollY(article, top, 0, 0);
}

// Moves the icons up by one layer height, out of view, but leaves them as children. With a height
// of 320 an icon at 160 goes to 480. The x is untouched, which preserves the scroll position.
// Emptying row_ also means iconUnder finds nothing while they are parked.
void CodexMenuCategoryLayer::parkIcons() {
    for (engine::Node* icon : row_.items()) {
        icon->setPositionY(icon->getPositionY() + size_.height);
        icon->retain();
        parked_.push_back(icon);
    }
    row_.clearItems();
}

// --- the row of a faction ---

void CodexMenuCategoryLayer::updateNationDisplay(int nation) {
    // With an article open, the change of faction goes through the curtain and closes the article
    // as well; otherwise the row is replaced at once.
    row_.stopGlide();
    if (articleShown_) {
        hideCodexArticleWithNation(nation);
        return;
    }
    removeRow();
    buildRow(nation);
}

// --- the curtain ---

void CodexMenuCategoryLayer::showDissolve() { curtain_->show(); }
void CodexMenuCategoryLayer::hideDissolve() { curtain_->hide(); }

void CodexMenuCategoryLayer::runCurtain(void (CodexMenuCategoryLayer::*middle)(),
                                        void (CodexMenuCategoryLayer::*end)()) {
    // Lambdas: the layer's own action must not keep the layer alive.
    runAction(engine::Sequence::create(
        engine::CallFunc::create([this] { showDissolve(); }), engine::DelayTime::create(kCurtainStep),
        engine::CallFunc::create([this, middle] { (this->*middle)(); }), engine::DelayTime::create(kCurtainMiddle),
        engine::CallFunc::create([this] { hideDissolve(); }), engine::DelayTime::create(kCurtainStep),
        engine::CallFunc::create([this, end] { (this->*end)(); }), nullptr));
}

void CodexMenuCategoryLayer::showCodexArticle() {
    setTouchEnabled(false);
    runCurtain(&CodexMenuCategoryLayer::showCodexArticleMid, &CodexMenuCategoryLayer::endShowCodexArticle);
}

// Runs behind the curtain. The button becomes visible here but stays disabled until
// endShowCodexArticle.
void CodexMenuCategoryLayer::showCodexArticleMid() {
    backing_->setVisible(true);
    createArticle();
    if (backButton_) backButton_->setVisible(true);
}

void CodexMenuCategoryLayer::endShowCodexArticle() {
    articleShown_ = true;
    if (backButton_) backButton_->setEnabled(true);
    setTouchEnabled(true);
}

// The button is disabled at once, so a second tap cannot start another curtain, and the glide is
// stopped so the article stands still while it is covered.
void CodexMenuCategoryLayer::hideCodexArticle(engine::Ref*) {
    setTouchEnabled(false);
    if (backButton_) backButton_->setEnabled(false);
    article_.stopGlide();
    runCurtain(&CodexMenuCategoryLayer::hideCodexArticleMid, &CodexMenuCategoryLayer::endHideCodexArticle);
}

void CodexMenuCategoryLayer::hideCodexArticleMid() {
    backing_->setVisible(false);
    if (backButton_) backButton_->setVisible(false);
    article_.clearItems();
    removeChildByTag(kArticleTag, true);
    std::vector<engine::Node*> icons;
    for (engine::Node* icon : parked_) {
        // Exactly undoes the shift made by parkIcons; both use size_.height, which must not change
        // in between.
        icon->setPositionY(icon->getPositionY() - size_.height);
        icons.push_back(icon);
    }
    // The icons go back to the scroller before the extra retain is released; they have stayed
    // children of the layer all along.
    row_.setItems(icons);
    for (engine::Node* icon : parked_) icon->release();
    parked_.clear();
}

void CodexMenuCategoryLayer::hideCodexArticleWithNation(int nation) {
    // The curtain's steps take no arguments, so the nation waits in this field until
    // hideCodexArticleWithNationMid builds the row.
    pendingNation_ = nation;
    setTouchEnabled(false);
    if (backButton_) backButton_->setEnabled(false);
    article_.stopGlide();
    runCurtain(&CodexMenuCategoryLayer::hideCodexArticleWithNationMid, &CodexMenuCategoryLayer::endHideCodexArticle);
}

void CodexMenuCategoryLayer::hideCodexArticleWithNationMid() {
    if (backButton_) backButton_->setVisible(false);
    backing_->setVisible(false);
    removeChildByTag(kArticleTag, true);
    article_.clearItems();
    // These icons belong to the old row, so they are not moved back: each leaves the layer and
    // loses its parking retain, and a new row is built from the left bound.
    for (engine::Node* icon : parked_) {
        icon->removeFromParentAndCleanup(true);
        icon->release();
    }
    parked_.clear();
    buildRow(pendingNation_);
}

void CodexMenuCategoryLayer::endHideCodexArticle() {
    articleShown_ = false;
    setTouchEnabled(true);
}

// --- touches ---

void CodexMenuCategoryLayer::registerWithTouchDispatcher() {
    auto* codex = dynamic_cast<CodexMenuLayer*>(getParent());
    // One less than the codex's own priority, or than the main menu's when the parent is not a
    // codex.
    const int priority = (codex ? codex->getMyTouchPriority() : CodexMenuLayer::kMainMenuPriority) - 1;
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, priority, true);
}

// The touch is converted to this layer's space because a bounding box is given in its parent's
// space, with the icon's scale included. The first hit in row order is returned, or null between
// icons.
engine::Sprite* CodexMenuCategoryLayer::iconUnder(engine::Touch* touch) const {
    const engine::Point local = convertTouchToNodeSpace(touch);
    for (engine::Node* item : row_.items())
        if (item->boundingBox().containsPoint(local)) return dynamic_cast<engine::Sprite*>(item);
    return nullptr;
}

// Swaps only the texture, so position, scale and tag remain. An id without a table entry or an
// image that does not load leaves the icon as it is.
void CodexMenuCategoryLayer::setIconImage(engine::Node* icon, bool selected) {
    auto* sprite = dynamic_cast<engine::Sprite*>(icon);
    if (!sprite) return;
    const std::map<int, std::string>& table = selected ? selectedIconTable() : iconTable();
    const auto it = table.find(sprite->getTag());
    if (it == table.end()) return;
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(it->second))
        sprite->setTexture(texture);
}

void CodexMenuCategoryLayer::stopGlides() {
    row_.stopGlide();
    article_.stopGlide();
}

bool CodexMenuCategoryLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!PressTracker::holds(this, touch)) return false;
    // The row's glide is what a tap interrupts; the article has no buttons.
    row_.touchBegan();
    // Both scrollers hear of the touch before stopGlides runs below; ccTouchEnded later asks the
    // row whether it was interrupted.
    article_.touchBegan();
    // Highlighting applies to the row alone. pressed_ remembers the icon so that a move, an end or
    // a cancel can restore its normal image.
    if (!articleShown_) {
        if (engine::Sprite* icon = iconUnder(touch)) {
            setIconImage(icon, true);
            MusicManager::sharedInstance()->playSoundEffect(kClickSound);
            pressed_ = icon;
        }
    }
    stopGlides();
    return true;
}

void CodexMenuCategoryLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    (articleShown_ ? article_ : row_).touchMoved(touch);
    // The first move already takes the highlight away, and pressed_ is cleared so that later moves
    // do not repeat the swap.
    if (pressed_) {
        setIconImage(pressed_, false);
        pressed_ = nullptr;
    }
}

void CodexMenuCategoryLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    ListScroller& active = articleShown_ ? article_ : row_;
    // The active scroller must see the end of the touch whatever the row's state, so its call
    // stands first; && would skip it if the order were reversed.
    const bool tap = active.touchEnded() && !row_.isInterrupted();
    bool chosen = false;
    if (tap && !articleShown_) {
        if (pressed_) setIconImage(pressed_, false);
        // The choice depends on the icon under the finger at release and not on pressed_, which a
        // slight move may have cleared.
        if (engine::Sprite* icon = iconUnder(touch)) {
            setTouchEnabled(false);
            unitId_ = icon->getTag();
            chosen = true;
            pressed_ = nullptr;
            stopGlides();
            showCodexArticle();
        }
    }
    // When no article opens, the active scroller is told to finish the gesture, provided it has
    // items. After a choice this is left out, because the row is about to be parked.
    if (!chosen) {
        stopGlides();
        if (!active.items().empty()) active.touchCancelled();
    }
    // Shared clean-up: whichever way was taken, no icon stays highlighted and pressed_ ends up
    // null.
    ccTouchCancelled(touch, event);
}

void CodexMenuCategoryLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    if (pressed_) setIconImage(pressed_, false);
    pressed_ = nullptr;
}

// The scheduled callbacks named in the constructor; the elapsed time is ignored, and each one
// advances its own scroller.
void CodexMenuCategoryLayer::UpdateScrollingButtons(float) { row_.tick(); }
void CodexMenuCategoryLayer::UpdateScrollingButtonsY(float) { article_.tick(); }
