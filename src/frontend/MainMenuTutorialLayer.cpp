/*
 * Drives a guided walk over the sidebar as a state machine on step_. Notifications about the
 * sidebar place the pointer, fade the intro out and switch the touch catcher on or off; each tap
 * on the catcher calls advance, which fades the page out and lets changePage swap the picture,
 * move the frames and raise the step. transitioning_ blocks taps while a page is fading out. The
 * pointer and the two frame groups hang under nodes of other owners, so this layer keeps its own
 * references to them and must take them down itself.
 */
#include "frontend/MainMenuTutorialLayer.h"

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/LabelTTF.h"
#include "engine/NodeRGBA.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "frontend/MainMenuScene.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr engine::Color3B kFrameTint{80, 240, 250};
// This one child is both the first hopping arrow and the node that startCirclePulse scales and
// fades.
constexpr int kCircleTag = 1;
constexpr int kSecondArrowTag = 2;
constexpr int kHallButtonTag = 22;

engine::Size imageSize(const char* file) {
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    // An image that can't be loaded counts as having no size, so layout goes on without it.
    return texture ? texture->getContentSize() : engine::Size{};
}

// Builds a hidden group of up to three frames, tagged 1 to 3 so that startRectanglePulse can give
// each its own timing. A frame whose image is missing just leaves a gap in the tags. The caller
// receives a reference to the group and gives it back through detach.
engine::Node* makeFrameGroup() {
    engine::Node* group = engine::Node::create();
    for (int tag = 1; tag <= 3; ++tag) {
        engine::Sprite* frame = engine::Sprite::create("TutorialRectangle.png");
        if (!frame) continue;
        frame->setAnchorPoint({0.5f, 0.5f});
        frame->setColor(kFrameTint);
        group->addChild(frame, 0, tag);
    }
    group->setVisible(false);
    group->retain();
    return group;
}

}  // namespace

MainMenuTutorialLayer::~MainMenuTutorialLayer() {
    removeAllChildrenWithCleanup(true);
    // These three may sit under a sidebar button or the main menu's tutorial layer, where removing
    // this layer's own children does not reach them.
    detach(pointer_);
    detach(frameA_);
    detach(frameB_);
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    // The centre does not keep its observers alive, so all four names registered in init must be
    // removed before this object is gone.
    for (const char* name : {kSlidingIntoView, kSlidingOutOfView, kHallTapped, kStatsTapped})
        centre->removeObserver(this, name);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Works on the member itself and leaves it null, so a second call does nothing and later code can
// tell that the node was dropped. Removal comes before release, while the node is still sure to
// exist.
void MainMenuTutorialLayer::detach(engine::Node*& node) {
    if (!node) return;
    node->stopAllActions();
    for (engine::Node* child : node->getChildren()) child->stopAllActions();
    node->removeFromParentAndCleanup(true);
    node->release();
    node = nullptr;
}

bool MainMenuTutorialLayer::init() {
    if (!Layer::init()) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float ui = scale_;
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();

    pointer_ = engine::Node::create();
    pointer_->retain();
    engine::Sprite* first = engine::Sprite::create("dialogArrowRight.png");
    engine::Sprite* second = engine::Sprite::create("dialogArrowRight2.png");
    const float arrowWidth = first ? first->getContentSize().width : 0;
    if (first) {
        first->setAnchorPoint({1, 0.5f});
        // The two arrows leave a gap around the pointer's origin, where the target lies. With a
        // width of 40 the first spans -80 to -40 and the second 40 to 80.
        first->setPosition(-arrowWidth, 0);
        pointer_->addChild(first, 0, kCircleTag);
    }
    if (second) {
        second->setAnchorPoint({0, 0.5f});
        second->setPosition(arrowWidth, 0);
        pointer_->addChild(second, 0, kSecondArrowTag);
    }
    pointer_->setVisible(false);
    frameA_ = makeFrameGroup();
    frameB_ = makeFrameGroup();

    tapLabel_ = engine::LabelTTF::create(Localization()("MainMenuTutorial", "TapToContinue", nullptr),
                                         "Rotis SemiSans Bold 65", 14 * ui);
    tapLabel_->setAnchorPoint({0.5f, 0.5f});
    // Centres the label in the width left of the frame image: a window of 1024 and a frame of 224
    // put it at x = 400.
    tapLabel_->setPosition((win.width - imageSize("InvisibleFrame.png").width) / 2, 20 * ui);
    tapLabel_->setVisible(false);
    tapLabel_->setOpacity(0);
    addChild(tapLabel_, 1);

    // The catcher starts switched off, so taps reach advance only after a notification that the
    // sidebar is sliding into view.
    catcher_ = TouchCaptureLayerColor::create({0, 0, 0, 0});
    catcher_->setHandlerPriority(kCatcherPriority);
    catcher_->setVisible(false);
    catcher_->setTouchEnabled(false);
    catcher_->setTouchCallback(this, static_cast<engine::SEL_CallFunc>(&MainMenuTutorialLayer::advance));
    addChild(catcher_, 100);

    // What the pages and the intro show is left to whoever opens the overlay.
    page_ = engine::Sprite::create();
    page_->setOpacity(0);
    page_->setPosition(win.width / 2, win.height / 2);
    addChild(page_, 2);
    intro1_ = engine::NodeRGBA::create();
    intro2_ = engine::NodeRGBA::create();
    addChild(intro1_, 2);
    addChild(intro2_, 2);

    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(this, engine::callfuncO_selector(&MainMenuTutorialLayer::onSlidingIntoView), kSlidingIntoView,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MainMenuTutorialLayer::onSlidingOutOfView), kSlidingOutOfView,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MainMenuTutorialLayer::onHallTapped), kHallTapped, nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MainMenuTutorialLayer::onStatsTapped), kStatsTapped, nullptr);
    startArrowHop();
    setTouchEnabled(true);
    return true;
}

void MainMenuTutorialLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool MainMenuTutorialLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

// Acts as if the hall button had just been tapped, which puts the pointer on that button at once.
// At a step other than 0 onHallTapped returns early, so a parent that wants to start further on
// must set the step before adding the layer.
void MainMenuTutorialLayer::onEnter() {
    Layer::onEnter();
    onHallTapped(nullptr);
}

void MainMenuTutorialLayer::onEnterPart2() {
    // A pointer that already has a parent is left where it is. Otherwise it waits hidden on the
    // running main menu's tutorial layer and appears after a second; in a scene of another type it
    // stays unplaced, and only the intro fades in.
    if (!pointer_->getParent()) {
        auto* scene = dynamic_cast<MainMenuScene*>(engine::Director::sharedDirector()->getRunningScene());
        if (scene && scene->getTutorialLayer()) {
            const engine::Size ribbon = imageSize("nav_pullout_default_ribbon.png");
            const engine::Size win = engine::Director::sharedDirector()->getWinSize();
            pointer_->setPosition(ribbon.width / 2 + 170 * scale_, win.height - ribbon.height / 2);
            scene->getTutorialLayer()->addChild(pointer_, kPointerZOrder);
            pointer_->runAction(
                engine::Sequence::create(engine::DelayTime::create(1), engine::Show::create(), nullptr));
            startCirclePulse();
        }
    }
    intro2_->setOpacity(0);
    intro2_->runAction(
        engine::Sequence::create(engine::DelayTime::create(1), engine::FadeIn::create(kIntroFade), nullptr));
}

// --- animations ---

void MainMenuTutorialLayer::startArrowHop() {
    engine::Node* first = pointer_->getChildByTag(kCircleTag);
    engine::Node* second = pointer_->getChildByTag(kSecondArrowTag);
    if (!first) return;
    const float width = first->getContentSize().width;
    const struct {
        engine::Node* arrow;
        float side;
    } arrows[] = {{first, 1}, {second, -1}};
    for (const auto& a : arrows) {
        if (!a.arrow) continue;
        // Each arrow makes three jumps towards the target, a quarter of its width each, and is
        // then set back. With a width of 40 the first arrow is placed at -64 and jumps to -54, -44
        // and -34, while the second mirrors this from 64 to 34. The four pauses of 0.1 s make a
        // round of 0.4 s. The very first round starts from the positions given in init instead.
        const float step = a.side * width / 4;
        auto jump = [step] { return engine::MoveBy::create(0, {step, 0}); };
        a.arrow->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::DelayTime::create(0.1f), jump(), engine::DelayTime::create(0.1f), jump(),
                                     engine::DelayTime::create(0.1f), jump(), engine::DelayTime::create(0.1f),
                                     engine::Place::create({-a.side * 1.6f * width, 0}), nullptr)));
    }
}

