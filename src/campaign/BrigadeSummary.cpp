/*
 * Builds a panel for one brigade template and runs its two pages, its fold-out formation and its
 * paid actions. Init places the parts in a fixed order because later steps measure earlier ones.
 * The formation is drawn by two sibling nodes, grid and units, that are moved, turned and scaled
 * between a collapsed and an expanded pose by chained timed callbacks; animating_ and expanded_
 * gate input meanwhile. Server replies lead to a stat refresh, which rebuilds the progress area
 * from PlayerStatLayer. Nodes are listed by raw pointer for fading and scrolling, so lists must be
 * emptied before nodes go.
 */
#include "campaign/BrigadeSummary.h"

#include <algorithm>
#include <cmath>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/FormationRibbon.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/LayerGradient.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "engine/TransitionScene.h"
#include "frontend/PopupStoreLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/BrigadeRank.h"
#include "profile/MedalData.h"
#include "profile/UnitData.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/BuffBubble.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/PressTracker.h"
#include "ui/TouchCaptureLayerColor.h"

using engine::platform::LogLevel;
using engine::platform::logf;

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kClickSound = "BRFD_SFX_Click_Select.caf";
constexpr int kSlots = BrigadeData::kUnitSlots;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

engine::LabelTTF* label(const std::string& value, float size) { return engine::LabelTTF::create(value, kFont, size); }

// Upper edge in the parent's coordinates, with scale and anchor counted but not rotation. A node
// at y 100, 40 high, unscaled, with anchor y 0.75 has its top at 110 and its bottom at 70.
float top(const engine::Node* n) {
    return n->getPositionY() + n->getContentSize().height * n->getScaleY() * (1 - n->getAnchorPoint().y);
}
float bottom(const engine::Node* n) {
    return n->getPositionY() - n->getContentSize().height * n->getScaleY() * n->getAnchorPoint().y;
}
float right(const engine::Node* n) {
    return n->getPositionX() + n->getContentSize().width * n->getScaleX() * (1 - n->getAnchorPoint().x);
}

// A menu item whose touch area is larger than its pictures; they sit in it at the anchor.
engine::MenuItemImage* itemWithArea(const std::string& normal, const std::string& selected, const std::string& disabled,
                                    engine::Size area, engine::Point inside) {
    // The item is created at picture size and then enlarged. With an area of 32 x 40 and inside
    // (1, 1), the picture's top right corner lies at (32, 40), and the extra touch room extends to
    // the left and below.
    engine::MenuItemImage* item = engine::MenuItemImage::create(normal, selected, disabled);
    item->setContentSize(area);
    for (engine::Node* image : {item->getNormalImage(), item->getSelectedImage(), item->getDisabledImage()}) {
        // Callers may pass an empty name for a state without a picture, so an image can be absent
        // here.
        if (!image) continue;
        image->setAnchorPoint(inside);
        image->setPosition(area.width * inside.x, area.height * inside.y);
    }
    return item;
}

void fadeTo(engine::Node* node, float delay, float time, std::uint8_t opacity) {
    // Null is accepted so that callers can hand over the result of a tag lookup directly, such as
    // a thumbnail's shadow.
    if (!node) return;
    node->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeTo::create(time, opacity)));
}

void setMenu(MenuWithPriority* menu, bool enabled) {
    // Several menus exist only in some states, for example promote only when enough experience is
    // there, so callers switch them without asking first.
    if (menu) menu->setEnabled(enabled);
}

bool isNonePicture(const char* name) { return !name || !*name || std::string(name) == "none"; }

// The description as both pages show it: escapes made line breaks, trimmed.
std::string descriptionOf(int typeId) {
    const char* raw = BrigadeData::getBrigadeDescriptionForBrigadeID(typeId);
    std::string value = raw ? raw : "";
    // Replacing comes before trimming: an escaped line break at either end becomes a real one
    // first and is then removed with the other white space.
    KVGlobals::replaceSlashNWithNewLines(value);
    KVGlobals::trim(value, " \t\r\n");
    return value;
}

}  // namespace

// The scroller is given UpdateScrollingButtons as its scheduled callback; that method passes the
// call back to the scroller's tick.
BrigadeSummary::BrigadeSummary()
    : scroller_(this, engine::schedule_selector(&BrigadeSummary::UpdateScrollingButtons)) {}

BrigadeSummary* BrigadeSummary::createWithBrigadeID(int brigadeTypeId, int brigadeProgressId) {
    return createWith(new BrigadeSummary(), &BrigadeSummary::initWithBrigadeID, brigadeTypeId, brigadeProgressId);
}

engine::Scene* BrigadeSummary::sceneWithBrigadeID(int brigadeTypeId, int brigadeProgressId) {
    BrigadeSummary* panel = createWithBrigadeID(brigadeTypeId, brigadeProgressId);
    // Creation fails when the template id is unknown, and the caller then gets null instead of an
    // empty scene.
    if (!panel) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(panel);
    return scene;
}

