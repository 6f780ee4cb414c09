/*
 * Builds a popup with one row for each of the division slots 2 to 4 and, where the player holds a
 * brigade there, a deploy and an info button. A deploy tap stores the slot and asks for
 * confirmation; only the yes answer hands the layer to the scene, which can then read area and
 * slot back. An info tap swaps the normal content for a large picture, and closing that picture
 * brings the content back. Both directions rely on shownNodes_, the list of what has to disappear
 * meanwhile, so a new visible element on the frame or menu belongs in that list too.
 */
#include "battle/BrigadeSelectionLayer.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "profile/Brigade.h"
#include "profile/Division.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

namespace {

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// A brigade of the player's in that slot of the division, or null.
Brigade* brigadeAtSlot(const Division* division, int slot) {
    // Callers may pass the result of a division lookup straight in: a null division gives a null
    // brigade. An id of 0 or less counts as an empty slot and is not looked up.
    if (!division) return nullptr;
    const int id = division->GetBrigadeProgressIDAtSlot(slot);
    return id > 0 ? PlayerStatLayer::sharedLayer()->getBrigadeWithID(id) : nullptr;
}

}  // namespace

BrigadeSelectionLayer* BrigadeSelectionLayer::create(BattleScene* scene, int deploymentAreaID) {
    return createWith(new BrigadeSelectionLayer(),
                      [&](BrigadeSelectionLayer* layer) { return layer->init(scene, deploymentAreaID); });
}

BrigadeSelectionLayer::~BrigadeSelectionLayer() {
    // The children go first because they hold textures; only after that can the cache find those
    // textures unused and drop them. The pointers in shownNodes_ are not retained, so they are
    // dropped once their nodes have been removed.
    removeAllChildrenWithCleanup(true);
    shownNodes_.clear();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool BrigadeSelectionLayer::init(BattleScene* scene, int deploymentAreaID) {
    // The scene is needed further down for the id of the deployed division, so a null one is
    // refused before anything is built.
    if (!engine::Layer::init() || !scene) return false;
    scene_ = scene;
    deploymentAreaID_ = deploymentAreaID;
    deploymentSlotID_ = -1;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = uiScale_;

    frame_ = engine::Sprite::create("popup_frame_square.png");
    frame_->setAnchorPoint({0, 0});
    // With its lower left corner on the layer's origin, the frame shares the layer's coordinates.
    // Rows are placed in the frame and deploy buttons in the menu, and they line up only because
    // of this.
    frame_->setPosition(0, 0);
    addChild(frame_, 0);
    const engine::Size P = frame_->getContentSize();
    setContentSize(P);

    engine::LabelTTF* title = engine::LabelTTF::create(text("BattleScene", "SelectBrigade"), "nextel.ttf", 16 * s);
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(0.13f * P.width, 0.815f * P.height);
    // The outline is a child of the title, placed at its centre and drawn behind it, so it moves
    // and hides together with the title.
    if (engine::Sprite* outline = KVGlobals::createStroke(title, 2 * s, {0, 0, 0})) {
        outline->setPosition(title->getContentSize().width / 2, title->getContentSize().height / 2);
        title->addChild(outline, -1);
    }
    // This is the largest z-order there is, so the title would draw over the preview picture
    // (z-order 1) if it were not hidden through shownNodes_.
    frame_->addChild(title, 2147483647);
    shownNodes_.push_back(title);

    // Lower numbers get a touch earlier: at -902 the menu comes before the layer at -900, which
    // claims every touch that reaches it.
    menu_ = MenuWithPriority::create(kMenuPriority);
    menu_->setPosition(0, 0);
    addChild(menu_, 20);
    // Items retain a target; callbacks keep the picker free to go.
    auto* cancel = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png");
    cancel->setCallback([this](engine::MenuItem* item) { cancelBtnTapped(item); });
    cancel->setAnchorPoint({1, 1});
    cancel->setPosition(0.92f * P.width, 0.9f * P.height);
    menu_->addChild(cancel);
    menu_->setKeyBackMenuItem(cancel);
    shownNodes_.push_back(cancel);

    const Division* division = PlayerStatLayer::sharedLayer()->getDivisionWithID(scene->getDeployedDivisionID());
    engine::Point cursor(0.12f * P.width, 0.64f * P.height);
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        Brigade* brigade = brigadeAtSlot(division, slot);
        const int id = brigade ? brigade->progressId : 0;
        // Kept from before the template call, so the next row starts exactly one scaled height
        // lower, whatever that call leaves in the cursor. With a row 200 high and a scale of 0.7,
        // a top at 640 is followed by tops at 500 and 360.
        const float rowTop = cursor.y;
        engine::Sprite* row = KVGlobals::addBrigadeTemplateToLayer(frame_, cursor, 15, brigade, false, false, false,
                                                                   false, {255, 255, 255, 255});
        row->setScale(0.7f);
        row->setTag(id);
        const float rowHeight = row->getContentSize().height * row->getScale();
        cursor.y = rowTop - rowHeight;
        shownNodes_.push_back(row);
        // An empty slot, or a brigade the player does not hold, gets no buttons.
        if (!brigade) continue;

        engine::Sprite* normal = engine::Sprite::create("ConfirmBtn.png");
        auto* deploy = engine::MenuItemSprite::create(normal, engine::Sprite::create("ConfirmBtn_selected.png"),
                                                      engine::Sprite::create("ConfirmBtn.png"));
        deploy->setCallback([this](engine::MenuItem* item) { deployBtnTapped(item); });
        deploy->setScale(0.85f);
        deploy->setAnchorPoint({1, 0.5f});
        deploy->setPosition(0.92f * getContentSize().width, rowTop - 0.4f * rowHeight);
        // The tag is the slot number, which deployBtnTapped reads back as the chosen slot.
        menu_->addChild(deploy, 0, slot);
        deployButtons_[slot] = deploy;
        shownNodes_.push_back(deploy);

        // The info button hangs in a menu of its own inside the row, so it is placed in the row's
        // coordinates, shrinks with it (1.4 times 0.7 gives 0.98) and is hidden with it without an
        // entry in shownNodes_.
        MenuWithPriority* infoMenu = MenuWithPriority::create(kTouchPriority);
        infoMenu->setPosition(0, 0);
        auto* info = engine::MenuItemSprite::create(engine::Sprite::create("MagnifyFlat.png"),
                                                    engine::Sprite::create("MagnifyFlat.png"),
                                                    engine::Sprite::create("MagnifyFlat.png"));
        info->setCallback([this](engine::MenuItem* item) { infoBtnTapped(item); });
        info->setAnchorPoint({0, 0.5f});
        info->setScale(1.4f);
        info->setPosition(0.05f * row->getContentSize().width, 0.5f * row->getContentSize().height);
        // Unlike the deploy button, this one carries the brigade's progress id as its tag, since
        // infoBtnTapped builds the picture's file name from it.
        infoMenu->addChild(info, 0, id);
        row->addChild(infoMenu, 1);
        infoButtons_[slot] = info;
    }
    setTouchEnabled(true);
    return true;
}

