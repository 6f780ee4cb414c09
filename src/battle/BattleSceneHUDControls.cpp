// The HUD category, continued: the dropdown (chat, update, replay, exit), the
// initiative and grid toggles, the replay controls (pause and battle speed),
// the unread badge, the timer tab, the ad touch layer and the diagnostic
// labels, with their handlers.
#include <algorithm>
#include <functional>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/ReplaySequencer.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"
#include "ui/TransitionDissolve.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kClick = "BRFD_SFX_Click_Select.caf";
constexpr const char* kBattleSpeedChanged = "BattleSpeedChanged";
constexpr const char* kPauseNormal = "Battlescene_Pause-Normal.png";
constexpr const char* kPlayNormal = "Battlescene_Play-Normal.png";
const engine::Color3B kBrown{80, 40, 0};
const engine::Color3B kDisabledTint{166, 166, 166};
constexpr const char* kSidebarPictures[4] = {
    "Battlescene_SidebarHide-Normal.png", "Battlescene_SidebarHide-Selected.png", "Battlescene_SidebarShow-Normal.png",
    "Battlescene_SidebarShow-Selected.png"};
constexpr int kRefreshTextTags[2] = {92792, 92793};
constexpr int kReplayTextTags[2] = {92892, 92893};
constexpr int kOpenChatTextTags[2] = {92772, 92773};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

void click() { MusicManager::sharedInstance()->playSoundEffect(kClick); }

// Items retain a target; the handler is a callback so the scene stays free to go.
engine::MenuItemSprite* imageButton(const char* normal, const char* selected,
                                    std::function<void(engine::MenuItem*)> handler, bool greyDisabled = true) {
    engine::Sprite* disabled = nullptr;
    if (greyDisabled) {
        disabled = engine::Sprite::create(normal);
        disabled->setColor(kDisabledTint);
    }
    engine::MenuItemSprite* item =
        engine::MenuItemSprite::create(engine::Sprite::create(normal), engine::Sprite::create(selected), disabled);
    item->setCallback(std::move(handler));
    return item;
}

// A whole picture as a sprite frame of its texture.
engine::SpriteFrame* wholePictureFrame(const char* file) {
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    if (!texture) return nullptr;
    const engine::Size size = texture->getContentSize();
    return engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, size.width, size.height));
}

engine::Sprite* spriteOf(engine::SpriteFrame* frame, const char* fallback) {
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : engine::Sprite::create(fallback);
}

void removeTags(engine::Node* parent, const int (&tags)[2]) {
    for (int tag : tags)
        if (engine::Node* node = parent->getChildByTag(tag)) node->removeFromParentAndCleanup(true);
}

// A floating text and its outline on the battle layer, fading out.
void addFadingText(engine::Node* layer, const std::string& string, float size, const engine::Color3B& colour,
                   const engine::Point& anchor, const engine::Point& at, float stroke, int z, int outlineTag,
                   int textTag, float fade) {
    engine::LabelTTF* label = engine::LabelTTF::create(string, kFont, size);
    label->setColor(colour);
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    if (engine::Sprite* outline = KVGlobals::createStroke(label, stroke, {0, 0, 0})) {
        layer->addChild(outline, z, outlineTag);
        outline->runAction(engine::FadeOut::create(fade));
    }
    layer->addChild(label, z + 1, textTag);
    label->runAction(engine::FadeOut::create(fade));
}

}  // namespace

// --- building ---