BrigadeSummary::~BrigadeSummary() {
    // The scroller holds plain node pointers, so it lets go of them before the children are
    // destroyed. Unused textures are dropped last, once the sprites that held them are gone.
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Both plate measures need plate_, so they can be used only after addPlate has run.
float BrigadeSummary::plateWidth() const { return plate_->getContentSize().width; }
float BrigadeSummary::plateHeight() const { return plate_->getContentSize().height; }

bool BrigadeSummary::initWithBrigadeID(int brigadeTypeId, int brigadeProgressId) {
    if (!Layer::init()) return false;
    // data_ is read by nearly every build step, so an unknown template ends the init before any
    // node is made.
    data_ = BrigadeData::getBrigadeDataForBrigadeID(brigadeTypeId);
    if (!data_) {
        logf(LogLevel::Warn, "BrigadeSummary", "No brigade template %d", brigadeTypeId);
        return false;
    }
    typeId_ = brigadeTypeId;
    progressId_ = brigadeProgressId;
    s_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    win_ = engine::Director::sharedDirector()->getWinSize();
    page_ = 0;
    expanded_ = animating_ = false;
    d_ = kAnimationTime;
    // The centre for the expanded pose, 50 scaled units below the middle of the window. Grid, unit
    // node and base sprite all move to this point.
    expandedCentre_ = {win_.width / 2, win_.height / 2 - 50 * s_};

    // The top bar is built first because the plate takes the height that the bar leaves over. The
    // side frames then measure the plate.
    addPlate(addBackdropAndTopBar());
    const float sideWidth = addSideFrames();
    addCommander();
    // The returned tap target has no useful size yet. It depends on the tile size, which addGrid
    // measures, so placeFormation finishes it.
    engine::MenuItemImage* expandTarget = addFormationFrame();
    addGrid();
    // Must come before addUnits, which puts the banners at the collapsed positions computed here,
    // and before the lift offset, which is taken from the expanded ones.
    placeFormation(expandTarget);
    addUnits();
    // 16. Lift offset.
    lift_ = (expandedPos_[6] - expandedPos_[0]) * 1.8f;
    // Ribbons connect existing banner sprites, so they follow addUnits.
    addRibbons();
    // 18. The progress area.
    refreshMedalsCooldownArea();
    // Gets the side frame's width so the text can keep clear of the frames; the progress area
    // measures its own frame instead.
    addDescriptionPage(sideWidth);
    addBaseAndBottomPlate();
    addInfoButtons();

    // Repeated at the end of the build because the description page was added after
    // refreshMedalsCooldownArea had set the bounds.
    applyScrollBounds();
    // 23.
    setTouchEnabled(true);
    return true;
}

// Returns the bar's height so that addPlate can start below it.
float BrigadeSummary::addBackdropAndTopBar() {
    const float s = s_;
    const float W = win_.width;
    const float H = win_.height;
    // 3. Backdrop and dim layer.
    TouchCaptureLayerColor* backdrop = TouchCaptureLayerColor::create({0, 0, 0, 150}, W, H);
    backdrop->setHandlerPriority(kBackdropPriority);
    addChild(backdrop);
    dim_ = engine::LayerColor::create({0, 0, 0, 220}, W, H);
    // Starts transparent; expandBrigade fades it to 220 and collapseBrigade back to 0. At order 95
    // it covers the plate (90) and the arrows (94) but not the base (99), the info buttons (101)
    // or the top bar (111).
    dim_->setOpacity(0);
    addChild(dim_, 95);

    // 4. Top bar, close button and title.
    engine::Sprite* bar = engine::Sprite::create("overlay_topBar_bg.png");
    bar->setAnchorPoint({0.5f, 1});
    bar->setPosition(W / 2, H);
    // Stretched in width only, so the unscaled height read below stays the true one. The test
    // avoids a division by zero for a picture without width.
    if (bar->getContentSize().width > 0) bar->setScaleX(W / bar->getContentSize().width);
    addChild(bar, 111);
    const float barHeight = bar->getContentSize().height;
    closeButton_ = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png", "cancel_btn.png");
    // The same handler serves both states: it folds an expanded formation back, and closes the
    // panel when the formation is collapsed.
    closeButton_->setCallback([this](engine::MenuItem* item) { declineTapped(item); });
    closeButton_->setAnchorPoint({1, 0.5f});
    closeButton_->setPosition(W - 5 * s, H - barHeight / 2 - 1 * s);
    closeButton_->setTag(kCloseButtonTag);
    closeMenu_ = MenuWithPriority::create(kMenuPriority, closeButton_);
    closeMenu_->setAnchorPoint({0, 0});
    closeMenu_->setPosition(0, 0);
    closeMenu_->setTapDownSound(kClickSound);
    // Lets the back key press this item, which is why setCloseEnabled has to switch the item as
    // well as the menu.
    closeMenu_->setKeyBackMenuItem(closeButton_);
    addChild(closeMenu_, 112);
    engine::LabelTTF* title = label(data_->name, 15 * s);
    title->setPosition(W / 2, H - barHeight / 2 - 0.2f * title->getContentSize().height);
    addChild(title, 112);
    return barHeight;
}

void BrigadeSummary::addPlate(float barHeight) {
    const float W = win_.width;
    const float H = win_.height;
    // 5. The plate.
    plate_ = engine::LayerGradient::create({0, 0, 0, 255}, {30, 30, 30, 255});
    // With a window 320 high and a bar of 30, the plate is 290 high and stands on the window's
    // lower edge.
    plate_->setContentSize({W, H - barHeight});
    // Makes the anchor count, so that the position W / 2 is the middle of the plate's lower edge
    // rather than its left corner.
    plate_->ignoreAnchorPointForPosition(false);
    plate_->setAnchorPoint({0.5f, 0});
    plate_->setPosition(W / 2, 0);
    addChild(plate_, 90);
}

float BrigadeSummary::addSideFrames() {
    const float s = s_;
    const float W = win_.width;
    const float H = win_.height;
    const float pw = plateWidth();
    const float ph = plateHeight();
    // 6. Side frames and page arrows.
    float sideWidth = 0;
    // Without a progress id there is no second page to turn to, so plain frames are used and the
    // arrow menu is created empty. The empty menu lets the rest of the code treat both cases
    // alike.
    if (progressId_ < 1) {
        engine::Sprite* left = engine::Sprite::create("brigadePlate_sideframe_straight.png");
        engine::Sprite* right = engine::Sprite::create("brigadePlate_sideframe_straight.png");
        left->setAnchorPoint({0, 0});
        left->setPosition(0, 0);
        // This picture is drawn for the right side and mirrored for the left. The frame with
        // arrows below is the other way round, so there the right one is mirrored.
        left->setFlipX(true);
        right->setAnchorPoint({1, 0});
        right->setPosition(pw, 0);
        for (engine::Sprite* side : {left, right}) {
            // Stretches the frame to the plate's height; a picture of zero height is left as it is
            // to avoid dividing by zero.
            if (side->getContentSize().height > 0) side->setScaleY(ph / side->getContentSize().height);
            plate_->addChild(side);
        }
        sideWidth = left->getContentSize().width;
        arrowsMenu_ = MenuWithPriority::create(kMenuPriority);
    } else {
        engine::Sprite* left = engine::Sprite::create("brigadePlate_sideframe.png");
        engine::Sprite* right = engine::Sprite::create("brigadePlate_sideframe.png");
        left->setAnchorPoint({0, 0});
        left->setPosition(0, 0);
        right->setAnchorPoint({1, 0});
        right->setPosition(pw, 0);
        right->setFlipX(true);
        for (engine::Sprite* side : {left, right}) {
            if (side->getContentSize().height > 0) side->setScaleY(ph / side->getContentSize().height);
            plate_->addChild(side);
        }
        sideWidth = left->getContentSize().width;
        arrowsMenu_ = MenuWithPriority::create(kMenuPriority);
        arrowsMenu_->setTapDownSound(kClickSound);
        const engine::Size arrow = engine::Sprite::create("brigadePlate_next_arrow_ico.png")->getContentSize();
        // The touch area is half as wide again as the arrow and three times as high, because the
        // arrow picture alone would be a small target.
        const engine::Size area{1.5f * arrow.width, 3 * arrow.height};
        // The menu sits at the window centre; the arrows are placed in plate terms.
        const engine::Point origin = plate_->convertToWorldSpace({0, 0}) - engine::Point{W / 2, H / 2};
        // In a window 480 wide at scale 1, with the panel at its origin, the arrows are at x -237
        // and 237 from the menu's centre. Both call the same handler: with two pages, either
        // direction leads to the other page.
        for (int i = 0; i < 2; ++i) {
            engine::MenuItemImage* item =
                itemWithArea("brigadePlate_next_arrow_ico.png", "brigadePlate_next_arrow_ico.png", "", area, {0, 0.5f});
            if (auto* selected = dynamic_cast<engine::Sprite*>(item->getSelectedImage()))
                selected->setColor({166, 166, 166});
            item->setCallback([this](engine::MenuItem* it) { toggleMenuState(it); });
            item->setAnchorPoint({0, 0.5f});
            if (i == 0) {
                item->setPosition(origin.x + 3 * s, origin.y + ph / 2);
            } else {
                // Mirroring about the anchor at x 0 turns the picture round and makes the item
                // extend to the left of its position, so it stays inside the right edge.
                item->setScaleX(-1);
                item->setPosition(origin.x + pw - 3 * s, origin.y + ph / 2);
            }
            arrowsMenu_->addChild(item);
        }
    }
    addChild(arrowsMenu_, 94);
    return sideWidth;
}

// Whatever belongs to the first page is also put in firstPage_. A node left out of that list would
// stay visible when the description page fades in.
void BrigadeSummary::addCommander() {
    const float s = s_;
    const float pw = plateWidth();
    const float ph = plateHeight();
    // 7. Character frame and commander button.
    engine::Sprite* character = engine::Sprite::create("brigadePlate_character_frame.png");
    character->setPosition(0.27f * pw, 0.75f * ph);
    // The tag is how the progress area and the scroll bounds find this frame again to measure its
    // edges.
    character->setTag(kCharacterFrameTag);
    plate_->addChild(character, 1);
    firstPage_.push_back(character);
    const engine::Size cf = character->getContentSize();
    engine::MenuItemImage* button = itemWithArea("brigadePlate_codex_btn.png", "brigadePlate_codex_btn_selected.png",
                                                 "brigadePlate_codex_btn.png", {32 * s, 40 * s}, {1, 1});
    if (auto* disabled = dynamic_cast<engine::Sprite*>(button->getDisabledImage())) disabled->setColor({166, 166, 166});
    const engine::Size b = button->getNormalImage()->getContentSize();
    button->setCallback([this](engine::MenuItem* item) { jumpToCommanderCodex(item); });
    button->setAnchorPoint({1, 1});
    // Position inside the character frame, since the menu becomes the frame's child. The offsets
    // are parts of the button's size, so they grow with the picture.
    button->setPosition(cf.width - 0.14f * b.width, cf.height - 0.084f * b.height);
    button->setTag(data_->attachmentId);
    commanderMenu_ = MenuWithPriority::create(kMenuPriority, button);
    commanderMenu_->setPosition(0, 0);
    commanderMenu_->setTapDownSound(kClickSound);
    character->addChild(commanderMenu_, 91);
    firstPage_.push_back(commanderMenu_);

    // 8. The commander.
    if (data_->attachmentId < 1) {
        engine::Sprite* none = engine::Sprite::create("multiplayer_challenge_commanderName_ico.png");
        none->setPosition(cf.width / 2, cf.height / 2);
        character->addChild(none);
        firstPage_.push_back(none);
        // There is no commander to look up, so the button shows its greyed picture and takes no
        // taps.
        button->setEnabled(false);
    } else {
        // An id without a record leaves an empty name and no portrait; the frame itself still
        // stands.
        const AttachmentData* attachment = AttachmentData::getAttachmentData(data_->attachmentId);
        engine::LabelTTF* name = engine::LabelTTF::create(attachment ? attachment->name : "", kFont, 8 * s,
                                                          {cf.width, 0}, engine::kTextAlignmentCenter);
        name->setAnchorPoint({0.5f, 1});
        // A top anchor at -2 puts the name just under the frame, and the fixed width lets a long
        // name wrap and grow downwards.
        name->setPosition(cf.width / 2, -2 * s);
        character->addChild(name);
        firstPage_.push_back(name);
        const char* portrait = attachment ? AttachmentData::getAttachmentPortrait(data_->attachmentId) : nullptr;
        if (!isNonePicture(portrait)) {
            engine::Sprite* picture = engine::Sprite::create(portrait);
            picture->setPosition(cf.width / 2, cf.height / 2);
            // The negative order draws the portrait behind the frame picture, so the frame's
            // border lies over its edges.
            character->addChild(picture, -1);
            firstPage_.push_back(picture);
        }
    }
}

engine::MenuItemImage* BrigadeSummary::addFormationFrame() {
    const float s = s_;
    const float pw = plateWidth();
    const float ph = plateHeight();
    // 9. Formation frame and its buttons.
    engine::Sprite* formation = engine::Sprite::create("brigadePlate_formation_frame.png");
    formation->setPosition(0.27f * pw, 0.25f * ph);
    formation->setTag(kFormationFrameTag);
    plate_->addChild(formation, 1);
    firstPage_.push_back(formation);
    const engine::Size ff = formation->getContentSize();
    expandMenu_ = MenuWithPriority::create(kMenuPriority);
    expandMenu_->setPosition(0, 0);
    expandMenu_->setTapDownSound(kClickSound);
    // The highest possible order keeps the buttons above the icons added to the same frame at 91.
    formation->addChild(expandMenu_, 2147483647);
    firstPage_.push_back(expandMenu_);
    {
        engine::MenuItemImage* expand = itemWithArea(
            "brigadePlate_expand_btn.png", "brigadePlate_expand_btn_selected.png", "", {40 * s, 40 * s}, {0, 0});
        const engine::Size e = expand->getNormalImage()->getContentSize();
        expand->setCallback([this](engine::MenuItem* item) { expandBrigade(item); });
        expand->setAnchorPoint({0, 0});
        expand->setPosition(0.11f * e.width, 0.14f * e.height);
        expandMenu_->addChild(expand);
        expandButton_ = expand;

        engine::MenuItemImage* codex = itemWithArea("brigadePlate_codex_btn.png", "brigadePlate_codex_btn_selected.png",
                                                    "", {31 * s, 40 * s}, {1, 1});
        const engine::Size b = codex->getNormalImage()->getContentSize();
        codex->setCallback([this](engine::MenuItem* item) { jumpToBrigadeCodex(item); });
        codex->setAnchorPoint({1, 1});
        codex->setPosition(ff.width - 0.14f * b.width, ff.height - 0.084f * b.height);
        expandMenu_->addChild(codex);
    }
    // A second way to expand: an invisible item over the small formation, besides the corner
    // button. Both reach expandBrigade, whose animating_ test lets only the first tap through.
    engine::MenuItemImage* target = engine::MenuItemImage::create("InvisibleFrame.png", "InvisibleFrame.png");
    target->setCallback([this](engine::MenuItem* item) { expandBrigade(item); });
    target->setAnchorPoint({0.5f, 0.5f});
    target->setPosition(90 * s, 50 * s);
    expandMenu_->addChild(target);
    engine::Sprite* brigadeIcon = engine::Sprite::create("brigade_icon_1.png");
    brigadeIcon->setAnchorPoint({0, 0.5f});
    brigadeIcon->setScale(0.6f);
    brigadeIcon->setPosition(0.07f * ff.width, 0.695f * ff.height);
    formation->addChild(brigadeIcon, 91);
    firstPage_.push_back(brigadeIcon);
    engine::Node* favour = KVGlobals::nationFavourIcon(data_->nation, 25 * s);
    favour->ignoreAnchorPointForPosition(false);
    favour->setAnchorPoint({0.5f, 0.5f});
    favour->setScale(0.6f);
    // Centres the icon under the brigade icon: the left margin plus half that icon's scaled width.
    // An icon 50 wide at scale 0.6 gives margin + 15.
    favour->setPosition(0.07f * ff.width + brigadeIcon->getContentSize().width * 0.6f / 2, 0.395f * ff.height);
    formation->addChild(favour, 91);
    // The picture inside the icon node is listed for the page fade, not the node around it.
    if (engine::Node* picture = favour->getChildByTag(KVGlobals::kIconTag)) firstPage_.push_back(picture);
    return target;
}

void BrigadeSummary::addGrid() {
    // 10. The grid.
    const engine::Size tile = createGridTile()->getContentSize();
    tw_ = tile.width;
    th_ = tile.height;
    gridNode_ = engine::Node::create();
    addChild(gridNode_, kGridZOrder);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            engine::Sprite* t = createGridTile();
            t->setAnchorPoint({0.5f, 0});
            // A diamond layout: a column step goes half a tile right and down, a row step half a
            // tile left and down. With a 64 x 32 tile, slot 0 is at (0, 48), slot 7 (row 1, column
            // 2) at (32, 0) and slot 24 at (0, -80).
            t->setPosition(tw_ * (c - r) / 2, 1.5f * th_ - th_ * (c + r) / 2);
            // The tag equals the slot number, row times 5 plus column. Position lookups and
            // thumbnail placement rely on it.
            gridNode_->addChild(t, 0, 5 * r + c);
            firstPage_.push_back(t);
        }
    }
    // Tag 2 is the middle of the first row. The arrow sits on that tile's top right corner, the
    // outer edge of the row, and moves with the grid.
    if (engine::Node* tile2 = gridNode_->getChildByTag(2)) {
        engine::Sprite* arrow = engine::Sprite::create("ArrowFlattened.png");
        arrow->setRotation(180);
        arrow->setPosition(tw_, th_);
        tile2->addChild(arrow);
        firstPage_.push_back(arrow);
    }
}