engine::Node* BrigadeSelectionLayer::getDeployButton(int slot) const {
    // The array is indexed by slot directly, so entries 0 and 1 stay unused and a slot outside 2
    // to 4 must be turned away before the access.
    return slot >= kFirstSlot && slot <= kLastSlot ? deployButtons_[slot] : nullptr;
}

engine::Node* BrigadeSelectionLayer::getInfoButton(int slot) const {
    return slot >= kFirstSlot && slot <= kLastSlot ? infoButtons_[slot] : nullptr;
}

void BrigadeSelectionLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Claiming every touch makes the popup modal: delegates with a higher priority number get none
// while it is open.
bool BrigadeSelectionLayer::ccTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/) { return true; }

void BrigadeSelectionLayer::setShownNodesVisible(bool visible) {
    for (engine::Node* node : shownNodes_) node->setVisible(visible);
}

void BrigadeSelectionLayer::cancelBtnTapped(engine::Ref* /*sender*/) { removeFromParentAndCleanup(true); }

void BrigadeSelectionLayer::deployBtnTapped(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    // The slot is stored before the question is asked, so a no leaves it set; the next deploy tap
    // overwrites it.
    deploymentSlotID_ = button->getTag();
    const Division* division = PlayerStatLayer::sharedLayer()->getDivisionWithID(scene_->getDeployedDivisionID());
    const Brigade* brigade = brigadeAtSlot(division, deploymentSlotID_);
    const std::string prompt =
        Localization::format(text("BattleScene", "DeployBrigadePrompt"), brigade ? brigade->name : std::string());
    KVGlobals::messageBox(this, prompt, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png",
                          "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&BrigadeSelectionLayer::confirmDeployBrigade), 1);
}

void BrigadeSelectionLayer::confirmDeployBrigade(engine::Ref* /*box*/) {
    // The scene removes the picker while it still needs it.
    retain();
    scene_->deploySecondBrigade(this);
    // This may drop the last reference, so no member may be used after it.
    release();
}

void BrigadeSelectionLayer::infoBtnTapped(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    // One preview at a time: a second would overwrite the pointer and leave the first picture on
    // the frame with nothing to remove it.
    if (!button || preview_) return;
    menu_->setEnabled(false);
    setShownNodesVisible(false);
    const std::string name = "CodexBrigade" + std::to_string(button->getTag()) + ".png";
    preview_ = engine::Sprite::create(name);
    preview_->setAnchorPoint({0.5f, 0.5f});
    preview_->setPosition(frame_->getContentSize().width / 2, frame_->getContentSize().height / 2);
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    const engine::Size picture = preview_->getContentSize();
    // Starting from 1, the picture is only ever shrunk, to at most 95% of the window in both
    // directions. A picture of 2000 by 900 in a window of 1000 by 600 gives 0.475 and 0.633, and
    // the smaller wins. A side of zero is skipped to avoid dividing by it.
    float scale = 1;
    if (picture.width > 0) scale = std::min(scale, 0.95f * window.width / picture.width);
    if (picture.height > 0) scale = std::min(scale, 0.95f * window.height / picture.height);
    preview_->setScale(scale);
    frame_->addChild(preview_, 1);

    previewMenu_ = MenuWithPriority::create(kPreviewMenuPriority);
    previewMenu_->setPosition(0, 0);
    auto* close = engine::MenuItemImage::create("cancel_btn.png", "cancel_btn_selected.png");
    close->setCallback([this](engine::MenuItem* item) { removePreview(item); });
    close->setAnchorPoint({1, 1});
    // Measured in the unscaled picture, because the menu is a child of the preview and takes on
    // its scale.
    close->setPosition(0.96f * picture.width, 0.94f * picture.height);
    previewMenu_->addChild(close);
    preview_->addChild(previewMenu_, 2);
}

void BrigadeSelectionLayer::removePreview(engine::Ref* /*sender*/) {
    if (!preview_) return;
    // The preview's menu and close button are its children and go with it, so both pointers are
    // cleared. The null preview_ is also what lets infoBtnTapped open another.
    preview_->removeFromParentAndCleanup(true);
    preview_ = nullptr;
    previewMenu_ = nullptr;
    menu_->setEnabled(true);
    setShownNodesVisible(true);
}