void MainMenuTutorialLayer::startCirclePulse() {
    engine::Node* circle = pointer_->getChildByTag(kCircleTag);
    if (!circle) return;
    // The zero-length actions reset size and opacity at the start of each round. The circle then
    // shrinks from 3 to 0.1 while fading for 0.7 s and rests for 0.3 s, so a round lasts one
    // second.
    circle->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0, 3), engine::FadeTo::create(0, 255),
        engine::Spawn::create(engine::ScaleTo::create(0.7f, 0.1f), engine::FadeOut::create(0.7f), nullptr),
        engine::DelayTime::create(0.3f), nullptr)));
}

void MainMenuTutorialLayer::startRectanglePulse(engine::Node* group) {
    struct Timing {
        float beforeShow, beforeHide, afterHide;
    };
    // The waits in each row add up to 0.7 s, and with the one second of growing every frame has a
    // round of 1.7 s. That keeps the three in step: they appear at 0, 0.15 and 0.3 s and vanish at
    // 1.2, 1.25 and 1.3 s. Changing one value alone would let them drift apart.
    const Timing timings[] = {{0, 0.2f, 0.5f}, {0.15f, 0.1f, 0.45f}, {0.3f, 0, 0.4f}};
    for (int tag = 1; tag <= 3; ++tag) {
        engine::Node* frame = group->getChildByTag(tag);
        if (!frame) continue;
        const Timing& t = timings[tag - 1];
        // A group is moved from button to button, so the previous loop is stopped before a new one
        // starts on the same frame.
        frame->stopAllActions();
        frame->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0, 0.2f), engine::DelayTime::create(t.beforeShow), engine::Show::create(),
            engine::EaseExponentialOut::create(engine::ScaleTo::create(1, 1)), engine::DelayTime::create(t.beforeHide),
            engine::Hide::create(), engine::DelayTime::create(t.afterHide), nullptr)));
    }
}

void MainMenuTutorialLayer::pointAt(engine::Node* parent, const engine::Point& position, int z) {
    // Leaving out the cleanup keeps running actions alive across the move, and the layer's own
    // reference keeps the pointer alive without a parent. The position is in the new parent's
    // coordinates.
    pointer_->removeFromParentAndCleanup(false);
    pointer_->setPosition(position);
    parent->addChild(pointer_, z);
    pointer_->setVisible(true);
    startArrowHop();
    startCirclePulse();
}

void MainMenuTutorialLayer::frameOnSidebar(engine::Node*& group, int tag) {
    if (!group) return;
    engine::Node* button = PlayerStatLayer::sharedLayer()->getChildByTag(tag);
    if (!button) {
        // Dropping the group sets the member to null through the reference, so later pages pass
        // over it at the check above.
        detach(group);
        return;
    }
    group->removeFromParentAndCleanup(false);
    // As a child of the button, the group is centred on it and moves along with the sidebar.
    group->setPosition(button->getContentSize().width / 2, button->getContentSize().height / 2);
    button->addChild(group, kPointerZOrder);
    group->setVisible(true);
    startRectanglePulse(group);
}

// --- notifications ---

void MainMenuTutorialLayer::onHallTapped(engine::Ref*) {
    // Only the opening step reacts, so a tap on the hall button later in the walk does not pull
    // the pointer back.
    if (step_ != 0) return;
    engine::Node* hall = PlayerStatLayer::sharedLayer()->getChildByTag(kHallButtonTag);
    if (!hall) return;
    pointAt(hall, {hall->getContentSize().width / 2, hall->getContentSize().height / 2}, kPointerZOrder);
}