// Both poses are applied here in turn just to measure them. The slot positions are stored in the
// unit node's own coordinates, so each set is right only while that node is in the pose it was
// measured in. The collapsed pose comes second because it is the one the panel opens with.
void BrigadeSummary::placeFormation(engine::MenuItemImage* expandTarget) {
    // 11, 12. Unit node and the expand target's size.
    unitNode_ = engine::Node::create();
    addChild(unitNode_, kUnitZOrder);
    // 0.3 and 0.6 are the collapsed grid's scales, so the target spans about four small tiles each
    // way. A 64 x 32 tile gives 76.8 x 76.8.
    expandTarget->setContentSize({4 * 0.3f * tw_, 4 * 0.6f * th_});
    for (engine::Node* image : {expandTarget->getNormalImage(), expandTarget->getSelectedImage()}) {
        if (!image) continue;
        image->setAnchorPoint({0.5f, 0.5f});
        // The pictures were placed for the old size, so they are centred again in the new one.
        image->setPosition(expandTarget->getContentSize().width / 2, expandTarget->getContentSize().height / 2);
    }

    // 13. Expanded positions.
    gridNode_->setAnchorPoint({0.5f, 0.5f});
    gridNode_->setPosition(expandedCentre_);
    // The grid is upside down when expanded. Thumbnails are therefore flipped, and a tile's lower
    // edge is at the top on screen.
    gridNode_->setRotation(-180);
    gridNode_->setScale(0.9f);
    unitNode_->setPosition(expandedCentre_);
    // The unit node turns by -135, and expandBrigade turns the banners by 135 so that they stand
    // upright.
    unitNode_->setRotation(-135);
    unitNode_->setScale(1.0f);
    for (int slot = 0; slot < kSlots; ++slot) {
        engine::Node* t = gridNode_->getChildByTag(slot);
        // A tile's position is its lower edge, which the half turn puts on top. Half a tile down
        // in window units brings the point near the middle of the tile.
        const engine::Point world = gridNode_->convertToWorldSpace(t->getPosition()) + engine::Point{0, -th_ / 2};
        expandedPos_[slot] = unitNode_->convertToNodeSpace(world);
    }

    // 14. Collapsed centre and positions; both nodes stay collapsed.
    engine::Node* formation = plate_->getChildByTag(kFormationFrameTag);
    const engine::Size ff = formation->getContentSize();
    collapsedCentre_ =
        plate_->convertToWorldSpace(formation->getPosition()) + engine::Point{0.05f * ff.width, -0.05f * ff.height};
    // Grid and unit node are children of the panel, not of the formation frame, so the point goes
    // from plate to window to panel coordinates.
    collapsedCentre_ = convertToNodeSpace(collapsedCentre_);
    // From here on the nodes keep this pose. These numbers are repeated in collapseBrigade and
    // must agree with it, or the formation would come back at another place, size or angle.
    gridNode_->setPosition(collapsedCentre_);
    gridNode_->setRotation(-45);
    gridNode_->setScaleX(0.3f);
    gridNode_->setScaleY(0.6f);
    unitNode_->setPosition(collapsedCentre_);
    unitNode_->setRotation(0);
    unitNode_->setScale(0.5f);
    for (int slot = 0; slot < kSlots; ++slot) {
        engine::Node* t = gridNode_->getChildByTag(slot);
        // Half a tile up is 0.5 of its height; the scale of 0.6 makes it 0.3, and the 45 degree
        // turn splits that into about 0.21 on each axis. For a tile twice as wide as high, 0.21 of
        // the height is 0.105 of the width.
        const engine::Point world =
            gridNode_->convertToWorldSpace(t->getPosition()) + engine::Point{-0.105f * tw_, 0.21f * th_};
        collapsed_[slot] = unitNode_->convertToNodeSpace(world);
    }
}

void BrigadeSummary::addUnits() {
    // 15. Units.
    const bool hasAttachment = data_->attachmentId > 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const int unitId = data_->unitIds[slot];
        // -1 marks an empty slot, which is skipped without a log line.
        if (unitId == -1) continue;
        const UnitData* u = UnitData::getUnitDataForUnitID(unitId);
        static const char* const kClassIcons[] = {"BannerIcon-Infantry.png", "BannerIcon-Polearm.png",
                                                  "BannerIcon-Cavalry.png", "BannerIcon-Archer.png",
                                                  "BannerIcon-Support.png"};
        // The class is used as an index into the five icons below, so a value outside 1 to 5 must
        // not get past this test. A skipped slot gets no banner, no thumbnail and no entry in
        // unitsBySlot_.
        if (!u || u->unitClass < 1 || u->unitClass > 5) {
            logf(LogLevel::Info, "BrigadeSummary", "Slot %d: unit %d has no record or class", slot, unitId);
            continue;
        }
        // Has to be stored before isSwarmSlot is asked, since that method looks the unit up in
        // this map.
        unitsBySlot_[slot] = u;
        // value5 counts slots from 1, so 7 means slot 6. With no attachment the number is ignored.
        const bool attachmentSlot = hasAttachment && data_->value5 == slot + 1;
        const char* attachmentIcon = attachmentSlot ? AttachmentData::getAttachmentIcon(data_->attachmentId) : nullptr;
        // The attachment's own icon takes the place of the class icon in its slot; if it has no
        // picture, the class icon is used after all.
        engine::Sprite* icon = engine::Sprite::create(attachmentSlot && !isNonePicture(attachmentIcon)
                                                          ? std::string(attachmentIcon)
                                                          : std::string(kClassIcons[u->unitClass - 1]));
        const bool swarm = isSwarmSlot(slot);
        icon->setScale(swarm ? 0.8f : 0.4f);
        // Moves a swarm banner from its first tile to the middle of its 2 x 2 block.
        // collapseBrigade uses the same offset as its target, so the two must be changed together.
        icon->setPosition(collapsed_[slot] + (swarm ? engine::Point{0.22f * tw_, -0.44f * th_} : engine::Point{}));
        unitNode_->addChild(icon, 2, slot);
        // The icon and slot lists run in parallel: the same index means the same banner. Units
        // that were skipped appear in neither, so an index here is not a slot number.
        bannerIcons_.push_back(icon);
        bannerSlots_.push_back(slot);
        firstPage_.push_back(icon);

        engine::Sprite* backing = engine::Sprite::create("BannerIcon-White.png");
        backing->setColor({200, 200, 200});
        backing->setPosition(icon->getContentSize().width / 2, icon->getContentSize().height / 2);
        if (attachmentSlot) {
            backing->setPosition(backing->getPosition() + engine::Point{-0.25f, 0.25f});
            backing->setScale(1.04f);
        }
        // Drawn behind the icon as its child, so it follows the banner through the animations
        // without actions of its own.
        icon->addChild(backing, -1);
        firstPage_.push_back(backing);

        const char* unitString = UnitData::getUnitStringForUnitID(unitId);
        // A unit without a picture name gets a banner but no thumbnail, so thumbnailOf can return
        // null for an occupied slot.
        if (unitString && *unitString) {
            engine::Sprite* thumb = engine::Sprite::create(std::string(unitString) + "Thumb.png");
            thumb->setAnchorPoint({0.5f, 1});
            thumb->setOpacity(0);
            // Flipped on both axes because the expanded grid is turned by 180 degrees; together
            // they show the picture upright.
            thumb->setFlipX(true);
            thumb->setFlipY(true);
            engine::Node* t = gridNode_->getChildByTag(slot);
            // The thumbnail's top edge is put on the tile's top edge. After the half turn that
            // edge is the lower one on screen, so the figure stands on the near edge of its tile.
            thumb->setPosition(t->getPosition() + engine::Point{0, t->getContentSize().height});
            engine::Sprite* shadow = engine::Sprite::create(swarm ? "SwarmShadow.png" : "UnitShadow.png");
            shadow->setAnchorPoint({0.5f, 1});
            shadow->setPosition(thumb->getContentSize().width / 2, thumb->getContentSize().height);
            // The shadow has its own opacity and is faded separately from the thumbnail, up to 150
            // instead of full.
            shadow->setOpacity(0);
            thumb->addChild(shadow, -1, kShadowTag);
            firstPage_.push_back(shadow);
            // A larger y is lower on screen once the grid is turned, so that unit is nearer and is
            // drawn later. At y 48 the order is 100048, or 100047 for a swarm unit, which lets a
            // single unit at the same y cover it. The large base keeps the value positive.
            const int z = static_cast<int>(thumb->getPositionY() + 100000) - (swarm ? 1 : 0);
            // The base added to the tag keeps thumbnails apart from the tiles, which use the bare
            // slot numbers in the same node.
            gridNode_->addChild(thumb, z, slot + kThumbnailTagBase);
        }
    }
}

void BrigadeSummary::addRibbons() {
    // 17. Ribbons.
    for (const std::string& line : KVGlobals::split(data_->text8, ',')) {
        const std::vector<std::string> numbers = KVGlobals::split(line, '-');
        // Comparing i + 1 with the size makes a chain of one number produce nothing and avoids
        // subtracting from an unsigned zero.
        for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
            const int a = std::atoi(numbers[i].c_str()) - 1;
            const int b = std::atoi(numbers[i + 1].c_str()) - 1;
            auto* first = a >= 0 && a < kSlots ? dynamic_cast<engine::Sprite*>(unitNode_->getChildByTag(a)) : nullptr;
            auto* second = b >= 0 && b < kSlots ? dynamic_cast<engine::Sprite*>(unitNode_->getChildByTag(b)) : nullptr;
            // Text that is no number reads as 0 and becomes -1, which is outside the range. Empty
            // slots have no banner, so a ribbon to one of them is left out as well.
            if (!first || !second || a == b) continue;
            FormationRibbon* ribbon = FormationRibbon::create(first, second);
            ribbon->setColor({200, 200, 200});
            ribbon->setOpacity(0);
            // Order 1 keeps the ribbons under the banners, which are at 2. They stay transparent
            // until the formation is expanded.
            unitNode_->addChild(ribbon, 1, kRibbonTag);
            ribbons_.push_back(ribbon);
        }
    }
}

void BrigadeSummary::addDescriptionPage(float sideWidth) {
    // 19. Description page.
    if (progressId_ <= 0) return;
    const float pw = plateWidth();
    const float ph = plateHeight();
    // Leaves 1.25 frame widths free on both sides. A plate 480 wide with frames of 20 gives a text
    // width of 430.
    descriptionClip_ = ClippingLayer::create({pw - 2 * 1.25f * sideWidth, ph});
    descriptionClip_->ignoreAnchorPointForPosition(false);
    descriptionClip_->setAnchorPoint({0.5f, 0.5f});
    descriptionClip_->setPosition(pw / 2, ph / 2);
    plate_->addChild(descriptionClip_, 1);
    engine::LabelTTF* description =
        engine::LabelTTF::create(descriptionOf(typeId_), kFont, 13 * s_, {descriptionClip_->getContentSize().width, 0},
                                 engine::kTextAlignmentLeft);
    // The panel opens on the first page. No opacity is stored for this label yet, so its first
    // fade in goes to the default of 255.
    description->setOpacity(0);
    descriptionClip_->addChild(description, 1);
    engine::Point at{0, descriptionClip_->getContentSize().height - 10 * s_};
    AddNodeToScroll(description, at, 0, 0);
    // Only descriptionNodes_ is faded against the first page; the clip around the text needs no
    // fade.
    descriptionNodes_.push_back(description);
}

void BrigadeSummary::addBaseAndBottomPlate() {
    const float W = win_.width;
    // 20. Base sprite.
    base_ = engine::Sprite::create("BrigadeBase.png");
    base_->setAnchorPoint({0.5f, 0.615f});
    base_->setScale(0.8f);
    // Fully below the window: the anchor is at 0.615 of the height, so at scale 0.8 the top edge
    // lies at -0.5 + 0.385 x 0.8, about -0.19 of the height.
    baseRest_ = {W / 2, -base_->getContentSize().height / 2};
    base_->setPosition(baseRest_);
    addChild(base_, 99);

    // 21. Bottom plate and tap hint.
    bottomPlate_ = engine::Sprite::create("brigadePlate_expand_bottomPlate.png");
    bottomPlate_->setAnchorPoint({0.5f, 0});
    bottomPlate_->setPosition(W / 2, 0);
    // Hidden as well as transparent; showExpandedUnits makes it visible before fading it in, and
    // endCollapseBrigade hides it again.
    bottomPlate_->setVisible(false);
    bottomPlate_->setOpacity(0);
    addChild(bottomPlate_, 101);
    tapHint_ = label(text("Brigade", "TapBanner"), 10 * s_);
    tapHint_->setAnchorPoint({0.5f, 0});
    tapHint_->setPosition(bottomPlate_->getContentSize().width / 2, 2 * s_);
    tapHint_->setVisible(false);
    tapHint_->setOpacity(0);
    // The hint is the plate's child and so goes when the plate is hidden, but its opacity is
    // animated separately.
    bottomPlate_->addChild(tapHint_);
}