void BattleScene::buildDropdown(float s, float k) {
    const float H = winSize_.height;
    for (int i = 0; i < 4; ++i) {
        hud_.sidebarFrames[i] = wholePictureFrame(kSidebarPictures[i]);
        if (hud_.sidebarFrames[i]) hud_.sidebarFrames[i]->retain();
    }
    hud_.dropdownToggleMenu = MenuWithPriority::create(kHUDMenuPriority);
    hud_.dropdownToggleMenu->setPosition(0, 0);
    hud_.dropdownToggle = engine::MenuItemSprite::create(spriteOf(hud_.sidebarFrames[2], kSidebarPictures[2]),
                                                         spriteOf(hud_.sidebarFrames[3], kSidebarPictures[3]));
    hud_.dropdownToggle->setCallback([this](engine::MenuItem* item) { toggleDropDownMenu(item); });
    hud_.dropdownToggle->setScale(k);
    hud_.dropdownToggle->setAnchorPoint({0, 1});
    hud_.dropdownToggle->setPosition(2 * s, H + 2 * s);
    hud_.dropdownToggleMenu->addChild(hud_.dropdownToggle);
    hud_.dropdownToggleMenu->setTouchEnabled(false);
    hud_.topRow->addChild(hud_.dropdownToggleMenu, 16, kDropdownToggleTag);

    const engine::Size toggle = hud_.dropdownToggle->getContentSize();
    hud_.dropdownPanel = engine::Sprite::create("Battlescene_DropDownMenu.png");
    const engine::Size panel = hud_.dropdownPanel->getContentSize();
    hud_.dropdownPanel->setAnchorPoint({0.5f, 0});
    hud_.dropdownPanel->setPosition(toggle.width / 2 + s, -0.02f * panel.height);
    hud_.dropdownToggle->addChild(hud_.dropdownPanel, -1);

    hud_.dropdownMenu = MenuWithPriority::create(kHUDMenuPriority);
    hud_.dropdownMenu->setPosition(0, 0);
    hud_.dropdownMenu->setTouchEnabled(false);
    hud_.dropdownMenu->setEnabled(false);
    hud_.dropdownPanel->addChild(hud_.dropdownMenu, 1);

    const float c = engine::Sprite::create("Battlescene_Chat-Normal.png")->getContentSize().height;
    struct Entry {
        const char* normal;
        const char* selected;
        const char* key;
        void (BattleScene::*handler)(engine::Ref*);
        engine::MenuItemSprite** item;
    };
    const Entry entries[] = {
        {"Battlescene_Chat-Normal.png", "Battlescene_Chat-Selected.png", "DropdownOpenMenu",
         &BattleScene::openChatBtnTapped, &hud_.chatItem},
        {"Battlescene_Update-Normal.png", "Battlescene_Update-Selected.png", "DropdownUpdate",
         &BattleScene::refreshBtnTapped, &hud_.updateItem},
        {"Battlescene_Replay-Normal.png", "Battlescene_Replay-Selected.png", "DropdownReplay",
         &BattleScene::replayBtnTapped, &hud_.replayItem},
        {"Battlescene_Close-Normal.png", "Battlescene_Close-Selected.png", "DropdownExit",
         &BattleScene::exitToLobbyBtnTapped, &hud_.exitItem},
    };
    engine::Point at(panel.width / 2 + s, 0.8f * (panel.height - 40 * s));
    hud_.dropdownLabels.clear();
    for (const Entry& e : entries) {
        const auto handler = e.handler;
        engine::MenuItemSprite* item =
            imageButton(e.normal, e.selected, [this, handler](engine::MenuItem* sender) { (this->*handler)(sender); });
        item->setAnchorPoint({0.5f, 1});
        item->setPosition(at);
        hud_.dropdownMenu->addChild(item);
        *e.item = item;
        const engine::Size size = item->getContentSize();
        engine::LabelTTF* label = engine::LabelTTF::create(text("BattleScene", e.key), kFont, 13 * s);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(size.width + 13 * s, size.height / 2);
        if (engine::Sprite* outline = KVGlobals::createStroke(label, s, {0, 0, 0})) {
            item->addChild(outline, -1);
            hud_.dropdownLabels.push_back(outline);
        }
        item->addChild(label);
        hud_.dropdownLabels.push_back(label);
        at.y -= 1.1f * c;
    }
}

