// The Tutorial category: what the battle tutorials of the two tutorial maps
// share. The box at the bottom of the screen, the tap markers, the ground
// arrow, the full-screen touch layer that turns a tap into "next", the
// radial menu's hooks and the requests that end a tutorial match. The
// scenes of each tutorial live in their own files.
#include <string>

#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SpriteSheetManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Formation.h"
#include "battle/model/Unit.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kSelectSound = "BRFD_SFX_Click_Select.caf";
constexpr float kBoxSeconds = 0.3f;
constexpr float kHalfSeconds = 0.15f;
constexpr engine::Color3B kTextColour{80, 40, 0};
constexpr engine::Color3B kGrey{166, 166, 166};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

bool alive(const Unit* u) { return u && u->getHealth() > 0; }

UnitBanner* bannerOf(const Unit* u) {
    const auto* b = dynamic_cast<const BattleUnit*>(u);
    return b ? b->getBanner() : nullptr;
}

float widthOf(const engine::Node* node) { return node ? node->getContentSize().width : 0; }

// A frame of the tutorial sheet, else a picture of its own.
engine::Sprite* sprite(const char* name) {
    engine::Sprite* s = engine::SpriteFrameCache::sharedSpriteFrameCache()->hasSpriteFrame(name)
                            ? engine::Sprite::createWithSpriteFrameName(name)
                            : engine::Sprite::create(name);
    return s ? s : engine::Sprite::create();
}

// 0.1 s waits and instant moves, for ever.
void runSteps(engine::Node* node, const engine::Point& step, int steps, const engine::Point& restart) {
    std::vector<engine::FiniteTimeAction*> actions;
    for (int i = 0; i < steps; ++i) {
        actions.push_back(engine::DelayTime::create(0.1f));
        actions.push_back(engine::MoveBy::create(0, step));
    }
    actions.push_back(engine::DelayTime::create(0.1f));
    actions.push_back(engine::Place::create(restart));
    node->runAction(engine::RepeatForever::create(engine::Sequence::createWithActions(actions)));
}

void grey(engine::MenuItemSprite* item) {
    if (!item) return;
    item->setColor(kGrey);
    item->setEnabled(false);
}

// Takes a marker to a new parent, keeping it alive on the way.
void reparent(engine::Node* marker, engine::Node* parent, const engine::Point& at, float scale) {
    if (!marker || !parent) return;
    marker->retain();
    if (marker->getParent()) marker->getParent()->removeChild(marker, false);
    parent->addChild(marker, BattleScene::kTutorialMarkerZ, BattleScene::kTutorialPointerTag);
    marker->release();
    marker->setPosition(at);
    marker->setScale(scale);
    marker->setVisible(true);
}

void hide(engine::Node* node) {
    if (node) node->setVisible(false);
}

}  // namespace

// --- life cycle ---