void MainMenuTutorialLayer::onSlidingIntoView(engine::Ref*) {
    // The first intro node's visibility marks whether the walk has begun. Once the fade has hidden
    // it, later slides only switch the catcher on again.
    if (intro1_->isVisible()) {
        for (engine::Node* intro : {intro1_, intro2_})
            intro->runAction(
                engine::Sequence::create(engine::FadeOut::create(kIntroFade), engine::Hide::create(), nullptr));
        pointer_->setVisible(false);
        page_->setVisible(true);
        page_->runAction(engine::FadeTo::create(kIntroFade, 255));
        tapLabel_->setVisible(true);
        tapLabel_->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::FadeTo::create(0.4f, 100), engine::FadeTo::create(0.4f, 255), nullptr)));
    }
    catcher_->setTouchEnabled(true);
}

void MainMenuTutorialLayer::onSlidingOutOfView(engine::Ref*) { catcher_->setTouchEnabled(false); }

void MainMenuTutorialLayer::onStatsTapped(engine::Ref*) {}

// --- steps ---

void MainMenuTutorialLayer::advance() {
    // Steps 0 and 1 match none of the branches below, so a tap does nothing there until setStep
    // moves the walk on.
    if (transitioning_) return;
    if (step_ == 2) catcher_->setTouchEnabled(true);
    if (step_ >= 2 && step_ <= 6) transitioning_ = true;
    if (step_ >= 2 && step_ <= 7) {
        // The page is changed from the end of the fade, so the new picture is put in while nothing
        // of the old one can be seen.
        page_->runAction(engine::Sequence::create(engine::FadeTo::create(kPageFade, 0),
                                                  engine::CallFunc::create([this] { changePage(); }), nullptr));
        return;
    }
    if (step_ == 8) {
        tapLabel_->setVisible(false);
        PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
        const engine::Size win = engine::Director::sharedDirector()->getWinSize();
        pointAt(sidebar, {0.737f * sidebar->getContentSize().width, win.height - 34 * scale_}, kPointerZOrder);
        // changePage does nothing at step 8, so this flag stays set and the walk ignores further
        // taps.
        transitioning_ = true;
        page_->runAction(engine::FadeTo::create(kPageFade, 0));
    }
}

void MainMenuTutorialLayer::changePage() {
    struct Page {
        const char* image;
        int frameA;
        int frameB;
    };
    // One row for each step from 2 to 7, read at step_ - 2. The numbers are tags of sidebar
    // buttons, and 0 leaves that group as it is. At step 3 the second row is used: its picture is
    // shown and the groups go to buttons 21 and 102.
    static const Page pages[] = {
        {"Tut_PostBattleHallMenu2.png", 101, 0}, {"Tut_PostBattleHallMenu3.png", 21, 102},
        {"Tut_PostBattleHallMenu4.png", 21, 23}, {"Tut_PostBattleHallMenu5.png", 26, 24},
        {"Tut_PostBattleHallMenu6.png", 25, 27}, {"Tut_PostBattleHallMenu7.png", 0, 0},
    };
    if (step_ < 2 || step_ > 7) return;
    const Page& page = pages[step_ - 2];
    // If the picture can't be loaded the previous one stays, but the frames and the step still
    // move on.
    if (engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(page.image)) {
        page_->setTexture(texture);
        // Setting a texture does not resize the sprite's visible part, so the rectangle is set to
        // the whole new image.
        page_->setTextureRect({{0, 0}, texture->getContentSize()});
    }
    if (page.frameA) frameOnSidebar(frameA_, page.frameA);
    if (page.frameB) frameOnSidebar(frameB_, page.frameB);
    if (step_ == 2) {
        pointer_->setVisible(false);
        tapLabel_->setVisible(true);
    }
    // The last page swaps the frames for the pointer. The groups are only hidden, and either may
    // already be null if its button was not found.
    if (step_ == 7) {
        if (engine::Node* codex = PlayerStatLayer::sharedLayer()->getChildByTag(25))
            pointAt(codex, {codex->getContentSize().width / 2, codex->getContentSize().height / 2}, kPointerZOrder);
        for (engine::Node* group : {frameA_, frameB_})
            if (group) group->setVisible(false);
        tapLabel_->setVisible(false);
    }
    // The step goes up before the tap lock is lifted, so the next accepted tap already belongs to
    // the new page. The lock ends as the fade-in starts, not when it is done.
    ++step_;
    page_->runAction(engine::FadeTo::create(kPageFade, 255));
    transitioning_ = false;
}