void BattleScene::buildToggles(float s) {
    const float W = winSize_.width;
    hud_.togglesMenu = MenuWithPriority::create(kHUDMenuPriority);
    hud_.togglesMenu->setPosition(0, 0);
    hud_.initiativeButton = imageButton("Battlescene_Initiative-Normal.png", "Battlescene_Initiative-Selected.png",
                                        [this](engine::MenuItem* item) { toggleInitiativeBtnTapped(item); });
    const engine::Size initiative = hud_.initiativeButton->getContentSize();
    hud_.initiativeButton->setAnchorPoint({1, 0});
    hud_.initiativeButton->setPosition(W - 5 * s, -initiative.height / 3);
    hud_.togglesMenu->addChild(hud_.initiativeButton);

    // Each picture carries its outline behind it.
    auto outlined = [](const char* picture, const char* outline, bool tinted) {
        engine::Sprite* sprite = engine::Sprite::create(picture);
        if (tinted) sprite->setColor(kDisabledTint);
        engine::Sprite* edge = engine::Sprite::create(outline);
        edge->setAnchorPoint({0, 0});
        sprite->addChild(edge, -1);
        return sprite;
    };
    hud_.gridButton = engine::MenuItemSprite::create(
        outlined("Battlescene_TerrainBtn-Normal.png", "TerrainBtnOutline-Normal.png", false),
        outlined("Battlescene_TerrainBtn-Selected.png", "TerrainBtnOutline-Selected.png", false),
        outlined("Battlescene_TerrainBtn-Normal.png", "TerrainBtnOutline-Normal.png", true));
    hud_.gridButton->setCallback([this](engine::MenuItem* item) { toggleGridBtnTapped(item); });
    hud_.gridButton->setAnchorPoint({1, 0.5f});
    hud_.gridButton->setPosition(hud_.initiativeButton->getPosition() +
                                 engine::Point(-0.7f * initiative.width, 0.05f * initiative.height));
    hud_.togglesMenu->addChild(hud_.gridButton);
    hud_.togglesMenu->setTouchEnabled(false);
    hud_.bottomRow->addChild(hud_.togglesMenu, 16);
}

void BattleScene::buildReplayControls() {
    const float W = winSize_.width;
    hud_.pauseButton = imageButton(
        kPauseNormal, kPlayNormal, [this](engine::MenuItem* item) { pauseBtnTapped(item); }, false);
    const engine::Size pause = hud_.pauseButton->getContentSize();
    hud_.pauseButton->setAnchorPoint({0.5f, 0.5f});
    hud_.pauseButton->setPosition(W - pause.width, pause.height);
    hud_.replayControls->addChild(hud_.pauseButton);
    hud_.speedDownButton = imageButton("Battlescene_Speed Down-Normal.png", "Battlescene_Speed Down-Selected.png",
                                       [this](engine::MenuItem* item) { speedDownBtnTapped(item); });
    hud_.speedDownButton->setAnchorPoint({0.5f, 0.5f});
    hud_.speedDownButton->setPosition(hud_.pauseButton->getPosition() +
                                      engine::Point(0.55f * pause.width, -0.55f * pause.height));
    hud_.replayControls->addChild(hud_.speedDownButton);
    hud_.speedUpButton = imageButton("Battlescene_Speed Up-Normal.png", "Battlescene_Speed Up-Selected.png",
                                     [this](engine::MenuItem* item) { speedUpBtnTapped(item); });
    hud_.speedUpButton->setAnchorPoint({0.5f, 0.5f});
    hud_.speedUpButton->setPosition(hud_.pauseButton->getPosition() +
                                    engine::Point(0.55f * pause.width, 0.55f * pause.height));
    hud_.replayControls->addChild(hud_.speedUpButton);
    hud_.pauseButton->setEnabled(true);
    hud_.setSpeedButtons(SettingsManager::sharedInstance()->GetBattleSpeed());
}