void BattleScene::initTutorialCategory() {
    tutorialStep = 0;
    tutorialNamePosition_ = TutorialNamePositionNone;
    tutorialMoveTargetCount = 0;
    tutorialMoveTargetFlag1 = false;
    tutorialMoveTargetFlag2 = false;
    tutorialNext_ = nullptr;
    if (!isTutorialMap() || tutorialBar_) return;
    const float s = uiScale_;
    SpriteSheetManager::loadSpriteSheet(kTutorialSheet);
    tutorialSheetLoaded_ = true;

    tutorialGroundArrow_ = sprite("GroundIndicator_Arrow.png");
    tutorialGroundArrow_->setAnchorPoint({0.5f, 0});
    tutorialGroundArrow_->setVisible(false);
    if (terrainNode_) terrainNode_->addChild(tutorialGroundArrow_, 1);

    for (engine::Node*& marker : tutorialMarkers_) {
        marker = engine::Node::create();
        marker->retain();
        marker->setAnchorPoint({0.5f, 0.5f});
        marker->setVisible(false);
        engine::Sprite* left = sprite("dialogArrowRight.png");
        engine::Sprite* right = sprite("dialogArrowRight2.png");
        engine::Sprite* tap = sprite("dialogTapHere.png");
        const float w = widthOf(left);
        const float h = tap->getContentSize().height;
        left->setAnchorPoint({1, 0.5f});
        left->setPosition({-w, 0});
        right->setAnchorPoint({0, 0.5f});
        right->setPosition({w, 0});
        tap->setAnchorPoint({0.5f, -0.5f});
        tap->setPosition({0, 0});
        marker->addChild(left);
        marker->addChild(right);
        marker->addChild(tap);
        runSteps(left, {w / 4, 0}, 3, {-1.6f * w, 0});
        runSteps(right, {-w / 4, 0}, 3, {1.6f * w, 0});
        std::vector<engine::FiniteTimeAction*> bob;
        for (int i = 0; i < 3; ++i) bob.push_back(engine::Sequence::create(engine::DelayTime::create(0.1f), engine::MoveBy::create(0, {0, 0.04f * h})));
        for (int i = 0; i < 2; ++i) bob.push_back(engine::Sequence::create(engine::DelayTime::create(0.1f), engine::MoveBy::create(0, {0, -0.04f * h})));
        bob.push_back(engine::DelayTime::create(0.1f));
        bob.push_back(engine::Place::create({0, h / 14}));
        tap->runAction(engine::RepeatForever::create(engine::Sequence::createWithActions(bob)));
        if (terrainNode_) terrainNode_->addChild(marker, kTutorialMarkerZ, kTutorialPointerTag);
    }

    tutorialBar_ = sprite("Battlescene_DialogBar.png");
    tutorialBar_->setAnchorPoint({0.5f, 0});
    tutorialBar_->setPosition({winSize_.width / 2, 10 * s});
    addChild(tutorialBar_, kTutorialBoxZ);
    const engine::Size bar = tutorialBar_->getContentSize();
    tutorialText_ = engine::LabelTTF::create("", kFont, 12 * s, {bar.width - 30 * s, bar.height - 14 * s},
                                             engine::kTextAlignmentCenter, engine::kVerticalTextAlignmentCenter);
    tutorialText_->setAnchorPoint({0.5f, 0.5f});
    tutorialText_->setPosition({bar.width / 2, bar.height / 2 + 0.5f * s});
    tutorialText_->setColor(kTextColour);
    tutorialBar_->addChild(tutorialText_);
    tutorialNamePlate_ = sprite("InvisibleFrame.png");
    tutorialNamePlate_->setAnchorPoint({0.5f, 0});
    tutorialNamePlate_->setPosition({bar.width - winSize_.width, bar.height});
    tutorialBar_->addChild(tutorialNamePlate_);
    const engine::Size plate = tutorialNamePlate_->getContentSize();
    tutorialPlateName_ = engine::LabelTTF::create("", kFont, 12 * s);
    tutorialPlateName_->setAnchorPoint({0.5f, 0.5f});
    tutorialPlateName_->setPosition({plate.width / 2, plate.height / 2 - 3.5f * s});
    tutorialNamePlate_->addChild(tutorialPlateName_);
    tutorialTapArrows_[0] = sprite("dialogArrowRight.png");
    tutorialTapArrows_[0]->setAnchorPoint({1, 0.5f});
    tutorialTapArrows_[0]->setPosition({-10 * s, bar.height / 2});
    tutorialTapArrows_[1] = sprite("dialogArrowRight2.png");
    tutorialTapArrows_[1]->setAnchorPoint({0, 0.5f});
    tutorialTapArrows_[1]->setPosition({bar.width + 10 * s, bar.height / 2});
    for (engine::Sprite* arrow : tutorialTapArrows_) tutorialBar_->addChild(arrow);
    runSteps(tutorialTapArrows_[0], {3.5f * s, 0}, 3, {-10 * s, bar.height / 2});
    runSteps(tutorialTapArrows_[1], {-3.5f * s, 0}, 3, {bar.width + 10 * s, bar.height / 2});
    for (engine::Node* n : std::initializer_list<engine::Node*>{tutorialBar_, tutorialText_, tutorialNamePlate_, tutorialPlateName_,
                                                                tutorialTapArrows_[0], tutorialTapArrows_[1]}) {
        n->setVisible(false);
        if (auto* rgba = dynamic_cast<engine::Sprite*>(n)) rgba->setOpacity(0);
    }

    tutorialTouchLayer_ = TouchCaptureLayerColor::create({0, 0, 0, 0});
    tutorialTouchLayer_->setHandlerPriority(kTutorialTouchPriority);
    tutorialTouchLayer_->setTouchEnabled(false);
    tutorialTouchLayer_->setVisible(false);
    addChild(tutorialTouchLayer_);
}