// These controls are shared by the whole formation. They are made once, hidden, and ccTouchEnded
// fills them with the unit whose banner was tapped.
void BrigadeSummary::addInfoButtons() {
    const float s = s_;
    const float pw = plateWidth();
    const float ph = plateHeight();
    // 22. Info buttons and name labels.
    infoMenu_ = MenuWithPriority::create(kMenuPriority);
    infoMenu_->setPosition(0, 0);
    infoMenu_->setTapDownSound(kClickSound);
    addChild(infoMenu_, 101);
    // The menu stands in the panel; plate coordinates are the panel's shifted by nothing in x.
    const float plateTop = plate_->getPositionY() + ph;
    unitInfoButton_ = engine::MenuItemImage::create("InfoPanelAttached.png", "InfoPanelAttachedDown.png");
    unitInfoButton_->setCallback([this](engine::MenuItem* item) { unitCodexTapped(item); });
    unitInfoButton_->setAnchorPoint({0, 1});
    unitInfoButton_->setPosition(5 * s, plateTop - 5 * s);
    attachmentInfoButton_ = engine::MenuItemImage::create("InfoPanelAttached.png", "InfoPanelAttachedDown.png");
    attachmentInfoButton_->setCallback([this](engine::MenuItem* item) { attachmentCodexTapped(item); });
    attachmentInfoButton_->setAnchorPoint({1, 1});
    attachmentInfoButton_->setPosition(pw - 5 * s, plateTop - 5 * s);
    for (engine::MenuItem* button : {unitInfoButton_, attachmentInfoButton_}) {
        // Invisible until a banner is tapped, since before that there is no unit for the button to
        // open.
        button->setOpacity(0);
        button->setVisible(false);
        infoMenu_->addChild(button);
    }
    const engine::Size ib = unitInfoButton_->getContentSize();
    unitName_ = label("", 14 * s);
    unitName_->setAnchorPoint({0, 0.5f});
    // The label starts 5 scaled units right of its button, level with the button's middle; the one
    // for the attachment is the mirror image and grows to the left.
    unitName_->setPosition(unitInfoButton_->getPositionX() + ib.width + 5 * s,
                           unitInfoButton_->getPositionY() - ib.height / 2);
    attachmentName_ = label("", 14 * s);
    attachmentName_->setAnchorPoint({1, 0.5f});
    attachmentName_->setPosition(attachmentInfoButton_->getPositionX() - ib.width - 5 * s,
                                 attachmentInfoButton_->getPositionY() - ib.height / 2);
    for (engine::LabelTTF* name : {unitName_, attachmentName_}) {
        name->setVisible(false);
        name->setOpacity(0);
        addChild(name, 101);
    }
    // Stays off until endShowExpandedUnits, so the buttons take no taps while the formation is
    // collapsed or moving.
    infoMenu_->setEnabled(false);
    firstPage_.push_back(infoMenu_);
}

engine::Sprite* BrigadeSummary::createGridTile() {
    // The tile is a frame of the battle's grid sheet; a loose picture serves too.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    // The sheet is loaded only if the frame is not cached yet, because this method runs once per
    // tile.
    if (!frames->hasSpriteFrame("Grid.png")) frames->addSpriteFramesWithFile("GridSpriteSheet.plist");
    if (frames->hasSpriteFrame("Grid.png")) return engine::Sprite::createWithSpriteFrameName("Grid.png");
    return engine::Sprite::create("Grid.png");
}

// Tells whether a slot is drawn as a 2 x 2 block. Slot 18 (row 3, column 3) can be, covering 18,
// 19, 23 and 24; slot 19 is in the last column and is drawn as a single unit even for a swarm.
// expandBrigade depends on this when it reads position slot + 6.
bool BrigadeSummary::isSwarmSlot(int slot) const {
    const auto it = unitsBySlot_.find(slot);
    if (it == unitsBySlot_.end() || !it->second->swarm) return false;
    // The 2 x 2 block must stay on the grid.
    return slot % 5 < 4 && slot / 5 < 4;
}

// A slot outside the range gives the origin rather than reading past the array.
engine::Point BrigadeSummary::getCollapsedTilePosWithTag(int slot) const {
    return slot >= 0 && slot < kSlots ? collapsed_[slot] : engine::Point{};
}
engine::Point BrigadeSummary::getExpandedTilePosWithTag(int slot) const {
    return slot >= 0 && slot < kSlots ? expandedPos_[slot] : engine::Point{};
}
// Converts through window space using the unit node's present transform, so the result depends on
// the pose at the time of the call, also in the middle of an animation.
engine::Point BrigadeSummary::getCollapsedTilePosWithTag(int slot, engine::Node* node) const {
    return node ? node->convertToNodeSpace(unitNode_->convertToWorldSpace(getCollapsedTilePosWithTag(slot)))
                : getCollapsedTilePosWithTag(slot);
}
engine::Point BrigadeSummary::getExpandedTilePosWithTag(int slot, engine::Node* node) const {
    return node ? node->convertToNodeSpace(unitNode_->convertToWorldSpace(getExpandedTilePosWithTag(slot)))
                : getExpandedTilePosWithTag(slot);
}
// x is the column and y the row: (2, 1) gives slot 7. The product is cut to a whole number, and a
// column of 5 runs on into the next row instead of being refused.
engine::Point BrigadeSummary::getCollapsedTilePosAt(float x, float y) const {
    return getCollapsedTilePosWithTag(static_cast<int>(y * 5 + x));
}
engine::Point BrigadeSummary::getExpandedTilePosAt(float x, float y) const {
    return getExpandedTilePosWithTag(static_cast<int>(y * 5 + x));
}
engine::Point BrigadeSummary::getCollapsedTilePosAt(float x, float y, engine::Node* node) const {
    return getCollapsedTilePosWithTag(static_cast<int>(y * 5 + x), node);
}
engine::Point BrigadeSummary::getExpandedTilePosAt(float x, float y, engine::Node* node) const {
    return getExpandedTilePosWithTag(static_cast<int>(y * 5 + x), node);
}

// Places a node and moves point down for the next one, so stacked nodes can share the variable.
// From y 300 with 10 before, a height of 50 and 5 after, the node hangs from 290 and point ends at
// 235.
void BrigadeSummary::AddNodeToScroll(engine::Node* node, engine::Point& point, float before, float after) {
    point.y -= before;
    node->setAnchorPoint({0, 1});
    node->setPosition(point);
    std::vector<engine::Node*> items = scroller_.items();
    items.push_back(node);
    // The scroller is handed a complete new list, the old items plus this one.
    scroller_.setItems(items);
    point.y -= node->getContentSize().height + after;
}

engine::Sprite* BrigadeSummary::thumbnailOf(int slot) const {
    return dynamic_cast<engine::Sprite*>(gridNode_->getChildByTag(slot + kThumbnailTagBase));
}

void BrigadeSummary::setCloseEnabled(bool enabled) {
    // The back key presses the item, so the item goes off with the menu.
    closeMenu_->setEnabled(enabled);
    closeButton_->setEnabled(enabled);
}

// Menus that do not exist at the moment are passed over by setMenu.
void BrigadeSummary::setProgressMenusEnabled(bool enabled) {
    setMenu(replenishMenu_, enabled);
    setMenu(promoteMenu_, enabled);
    setMenu(respecMenu_, enabled);
}

void BrigadeSummary::pulsePromoteLabel() {
    if (!promoteLabel_) return;
    // Older actions are stopped first, so a second call restarts the pulse instead of running two
    // fades against each other. One cycle takes 1.4 seconds between opacity 255 and 100.
    promoteLabel_->stopAllActions();
    promoteLabel_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeTo::create(0.7f, 100), engine::FadeTo::create(0.7f, 255))));
}

// --- pages ---

void BrigadeSummary::pageFade(const std::vector<engine::Node*>& nodes, float time, bool in) {
    // Fades a page by handling each listed node separately. The opacity to return to is kept in
    // pageOpacity_ while the page is away.
    for (engine::Node* node : nodes) {
        auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
        // Nodes without an opacity are passed over, and so are menus: toggleMenuState enables and
        // disables those instead.
        if (!rgba || dynamic_cast<engine::Menu*>(node)) continue;
        // Each node comes back to the opacity it had, so hidden thumbnails' shadows stay hidden.
        std::uint8_t to = 0;
        if (in) {
            const auto it = pageOpacity_.find(node);
            // A node with no stored value goes to 255. That is the case for the description the
            // first time its page opens.
            to = it != pageOpacity_.end() ? it->second : 255;
            // The stored value is used up here, so the next fade out records the opacity afresh.
            pageOpacity_.erase(node);
        } else if (!pageOpacity_.count(node)) {
            pageOpacity_[node] = rgba->getOpacity();
        }
        // Only an earlier page fade is stopped, by its tag, so that two quick page turns do not
        // pull the opacity both ways. Other actions on the node go on.
        node->stopActionByTag(KVGlobals::kFadeActionTag);
        engine::Action* fade = engine::FadeTo::create(time, to);
        fade->setTag(KVGlobals::kFadeActionTag);
        node->runAction(fade);
    }
}

void BrigadeSummary::toggleMenuState(engine::Ref*) {
    // Flips between 0, the formation and progress page, and 1, the description page.
    page_ = 1 - page_;
    if (page_ == 1) {
        setMenu(expandMenu_, false);
        setMenu(commanderMenu_, false);
        setProgressMenusEnabled(false);
        // The pulse repeats without end and would keep bringing the label back after the page had
        // faded out.
        if (promoteLabel_) promoteLabel_->stopAllActions();
        pageFade(firstPage_, 0.15f, false);
        pageFade(progressNodes_, 0.15f, false);
        pageFade(descriptionNodes_, 0.2f, true);
    } else {
        setMenu(expandMenu_, true);
        setMenu(commanderMenu_, true);
        setProgressMenusEnabled(true);
        pulsePromoteLabel();
        pageFade(firstPage_, 0.2f, true);
        pageFade(progressNodes_, 0.2f, true);
        pageFade(descriptionNodes_, 0.15f, false);
        // A glide still running on the description would otherwise go on after its page has left.
        scroller_.stopGlide();
        scroller_.clearDragged();
        scroller_.setVelocity(0);
    }
    // page_ decides which clip's children scroll, so the bounds and items are set again after each
    // turn.
    applyScrollBounds();
}

// --- expansion ---

void BrigadeSummary::expandBrigade(engine::Ref*) {
    // Starts the chain expandBrigade, showExpandedUnits, endShowExpandedUnits. animating_ stays
    // set until the last of them, and a tap in between has no effect here.
    if (animating_) return;
    animating_ = true;
    // Closing is blocked too, because the back key could otherwise reach declineTapped during the
    // animation.
    setCloseEnabled(false);
    setMenu(arrowsMenu_, false);
    setMenu(expandMenu_, false);
    setMenu(commanderMenu_, false);
    setProgressMenusEnabled(false);
    // The menus are off while expanded, so the label must not go on inviting a tap;
    // endCollapseBrigade starts the pulse again.
    if (promoteLabel_) promoteLabel_->stopAllActions();
    const float d = d_;
    using namespace engine;
    dim_->runAction(FadeTo::create(d / 2, 220));
    // Moving and turning take d / 2 and the scaling after them d, so the whole takes 1.5 d. The
    // call to showExpandedUnits below waits for exactly that time.
    gridNode_->runAction(
        Sequence::create(Spawn::create(MoveTo::create(d / 2, expandedCentre_), RotateTo::create(d / 2, -180)),
                         EaseExponentialOut::create(ScaleTo::create(d, 0.9f, 0.9f))));
    unitNode_->runAction(
        Sequence::create(Spawn::create(MoveTo::create(d / 2, expandedCentre_), RotateTo::create(d / 2, -135)),
                         EaseExponentialOut::create(ScaleTo::create(d, 1.0f))));
    for (std::size_t i = 0; i < bannerIcons_.size(); ++i) {
        const int slot = bannerSlots_[i];
        const bool swarm = isSwarmSlot(slot);
        // A swarm banner goes to the midpoint between its first tile and the one diagonally
        // opposite, slot + 6, which is the centre of its block.
        const Point to = swarm ? (expandedPos_[slot] + expandedPos_[slot + 6]) * 0.5f : expandedPos_[slot];
        // The turn of 135 cancels the unit node's -135, so the banner is upright when both have
        // finished.
        bannerIcons_[i]->runAction(
            Sequence::create(RotateTo::create(d / 2, 135),
                             Spawn::create(EaseExponentialOut::create(ScaleTo::create(d, swarm ? 0.8f : 0.4f)),
                                           EaseExponentialOut::create(MoveTo::create(d, to)))));
    }
    runAction(Sequence::create(DelayTime::create(1.5f * d),
                               CallFunc::create(this, callfunc_selector(&BrigadeSummary::showExpandedUnits))));
    // The base starts later than the grid and arrives at 1.6 d, shortly after the banners have
    // settled.
    base_->runAction(
        Sequence::create(DelayTime::create(0.6f * d), EaseExponentialOut::create(MoveTo::create(d, expandedCentre_))));
}