void BattleScene::buildTimerTab(float s) {
    const engine::Size counter = hud_.roundCounter->getContentSize();
    hud_.timerTab = engine::Sprite::create("Battlescene_DropDownMenu.png");
    const engine::Size tab = hud_.timerTab->getContentSize();
    hud_.timerTab->setRotation(180);
    if (tab.width > 0) hud_.timerTab->setScale(0.75f * counter.width / tab.width);
    hud_.timerTab->setAnchorPoint({0.5f, 0});
    hud_.timerTab->setPosition(counter.width / 2, 1.6f * counter.height);
    hud_.timerTab->setVisible(false);
    hud_.roundCounter->addChild(hud_.timerTab, -1);

    countdownLabel_ = MatchCountdownLabel::create("", kFont, 10 * s);
    countdownLabel_->setRotation(180);
    countdownLabel_->setColor(kBrown);
    countdownLabel_->setAnchorPoint({0.5f, 1});
    countdownLabel_->setPosition(tab.width / 2, 12 * s);
    hud_.timerTab->addChild(countdownLabel_);
}

// --- the dropdown ---

void BattleScene::toggleDropDownMenu(engine::Ref* /*sender*/) {
    click();
    if (hud_.dropdownMoving) return;
    hud_.dropdownMoving = true;
    if (hud_.dropdownMenu) hud_.dropdownMenu->setEnabled(false);
    if (hud_.dropdownOpen) hideDropdownMenu();
    else showDropdownMenu();
}

void BattleScene::showDropdownMenu() {
    hud_.dropdownOpen = true;
    if (!hud_.dropdownToggle || !hud_.dropdownPanel) return;
    hud_.dropdownToggle->setNormalImage(spriteOf(hud_.sidebarFrames[0], kSidebarPictures[0]));
    hud_.dropdownToggle->setSelectedImage(spriteOf(hud_.sidebarFrames[1], kSidebarPictures[1]));
    const float x = hud_.dropdownToggle->getContentSize().width / 2 + uiScale_;
    hud_.dropdownPanel->stopAllActions();
    hud_.dropdownPanel->runAction(engine::EaseExponentialOut::create(
        engine::MoveTo::create(0.4f, {x, -0.696f * hud_.dropdownPanel->getContentSize().height})));
    hud_.dropdownLabelsFade(255);
    runAction(engine::Sequence::create(engine::DelayTime::create(kDropdownMoveSeconds),
                                       engine::CallFunc::create([this] { resetDropDownTransition(); })));
}

void BattleScene::hideDropdownMenu() {
    hud_.dropdownOpen = false;
    if (!hud_.dropdownToggle || !hud_.dropdownPanel) return;
    hud_.dropdownToggle->setNormalImage(spriteOf(hud_.sidebarFrames[2], kSidebarPictures[2]));
    hud_.dropdownToggle->setSelectedImage(spriteOf(hud_.sidebarFrames[3], kSidebarPictures[3]));
    const float x = hud_.dropdownToggle->getContentSize().width / 2 + uiScale_;
    hud_.dropdownPanel->stopAllActions();
    hud_.dropdownPanel->runAction(engine::EaseExponentialOut::create(
        engine::MoveTo::create(0.4f, {x, -0.02f * hud_.dropdownPanel->getContentSize().height})));
    hud_.dropdownLabelsFade(0);
    runAction(engine::Sequence::create(engine::DelayTime::create(kDropdownMoveSeconds),
                                       engine::CallFunc::create([this] { resetDropDownTransition(); })));
}

// --- the dropdown's items ---

void BattleScene::openChatBtnTapped(engine::Ref* /*sender*/) {
    click();
    openTacticalMenu();
}

void BattleScene::exitToLobbyBtnTapped(engine::Ref* /*sender*/) {
    click();
    const bool ordersGiven = !board_.getPreCommands().empty() || !board_.getOrderedFormations().empty();
    const char* key = ordersGiven && getMatchStatus() == 3 ? "ExitMatchPrompt" : "ExitMatchAndroidPrompt";
    KVGlobals::messageBox(this, text("BattleScene", key), "CancelBtn.png", "CancelBtn_selected.png", nullptr, nullptr,
                          "ConfirmBtn.png", "ConfirmBtn_selected.png", this,
                          engine::callfuncO_selector(&BattleScene::returnToMainMenuScene), 1);
}