void BattleScene::deallocTutorialCategory() {
    for (engine::Node*& marker : tutorialMarkers_) {
        if (!marker) continue;
        if (marker->getParent()) marker->getParent()->removeChild(marker, true);
        marker->release();
        marker = nullptr;
    }
    tutorialBar_ = nullptr;
    tutorialText_ = nullptr;
    tutorialNamePlate_ = nullptr;
    tutorialPlateName_ = nullptr;
    tutorialTapArrows_[0] = tutorialTapArrows_[1] = nullptr;
    tutorialGroundArrow_ = nullptr;
    tutorialTouchLayer_ = nullptr;
    if (tutorialSheetLoaded_) SpriteSheetManager::unloadSpriteSheet(kTutorialSheet);
    tutorialSheetLoaded_ = false;
}

void BattleScene::runTutorials() {
    if (isMatchOver()) {
        if (mapName_ == kWelcomeMap) showTutorial1Part5();
        else if (mapName_ == kGamingTableMap) showTutorial2Part24();
        return;
    }
    const int round = getRoundNum();
    if (round == 2 && mapName_ == kGamingTableMap) {
        setupTutorial2a();
        return;
    }
    if (round == 1 && mapName_ == kWelcomeMap) {
        showTutorial1Part1();
        return;
    }
    if (round == 1 && mapName_ == kGamingTableMap) {
        setupTutorial2();
        return;
    }
    startTurnPart4();
}

// --- the box ---

void BattleScene::fadeTutorialNode(engine::Node* node, float delay, float seconds, std::uint8_t from, std::uint8_t to, bool hideAfter) {
    auto* rgba = dynamic_cast<engine::Sprite*>(node);
    if (!rgba) return;
    rgba->stopActionByTag(kTutorialFadeTag);
    if (!hideAfter) {
        rgba->setVisible(true);
        rgba->setOpacity(from);
    }
    engine::Action* fade;
    if (hideAfter)
        fade = rgba->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeTo::create(seconds, to), engine::Hide::create()));
    else
        fade = rgba->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeTo::create(seconds, to)));
    fade->setTag(kTutorialFadeTag);
}

void BattleScene::fadeInTutorialBoxWithText(const std::string& message, int position, const std::string& /*speaker*/) {
    if (!tutorialBar_) return;
    tutorialText_->setString(message);
    for (engine::Node* n : std::initializer_list<engine::Node*>{tutorialBar_, tutorialText_, tutorialTapArrows_[0], tutorialTapArrows_[1]})
        fadeTutorialNode(n, 0, kBoxSeconds, 0, 255, false);
    tutorialNamePosition_ = position;
    if (position == TutorialNamePositionPlate || position == TutorialNamePositionArrows) {
        for (engine::Sprite* arrow : tutorialTapArrows_) fadeTutorialNode(arrow, 0, kBoxSeconds, 0, 255, false);
    } else {
        // Position 0 shows nothing: the bar and its arrows stay hidden.
        for (engine::Node* n : std::initializer_list<engine::Node*>{tutorialBar_, tutorialTapArrows_[0], tutorialTapArrows_[1]}) hide(n);
    }
}

