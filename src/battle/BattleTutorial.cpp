/*
 * Builds and animates the nodes of a battle tutorial: a text box with name plate and arrows, three
 * tap markers, a ground arrow and a touch layer. build() has to run first; bar_ then marks the
 * nodes as present, and the box methods return at once while it is null. Box fades share one
 * action tag, so a new fade replaces the one still running on that node. waitForTap() stores a
 * scene method and switches the touch layer on, and tapped() calls that method unless the text is
 * still fading. The last methods tie the ground arrow and the permitted move targets to the
 * lesson's step.
 */
#include "battle/BattleTutorial.h"

#include <initializer_list>
#include <vector>

#include "app/SpriteSheetManager.h"
#include "battle/BattleScene.h"
#include "battle/BattleUnit.h"
#include "battle/UnitBanner.h"
#include "battle/model/Unit.h"
#include "engine/EaseActions.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr float kBoxSeconds = 0.3f;
// Half of kBoxSeconds: a cross-fade clears the old content in the first half and brings in the new
// in the second.
constexpr float kHalfSeconds = 0.15f;
constexpr engine::Color3B kTextColour{80, 40, 0};

bool alive(const Unit* u) { return u && u->getHealth() > 0; }

// Gives null for a null unit and for one that is not a BattleUnit, so callers test the banner
// alone.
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
    // An empty sprite stands in for a missing picture, because callers use the result without a
    // null test.
    return s ? s : engine::Sprite::create();
}

// 0.1 s waits and instant moves, for ever.
void runSteps(engine::Node* node, const engine::Point& step, int steps, const engine::Point& restart) {
    // Three steps give four waits, so one round lasts 0.4 s. The final Place puts the node at a
    // fixed point, which keeps rounding and the steps' sum from carrying it away.
    std::vector<engine::FiniteTimeAction*> actions;
    for (int i = 0; i < steps; ++i) {
        actions.push_back(engine::DelayTime::create(0.1f));
        actions.push_back(engine::MoveBy::create(0, step));
    }
    actions.push_back(engine::DelayTime::create(0.1f));
    actions.push_back(engine::Place::create(restart));
    node->runAction(engine::RepeatForever::create(engine::Sequence::createWithActions(actions)));
}