void BattleScene::removeRefreshBtnTappedText() { removeTags(this, kRefreshTextTags); }

void BattleScene::removeReplayBtnTappedText() { removeTags(this, kReplayTextTags); }

void BattleScene::removeOpenChatStateText() { removeTags(this, kOpenChatTextTags); }

// --- the toggles ---

void BattleScene::toggleGridBtnTapped(engine::Ref* /*sender*/) {
    click();
    removeGridToggleText();
    if (!mapData_.gridBatch) return;
    const int mode = mapData_.gridBatch->getTag();
    switch (mode) {
        case 0: mapData_.gridBatch->setTag(1); break;
        case 1: mapData_.gridBatch->setTag(mapData_.doodads.empty() ? 0 : 2); break;
        case 2: mapData_.gridBatch->setTag(0); break;
        default: return;
    }
    updateGridState();
    showGridText();
}

void BattleScene::showGridText() {
    static constexpr const char* kKeys[] = {"GridOff", "GridOn", "GridOnWithTransparency"};
    const int mode = mapData_.gridBatch ? mapData_.gridBatch->getTag() : -1;
    if (mode < 0 || mode > 2 || !hud_.gridButton || !hud_.topRow) return;
    const float s = uiScale_;
    const engine::Size size = hud_.gridButton->getContentSize();
    const engine::Point local =
        hud_.gridButton->getPosition() +
        engine::Point(-size.width * hud_.gridButton->getScaleX() / 2, size.height * hud_.gridButton->getScaleY() / 2);
    const engine::Point at = convertToNodeSpace(hud_.gridButton->getParent()->convertToWorldSpace(local));
    addFadingText(this, text("BattleScene", kKeys[mode]), 10 * s, {255, 255, 255}, {0.5f, 0.5f}, at, s,
                  hud_.topRow->getZOrder() + 1, kGridTextOutlineTag, kGridTextTag, 0.6f);
    stopActionByTag(kGridTextSequenceTag);
    engine::Action* removal = runAction(engine::Sequence::create(
        engine::DelayTime::create(0.6f), engine::CallFunc::create([this] { removeGridToggleText(); })));
    removal->setTag(kGridTextSequenceTag);
}

void BattleScene::removeGridToggleText() {
    for (int tag : {kGridTextOutlineTag, kGridTextTag})
        if (engine::Node* node = getChildByTag(tag)) node->removeFromParentAndCleanup(true);
}

// --- pause and battle speed ---

void BattleScene::pauseBtnTapped(engine::Ref* /*sender*/) {
    click();
    setPaused(!engine::Director::sharedDirector()->isPaused());
}

void BattleScene::setPaused(bool paused) {
    engine::Director* director = engine::Director::sharedDirector();
    if (!paused) {
        if (!director->isPaused()) return;
        director->resume();
        resumeSchedulerAndActions();
        if (hud_.pauseButton) hud_.pauseButton->unselected();
        return;
    }
    director->pause();
    pauseSchedulerAndActions();
    // The selected picture (play) stays while paused.
    if (hud_.pauseButton) hud_.pauseButton->selected();
}

void BattleScene::changeBattleSpeed(int speed) {
    SettingsManager* settings = SettingsManager::sharedInstance();
    settings->SetBattleSpeed(speed);
    settings->Flush();
    setGameTimeScaleWithSetting(speed);
    hud_.setSpeedButtons(speed);
    addSpeedText();
}

void BattleScene::speedDownBtnTapped(engine::Ref* /*sender*/) {
    click();
    changeBattleSpeed(std::max(0, SettingsManager::sharedInstance()->GetBattleSpeed() - 1));
}

void BattleScene::speedUpBtnTapped(engine::Ref* /*sender*/) {
    click();
    changeBattleSpeed(std::min(4, SettingsManager::sharedInstance()->GetBattleSpeed() + 1));
}