void BattleScene::crossFadeTutorialBoxText(const std::string& message, int position, const std::string& speaker) {
    if (!tutorialBar_) return;
    if (engine::Node* outgoing = tutorialBar_->getChildByTag(kTutorialOutgoingTextTag)) tutorialBar_->removeChild(outgoing, true);
    if (message != tutorialText_->getString()) {
        engine::LabelTTF* old = tutorialText_;
        engine::LabelTTF* label = engine::LabelTTF::create(message, old->getFontName(), old->getFontSize(), old->getDimensions(),
                                                          old->getHorizontalAlignment(), old->getVerticalAlignment());
        label->setAnchorPoint(old->getAnchorPoint());
        label->setPosition(old->getPosition());
        label->setColor(old->getColor());
        label->setVisible(old->isVisible());
        label->setOpacity(0);
        tutorialBar_->addChild(label);
        engine::Action* in = label->runAction(engine::Sequence::create(engine::DelayTime::create(kHalfSeconds), engine::FadeIn::create(kHalfSeconds)));
        in->setTag(kTutorialFadeTag);
        old->stopActionByTag(kTutorialFadeTag);
        old->setTag(kTutorialOutgoingTextTag);
        old->runAction(engine::Sequence::create(engine::FadeOut::create(kHalfSeconds), engine::RemoveSelf::create(true)));
        tutorialText_ = label;
    }
    if (position == tutorialNamePosition_) {
        if (position == TutorialNamePositionPlate && tutorialPlateName_->getString() != speaker) tutorialPlateName_->setString(speaker);
        return;
    }
    tutorialNamePosition_ = position;
    if (position == TutorialNamePositionPlate) {
        tutorialPlateName_->setString(speaker);
        fadeTutorialNode(tutorialNamePlate_, kHalfSeconds, kHalfSeconds, 0, 255, false);
        fadeTutorialNode(tutorialPlateName_, kHalfSeconds, kHalfSeconds, 0, 255, false);
    } else {
        fadeTutorialNode(tutorialNamePlate_, 0, kHalfSeconds, 0, 0, true);
        fadeTutorialNode(tutorialPlateName_, 0, kHalfSeconds, 0, 0, true);
    }
    if (position == TutorialNamePositionArrows) {
        for (engine::Sprite* arrow : tutorialTapArrows_) fadeTutorialNode(arrow, kHalfSeconds, kHalfSeconds, 0, 255, false);
    } else {
        for (engine::Sprite* arrow : tutorialTapArrows_) fadeTutorialNode(arrow, 0, kHalfSeconds, 0, 0, true);
    }
}

void BattleScene::fadeOutTutorialBox(float seconds, engine::Ref* target, engine::SEL_CallFunc selector, float delay) {
    if (!tutorialBar_) return;
    tutorialNamePosition_ = TutorialNamePositionNone;
    fadeTutorialNode(tutorialBar_, 0, seconds, 0, 0, true);
    for (engine::Node* n : std::initializer_list<engine::Node*>{tutorialNamePlate_, tutorialPlateName_, tutorialTapArrows_[0], tutorialTapArrows_[1]})
        fadeTutorialNode(n, 0, kBoxSeconds, 0, 0, true);
    fadeTutorialNode(tutorialText_, 0, seconds, 0, 0, true);
    if (target && selector)
        runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(target, selector)));
}

void BattleScene::fadeOutTutorialBoxName(float seconds) {
    if (!tutorialBar_) return;
    tutorialNamePosition_ = TutorialNamePositionNone;
    tutorialBar_->stopActionByTag(kTutorialFadeTag);
    tutorialText_->stopActionByTag(kTutorialFadeTag);
    fadeTutorialNode(tutorialNamePlate_, 0, seconds, 0, 0, true);
    fadeTutorialNode(tutorialPlateName_, 0, seconds, 0, 0, true);
    for (engine::Sprite* arrow : tutorialTapArrows_) fadeTutorialNode(arrow, 0, kBoxSeconds, 0, 0, true);
}

bool BattleScene::isTutorialTextFading() const { return tutorialText_ && tutorialText_->numberOfRunningActions() > 0; }

// --- taps ---

void BattleScene::waitForTutorialTap(engine::SEL_CallFunc next) {
    if (!tutorialTouchLayer_) return;
    tutorialNext_ = next;
    tutorialTouchLayer_->setVisible(true);
    tutorialTouchLayer_->setTouchEnabled(true);
    tutorialTouchLayer_->setTouchCallback(this, engine::callfunc_selector(&BattleScene::tutorialTouchTapped));
}

void BattleScene::releaseTutorialTouch() {
    tutorialNext_ = nullptr;
    if (!tutorialTouchLayer_) return;
    tutorialTouchLayer_->setTouchCallback(nullptr, nullptr);
    tutorialTouchLayer_->setVisible(false);
    tutorialTouchLayer_->setTouchEnabled(false);
}