// Takes a marker to a new parent, keeping it alive on the way.
void reparent(engine::Node* marker, engine::Node* parent, const engine::Point& at, float scale) {
    if (!marker || !parent) return;
    // The old parent drops its reference in removeChild(), so this one bridges the gap until
    // addChild(). Passing false there leaves the marker's endless animations running.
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

void BattleTutorial::build(const engine::Size& winSize) {
    // The lesson state is reset on every map and on every call, before the test that may skip the
    // building.
    step = 0;
    namePosition_ = BattleScene::TutorialNamePositionNone;
    moveTargetCount = 0;
    moveTargetFlag1 = false;
    moveTargetFlag2 = false;
    next_ = nullptr;
    // bar_ doubles as the built flag: until destroy() clears it, a second call neither loads the
    // sheet again nor makes a second set of nodes.
    if (!scene_.isTutorialMap() || bar_) return;
    const float s = scene_.getUIScale();
    engine::Node* terrain = scene_.getTerrainNode();
    SpriteSheetManager::loadSpriteSheet(BattleScene::kTutorialSheet);
    // Lets destroy() unload the sheet only if it was loaded here, so other maps leave it alone.
    sheetLoaded_ = true;

    groundArrow_ = sprite("GroundIndicator_Arrow.png");
    groundArrow_->setAnchorPoint({0.5f, 0});
    groundArrow_->setVisible(false);
    if (terrain) terrain->addChild(groundArrow_, 1);

    for (engine::Node*& marker : markers_) {
        marker = engine::Node::create();
        // Held by this class, as a marker moves between parents and may have none for a while.
        // destroy() gives this reference back.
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
        // With w = 40 the first round goes from -40 to -10 in steps of 10; later rounds start at
        // -64 and reach -34. The right arrow mirrors this.
        runSteps(left, {w / 4, 0}, 3, {-1.6f * w, 0});
        runSteps(right, {-w / 4, 0}, 3, {1.6f * w, 0});
        // Three steps up and two down, then a jump to h / 14. With h = 100 a later round starts at
        // about 7, rises to 19, sinks to 11 and starts again after 0.6 s.
        std::vector<engine::FiniteTimeAction*> bob;
        for (int i = 0; i < 3; ++i)
            bob.push_back(
                engine::Sequence::create(engine::DelayTime::create(0.1f), engine::MoveBy::create(0, {0, 0.04f * h})));
        for (int i = 0; i < 2; ++i)
            bob.push_back(
                engine::Sequence::create(engine::DelayTime::create(0.1f), engine::MoveBy::create(0, {0, -0.04f * h})));
        bob.push_back(engine::DelayTime::create(0.1f));
        bob.push_back(engine::Place::create({0, h / 14}));
        tap->runAction(engine::RepeatForever::create(engine::Sequence::createWithActions(bob)));
        if (terrain) terrain->addChild(marker, BattleScene::kTutorialMarkerZ, BattleScene::kTutorialPointerTag);
    }

    bar_ = sprite("Battlescene_DialogBar.png");
    bar_->setAnchorPoint({0.5f, 0});
    bar_->setPosition({winSize.width / 2, 10 * s});
    scene_.addChild(bar_, BattleScene::kTutorialBoxZ);
    const engine::Size bar = bar_->getContentSize();
    // The fixed dimensions are smaller than the bar, which leaves a margin of 15 * s at each side
    // and 7 * s above and below, before the small upward shift.
    text_ = engine::LabelTTF::create("", kFont, 12 * s, {bar.width - 30 * s, bar.height - 14 * s},
                                     engine::kTextAlignmentCenter, engine::kVerticalTextAlignmentCenter);
    text_->setAnchorPoint({0.5f, 0.5f});
    text_->setPosition({bar.width / 2, bar.height / 2 + 0.5f * s});
    text_->setColor(kTextColour);
    bar_->addChild(text_);
    namePlate_ = sprite("InvisibleFrame.png");
    namePlate_->setAnchorPoint({0.5f, 0});
    namePlate_->setPosition({bar.width - winSize.width, bar.height});
    bar_->addChild(namePlate_);
    const engine::Size plate = namePlate_->getContentSize();
    plateName_ = engine::LabelTTF::create("", kFont, 12 * s);
    plateName_->setAnchorPoint({0.5f, 0.5f});
    plateName_->setPosition({plate.width / 2, plate.height / 2 - 3.5f * s});
    namePlate_->addChild(plateName_);
    tapArrows_[0] = sprite("dialogArrowRight.png");
    tapArrows_[0]->setAnchorPoint({1, 0.5f});
    tapArrows_[0]->setPosition({-10 * s, bar.height / 2});
    tapArrows_[1] = sprite("dialogArrowRight2.png");
    tapArrows_[1]->setAnchorPoint({0, 0.5f});
    tapArrows_[1]->setPosition({bar.width + 10 * s, bar.height / 2});
    for (engine::Sprite* arrow : tapArrows_) bar_->addChild(arrow);
    runSteps(tapArrows_[0], {3.5f * s, 0}, 3, {-10 * s, bar.height / 2});
    runSteps(tapArrows_[1], {-3.5f * s, 0}, 3, {bar.width + 10 * s, bar.height / 2});
    // The box starts both hidden and transparent; fadeNode() undoes the two together when a
    // fade-in begins.
    for (engine::Node* n :
         std::initializer_list<engine::Node*>{bar_, text_, namePlate_, plateName_, tapArrows_[0], tapArrows_[1]}) {
        n->setVisible(false);
        if (auto* rgba = dynamic_cast<engine::Sprite*>(n)) rgba->setOpacity(0);
    }

    // Fully transparent, and disabled until waitForTap(), so it takes no touches between the
    // lesson's prompts.
    touchLayer_ = TouchCaptureLayerColor::create({0, 0, 0, 0});
    touchLayer_->setHandlerPriority(BattleScene::kTutorialTouchPriority);
    touchLayer_->setTouchEnabled(false);
    touchLayer_->setVisible(false);
    scene_.addChild(touchLayer_);
}

// Takes the markers out of their parents and releases them. The other nodes were not retained here
// and belong to their parents, so their pointers are merely dropped.
void BattleTutorial::destroy() {
    for (engine::Node*& marker : markers_) {
        if (!marker) continue;
        if (marker->getParent()) marker->getParent()->removeChild(marker, true);
        marker->release();
        marker = nullptr;
    }
    bar_ = nullptr;
    text_ = nullptr;
    namePlate_ = nullptr;
    plateName_ = nullptr;
    tapArrows_[0] = tapArrows_[1] = nullptr;
    groundArrow_ = nullptr;
    touchLayer_ = nullptr;
    if (sheetLoaded_) SpriteSheetManager::unloadSpriteSheet(BattleScene::kTutorialSheet);
    sheetLoaded_ = false;
}

// Fades a sprite after a delay. With hideAfter it starts from the opacity the node has now,
// ignores the from value and hides the node at the end; otherwise it shows the node at once with
// the from opacity. Nodes that are not sprites are left alone.
void BattleTutorial::fadeNode(engine::Node* node, float delay, float seconds, std::uint8_t from, std::uint8_t to,
                              bool hideAfter) {
    auto* rgba = dynamic_cast<engine::Sprite*>(node);
    if (!rgba) return;
    // Without this, the Hide at the end of an earlier fade-out could still hide a node that has
    // just been faded in.
    rgba->stopActionByTag(BattleScene::kTutorialFadeTag);
    if (!hideAfter) {
        rgba->setVisible(true);
        rgba->setOpacity(from);
    }
    engine::Action* fade;
    if (hideAfter)
        fade = rgba->runAction(engine::Sequence::create(engine::DelayTime::create(delay),
                                                        engine::FadeTo::create(seconds, to), engine::Hide::create()));
    else
        fade = rgba->runAction(
            engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeTo::create(seconds, to)));
    // The tag goes on the whole sequence, so stopping by tag also cancels the delay and the final
    // Hide.
    fade->setTag(BattleScene::kTutorialFadeTag);
}