void BattleScene::OnBattleSpeedChanged(engine::Ref* /*object*/) {
    const int speed = SettingsManager::sharedInstance()->GetBattleSpeed();
    hud_.setSpeedButtons(speed);
    if (getBattleScenePhase() != BattleScenePhaseBattle) return;
    setGameTimeScaleWithSetting(speed);
    addSpeedText();
}

void BattleScene::addSpeedText() {
    static constexpr const char* kTexts[] = {"1.0x", "1.5x", "2.0x", "2.5x", "3.0x"};
    removeSpeedText();
    const int speed = SettingsManager::sharedInstance()->GetBattleSpeed();
    if (speed < 0 || speed > 4 || !hud_.speedUpButton || !hud_.speedDownButton || !hud_.replayControls) return;
    const float s = uiScale_;
    const engine::Point local = (hud_.speedUpButton->getPosition() + hud_.speedDownButton->getPosition()) * 0.5f -
                                engine::Point(hud_.speedUpButton->getContentSize().width, 0);
    const engine::Point at = convertToNodeSpace(hud_.replayControls->convertToWorldSpace(local));
    engine::Director* director = engine::Director::sharedDirector();
    // Real time: the fade runs under the time scale.
    const float fade = 0.6f * director->getTimeScale();
    addFadingText(this, kTexts[speed], 14 * s, {255, 255, 0}, {1, 0.7f}, at, s, hud_.replayControls->getZOrder() + 1,
                  kSpeedTextOutlineTag, kSpeedTextTag, fade);
    stopActionByTag(kSpeedTextSequenceTag);
    engine::Action* removal = runAction(engine::Sequence::create(
        engine::DelayTime::create(fade), engine::CallFunc::create([this] { removeSpeedText(); })));
    removal->setTag(kSpeedTextSequenceTag);
    // The paused battle draws at four frames a second; let the text fade.
    if (director->isPaused()) director->setAnimationInterval(1.0 / 60);
}

void BattleScene::removeSpeedText() {
    for (int tag : {kSpeedTextOutlineTag, kSpeedTextTag})
        if (engine::Node* node = getChildByTag(tag)) node->removeFromParentAndCleanup(true);
}

// --- the unread badge ---

void BattleScene::setUnreadMessages(int count) {
    unreadMessages_ = count;
    PlayerStatLayer::sharedLayer()->updateMatchWithNewUnreadMessageCount(getMatchID(), count);
    updateUnreadMessagesIndicator();
}

void BattleScene::updateUnreadMessagesIndicator() {
    if (hud_.unreadBadge) {
        hud_.unreadBadge->removeFromParentAndCleanup(true);
        hud_.unreadBadge = nullptr;
    }
    if (unreadMessages_ < 1 || !hud_.chatItem) return;
    engine::Node* badge = KVGlobals::getUnreadMessagesBubbleNode(unreadMessages_);
    const engine::Size item = hud_.chatItem->getContentSize();
    badge->setPosition(item.width - badge->getContentSize().width / 2, item.height - 10 * uiScale_);
    hud_.chatItem->addChild(badge);
    badge->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(3), engine::ScaleTo::create(0.15f, 1.5f), engine::ScaleTo::create(0.15f, 1))));
    hud_.unreadBadge = badge;
}

// --- operations nothing calls ---

void BattleScene::revertToStartOfRound() {
    reloadRoundData(turns_.currentRoundState);
    for (Unit* u : getUnitArray()) {
        auto* unit = dynamic_cast<BattleUnit*>(u);
        if (UnitBanner* banner = unit ? unit->getBanner() : nullptr) {
            banner->setBannerToggleState(static_cast<UnitBannerDisplayState>(0));
            banner->setTouchEnabled(true);
        }
    }
}

void BattleScene::attachmentCodexTapped(engine::Ref* /*sender*/) {}

void BattleScene::bringUpEveryplayReplay() {
    KVGlobals::messageBox(this, text("BattleScene", "EveryplayOSUnsupported"), "OkBtn.png", "OkBtn_selected.png",
                          nullptr, nullptr);
}