void BrigadeSummary::showExpandedUnits() {
    using namespace engine;
    // Set before the banners are lifted, but animating_ is still on, so taps on them count only
    // after endShowExpandedUnits.
    expanded_ = true;
    const std::size_t n = bannerIcons_.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Runs from the last banner to the first, each 0.1 seconds after the one before. With
        // three banners, index 2 starts at 0, index 1 at 0.1 and index 0 at 0.2.
        const std::size_t i = n - 1 - k;
        const int slot = bannerSlots_[i];
        const bool swarm = isSwarmSlot(slot);
        const float wait = 0.1f * k;
        // lift_ is 1.8 times the way from slot 0 to slot 6, which points upwards on screen in the
        // expanded pose. The banner rises to make room for the thumbnail; a swarm banner goes a
        // fifth higher and shrinks from 0.8 to 0.4, the size of the others.
        bannerIcons_[i]->runAction(Sequence::create(
            DelayTime::create(wait),
            Spawn::create(EaseExponentialOut::create(MoveBy::create(0.4f, lift_ * (swarm ? 1.2f : 1.0f))),
                          EaseExponentialOut::create(ScaleBy::create(0.4f, swarm ? 0.5f : 1.0f)))));
        // The thumbnail fades in 0.1 seconds after its banner starts to rise. Slots without a
        // picture have none.
        if (Sprite* thumb = thumbnailOf(slot)) {
            thumb->runAction(Sequence::create(DelayTime::create(wait + 0.1f), FadeIn::create(0.4f)));
            fadeTo(thumb->getChildByTag(kShadowTag), wait + 0.1f, 0.4f, 150);
        }
    }
    // The moment the last thumbnail is fully visible: it starts at 0.1 (n - 1) + 0.1 and takes
    // 0.4. With five banners that is 0.9 seconds, and ribbons and bottom plate follow then.
    const float T = 0.1f * n + 0.4f;
    for (Node* ribbon : ribbons_) fadeTo(ribbon, T, 0.2f, 255);
    for (Sprite* node : {bottomPlate_, static_cast<Sprite*>(tapHint_)}) {
        node->setVisible(true);
        node->setOpacity(0);
        fadeTo(node, T, 0.2f, 255);
    }
    // T plus the 0.2 seconds of the last fades, so control returns once nothing is moving any
    // more.
    runAction(Sequence::create(DelayTime::create(0.1f * n + 0.6f),
                               CallFunc::create(this, callfunc_selector(&BrigadeSummary::endShowExpandedUnits))));
}

// Gives back closing and the info menu only. The arrows, the expand menu and the progress menus
// stay off until the formation is collapsed.
void BrigadeSummary::endShowExpandedUnits() {
    animating_ = false;
    setCloseEnabled(true);
    infoMenu_->setEnabled(true);
}

void BrigadeSummary::hideExpandedUnits() {
    using namespace engine;
    // First step of the way back: units are hidden here, then collapseBrigade folds the grid, then
    // endCollapseBrigade returns control.
    if (animating_) return;
    animating_ = true;
    setCloseEnabled(false);
    infoMenu_->setEnabled(false);
    // Cleared at the start, while animating_ guards the rest of the way; from here on the panel no
    // longer counts as expanded.
    expanded_ = false;
    const std::size_t n = bannerIcons_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int slot = bannerSlots_[i];
        const bool swarm = isSwarmSlot(slot);
        // The inverse of the lift in showExpandedUnits: minus the same distance, and a factor of 2
        // that undoes the 0.5 of swarm banners. Changing one side requires changing the other.
        bannerIcons_[i]->runAction(Sequence::create(
            DelayTime::create(0.2f + 0.1f * i),
            Spawn::create(EaseExponentialOut::create(MoveBy::create(0.4f, lift_ * (swarm ? -1.2f : -1.0f))),
                          EaseExponentialOut::create(ScaleBy::create(0.4f, swarm ? 2.0f : 1.0f)))));
        if (Sprite* thumb = thumbnailOf(slot)) {
            // The thumbnails go from the first slot to the last, the opposite order to their
            // appearance.
            thumb->runAction(Sequence::create(DelayTime::create(0.1f * i + 0.1f), FadeOut::create(0.3f)));
            fadeTo(thumb->getChildByTag(kShadowTag), 0.1f * i + 0.1f, 0.3f, 0);
        }
    }
    for (Node* ribbon : ribbons_) ribbon->runAction(FadeOut::create(0.2f));
    // These are only faded here. They are made invisible in endCollapseBrigade, when the fade is
    // long over.
    for (Node* node : std::initializer_list<Node*>{bottomPlate_, tapHint_, unitName_, attachmentName_, unitInfoButton_,
                                                   attachmentInfoButton_})
        node->runAction(FadeOut::create(0.2f));
    runAction(Sequence::create(DelayTime::create(n ? 0.1f * n + 0.3f : 0.3f),
                               CallFunc::create(this, callfunc_selector(&BrigadeSummary::collapseBrigade))));
    base_->runAction(MoveTo::create(d_ / 2, baseRest_));
}

void BrigadeSummary::collapseBrigade() {
    using namespace engine;
    const float d = d_;
    // The dim layer goes in half the time of the folding, so the page is bright again before the
    // formation has arrived.
    dim_->runAction(FadeTo::create(d / 2, 0));
    // Move, scale and turn run together here, unlike in expandBrigade, so the folding takes d. Its
    // targets are the collapsed pose set in placeFormation.
    gridNode_->runAction(Spawn::create(EaseExponentialOut::create(MoveTo::create(d, collapsedCentre_)),
                                       EaseExponentialOut::create(ScaleTo::create(d, 0.3f, 0.6f)),
                                       EaseExponentialOut::create(RotateTo::create(d, -45))));
    for (std::size_t i = 0; i < bannerIcons_.size(); ++i) {
        const int slot = bannerSlots_[i];
        const bool swarm = isSwarmSlot(slot);
        // Must equal the position addUnits gave the banner, including the swarm offset.
        const Point to = collapsed_[slot] + (swarm ? Point{0.22f * tw_, -0.44f * th_} : Point{});
        bannerIcons_[i]->runAction(Spawn::create(EaseExponentialOut::create(MoveTo::create(d, to)),
                                                 EaseExponentialOut::create(RotateTo::create(d, 0)),
                                                 EaseExponentialOut::create(ScaleTo::create(d, swarm ? 0.8f : 0.4f))));
    }
    unitNode_->runAction(Spawn::create(EaseExponentialOut::create(MoveTo::create(d, collapsedCentre_)),
                                       EaseExponentialOut::create(ScaleTo::create(d, 0.5f)),
                                       EaseExponentialOut::create(RotateTo::create(d, 0))));
    // Waits 0.1 seconds longer than the animations, so no action is still changing a node when the
    // menus come back.
    runAction(Sequence::create(DelayTime::create(d + 0.1f),
                               CallFunc::create(this, callfunc_selector(&BrigadeSummary::endCollapseBrigade))));
}

void BrigadeSummary::endCollapseBrigade() {
    animating_ = false;
    setCloseEnabled(true);
    // Undoes what expandBrigade switched off, and in addition hides the parts shown for the
    // expanded state. Menus that a refresh removed in the meantime are null and passed over.
    setMenu(arrowsMenu_, true);
    setMenu(expandMenu_, true);
    setMenu(commanderMenu_, true);
    setProgressMenusEnabled(true);
    pulsePromoteLabel();
    bottomPlate_->setVisible(false);
    // Hidden so that the next expansion starts without the name and buttons of the unit tapped
    // last.
    for (engine::Node* node :
         std::initializer_list<engine::Node*>{unitName_, attachmentName_, unitInfoButton_, attachmentInfoButton_})
        node->setVisible(false);
}

void BrigadeSummary::declineTapped(engine::Ref*) {
    // The back key reaches here through the close item; while it is off nothing happens.
    if (!closeMenu_->isEnabled()) return;
    // The first press folds the formation; closing the panel takes another press once that has
    // finished.
    if (expanded_) {
        hideExpandedUnits();
        return;
    }
    // Removing the panel from its parent may drop the last reference. This one keeps it alive
    // until the notification has been posted.
    engine::RefPtr<BrigadeSummary> keep(this);
    removeFromParentAndCleanup(true);
    engine::NotificationCenter::getInstance()->postNotification(kClosedNotification);
}

// --- codex ---

void BrigadeSummary::jumpToCommanderCodex(engine::Ref*) {}
void BrigadeSummary::attachmentCodexTapped(engine::Ref*) {}

void BrigadeSummary::jumpToBrigadeCodex(engine::Ref*) {
    engine::Director* director = engine::Director::sharedDirector();
    // The codex is pushed on top, so this panel's scene stays below and is there again on return.
    director->pushScene(
        engine::TransitionFade::create(kCodexFadeSeconds, CodexMenuLayer::scene(director->getWinSize(), false)));
}

void BrigadeSummary::unitCodexTapped(engine::Ref* sender) {
    // The button's tag carries the id of the unit tapped last, set in ccTouchEnded; the codex
    // scene is opened with that id.
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item) return;
    engine::Director* director = engine::Director::sharedDirector();
    director->pushScene(engine::TransitionFade::create(
        kCodexFadeSeconds, CodexMenuLayer::scene(director->getWinSize(), item->getTag(), false)));
}

// --- the progress area ---

int BrigadeSummary::convertCooldownToSilverCost(int seconds) {
    if (seconds <= 0) return 0;
    // The price rises more slowly than the time: 1 second costs 2, an hour 241 and a day 1725, so
    // 24 times the wait costs about 7 times as much. Rounding is upwards, so a running cooldown is
    // not free.
    const float cost = std::ceil(1.5f * std::pow(static_cast<float>(seconds), 0.62f));
    return static_cast<int>(cost);
}

void BrigadeSummary::stopCooldownTick() { unschedule(engine::schedule_selector(&BrigadeSummary::updateCooldownText)); }

// Rebuilds the whole area from the player's stored data, both at start and after a stat refresh.
// It first clears what an earlier call made, so it can be called at any time once the commander
// and formation frames stand.
void BrigadeSummary::refreshMedalsCooldownArea() {
    clearProgressArea();
    // 2. The character frame's edges.
    engine::Node* character = plate_->getChildByTag(kCharacterFrameTag);
    const float characterTop = top(character);
    const float characterRight = right(character);

    PlayerStatLayer* player = PlayerStatLayer::sharedLayer();
    // Null when the player has no such brigade; the area then shows the template's description
    // instead of rank, medals and cooldown.
    const Brigade* brigade = player->getBrigadeWithID(progressId_);
    if (brigade) {
        const BrigadeType* type = player->getBrigadeTypeWithID(typeId_);
        engine::Sprite* frame = addRewardsFrame(characterTop, type);
        // 6. Rank.
        const BrigadeRank* rank = BrigadeRank::getBrigadeRankForBrigadeType(type);
        // The respec button appears only when there is at least one medal to clear.
        if (type && !type->medalIds.empty()) addRespecButton(frame, *rank);
        addExperienceBar(frame, type, *rank);
        addReplenishOffer(*brigade);
    } else {
        addSideDescription(characterTop, characterRight);
    }
    if (page_ == 1) {
        // Built while the description page shows: hidden until the page turns back.
        for (engine::Node* node : progressNodes_) {
            auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
            if (!rgba || dynamic_cast<engine::Menu*>(node)) continue;
            // Stores the real opacity and sets 0, the state a fade out would have left. The later
            // fade in by toggleMenuState then finds its target as for older nodes.
            pageOpacity_[node] = rgba->getOpacity();
            rgba->setOpacity(0);
        }
        setProgressMenusEnabled(false);
    } else if (animating_ || expanded_) {
        // The new menus are created enabled, so a rebuild during or after the expansion has to
        // switch them off; endCollapseBrigade enables them.
        setProgressMenusEnabled(false);
    }
    // The clip with the side description may have been removed or newly made, so the scroller's
    // list must be drawn up again.
    applyScrollBounds();
}