void BattleScene::tutorialTouchTapped() {
    // A tap during the text's fade is dropped, never queued.
    if (!tutorialNext_ || isTutorialTextFading()) return;
    const engine::SEL_CallFunc next = tutorialNext_;
    (this->*next)();
}

// --- markers ---

void BattleScene::reparentCircleToRadialMenuItem(engine::Node* marker, engine::Node* item) {
    if (!item) return;
    const engine::Size size = item->getContentSize();
    reparent(marker, item, {size.width / 2, size.height / 2}, 1);
}

void BattleScene::reparentCircleToUnitBanner(engine::Node* marker, UnitBanner* banner) {
    if (!banner) return;
    const engine::Sprite* border = banner->getBorder();
    reparent(marker, banner, border ? border->getPosition() : engine::Point(0, 0), 1);
}

void BattleScene::reparentCircleToHUDButton(engine::Node* marker, engine::Node* button, float raise, float scale) {
    if (!button) return;
    const engine::Size size = button->getContentSize();
    reparent(marker, button, {size.width / 2, size.height / 2 + raise}, scale);
}

bool BattleScene::reparentCircleToUnitWithGameID(engine::Node* marker, int gameID) {
    Unit* unit = getUnitWithGameID(gameID);
    UnitBanner* banner = alive(unit) ? bannerOf(unit) : nullptr;
    if (!banner) return false;
    reparentCircleToUnitBanner(marker, banner);
    return true;
}

void BattleScene::setTutorialBannersTouch(bool touchable, std::uint8_t mask) {
    for (Unit* u : getUnitArray()) {
        if (!alive(u)) continue;
        if (UnitBanner* b = bannerOf(u)) {
            b->setTouchEnabled(touchable);
            b->setBannerMaskOpacity(mask);
        }
    }
}

void BattleScene::reparentCirclesDueToReloadRoundData() {
    for (engine::Node* marker : tutorialMarkers_) {
        if (!marker) continue;
        reparent(marker, this, marker->getPosition(), marker->getScale());
        marker->setVisible(false);
    }
    hide(tutorialBar_);
}

// --- the radial menu's hooks ---

void BattleScene::runTutorial_UNIT_MENU_BASE() {
    if (!isTutorialMap()) return;
    Unit* unit = getSelectedUnit();
    const int id = unit ? unit->gameID : 0;
    if (tutorialStep == 2 && (id == 1 || id == 2)) {
        hide(tutorialMarkers_[1]);
        reparentCircleToRadialMenuItem(tutorialMarkers_[0], radialButtons_[1]);
        crossFadeTutorialBoxText(text("Tutorial1Dialog", "Part4"), TutorialNamePositionNone, "");
    }
    if (mapName_ == kWelcomeMap) {
        for (int i : {0, 2, 3}) grey(radialButtons_[i]);
        hide(radialCodex_);
    }
    if (tutorialStep == 7 || tutorialStep == 5) {
        reparentCircleToRadialMenuItem(tutorialMarkers_[0], radialButtons_[0]);
        for (int i : {1, 2, 3}) grey(radialButtons_[i]);
        if (tutorialStep == 5) crossFadeTutorialBoxText(text("Tutorial2Dialog", "Part13"), TutorialNamePositionNone, "");
    }
}

void BattleScene::runTutorial_UNIT_MENU_ORDERS() {
    if (!isTutorialMap() || (tutorialStep != 5 && tutorialStep != 7)) return;
    const int marked = tutorialStep == 7 ? 1 : 2;
    reparentCircleToRadialMenuItem(tutorialMarkers_[0], radialButtons_[marked]);
    for (int i = 0; i < 4; ++i)
        if (i != marked) grey(radialButtons_[i]);
    if (tutorialStep == 5) crossFadeTutorialBoxText(text("Tutorial2Dialog", "Part14"), TutorialNamePositionNone, "");
}