// Sets the message directly, without a cross-fade, and leaves the name plate as it is; the speaker
// is not used.
void BattleTutorial::fadeInBox(const std::string& message, int position, const std::string& /*speaker*/) {
    if (!bar_) return;
    text_->setString(message);
    for (engine::Node* n : std::initializer_list<engine::Node*>{bar_, text_, tapArrows_[0], tapArrows_[1]})
        fadeNode(n, 0, kBoxSeconds, 0, 255, false);
    // Remembered so that the next crossFadeText() can tell whether the plate and arrows have to
    // change.
    namePosition_ = position;
    if (position == BattleScene::TutorialNamePositionPlate || position == BattleScene::TutorialNamePositionArrows) {
        // The arrows' fades start afresh here; the shared tag keeps them from running twice.
        for (engine::Sprite* arrow : tapArrows_) fadeNode(arrow, 0, kBoxSeconds, 0, 255, false);
    } else {
        // Position 0 shows nothing: the bar and its arrows stay hidden.
        for (engine::Node* n : std::initializer_list<engine::Node*>{bar_, tapArrows_[0], tapArrows_[1]}) hide(n);
    }
}

void BattleTutorial::crossFadeText(const std::string& message, int position, const std::string& speaker) {
    if (!bar_) return;
    // A label still fading out from the previous call goes at once, so quick calls do not pile up
    // texts on the bar.
    if (engine::Node* outgoing = bar_->getChildByTag(BattleScene::kTutorialOutgoingTextTag))
        bar_->removeChild(outgoing, true);
    // An unchanged message keeps its label and does not flicker. A new one gets a second label
    // with the old one's look: the old fades out from 0 to 0.15 s, the new fades in from 0.15 to
    // 0.3 s.
    if (message != text_->getString()) {
        engine::LabelTTF* old = text_;
        engine::LabelTTF* label =
            engine::LabelTTF::create(message, old->getFontName(), old->getFontSize(), old->getDimensions(),
                                     old->getHorizontalAlignment(), old->getVerticalAlignment());
        label->setAnchorPoint(old->getAnchorPoint());
        label->setPosition(old->getPosition());
        label->setColor(old->getColor());
        label->setVisible(old->isVisible());
        label->setOpacity(0);
        bar_->addChild(label);
        engine::Action* in = label->runAction(
            engine::Sequence::create(engine::DelayTime::create(kHalfSeconds), engine::FadeIn::create(kHalfSeconds)));
        in->setTag(BattleScene::kTutorialFadeTag);
        // Ends a fade-in that may still be running, which would otherwise work against the
        // fade-out below.
        old->stopActionByTag(BattleScene::kTutorialFadeTag);
        old->setTag(BattleScene::kTutorialOutgoingTextTag);
        old->runAction(
            engine::Sequence::create(engine::FadeOut::create(kHalfSeconds), engine::RemoveSelf::create(true)));
        // The old label removes itself after its fade, so text_ has to point to the new one from
        // here on. A pointer got earlier from getTextLabel() is out of date after this.
        text_ = label;
    }
    // With the position unchanged, the plate and arrows stay as they are and a new speaker's name
    // is swapped without a fade.
    if (position == namePosition_) {
        if (position == BattleScene::TutorialNamePositionPlate && plateName_->getString() != speaker)
            plateName_->setString(speaker);
        return;
    }
    namePosition_ = position;
    // What leaves fades in the first half and what arrives in the second. Going from plate to
    // arrows, the plate is gone at 0.15 s and the arrows are full at 0.3 s.
    if (position == BattleScene::TutorialNamePositionPlate) {
        plateName_->setString(speaker);
        fadeNode(namePlate_, kHalfSeconds, kHalfSeconds, 0, 255, false);
        fadeNode(plateName_, kHalfSeconds, kHalfSeconds, 0, 255, false);
    } else {
        fadeNode(namePlate_, 0, kHalfSeconds, 0, 0, true);
        fadeNode(plateName_, 0, kHalfSeconds, 0, 0, true);
    }
    if (position == BattleScene::TutorialNamePositionArrows) {
        for (engine::Sprite* arrow : tapArrows_) fadeNode(arrow, kHalfSeconds, kHalfSeconds, 0, 255, false);
    } else {
        for (engine::Sprite* arrow : tapArrows_) fadeNode(arrow, 0, kHalfSeconds, 0, 0, true);
    }
}