void BrigadeSummary::clearProgressArea() {
    // 1. Away with the old area.
    plate_->removeChildByTag(kRewardsFrameTag, true);
    plate_->removeChildByTag(kReplenishMenuTag, true);
    if (sideClip_) {
        std::vector<engine::Node*> items;
        // The scroller drops the labels inside the clip before the clip is destroyed; its items
        // are plain pointers.
        for (engine::Node* item : scroller_.items())
            if (item->getParent() != sideClip_) items.push_back(item);
        scroller_.setItems(items);
        sideClip_->removeFromParentAndCleanup(true);
        sideClip_ = nullptr;
    }
    // The map is keyed by address. An entry left behind could be taken for a new node that happens
    // to get the same address.
    for (engine::Node* node : progressNodes_) pageOpacity_.erase(node);
    progressNodes_.clear();
    medals_.clear();
    // The menus and the label were children of the nodes removed above, so the pointers are
    // cleared with them. Later code tests them for null.
    replenishMenu_ = promoteMenu_ = respecMenu_ = nullptr;
    promoteLabel_ = nullptr;
    stopCooldownTick();
    // The labels of a new offer are empty. With 0 here, any remaining time of a second or more
    // counts as a change and gets written.
    lastRemaining_ = 0;
}

engine::Sprite* BrigadeSummary::addRewardsFrame(float characterTop, const BrigadeType* type) {
    const float s = s_;
    const float pw = plateWidth();
    // 4. Rewards frame and slots.
    engine::Sprite* frame = engine::Sprite::create("brigadePlate_rewards_frame_square.png");
    // Hangs from its top edge, 1 scaled unit above the character frame's top, at 0.7 of the
    // plate's width.
    frame->setAnchorPoint({0.5f, 1});
    frame->setPosition(0.7f * pw, characterTop + 1 * s);
    plate_->addChild(frame, 1, kRewardsFrameTag);
    progressNodes_.push_back(frame);
    const engine::Size rf = frame->getContentSize();
    // Places as parts of the frame's size, three above and two below. The sixth place, at (0.78,
    // 0.41), is where addRespecButton puts its button.
    static const engine::Point kSlotAt[] = {
        {0.22f, 0.78f}, {0.5f, 0.78f}, {0.78f, 0.78f}, {0.22f, 0.41f}, {0.5f, 0.41f}};
    std::array<engine::Sprite*, 5> slots{};
    for (int i = 0; i < 5; ++i) {
        slots[i] = engine::Sprite::create("brigadePlate_rewards_frame_slot.png");
        slots[i]->setPosition(kSlotAt[i].x * rf.width, kSlotAt[i].y * rf.height);
        frame->addChild(slots[i], 5, i + 1);
        progressNodes_.push_back(slots[i]);
    }
    // 5. Medals: upper row 1-3, lower row 4-5.
    if (!type) return frame;
    int upper = 0;
    int lower = 3;
    for (int medalId : type->medalIds) {
        const MedalData* medal = MedalData::getMedalData(medalId);
        if (!medal) continue;
        // A reference to the row's counter, so next++ below advances the right one. Medals with
        // flag5 set go to the lower row, which starts at index 3.
        int& next = medal->flag5 ? lower : upper;
        // A medal that finds its row full is left out. Four medals without flag5 fill the three
        // upper slots, and the fourth is not shown even if the lower row is empty.
        if (next >= (medal->flag5 ? 5 : 3)) continue;
        engine::Sprite* slot = slots[next++];
        const engine::Size sl = slot->getContentSize();
        engine::Sprite* picture = engine::Sprite::create(medal->getPictureFileName());
        picture->setPosition(sl.width / 2, sl.height / 2);
        picture->setScale(0.53f);
        // The medal id is the picture's tag; ccTouchEnded reads it to find the description.
        slot->addChild(picture, 0, medalId);
        medals_.push_back(picture);
        progressNodes_.push_back(picture);
        engine::LabelTTF* name =
            engine::LabelTTF::create(medal->name, kFont, 9 * s, {sl.width, 0}, engine::kTextAlignmentCenter);
        name->setAnchorPoint({0.5f, 1});
        name->setPosition(sl.width / 2, 0);
        slot->addChild(name, 0, kMedalNameTag);
        progressNodes_.push_back(name);
    }
    return frame;
}

void BrigadeSummary::addRespecButton(engine::Sprite* frame, const BrigadeRank& rank) {
    const float s = s_;
    const engine::Size rf = frame->getContentSize();
    // 7. Respec.
    engine::MenuItemImage* respec = engine::MenuItemImage::create(
        "brigadePlate_respec_btn.png", "brigadePlate_respec_btn_selected.png", "brigadePlate_respec_btn.png");
    respec->setCallback([this](engine::MenuItem* item) { respecTapped(item); });
    respec->setPosition(0.78f * rf.width, 0.41f * rf.height);
    respecMenu_ = MenuWithPriority::create(kMenuPriority, respec);
    respecMenu_->setPosition(0, 0);
    respecMenu_->setTapDownSound(kClickSound);
    frame->addChild(respecMenu_);
    progressNodes_.push_back(respecMenu_);
    // The price depends on the rank, so it is read from the rank record at every rebuild.
    engine::LabelTTF* cost = label(Localization::format("%d", rank.respecCost), 9 * s);
    cost->setAnchorPoint({0, 1});
    engine::Node* icon = KVGlobals::lodestoneIcon(9 * s);
    icon->ignoreAnchorPointForPosition(false);
    icon->setAnchorPoint({1, 1});
    // Half the width of the group made of price, gap and icon, used to centre it under the button.
    // With a price of 20, an icon of 10 and scale 1 it is 16; on a button 60 wide the price runs
    // from 14 to 34 and the icon from 36 to 46.
    const float half = (icon->getContentSize().width + 2 * s + cost->getContentSize().width) / 2;
    const float b = respec->getContentSize().width;
    cost->setPosition(b / 2 - half, -4 * s);
    icon->setPosition(b / 2 + half, -5 * s);
    respec->addChild(cost, 0, kCostLabelTag);
    respec->addChild(icon, 0, kCurrencyIconTag);
    progressNodes_.push_back(cost);
    // The picture in the icon node is what the page fade must reach, as with the favour icon.
    if (engine::Node* picture = icon->getChildByTag(KVGlobals::kIconTag)) progressNodes_.push_back(picture);
}

void BrigadeSummary::addExperienceBar(engine::Sprite* frame, const BrigadeType* type, const BrigadeRank& rank) {
    const float s = s_;
    const engine::Size rf = frame->getContentSize();
    // 8. Experience bar.
    engine::Sprite* bar = engine::Sprite::create("brigadePlate_rewards_frame_xpBar.png");
    bar->setPosition(rf.width / 2, 10 * s);
    frame->addChild(bar, 10);
    progressNodes_.push_back(bar);
    const engine::Size xb = bar->getContentSize();
    // 9. Experience text.
    std::string experience;
    if (type) {
        // The second number is the total needed for the next rank. With a minimum of 100 and 50 to
        // go, 120 points read "(120/150)". Where no next rank exists, the minimum of the present
        // one is shown.
        const int second =
            rank.experienceToNextRank < 1 ? rank.minimumExperience : rank.minimumExperience + rank.experienceToNextRank;
        experience = Localization::format("%s (%d/%d)", rank.name, type->experience, second);
    }
    engine::LabelTTF* xp = label(experience, 8 * s);
    xp->setAnchorPoint({1, 0});
    xp->setPosition(xb.width - 8 * s, xb.height);
    bar->addChild(xp, 30);
    progressNodes_.push_back(xp);
    // 10. Promote.
    if (type && rank.experienceToNextRank >= 1 &&
        static_cast<float>(type->experience - rank.minimumExperience) / static_cast<float>(rank.experienceToNextRank) *
                100.0f >=
            100.0f)
        addPromoteButton(bar);
    // 11. Rank emblem.
    engine::Sprite* circle = engine::Sprite::create("brigadePlate_rewards_frame_circle.png");
    circle->setPosition(29 * s, xb.height / 2 + 0.5f * s);
    bar->addChild(circle, 30);
    progressNodes_.push_back(circle);
    const engine::Size cc = circle->getContentSize();
    // Six pips around the circle's centre, of which the first rank.ordinal are filled. With the
    // anchor at their foot, the turns from -60 to 240 degrees in steps of 60 spread them evenly
    // over the full circle.
    for (int k = 0; k < 6; ++k) {
        engine::Sprite* pip =
            engine::Sprite::create(k < rank.ordinal ? "brigadePlate_rank_filled.png" : "brigadePlate_rank_empty.png");
        pip->setAnchorPoint({0.5f, 0});
        pip->setPosition(cc.width / 2 + 0.5f * s, cc.height / 2);
        pip->setRotation(-60.0f + 60.0f * k);
        circle->addChild(pip);
        progressNodes_.push_back(pip);
    }
}

// Called once the points gained in this rank reach all that the next one needs: with a minimum of
// 100 and 50 to go, from 150 on. It does not change the rank itself.
void BrigadeSummary::addPromoteButton(engine::Sprite* bar) {
    const float s = s_;
    const engine::Size xb = bar->getContentSize();
    engine::MenuItemImage* promote = engine::MenuItemImage::create("brigadePlate_xpBar_promote_btn.png",
                                                                   "brigadePlate_xpBar_promote_btn_selected.png");
    promote->setCallback([this](engine::MenuItem* item) { promoteTapped(item); });
    promote->setAnchorPoint({0, 0.5f});
    promote->setPosition(43 * s, xb.height / 2 + 0.5f * s);
    promoteMenu_ = MenuWithPriority::create(kMenuPriority, promote);
    promoteMenu_->setPosition(0, 0);
    promoteMenu_->setTapDownSound(kClickSound);
    bar->addChild(promoteMenu_, 20);
    progressNodes_.push_back(promoteMenu_);
    promoteLabel_ = label(text("PromoteBrigade", "Promote"), 14 * s);
    promoteLabel_->setPosition(promote->getContentSize().width / 2 - 5 * s,
                               promote->getContentSize().height / 2 + 1 * s);
    promote->addChild(promoteLabel_);
    progressNodes_.push_back(promoteLabel_);
    // The pulse starts at once, also when the area is rebuilt behind another page; turning back
    // restarts it.
    pulsePromoteLabel();
}

// The server's cooldown is counted from the moment the stats were fetched, so the time since then
// is taken off. A cooldown of 600 with stats 45 seconds old leaves 555.
void BrigadeSummary::addReplenishOffer(const Brigade& brigade) {
    const float s = s_;
    PlayerStatLayer* player = PlayerStatLayer::sharedLayer();
    // 12. Cooldown.
    const double remaining =
        brigade.cooldown - (engine::platform::wallSeconds() - static_cast<double>(player->getStatUpdateTime()));
    // A cooldown that has run out needs no offer, so no menu is made and no tick is scheduled.
    if (remaining <= 0) return;
    engine::Node* formation = plate_->getChildByTag(kFormationFrameTag);
    engine::MenuItemImage* replenish =
        engine::MenuItemImage::create("brigadePlate_replenish_btn.png", "brigadePlate_replenish_btn_selected.png");
    replenish->setCallback([this](engine::MenuItem* item) { replenishBtnTapped(item); });
    // The button and its labels are found again by tag when the countdown is updated; no members
    // are kept for them.
    replenish->setTag(kReplenishButtonTag);
    replenish->setAnchorPoint({0.5f, 0});
    // Level with the lower edge of the formation frame and below the middle of the rewards frame,
    // which is also at 0.7 of the width.
    replenish->setPosition(0.7f * plateWidth(), bottom(formation) + 1 * s);
    replenishMenu_ = MenuWithPriority::create(kMenuPriority, replenish);
    replenishMenu_->setPosition(0, 0);
    replenishMenu_->setTapDownSound(kClickSound);
    plate_->addChild(replenishMenu_, 91, kReplenishMenuTag);
    progressNodes_.push_back(replenishMenu_);
    const engine::Size rb = replenish->getContentSize();
    engine::Node* silver = KVGlobals::silverIcon(12 * s);
    silver->ignoreAnchorPointForPosition(false);
    silver->setAnchorPoint({1, 0.5f});
    silver->setPosition(0.9f * rb.width, 0.52f * rb.height - 1 * s);
    replenish->addChild(silver, 0, kCurrencyIconTag);
    if (engine::Node* picture = silver->getChildByTag(KVGlobals::kIconTag)) progressNodes_.push_back(picture);
    engine::LabelTTF* cost = label("", 12 * s);
    cost->setAnchorPoint({1, 0.5f});
    // Right-aligned against the icon, so a longer price grows to the left and does not run into
    // it.
    cost->setPosition(0.9f * rb.width - silver->getContentSize().width - 2 * s, 0.52f * rb.height);
    replenish->addChild(cost, 0, kCostLabelTag);
    progressNodes_.push_back(cost);
    engine::LabelTTF* countdown = label("", 10 * s);
    countdown->setAnchorPoint({0.5f, 0});
    countdown->setPosition(rb.width / 2, rb.height + 2 * s);
    replenish->addChild(countdown, 0, kCountdownLabelTag);
    progressNodes_.push_back(countdown);
    // Fills the labels now; otherwise they would stay blank until the first scheduled tick.
    updateCooldownTexts();
    schedule(engine::schedule_selector(&BrigadeSummary::updateCooldownText), kCooldownInterval);
}