void BattleScene::runTutorial_UNIT_MENU_SEEK() {
    if (!isTutorialMap() || (tutorialStep != 5 && tutorialStep != 7)) return;
    for (Unit* u : getUnitArray()) {
        if (!alive(u) || u->gameID == 4) continue;
        if (UnitBanner* b = bannerOf(u)) {
            b->setTouchEnabled(false);
            b->setBannerMaskOpacity(150);
        }
    }
    Unit* target = getUnitWithGameID(4);
    if (alive(target) && reparentCircleToUnitWithGameID(tutorialMarkers_[0], 4))
        panCameraTo(target, 0.8f, false, 0.3f, CameraPanModeLinear);
    crossFadeTutorialBoxText(text("Tutorial2Dialog", "Part15"), TutorialNamePositionNone, "");
}

void BattleScene::runTutorial_UNIT_MENU_CLOSE_MENU() {
    if (!isTutorialMap()) return;
    switch (tutorialStep) {
        case 2: checkRequirementsForTutorial1Part3(); return;
        case 5: checkRequirementsForTutorial2Part12(); return;
        case 7: checkRequirementsForTutorial2Part21(); return;
        case 10:
        case 11:
        case 12:
        case 13: checkRequirementsForTutorial3(); return;
        default: return;
    }
}

void BattleScene::runTutorial_UNIT_MENU_MOVE() {
    if (!isTutorialMap() || tutorialStep != 2) return;
    crossFadeTutorialBoxText(text("Tutorial1Dialog", "Part11b"), TutorialNamePositionNone, "");
}

void BattleScene::updateTutorialGroundArrow() {
    if (!tutorialGroundArrow_) return;
    tutorialGroundArrow_->stopAllActions();
    tutorialGroundArrow_->setVisible(false);
    Unit* unit = getSelectedUnit();
    if (tutorialStep != 2 || !unit || unit->menuState != UnitMenuStateMove) return;
    int x = -1, y = -1;
    if (unit->gameID == 2) x = 11, y = 4;
    else if (unit->gameID == 1) x = 9, y = 4;
    else return;
    const engine::Point at = positionAt(x, y);
    tutorialGroundArrow_->setPosition(at);
    tutorialGroundArrow_->setVisible(true);
    tutorialGroundArrow_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::EaseSineInOut::create(engine::MoveTo::create(0.5f, {at.x, at.y + 40})),
                                 engine::EaseSineInOut::create(engine::MoveTo::create(0.5f, {at.x, at.y - 40})))));
}

bool BattleScene::isTutorialMoveTargetAllowed(const Unit* unit, int x, int y) const {
    if (tutorialStep != 2 || mapName_ != kWelcomeMap || tutorialMoveTargetCount > 1 || !unit) return true;
    if (unit->gameID == 2) return x == 11 && y == 4;
    if (unit->gameID == 1) return x == 9 && y == 4;
    return true;
}

void BattleScene::countTutorialMoveTarget(int x, int y) {
    if (tutorialStep != 2 || mapName_ != kWelcomeMap) return;
    if (x == 11 && y == 4 && !tutorialMoveTargetFlag1) {
        tutorialMoveTargetFlag1 = true;
        ++tutorialMoveTargetCount;
    } else if (x == 9 && y == 4 && !tutorialMoveTargetFlag2) {
        tutorialMoveTargetFlag2 = true;
        ++tutorialMoveTargetCount;
    }
}

// --- scenes nothing starts ---

void BattleScene::setupTutorial1() {
    if (mapName_ == kWelcomeMap) showTutorial1Part1();
}

void BattleScene::DisableHUDBtnsForTutorial() { hide(exitItem_); }

void BattleScene::showExitButtonForTutorial() {
    if (!exitItem_) return;
    exitItem_->setVisible(true);
    reparentCircleToRadialMenuItem(tutorialMarkers_[0], exitItem_);
    engine::LabelTTF* label = engine::LabelTTF::create(text("BattleScene", "TapHereToExit"), kFont, 12 * uiScale_);
    if (Bubble* bubble = Bubble::create(0, 0, 7, label)) {
        const engine::Size size = exitItem_->getContentSize();
        bubble->setPosition({size.width / 2, -size.height / 2});
        exitItem_->addChild(bubble, kTutorialMarkerZ, kTutorialExitBubbleTag);
    }
    PlayerStatLayer::sharedLayer()->tutorialState = 0;
}