// Fades the bar and text over the given time, the plate and arrows over a fixed 0.3 s. The
// follow-up waits for its own delay, not for the fade, so the caller has to match the two. Without
// a box the follow-up is not scheduled at all.
void BattleTutorial::fadeOutBox(float seconds, engine::Ref* target, engine::SEL_CallFunc selector, float delay) {
    if (!bar_) return;
    namePosition_ = BattleScene::TutorialNamePositionNone;
    fadeNode(bar_, 0, seconds, 0, 0, true);
    for (engine::Node* n : std::initializer_list<engine::Node*>{namePlate_, plateName_, tapArrows_[0], tapArrows_[1]})
        fadeNode(n, 0, kBoxSeconds, 0, 0, true);
    fadeNode(text_, 0, seconds, 0, 0, true);
    // Run on the scene rather than on the bar, so the follow-up does not depend on the box's own
    // actions.
    if (target && selector)
        scene_.runAction(
            engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(target, selector)));
}

void BattleTutorial::fadeOutName(float seconds) {
    if (!bar_) return;
    namePosition_ = BattleScene::TutorialNamePositionNone;
    // Stopping these fades leaves bar and text at the opacity they have reached and cancels a
    // pending Hide, so they stay while the name and arrows go.
    bar_->stopActionByTag(BattleScene::kTutorialFadeTag);
    text_->stopActionByTag(BattleScene::kTutorialFadeTag);
    fadeNode(namePlate_, 0, seconds, 0, 0, true);
    fadeNode(plateName_, 0, seconds, 0, 0, true);
    for (engine::Sprite* arrow : tapArrows_) fadeNode(arrow, 0, kBoxSeconds, 0, 0, true);
}

// Counts whatever action runs on the current label. After a cross-fade to a new message that
// covers the wait as well, so it holds for the full 0.3 s.
bool BattleTutorial::isTextFading() const { return text_ && text_->numberOfRunningActions() > 0; }

// The method stays stored until another waitForTap() or releaseTouch(); a tap does not use it up.
void BattleTutorial::waitForTap(engine::SEL_CallFunc next) {
    if (!touchLayer_) return;
    next_ = next;
    touchLayer_->setVisible(true);
    touchLayer_->setTouchEnabled(true);
    touchLayer_->setTouchCallback(&scene_, engine::callfunc_selector(&BattleScene::tutorialTouchTapped));
}

void BattleTutorial::releaseTouch() {
    // Cleared before the layer test, so a late tapped() finds nothing to call even where no layer
    // was built.
    next_ = nullptr;
    if (!touchLayer_) return;
    touchLayer_->setTouchCallback(nullptr, nullptr);
    touchLayer_->setVisible(false);
    touchLayer_->setTouchEnabled(false);
}

void BattleTutorial::tapped() {
    // A tap during the text's fade is dropped, never queued.
    if (!next_ || isTextFading()) return;
    // The step called here may itself call waitForTap() or releaseTouch() and change next_; the
    // copy is unaffected.
    const engine::SEL_CallFunc next = next_;
    (scene_.*next)();
}

void BattleTutorial::reparentToRadialMenuItem(engine::Node* marker, engine::Node* item) {
    if (!item) return;
    const engine::Size size = item->getContentSize();
    reparent(marker, item, {size.width / 2, size.height / 2}, 1);
}