void BrigadeSummary::addSideDescription(float characterTop, float characterRight) {
    const float pw = plateWidth();
    const float ph = plateHeight();
    // 13. Not owned: the description beside the commander.
    const float sw = engine::Sprite::create("brigadePlate_sideframe.png")->getContentSize().width;
    const float left = characterRight + 1.25f * sw;
    // From the right edge of the commander's frame to the right side frame, with 1.25 frame widths
    // free at both ends.
    const float width = pw - 1.25f * sw - left;
    // In a narrow window the width could be negative; the clip then gets 0.
    sideClip_ = ClippingLayer::create({std::max(0.0f, width), ph});
    sideClip_->ignoreAnchorPointForPosition(false);
    sideClip_->setAnchorPoint({0.5f, 0.5f});
    sideClip_->setPosition(left + width / 2, ph / 2);
    plate_->addChild(sideClip_, 1);
    engine::LabelTTF* description = engine::LabelTTF::create(
        descriptionOf(typeId_), kFont, 13 * s_, {sideClip_->getContentSize().width, 0}, engine::kTextAlignmentLeft);
    sideClip_->addChild(description, 1);
    // Starts level with the top of the character frame. The clip is as high as the plate, and
    // applyScrollBounds narrows the scrolling range.
    engine::Point at{0, characterTop + 2 * s_};
    AddNodeToScroll(description, at, 0, 0);
    // Put with the progress nodes so that a rebuild or a page turn handles it like the rest of the
    // area.
    progressNodes_.push_back(description);
}

// Writes the countdown and the price and returns the seconds left. The result 0 means there is
// nothing more to count, either because time is up or because the button or brigade is gone; the
// tick stops on it.
int BrigadeSummary::updateCooldownTexts() {
    PlayerStatLayer* player = PlayerStatLayer::sharedLayer();
    const Brigade* brigade = player->getBrigadeWithID(progressId_);
    if (!replenishMenu_ || !brigade) return 0;
    const double remaining =
        brigade->cooldown - (engine::platform::wallSeconds() - static_cast<double>(player->getStatUpdateTime()));
    const int s = remaining > 0 ? static_cast<int>(remaining) : 0;
    // The tick may come several times within a second. Unchanged seconds leave before the texts
    // are looked up and set again.
    if (s == lastRemaining_) return s;
    // Picks the two largest units that fit: 90061 seconds are 1 day and 1 hour, 3725 are 1 hour
    // and 2 minutes, 75 are 1 minute and 15 seconds.
    const char* key = s >= 86400  ? "BrigadeDayHour"
                      : s >= 3600 ? "BrigadeHourMinute"
                      : s >= 60   ? "BrigadeMinuteSecond"
                                  : "BrigadeSecond";
    std::string format = text("Templates", "FullStrengthIn") + text("Templates", key);
    KVGlobals::replaceSlashNWithNewLines(format);
    std::string countdown;
    // The limits must match those that chose the key above, because the seconds text takes one
    // number and the others two.
    if (s >= 86400) countdown = Localization::format(format, s / 86400, (s % 86400) / 3600);
    else if (s >= 3600) countdown = Localization::format(format, s / 3600, (s % 3600) / 60);
    else if (s >= 60) countdown = Localization::format(format, s / 60, s % 60);
    else countdown = Localization::format(format, s);
    if (countdown.size() > 255) countdown.resize(255);
    engine::Node* button = replenishMenu_->getChildByTag(kReplenishButtonTag);
    if (auto* label = button ? dynamic_cast<engine::LabelTTF*>(button->getChildByTag(kCountdownLabelTag)) : nullptr)
        label->setString(countdown);
    // The price follows the countdown down, so the button shows what a tap at this moment would
    // cost.
    if (auto* label = button ? dynamic_cast<engine::LabelTTF*>(button->getChildByTag(kCostLabelTag)) : nullptr)
        label->setString(Localization::format("%d", convertCooldownToSilverCost(s)));
    // Also the base for the price in the prompts, so those agree with the label.
    lastRemaining_ = s;
    return s;
}

void BrigadeSummary::updateCooldownText(float) {
    // As long as time is left, updating the texts is all there is to do.
    if (updateCooldownTexts() > 0) return;
    // Stopped before the button goes, so no later tick looks for it.
    stopCooldownTick();
    if (!replenishMenu_) return;
    // The offer goes with the cooldown.
    engine::Node* button = replenishMenu_->getChildByTag(kReplenishButtonTag);
    // Collects the nodes of the offer that stand in progressNodes_, including the picture inside
    // the currency icon. A tag without a child adds a null, which matches no entry.
    std::vector<engine::Node*> gone{replenishMenu_};
    if (button) {
        for (int tag : {kCountdownLabelTag, kCostLabelTag}) gone.push_back(button->getChildByTag(tag));
        if (engine::Node* icon = button->getChildByTag(kCurrencyIconTag))
            gone.push_back(icon->getChildByTag(KVGlobals::kIconTag));
    }
    // Taken out of both lists before the menu is destroyed, or a later page fade would use freed
    // nodes.
    for (engine::Node* node : gone) {
        progressNodes_.erase(std::remove(progressNodes_.begin(), progressNodes_.end(), node), progressNodes_.end());
        pageOpacity_.erase(node);
    }
    plate_->removeChild(replenishMenu_, true);
    replenishMenu_ = nullptr;
}

engine::Node* BrigadeSummary::linePrompt(const std::string& line, const std::string& rowFormat, int value,
                                         engine::Node* icon) const {
    // One or two centred lines over a row "<text> [icon] ?".
    const float s = s_;
    std::vector<engine::LabelTTF*> lines;
    for (const std::string& piece : KVGlobals::split(line, '\n'))
        if (!piece.empty()) lines.push_back(label(piece, 16 * s));
    engine::LabelTTF* row = label(Localization::format(rowFormat, value), 16 * s);
    engine::LabelTTF* mark = label("?", 16 * s);
    icon->ignoreAnchorPointForPosition(false);
    // The gaps of 2 and 3 scaled units here are the same ones used when the pieces are placed
    // below; if they differed, the row would be off centre.
    const float rowWidth =
        row->getContentSize().width + 2 * s + icon->getContentSize().width + 3 * s + mark->getContentSize().width;
    const float rowHeight = row->getContentSize().height;
    float width = rowWidth;
    float height = rowHeight;
    for (engine::LabelTTF* l : lines) {
        // The box is as wide as the widest line and as high as all lines together.
        width = std::max(width, l->getContentSize().width);
        height += l->getContentSize().height;
    }
    engine::Node* node = engine::Node::create();
    node->setContentSize({width, height});
    // Filled from the top down, as y runs from the bottom: every piece hangs from y by its upper
    // edge.
    float y = height;
    for (engine::LabelTTF* l : lines) {
        l->setAnchorPoint({0.5f, 1});
        l->setPosition(width / 2, y);
        node->addChild(l);
        y -= l->getContentSize().height;
    }
    // Left start of the row. In a box 200 wide with a row of 120 it begins at 40.
    float x = (width - rowWidth) / 2;
    for (engine::Node* piece : std::initializer_list<engine::Node*>{row, icon, mark}) {
        piece->setAnchorPoint({0, 1});
        piece->setPosition(x, piece == icon ? y - 4 * s : y);
        node->addChild(piece);
        x += piece->getContentSize().width + (piece == row ? 2 * s : piece == icon ? 3 * s : 0);
    }
    return node;
}

void BrigadeSummary::replenishBtnTapped(engine::Ref*) {
    const std::string lines = text("Templates", "CooldownPrompt1") + "\n" + text("Templates", "CooldownPrompt2");
    // The prompt shows the price at the moment of the tap. It is worked out again on confirmation.
    engine::Node* content = linePrompt(lines, text("Templates", "CooldownPrompt3"),
                                       convertCooldownToSilverCost(lastRemaining_), KVGlobals::silverIcon(12 * s_));
    KVGlobals::messageBox(this, content, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png",
                          "YesBtn_selected.png", this, engine::callfuncO_selector(&BrigadeSummary::replenishConfirmed),
                          1);
}

// With noRemovesBusy the No button also takes away a busy layer; from the local price check there
// is none, so No needs no target.
void BrigadeSummary::showBuySilverPrompt(int shortfall, bool noRemovesBusy) {
    KVGlobals::messageBox(
        this, KVGlobals::getBuySilverTextNode(shortfall), "NoBtn.png", "NoBtn_selected.png",
        noRemovesBusy ? this : nullptr,
        noRemovesBusy ? engine::callfuncO_selector(&BrigadeSummary::removeBusyLayerFromRunningScene) : nullptr,
        "YesBtn.png", "YesBtn_selected.png", this, engine::callfuncO_selector(&BrigadeSummary::openSilverStoreTapped),
        1);
}

void BrigadeSummary::showBuyLodestonesPrompt(int shortfall) {
    KVGlobals::messageBox(this, KVGlobals::getBuyLodestonesTextNode(shortfall), "NoBtn.png", "NoBtn_selected.png", this,
                          engine::callfuncO_selector(&BrigadeSummary::removeBusyLayerFromRunningScene), "YesBtn.png",
                          "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BrigadeSummary::openLodestoneStoreTapped), 1);
}

void BrigadeSummary::replenishConfirmed(engine::Ref* sender) {
    // The countdown may have lowered the price since the prompt.
    const int cost = convertCooldownToSilverCost(lastRemaining_);
    const int silver = PlayerStatLayer::sharedLayer()->getSilver();
    if (silver >= cost) {
        // Cleared because the number is sent with the request; a value from an earlier attempt
        // must not go along.
        replenishShortfall_ = 0;
        replenishConfirmed2(sender);
        return;
    }
    // With a price of 241 and 200 silver the shortfall is 41. The request is not sent; the player
    // is offered the store instead.
    replenishShortfall_ = cost - silver;
    showBuySilverPrompt(replenishShortfall_, false);
}

void BrigadeSummary::replenishConfirmed2(engine::Ref*) {
    // The busy layer goes up before the call and stays until a reply handler or the following stat
    // refresh removes it.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("PromoteBrigade", "ReplenishingBrigade"), true);
    ServerLib::getInstance()->callRemoveCooldownBrigade(
        progressId_, replenishShortfall_, this, engine::callfuncO_selector(&BrigadeSummary::OnRemoveCooldownBrigade));
}

void BrigadeSummary::respecTapped(engine::Ref*) {
    PlayerStatLayer* player = PlayerStatLayer::sharedLayer();
    // The rank is looked up again rather than kept from the build, since the type data may have
    // been replaced by a refresh.
    const BrigadeRank* rank = BrigadeRank::getBrigadeRankForBrigadeType(player->getBrigadeTypeWithID(typeId_));
    engine::Node* content = linePrompt(text("PromoteBrigade", "RespecPrompt1"), text("PromoteBrigade", "RespecPrompt2"),
                                       rank->respecCost, KVGlobals::lodestoneIcon(12 * s_));
    KVGlobals::messageBox(this, content, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png",
                          "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BrigadeSummary::respecTappedConfirmed), 1);
}

void BrigadeSummary::respecTappedConfirmed(engine::Ref*) {
    PlayerStatLayer* player = PlayerStatLayer::sharedLayer();
    const int cost = BrigadeRank::getBrigadeRankForBrigadeType(player->getBrigadeTypeWithID(typeId_))->respecCost;
    const int lodestones = player->getCrests();
    // Checked here so that no request is sent that the balance cannot cover. The server's reply
    // can still report a shortfall, which OnRespecBrigade handles.
    if (lodestones < cost) {
        respecShortfall_ = cost - lodestones;
        showBuyLodestonesPrompt(respecShortfall_);
        return;
    }
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("PromoteBrigade", "ClearingMedals"), true);
    ServerLib::getInstance()->callRespecBrigade(progressId_, this,
                                                engine::callfuncO_selector(&BrigadeSummary::OnRespecBrigade));
}

void BrigadeSummary::promoteTapped(engine::Ref*) {
    KVGlobals::messageBox(this, text("PromoteBrigade", "PromoteNotHere"), "OkBtn.png", "OkBtn_selected.png", nullptr,
                          nullptr);
}

void BrigadeSummary::openSilverStoreTapped(engine::Ref*) { openSilverStorePopup(0); }
void BrigadeSummary::openLodestoneStoreTapped(engine::Ref*) { openLodestoneStorePopup(0); }

void BrigadeSummary::openSilverStorePopup(int) {
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, true)) addChild(store, 2147483647);
}