// --- the end of a tutorial match ---

void BattleScene::OnRetrieveStatAfterTutorial(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1:
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(operation);
            ServerLib::getInstance()->callGetContracts(0, this, engine::callfuncO_selector(&BattleScene::OnGetContracts));
            return;
        case ServerLib::kTimeoutReturnCode:
            ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&BattleScene::OnRetrieveStatAfterTutorial));
            return;
        case ServerLib::kSessionRefusedReturnCode:
            showFailure(text("Menus", "TokenInvalid"), engine::callfuncO_selector(&BattleScene::returnToLoginScene));
            return;
        default:
            // Nothing else would ever take the busy layer away.
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            returnToMainMenuScene(nullptr);
            return;
    }
}

void BattleScene::OnGetContracts(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    switch (op->returnCode) {
        case 1:
            PlayerStatLayer::sharedLayer()->storeDataFromRetrieveContracts(operation);
            returnToMainMenuScene(nullptr);
            return;
        case ServerLib::kTimeoutReturnCode:
            ServerLib::getInstance()->callGetContracts(0, this, engine::callfuncO_selector(&BattleScene::OnGetContracts));
            return;
        case ServerLib::kSessionRefusedReturnCode:
            KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
            KVGlobals::messageBox(this, text("Menus", "TokenInvalid"), text("Menus", "OK"), this,
                                  engine::callfuncO_selector(&BattleScene::returnToLoginScene));
            return;
        default:
            KVGlobals::removeBusyLayerFromFirstSceneParent(this);
            returnToMainMenuScene(nullptr);
            return;
    }
}

namespace {

// The answer of an end-of-tutorial request; `resend` and the error keys differ by phase.
void completedPhase(BattleScene* scene, engine::Ref* operation, void (ServerLib::*resend)(engine::Ref*, engine::SEL_CallFuncO),
                    engine::SEL_CallFuncO self, const char* wrongStateKey, const char* errorKey) {
    auto* op = static_cast<SentOperation*>(operation);
    std::string message;
    switch (op->returnCode) {
        case 1:
            ServerLib::getInstance()->callRetrieveStat(scene, engine::callfuncO_selector(&BattleScene::OnRetrieveStatAfterTutorial));
            return;
        case ServerLib::kTimeoutReturnCode:
            (ServerLib::getInstance()->*resend)(scene, self);
            return;
        case ServerLib::kSessionRefusedReturnCode: message = text("Menus", "TokenInvalid"); break;
        case -2: message = text("BattleTutorial", wrongStateKey); break;
        default: message = text("BattleTutorial", errorKey); break;
    }
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(scene, "", false);
    KVGlobals::messageBox(scene, message, text("Menus", "OK"), scene, engine::callfuncO_selector(&BattleScene::returnToLoginScene));
}

}  // namespace

void BattleScene::OnCompletedBattleTutorialPhaseOne(engine::Ref* operation) {
    completedPhase(this, operation, &ServerLib::callTutorialSetEndOfBattleTutorialPartOne,
                   engine::callfuncO_selector(&BattleScene::OnCompletedBattleTutorialPhaseOne),
                   "ErrorCompleteBattleTutorialP1WrongState", "ErrorCompleteBattleTutorialP1");
}

void BattleScene::OnCompletedBattleTutorialPhaseTwo(engine::Ref* operation) {
    completedPhase(this, operation, &ServerLib::callTutorialSetEndOfBattleTutorialPartTwo,
                   engine::callfuncO_selector(&BattleScene::OnCompletedBattleTutorialPhaseTwo),
                   "ErrorCompleteBattleTutorialP2WrongState", "ErrorCompleteBattleTutorialP2");
}

void BattleScene::OnCompletedBattleTutorialPhaseThree(engine::Ref* operation) {
    completedPhase(this, operation, &ServerLib::callTutorialSetEndOfBattleTutorialPartThree,
                   engine::callfuncO_selector(&BattleScene::OnCompletedBattleTutorialPhaseThree),
                   "ErrorCompleteBattleTutorialP3WrongState", "ErrorCompleteBattleTutorialP3");
}