void BattleTutorial::reparentToUnitBanner(engine::Node* marker, UnitBanner* banner) {
    if (!banner) return;
    // The position is in the banner's own coordinates; a banner without a border gets the marker
    // at its origin.
    const engine::Sprite* border = banner->getBorder();
    reparent(marker, banner, border ? border->getPosition() : engine::Point(0, 0), 1);
}

// Puts the marker above the button's centre by the raise, in the button's coordinates: a button of
// 80 by 60 with a raise of 20 gives (40, 50).
void BattleTutorial::reparentToHUDButton(engine::Node* marker, engine::Node* button, float raise, float scale) {
    if (!button) return;
    const engine::Size size = button->getContentSize();
    reparent(marker, button, {size.width / 2, size.height / 2 + raise}, scale);
}

// Returns false and leaves the marker where it was if the unit is missing, dead or without a
// banner.
bool BattleTutorial::reparentToUnitWithGameID(engine::Node* marker, int gameID) {
    Unit* unit = scene_.getUnitWithGameID(gameID);
    UnitBanner* banner = alive(unit) ? bannerOf(unit) : nullptr;
    if (!banner) return false;
    reparentToUnitBanner(marker, banner);
    return true;
}

// Applies to living units with a banner; the others keep their touch state and mask.
void BattleTutorial::setBannersTouch(bool touchable, std::uint8_t mask) {
    for (Unit* u : scene_.getUnitArray()) {
        if (!alive(u)) continue;
        if (UnitBanner* b = bannerOf(u)) {
            b->setTouchEnabled(touchable);
            b->setBannerMaskOpacity(mask);
        }
    }
}

void BattleTutorial::reparentAllToScene() {
    for (engine::Node* marker : markers_) {
        if (!marker) continue;
        // The position is carried over as plain numbers, not converted from the old parent's
        // coordinates. That does not show while the marker is hidden, and the next move to a
        // parent sets a new one.
        reparent(marker, &scene_, marker->getPosition(), marker->getScale());
        // Has to follow reparent(), which ends by making the marker visible.
        marker->setVisible(false);
    }
    hide(bar_);
}

// Works out the arrow afresh from the step, the selected unit and its menu state, so it has to be
// called again when one of these changes.
void BattleTutorial::updateGroundArrow() {
    if (!groundArrow_) return;
    // Otherwise the endless movement of an earlier call would go on and pull against the new one.
    groundArrow_->stopAllActions();
    groundArrow_->setVisible(false);
    Unit* unit = scene_.getSelectedUnit();
    if (step != 2 || !unit || unit->menuState != BattleScene::UnitMenuStateMove) return;
    int x = -1, y = -1;
    // The same cells that isMoveTargetAllowed() accepts for these two units; keep both in step.
    if (unit->gameID == 2) x = 11, y = 4;
    else if (unit->gameID == 1) x = 9, y = 4;
    else return;
    const engine::Point at = scene_.positionAt(x, y);
    groundArrow_->setPosition(at);
    groundArrow_->setVisible(true);
    // MoveTo aims at fixed heights, 40 above and 40 below the cell's point, so the arrow does not
    // drift over the rounds.
    groundArrow_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::EaseSineInOut::create(engine::MoveTo::create(0.5f, {at.x, at.y + 40})),
                                 engine::EaseSineInOut::create(engine::MoveTo::create(0.5f, {at.x, at.y - 40})))));
}

// Limits moves during step 2 of the welcome map until both targets are counted. After a move to
// (11, 4) the count is 1 and unit 1 may still go only to (9, 4); at 2 the limit is gone. Other
// units, and a null unit, are free throughout.
bool BattleTutorial::isMoveTargetAllowed(const Unit* unit, int x, int y) const {
    if (step != 2 || scene_.getMapName() != BattleScene::kWelcomeMap || moveTargetCount > 1 || !unit) return true;
    if (unit->gameID == 2) return x == 11 && y == 4;
    if (unit->gameID == 1) return x == 9 && y == 4;
    return true;
}

// Counts a target cell once, whichever unit is meant: (11, 4) twice and then (9, 4) gives 2, not
// 3. The flags last until build() resets them.
void BattleTutorial::countMoveTarget(int x, int y) {
    if (step != 2 || scene_.getMapName() != BattleScene::kWelcomeMap) return;
    if (x == 11 && y == 4 && !moveTargetFlag1) {
        moveTargetFlag1 = true;
        ++moveTargetCount;
    } else if (x == 9 && y == 4 && !moveTargetFlag2) {
        moveTargetFlag2 = true;
        ++moveTargetCount;
    }
}