void BrigadeSummary::openLodestoneStorePopup(int) {
    if (PopupStoreLayer* store = PopupStoreLayer::create(false, 2, false)) addChild(store, 2147483647);
}

void BrigadeSummary::removeBusyLayerFromRunningScene(engine::Ref*) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

void BrigadeSummary::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

// Second half of a successful action and also the callback for most error replies. It fetches the
// player's data anew, so the panel shows the server's state and not a guess of its own.
void BrigadeSummary::refreshData(engine::Ref*) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Menus", "UpdatingAccount"), true);
    ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&BrigadeSummary::OnRetrieveStat));
}

namespace {

// A reply without parameters reads as 0.
int intAt(const RT::Hashtable* parameters, RT::nByte key) {
    if (!parameters) return 0;
    return RT::ValueObject<int>(parameters->getValue(RT::KeyObject<RT::nByte>(key))).getDataCopy();
}

}  // namespace

void BrigadeSummary::OnRemoveCooldownBrigade(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, "BrigadeSummary", "Remove cooldown answered %d", sent->returnCode);
    switch (sent->returnCode) {
        // The busy layer is left up on purpose: refreshData changes its text, and OnRetrieveStat
        // removes it.
        case 1: refreshData(nullptr); break;
        case -4:
            // The server sends the missing amount under key 1. It replaces the local figure, since
            // the balance known here did not match.
            replenishShortfall_ = intAt(sent->parameters, 1);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            showBuySilverPrompt(replenishShortfall_, true);
            break;
        default: {
            const auto refresh = engine::callfuncO_selector(&BrigadeSummary::refreshData);
            // Each known code has its own text, the last entry takes the others, and all of them
            // go on to refreshData.
            replies_.show(sent->returnCode, {{-3, {"PromoteBrigade", "ReplenishErrorInsufficientLodestones"}, refresh},
                                             {-2, {"PromoteBrigade", "ReplenishErrorNotOnCooldown"}, refresh},
                                             {ReplyCase::kOtherCodes, {"PromoteBrigade", "ReplenishError"}, refresh}});
            break;
        }
    }
}

// Same pattern as the cooldown reply, but the codes differ: here -3 is the shortfall and -4 an
// error text, so the two tables cannot be shared.
void BrigadeSummary::OnRespecBrigade(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    logf(LogLevel::Info, "BrigadeSummary", "Respec answered %d", sent->returnCode);
    switch (sent->returnCode) {
        case 1: refreshData(nullptr); break;
        case -3:
            // The busy layer goes first: the prompt's No and the popup store's close remove only themselves.
            respecShortfall_ = intAt(sent->parameters, 'h');
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            showBuyLodestonesPrompt(respecShortfall_);
            break;
        default: {
            const auto refresh = engine::callfuncO_selector(&BrigadeSummary::refreshData);
            replies_.show(sent->returnCode, {{-4, {"PromoteBrigade", "RespecErrorAlreadyRank1"}, refresh},
                                             {-2, {"PromoteBrigade", "RespecErrorBrigadeInUse"}, refresh},
                                             {ReplyCase::kOtherCodes, {"PromoteBrigade", "RespecError"}, refresh}});
            break;
        }
    }
}

void BrigadeSummary::OnRetrieveStat(engine::Ref* object) {
    auto* sent = static_cast<SentOperation*>(object);
    switch (sent->returnCode) {
        case 1:
            // Stored first, because the rebuild below reads brigade, type and balance from
            // PlayerStatLayer.
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(sent);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            refreshMedalsCooldownArea();
            break;
        case ServerLib::kTimeoutReturnCode:
            // Asks again after a timeout with the busy layer still up, so the panel stays blocked
            // until some other answer comes.
            ServerLib::getInstance()->callRetrieveStat(this,
                                                       engine::callfuncO_selector(&BrigadeSummary::OnRetrieveStat));
            break;
        case ServerLib::kSessionRefusedReturnCode: replies_.show(sent->returnCode); break;
        default:
            // Nothing to show for it, but the panel must not stay blocked.
            logf(LogLevel::Warn, "BrigadeSummary", "Stat refresh answered %d", sent->returnCode);
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            break;
    }
}

// --- touches ---

void BrigadeSummary::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

void BrigadeSummary::applyScrollBounds() {
    const float ph = plateHeight();
    // The narrow bounds apply only to a panel without progress id on its first page, the one case
    // where the frames limit the text.
    if (page_ == 0 && progressId_ == 0 && sideClip_) {
        // The side description scrolls between the two frames, in its own clip's space.
        engine::Node* character = plate_->getChildByTag(kCharacterFrameTag);
        engine::Node* formation = plate_->getChildByTag(kFormationFrameTag);
        // The clip's lower edge in plate coordinates. Subtracting it turns plate heights into clip
        // heights; for a clip as high as the plate and centred on it, the edge is 0.
        const float offset = sideClip_->getPositionY() - sideClip_->getContentSize().height / 2;
        scroller_.setBounds(top(character) + 2 * s_ - offset, bottom(formation) - 2 * s_ - offset);
    } else {
        scroller_.setBounds(ph - 10 * s_, 10 * s_);
    }
    // Each page scrolls only its own description.
    std::vector<engine::Node*> items;
    // Either clip may be missing, for example the side clip when the player owns the brigade; the
    // list is then empty and nothing scrolls.
    engine::Node* owner = page_ == 1 ? static_cast<engine::Node*>(descriptionClip_) : sideClip_;
    if (owner)
        for (engine::Node* child : owner->getChildren()) items.push_back(child);
    // The list is replaced, not extended, so calling this again adds no node twice.
    scroller_.setItems(items);
}

// Touches count for scrolling on the description page, or on the first page while the formation is
// collapsed and at rest. An expanded formation covers the side text, so that is left out.
bool BrigadeSummary::inTouchArea(engine::Touch* touch) const {
    ClippingLayer* clip = nullptr;
    if (page_ == 1) clip = descriptionClip_;
    else if (!animating_ && !expanded_) clip = sideClip_;
    return PressTracker::holds(clip, touch);
}

bool BrigadeSummary::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    scroller_.clearDragged();
    // Remembered for the whole touch: one that began outside the text does not start scrolling
    // when it moves in.
    scrollTouch_ = inTouchArea(touch);
    if (scrollTouch_) scroller_.touchBegan();
    // Claimed also outside the text, because the tap on a medal or banner is worked out when this
    // touch ends.
    return true;
}

void BrigadeSummary::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    // A finger that leaves the clip stops moving the text, and goes on when it comes back in.
    if (scrollTouch_ && inTouchArea(touch)) scroller_.touchMoved(touch);
}

void BrigadeSummary::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (scrollTouch_) scroller_.touchEnded();
    const engine::Point in = touch->getLocation();
    if (page_ == 0 && !animating_ && !expanded_) {
        for (engine::Sprite* medal : medals_) {
            engine::Node* parent = medal->getParent();
            // A bounding box is in the parent's coordinates, here the slot's, so the touch is
            // converted into the slot's space before the test.
            if (!parent || !medal->boundingBox().containsPoint(parent->convertToNodeSpace(in))) continue;
            const MedalData* data = MedalData::getMedalData(medal->getTag());
            // The text wraps at three eighths of the window, 180 in a window 480 wide. A medal
            // without a record gives an empty bubble.
            engine::LabelTTF* words = engine::LabelTTF::create(data ? data->description : "", kFont, 11 * s_,
                                                               {3.0f / 8 * win_.width, 0}, engine::kTextAlignmentLeft);
            BuffBubble* bubble =
                BuffBubble::create(0, 0, 8, words, false, true, kBubblePriority, 0.1f, 0.1f, nullptr, nullptr);
            engine::Node* slot = parent;
            // The bubble belongs to the plate, so the middle of the slot is carried over through
            // window space.
            bubble->setPosition(plate_->convertToNodeSpace(
                slot->convertToWorldSpace({slot->getContentSize().width / 2, slot->getContentSize().height / 2})));
            plate_->addChild(bubble, 160);
            break;
        }
    } else if (page_ == 0 && !animating_ && expanded_) {
        // The banners are tested in the unit node's space, which takes its turn and scale into
        // account. The first hit in slot order wins if two boxes overlap.
        for (std::size_t i = 0; i < bannerIcons_.size(); ++i) {
            engine::Sprite* icon = bannerIcons_[i];
            if (!icon->boundingBox().containsPoint(unitNode_->convertToNodeSpace(in))) continue;
            const int slot = bannerSlots_[i];
            // A banner exists only where addUnits stored a unit, so the lookup finds an entry.
            const UnitData* unit = unitsBySlot_[slot];
            unitName_->setString(unit->name);
            unitName_->setVisible(true);
            // Stopped before the opacity is set, since a fade still running would override it on
            // the next frame.
            unitName_->stopAllActions();
            unitName_->setOpacity(255);
            unitInfoButton_->setVisible(true);
            unitInfoButton_->stopAllActions();
            unitInfoButton_->setOpacity(255);
            unitInfoButton_->setEnabled(true);
            // unitCodexTapped reads this tag, so it has to change with every banner tapped.
            unitInfoButton_->setTag(unit->id);
            // The same test as in addUnits: value5 counts from 1, and only the banner in that slot
            // carries the attachment.
            if (data_->attachmentId > 0 && data_->value5 == slot + 1) {
                const AttachmentData* attachment = AttachmentData::getAttachmentData(data_->attachmentId);
                attachmentName_->setString(attachment ? attachment->name : "");
                attachmentName_->setVisible(true);
                attachmentName_->stopAllActions();
                attachmentName_->setOpacity(255);
                attachmentInfoButton_->setVisible(true);
                attachmentInfoButton_->stopAllActions();
                attachmentInfoButton_->setOpacity(255);
                attachmentInfoButton_->setEnabled(true);
                attachmentInfoButton_->setTag(data_->attachmentId);
            } else {
                // Without this, the name and button from an earlier tap on the attachment's banner
                // would stay beside another unit.
                attachmentName_->setVisible(false);
                attachmentInfoButton_->setVisible(false);
            }
            break;
        }
    }
    // The end of a touch shares the clean-up of a cancelled one, which forgets scrollTouch_ before
    // the next touch.
    ccTouchCancelled(touch, event);
}

void BrigadeSummary::ccTouchCancelled(engine::Touch*, engine::Event*) {
    if (scrollTouch_ && !scroller_.items().empty()) scroller_.touchCancelled();
    scrollTouch_ = false;
}

void BrigadeSummary::UpdateScrollingButtons(float) { scroller_.tick(); }
